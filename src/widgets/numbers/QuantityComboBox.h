#pragma once

#include "lib/Quantity.h"

#include <QComboBox>

// Lists every quantity of the units catalogue in its sorted display order
// ("-" first). The user property "quantity" is the quantity number (-1 = none).
class QuantityComboBox : public QComboBox
{
    Q_OBJECT
    Q_PROPERTY(int quantity READ quantity WRITE setQuantity NOTIFY signal_quantityChanged USER true)

public:
    explicit QuantityComboBox(QWidget* parent = nullptr);

    // A number outside 0 .. 35 selects no entry.
    void setQuantity(int quantity);
    // Quantity of the current entry, QuantityNone without one.
    Quantity quantity() const;

signals:
    void signal_quantityChanged(Quantity quantity);

private slots:
    void slot_currentIndexChangedSlot(int index);
};
