#pragma once

#include "lib/Unit.h"

#include <QWidget>

class SafeSpinBox;

// One SI value shown in two units side by side (e.g. mm and in), kept in step.
class TwinUnitSpinBox : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(double valueSI READ valueSI WRITE slot_setValueSI NOTIFY signal_valueChangedSI USER true)

public:
    TwinUnitSpinBox(const Unit* firstUnit, const Unit* secondUnit, QWidget* parent = nullptr);

    void setRangeSI(double minimumSI, double maximumSI);
    void setDecimals(int firstDecimals, int secondDecimals);
    double valueSI() const;
    // The wheel changes a box only while it has the focus.
    void installWheelGuard();

    SafeSpinBox* firstBox() const { return first; }
    SafeSpinBox* secondBox() const { return second; } // null for a single unit

signals:
    void signal_valueChangedSI(double val);

public slots:
    void slot_setValueSI(double val);

private slots:
    void slot_valueSyncHandler(double val);
    void slot_addActions();

private:
    SafeSpinBox* first = nullptr;
    SafeSpinBox* second = nullptr;
};
