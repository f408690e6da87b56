/*
 * Keeps the selected entry and the unit pointer in agreement, whichever of the two changes first.
 * A choice by the user arrives through the index slot, while changes from code set the unit and
 * then select its name under the updating flag. That flag silences the index slot, so each such
 * change is announced once, by the method that made it.
 */
#include "widgets/numbers/UnitComboBox.h"

#include "lib/Units.h"

UnitComboBox::UnitComboBox(QWidget* parent)
    : QComboBox(parent)
{
    qRegisterMetaType<const Unit*>("const Unit*");
    unit = Units::unitlessUnit();
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(this, &QComboBox::currentIndexChanged, this, &UnitComboBox::slot_currentIndexChangedSlot);
}

UnitComboBox::UnitComboBox(Quantity quantity, QWidget* parent)
    : UnitComboBox(parent)
{
    slot_setQuantity(quantity);
}

QString UnitComboBox::unitName() const
{
    return unit ? unit->name : QString();
}

void UnitComboBox::selectName(const QString& name)
{
    updating = true;
    // A name without an entry gives index -1, which leaves the box with no selection.
    setCurrentIndex(findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive));
    updating = false;
}

void UnitComboBox::slot_setQuantity(Quantity q)
{
    if (q == quantity)
        return;
    // Clearing and refilling moves the index; without the flag the slot would announce units from
    // a half-built list.
    updating = true;
    clear();
    quantity = q;
    addItems(Units::unitNames(q));
    unit = Units::defaultUnit(q);
    setCurrentIndex(findText(unitName(), Qt::MatchExactly | Qt::MatchCaseSensitive));
    updating = false;
    emit signal_unitChanged(unit);
}

void UnitComboBox::slot_currentIndexChangedSlot(int)
{
    if (updating)
        return;
    unit = Units::getUnit(quantity, currentText());
    emit signal_unitChanged(unit);
}

void UnitComboBox::setUnitByName(const QString& name)
{
    if (currentText() == name)
        return;
    // The looked-up unit may differ from the name asked for, so its own name is selected.
    unit = Units::getUnit(quantity, name);
    selectName(unitName());
    emit signal_unitChanged(unit);
}

void UnitComboBox::setUnit(const Unit* u)
{
    if (!u || u == unit)
        return;
    unit = u;
    selectName(u->name);
    emit signal_unitChanged(unit);
}
