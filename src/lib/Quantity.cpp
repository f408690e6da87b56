/*
 * Prints a quantity's name, or its plain number when that lies outside the name list, as -1 does.
 */
#include "lib/Quantity.h"

#include "lib/Units.h"

#include <QDebug>

QDebug operator<<(QDebug debug, Quantity quantity)
{
    const QStringList& names = Units::quantityNames();
    if (quantity >= 0 && quantity < names.size())
        debug << names.at(quantity);
    else
        debug << int(quantity);
    return debug;
}
