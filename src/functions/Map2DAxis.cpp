/*
 * Converts breakpoints between SI and the axis unit and announces a new unit or decimal count by
 * signal. setBin and interpolateBins change the bins without a signal, so their caller must
 * refresh the headers.
 */
#include "functions/Map2DAxis.h"

#include "lib/Tools.h"
#include "lib/Unit.h"

QString Map2DAxis::binText(int i) const
{
    if (i < 0 || i >= bins.size())
        return QStringLiteral("?");
    const double value = unit ? unit->fromSI(bins[i]) : bins[i];
    return formatNumber(value, decimals);
}

bool Map2DAxis::setBin(int i, double valueInUnit)
{
    if (i < 0 || i >= bins.size())
        return false;
    bins[i] = unit ? unit->toSI(valueInUnit) : valueInUnit;
    return true;
}

void Map2DAxis::setUnit(const Unit* newUnit)
{
    unit = newUnit;
    emit signal_setupChanged();
}

void Map2DAxis::setDecimals(int newDecimals)
{
    decimals = newDecimals;
    emit signal_setupChanged();
}

void Map2DAxis::interpolateBins()
{
    const int n = int(bins.size());
    if (n < 3)
        return;
    const double first = bins[0];
    // Bins 0, 5, 7, 30 give a step of 30 / 3 = 10 and become 0, 10, 20, 30.
    const double step = (bins[n - 1] - first) / (n - 1);
    for (int i = 1; i < n - 1; ++i)
        bins[i] = first + i * step;
}
