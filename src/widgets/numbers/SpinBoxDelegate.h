/*
 * Holds the limits handed to new editors and one open-editor flag for the whole delegate, not one
 * per cell.
 */
#pragma once

#include <QStyledItemDelegate>

#include <limits>

// Edits an integer cell in place with a bare spin box; the model keeps doubles.
class SpinBoxDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit SpinBoxDelegate(QObject* parent = nullptr);

    void setRange(int minimum, int maximum);

    bool isEditorOpen() const { return editorOpen; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    // Until setRange is called the limits span all of int, so they restrict nothing.
    int minimum = std::numeric_limits<int>::min();
    int maximum = std::numeric_limits<int>::max();
    // Mutable because createEditor and destroyEditor are const overrides and still have to record
    // the state.
    mutable bool editorOpen = false;
};
