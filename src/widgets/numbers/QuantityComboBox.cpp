/*
 * Lets the user pick a quantity from a sorted list. List positions and quantity numbers are
 * translated by two tables from Units, one for reading and signalling, the other for setting.
 */
#include "widgets/numbers/QuantityComboBox.h"

#include "lib/Units.h"

QuantityComboBox::QuantityComboBox(QWidget* parent)
    : QComboBox(parent)
{
    qRegisterMetaType<Quantity>("Quantity");
    addItems(Units::sortedQuantityNames());
    // Connected after addItems(), because filling the empty box makes its first entry current and
    // would already emit the signal.
    connect(this, &QComboBox::currentIndexChanged, this, &QuantityComboBox::slot_currentIndexChangedSlot);
}

void QuantityComboBox::slot_currentIndexChangedSlot(int index)
{
    const QList<int>& toQuantity = Units::positionToQuantity();
    // Clearing the selection gives index -1, which emits no signal_quantityChanged.
    if (index < 0 || index >= toQuantity.size())
        return;
    emit signal_quantityChanged(Quantity(toQuantity[index]));
}

void QuantityComboBox::setQuantity(int quantity)
{
    const QList<int>& toPosition = Units::quantityToPosition();
    setCurrentIndex(quantity >= 0 && quantity < toPosition.size() ? toPosition[quantity] : -1);
}

Quantity QuantityComboBox::quantity() const
{
    const QList<int>& toQuantity = Units::positionToQuantity();
    const int index = currentIndex();
    if (index < 0 || index >= toQuantity.size())
        return QuantityNone;
    return Quantity(toQuantity[index]);
}
