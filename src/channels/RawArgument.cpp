/*
 * Carries four text attributes unchanged between DOM elements and other operands, and signals a
 * change only when one of them really differs.
 */
#include "channels/RawArgument.h"

#include <QDomElement>
#include <limits>

// A type of "0" counts as null too, besides the empty and "null" forms.
bool RawArgument::isNull() const
{
    return type.isEmpty() || type == QLatin1String("null") || type == QLatin1String("0");
}

double RawArgument::getValue() const
{
    return std::numeric_limits<double>::quiet_NaN();
}

void RawArgument::writeDomElement(QDomElement& element) const
{
    element.setAttribute(QStringLiteral("type"), type);
    element.setAttribute(QStringLiteral("value"), value);
    element.setAttribute(QStringLiteral("unitType"), unitType);
    element.setAttribute(QStringLiteral("unit"), unit);
}

// All four attributes are read before any field is set, so listeners are told once and see a
// complete operand. A missing attribute reads as an empty string and clears its field.
void RawArgument::parseDomElement(const QDomElement& element)
{
    const QString newType = element.attribute(QStringLiteral("type"));
    const QString newValue = element.attribute(QStringLiteral("value"));
    const QString newUnitType = element.attribute(QStringLiteral("unitType"));
    const QString newUnit = element.attribute(QStringLiteral("unit"));
    if (newType == type && newValue == value && newUnitType == unitType && newUnit == unit)
        return;
    type = newType;
    value = newValue;
    unitType = newUnitType;
    unit = newUnit;
    emit signal_argumentChanged();
}

void RawArgument::assign(const AbstractArgument& other)
{
    if (const auto* raw = qobject_cast<const RawArgument*>(&other)) {
        if (raw == this)
            return;
        // Compared before the copy, since afterwards both sides are equal.
        const bool changed = raw->type != type || raw->value != value || raw->unitType != unitType || raw->unit != unit;
        type = raw->type;
        value = raw->value;
        unitType = raw->unitType;
        unit = raw->unit;
        if (changed)
            emit signal_argumentChanged();
        return;
    }
    // Operands of another class have no such fields and are left to the base class.
    AbstractArgument::assign(other);
}
