#pragma once

#include "lib/Quantity.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

class Units;

// One unit of one quantity. Created only by the Units catalogue, never changed
// afterwards and alive until the process ends: pass it as const Unit* and compare
// units by identity.
// Value in the unit = value in SI * factor + offset.
class Unit
{
public:
    const Quantity quantity;
    const QString name;        // shown and stored in files; unique within its quantity
    const QStringList aliases; // further names accepted by name searches
    const double factor;
    const double offset;

    double fromSI(double si) const { return si * factor + offset; }
    double toSI(double value) const { return (value - offset) / factor; }

    // Whole-vector conversions: out is resized to in's length; in and out may be
    // the same list. No allocation beyond resizing out.
    void fromSI(const QList<double>& in, QList<double>& out) const;
    void toSI(const QList<double>& in, QList<double>& out) const;

    // formatNumber() of the value in this unit, a blank and the unit's name.
    QString formatValue(double si, int decimals) const;

    Unit(const Unit&) = delete;
    Unit& operator=(const Unit&) = delete;

private:
    friend class Units;
    Unit(Quantity quantity, const QString& name, double factor, const QStringList& aliases, double offset);
};

Q_DECLARE_METATYPE(const Unit*)
