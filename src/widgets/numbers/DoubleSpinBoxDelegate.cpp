#include "widgets/numbers/DoubleSpinBoxDelegate.h"

#include <QDoubleSpinBox>

#include <algorithm>

DoubleSpinBoxDelegate::DoubleSpinBoxDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{ }

void DoubleSpinBoxDelegate::setRange(double minimum, double maximum)
{
    this->minimum = minimum;
    this->maximum = maximum;
}

QWidget* DoubleSpinBoxDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* editor = new QDoubleSpinBox(parent);
    editor->setStepType(QAbstractSpinBox::AdaptiveDecimalStepType);
    editor->setFrame(false);
    editor->setButtonSymbols(QAbstractSpinBox::NoButtons);
    editor->setMinimum(minimum);
    editor->setMaximum(maximum);
    editor->setDecimals(decimals);
    editorOpen = true;
    return editor;
}

void DoubleSpinBoxDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    QStyledItemDelegate::destroyEditor(editor, index);
    editorOpen = false;
}

void DoubleSpinBoxDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* box = static_cast<QDoubleSpinBox*>(editor);
    box->setValue(index.data(Qt::EditRole).toDouble());
}

void DoubleSpinBoxDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* box = static_cast<QDoubleSpinBox*>(editor);
    // A number outside the range that got into the text as a whole (pasted or
    // set) would be dropped by the box; commit it clamped instead.
    bool ok = false;
    const double typed = box->locale().toDouble(box->cleanText(), &ok);
    // A number typed but not yet committed still counts.
    box->interpretText();
    double value = box->value();
    if (ok && (typed < box->minimum() || typed > box->maximum()))
        value = std::clamp(typed, box->minimum(), box->maximum());
    model->setData(index, value, Qt::EditRole);
}
