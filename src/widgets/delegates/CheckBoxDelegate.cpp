/*
 * Shows a boolean model value as text and edits it with a check box that commits on each toggle
 * instead of waiting for the editor to close. A click runs slot_setData(), whose commitData signal
 * makes the view call setModelData(), and that writes the box's state to the model.
 */
#include "widgets/delegates/CheckBoxDelegate.h"

#include <QCheckBox>

CheckBoxDelegate::CheckBoxDelegate(QObject* parent)
    : QItemDelegate(parent)
{ }

void CheckBoxDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const bool value = index.data(Qt::DisplayRole).toBool();
    const QString text = QStringLiteral("      ") + (value ? QStringLiteral("Var") : QStringLiteral("Yok"));
    drawDisplay(painter, option, option.rect, text);
    // The base paint() is not called, so the focus frame has to be drawn here.
    drawFocus(painter, option, option.rect);
}

QWidget* CheckBoxDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    Q_UNUSED(option)
    Q_UNUSED(index)
    auto* box = new QCheckBox(parent);
    // Kept for slot_setData(), which receives only the new state but has to name the editor to
    // commit.
    editor = box;
    connect(box, &QCheckBox::toggled, this, &CheckBoxDelegate::slot_setData);
    return box;
}

void CheckBoxDelegate::setEditorData(QWidget* editorWidget, const QModelIndex& index) const
{
    if (auto* box = qobject_cast<QCheckBox*>(editorWidget))
        box->setChecked(index.data(Qt::DisplayRole).toBool());
}

void CheckBoxDelegate::setModelData(QWidget* editorWidget, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* box = qobject_cast<QCheckBox*>(editorWidget); box && model)
        model->setData(index, box->isChecked(), Qt::EditRole);
}

void CheckBoxDelegate::slot_setData(bool val)
{
    Q_UNUSED(val)
    if (editor)
        emit commitData(editor);
}
