/*
 * Picks, fills and reads back a cell editor according to the kind number of the field that the row
 * stands for. createEditor, setEditorData and setModelData each ask dataTypeOf anew and switch on
 * the same kinds, so a new kind needs a branch in all three. The editor's class is the contract
 * between them: each branch casts to the widget that createEditor makes for that kind, and a
 * failed cast leaves both editor and model alone.
 */
#include "widgets/delegates/MultiSqlDelegate.h"

#include "widgets/sqlview/AbstractSqlViewModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>

#include <limits>

namespace {

// The field kinds by number, as the project database stores them.
enum MultiSqlFieldKind : int {
    // The numbers are stored data, so they must not be renumbered. A number without an entry, such
    // as 4, takes the default branches.
    MultiSqlFlag = 1,
    MultiSqlInt = 2,
    MultiSqlEnum = 3,
    MultiSqlReal = 5,
    MultiSqlText = 6,
};

} // namespace

MultiSqlDelegate::MultiSqlDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{ }

void MultiSqlDelegate::setTableDescriptor(AbstractSqlViewModel* model)
{
    // A plain pointer that is read at every edit: set another model or null before this one is
    // destroyed.
    tableDescriptor = model;
}

int MultiSqlDelegate::dataTypeOf(const QModelIndex& index) const
{
    // Only the row selects the field; the column plays no part. The fallback 0 matches no kind, so
    // without a descriptor the switches reach their default branches.
    return tableDescriptor ? tableDescriptor->fieldDataType(index.row()) : 0;
}

QWidget* MultiSqlDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    Q_UNUSED(option)
    switch (dataTypeOf(index)) {
    case MultiSqlFlag:
        return new QCheckBox(parent);
    case MultiSqlInt: {
        auto* box = new QSpinBox(parent);
        // A spin box starts with the range 0 to 99 and would clamp stored values outside it.
        box->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        box->setStepType(QAbstractSpinBox::AdaptiveDecimalStepType);
        return box;
    }
    case MultiSqlEnum: {
        auto* box = new QComboBox(parent);
        // No null check is needed: a kind other than 0 can only have come from a descriptor.
        box->addItems(tableDescriptor->fieldEnumLabels(index.row()));
        return box;
    }
    case MultiSqlReal: {
        auto* box = new QDoubleSpinBox(parent);
        box->setRange(double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max()));
        box->setStepType(QAbstractSpinBox::AdaptiveDecimalStepType);
        // Must be set before setEditorData fills the box, since setValue rounds to the decimals:
        // with 2, 1.234 becomes 1.23.
        box->setDecimals(tableDescriptor->fieldDecimals(index.row()));
        return box;
    }
    case MultiSqlText:
        return new QLineEdit(parent);
    default:
        qDebug().noquote() << Q_FUNC_INFO << "not supported widgetType";
        // A blank placeholder; setModelData returns early for such a kind.
        return new QWidget(parent);
    }
}

void MultiSqlDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    QStyledItemDelegate::destroyEditor(editor, index);
}

void MultiSqlDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // An index without a model yields an invalid value, which the conversions below turn into
    // false, 0 or an empty text.
    const QVariant value = index.model() ? index.model()->data(index, Qt::EditRole) : QVariant();
    switch (dataTypeOf(index)) {
    case MultiSqlFlag:
        if (auto* box = qobject_cast<QCheckBox*>(editor))
            box->setChecked(value.toBool());
        return;
    case MultiSqlInt:
        if (auto* box = qobject_cast<QSpinBox*>(editor))
            box->setValue(value.toInt());
        return;
    case MultiSqlEnum:
        // The box is not editable, so this selects the item with that label; if there is none, the
        // selection stays as it was.
        if (auto* box = qobject_cast<QComboBox*>(editor))
            box->setCurrentText(value.toString());
        return;
    case MultiSqlReal:
        if (auto* box = qobject_cast<QDoubleSpinBox*>(editor))
            box->setValue(value.toDouble());
        return;
    case MultiSqlText:
        if (auto* edit = qobject_cast<QLineEdit*>(editor))
            edit->setText(value.toString());
        return;
    default:
        qDebug().noquote() << Q_FUNC_INFO << "not supported widgetType";
        return;
    }
}

void MultiSqlDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    // Stays invalid unless the editor matches the kind, and the check at the end then skips the
    // write.
    QVariant value;
    switch (dataTypeOf(index)) {
    case MultiSqlFlag:
        if (auto* box = qobject_cast<QCheckBox*>(editor))
            value = box->isChecked();
        break;
    case MultiSqlInt:
        if (auto* box = qobject_cast<QSpinBox*>(editor))
            value = box->value();
        break;
    case MultiSqlEnum:
        // The position in the list from fieldEnumLabels is written, not the label, so the order of
        // that list matters.
        if (auto* box = qobject_cast<QComboBox*>(editor))
            value = box->currentIndex();
        break;
    case MultiSqlReal:
        if (auto* box = qobject_cast<QDoubleSpinBox*>(editor))
            value = box->value();
        break;
    case MultiSqlText:
        if (auto* edit = qobject_cast<QLineEdit*>(editor))
            value = edit->text();
        break;
    default:
        // An invalid value would clear a stored default: nothing is written.
        qDebug().noquote() << Q_FUNC_INFO << "not supported widgetType";
        return;
    }
    if (model && value.isValid())
        model->setData(index, value, Qt::EditRole);
}

void MultiSqlDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                            const QModelIndex& index) const
{
    Q_UNUSED(index)
    if (editor)
        editor->setGeometry(option.rect);
}
