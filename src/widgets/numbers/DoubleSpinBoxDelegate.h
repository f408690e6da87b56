/*
 * Supplies the spin box that an item view opens over a cell, fills it from the model's edit role
 * and writes the result back. Range and decimals are kept here and copied into each editor on
 * creation.
 */
#pragma once

#include <QStyledItemDelegate>

#include <limits>

// Edits a numeric cell in place with a bare double spin box.
class DoubleSpinBoxDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit DoubleSpinBoxDelegate(QObject* parent = nullptr);

    // Applies to editors created afterwards.
    void setRange(double minimum, double maximum);
    void setDecimals(int decimals) { this->decimals = decimals; }

    bool isEditorOpen() const { return editorOpen; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    // A number beyond the range is stored as the nearest limit: with 0 to 10, a text of 15 gives
    // 10.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    double minimum = std::numeric_limits<double>::lowest();
    double maximum = std::numeric_limits<double>::max();
    int decimals = 1;
    // Mutable because the const methods createEditor() and destroyEditor() set and clear it.
    mutable bool editorOpen = false;
};
