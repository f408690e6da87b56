#pragma once

#include "lib/Quantity.h"

#include <QStyledItemDelegate>

// Edits a unit cell with a UnitComboBox of the delegate's quantity; hands the
// model the chosen unit as a const Unit*.
class UnitDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit UnitDelegate(QObject* parent = nullptr);

    void setQuantity(Quantity quantity) { this->quantity = quantity; }
    Quantity getQuantity() const { return quantity; }
    bool isEditorOpen() const { return editorOpen; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    Quantity quantity = QuantityUnitless;
    mutable bool editorOpen = false;
};
