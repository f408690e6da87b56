/*
 * Applies a unit's factor and offset to whole lists and to single values shown as text, with
 * toSI() undoing fromSI() up to rounding.
 */
#include "lib/Unit.h"

#include "lib/Tools.h"

Unit::Unit(Quantity quantity_, const QString& name_, double factor_, const QStringList& aliases_, double offset_)
    : quantity(quantity_)
    , name(name_)
    , aliases(aliases_)
    , factor(factor_)
    , offset(offset_)
{ }

void Unit::fromSI(const QList<double>& in, QList<double>& out) const
{
    const qsizetype n = in.size();
    out.resize(n);
    double* dst = out.data(); // first, so in == out shares one buffer
    const double* src = in.constData();
    const double f = factor;
    if (offset == 0.0) {
        for (qsizetype i = 0; i < n; ++i)
            dst[i] = src[i] * f;
    } else {
        const double o = offset;
        for (qsizetype i = 0; i < n; ++i)
            dst[i] = src[i] * f + o;
    }
}

void Unit::toSI(const QList<double>& in, QList<double>& out) const
{
    const qsizetype n = in.size();
    out.resize(n);
    // Taken before src for the same reason as in fromSI(): data() may detach the list.
    double* dst = out.data();
    const double* src = in.constData();
    const double f = factor;
    if (offset == 0.0) {
        for (qsizetype i = 0; i < n; ++i)
            dst[i] = src[i] / f;
    } else {
        // The offset comes off before the division: 212 °F is (212 + 459.67) / 1.8 = 373.15 K.
        const double o = offset;
        for (qsizetype i = 0; i < n; ++i)
            dst[i] = (src[i] - o) / f;
    }
}

QString Unit::formatValue(double si, int decimals) const
{
    // NaN keeps its unit, as in "? km/h".
    return formatNumber(si * factor + offset, decimals) + QLatin1Char(' ') + name;
}
