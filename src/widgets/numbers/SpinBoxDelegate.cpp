/*
 * Opens a spin box on a cell, fills it from the model's number and writes the result back as a
 * double. The view calls createEditor first, then setEditorData, and setModelData on commit. The
 * stored range reaches an editor only when it is created, so one already open keeps its old
 * limits.
 */
#include "widgets/numbers/SpinBoxDelegate.h"

#include <QSpinBox>

#include <cmath>

SpinBoxDelegate::SpinBoxDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{ }

void SpinBoxDelegate::setRange(int minimum, int maximum)
{
    this->minimum = minimum;
    this->maximum = maximum;
}

QWidget* SpinBoxDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* editor = new QSpinBox(parent);
    editor->setFrame(false);
    editor->setMinimum(minimum);
    editor->setMaximum(maximum);
    editorOpen = true;
    return editor;
}

void SpinBoxDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    QStyledItemDelegate::destroyEditor(editor, index);
    editorOpen = false;
}

void SpinBoxDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* box = static_cast<QSpinBox*>(editor);
    // Fractions are cut towards zero: 3.9 becomes 3 and -3.9 becomes -3.
    const double v = std::trunc(index.data(Qt::EditRole).toDouble());
    // Out-of-range or NaN model values would make the int cast undefined.
    int iv = 0;
    // NaN and the infinities leave iv at 0, and 3e9 becomes 2147483647; setValue then clamps the
    // result to the editor's range.
    if (std::isfinite(v))
        iv = v >= double(std::numeric_limits<int>::max())  ? std::numeric_limits<int>::max()
            : v <= double(std::numeric_limits<int>::min()) ? std::numeric_limits<int>::min()
                                                           : int(v);
    box->setValue(iv);
}

void SpinBoxDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* box = static_cast<QSpinBox*>(editor);
    // Text still being typed has to be parsed before value() is read.
    box->interpretText();
    model->setData(index, double(box->value()), Qt::EditRole);
}
