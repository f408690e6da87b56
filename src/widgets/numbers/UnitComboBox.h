#pragma once

#include "lib/Quantity.h"
#include "lib/Unit.h"

#include <QComboBox>

// Lists the units of one quantity. The user property "unitName" is the shown
// unit's name.
class UnitComboBox : public QComboBox
{
    Q_OBJECT
    Q_PROPERTY(QString unitName READ unitName WRITE setUnitByName NOTIFY signal_unitChanged USER true)

public:
    explicit UnitComboBox(QWidget* parent = nullptr);
    UnitComboBox(Quantity quantity, QWidget* parent = nullptr);

    // An unknown name gives the quantity's default unit.
    void setUnitByName(const QString& name);
    // Selects the unit; the quantity and the entries stay as they are.
    void setUnit(const Unit* unit);
    const Unit* getUnit() const { return unit; }
    QString unitName() const;
    Quantity getQuantity() const { return quantity; }

signals:
    void signal_unitChanged(const Unit* unit);

public slots:
    void slot_setQuantity(Quantity quantity);

private slots:
    void slot_currentIndexChangedSlot(int index);

private:
    void selectName(const QString& name);

    const Unit* unit = nullptr;
    Quantity quantity = QuantityUnitless;
    bool updating = false; // our own changes of entries or selection
};
