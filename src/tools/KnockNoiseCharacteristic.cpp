#include "tools/KnockNoiseCharacteristic.h"

#include <cmath>

QList<QPointF> knockNoiseCharacteristic(const QList<double>& speeds, const QList<double>& levels, double resolution,
                                        double tolerance, double maxSpeed, qsizetype* leftOut)
{
    if (leftOut)
        *leftOut = 0;
    const double t = resolution;
    if (!(t > 0.0) || !std::isfinite(t))
        return {};
    // The bins run up to the largest speed: one glitch of 1e12 would ask for terabytes.
    double m = 0.0;
    for (double s : speeds)
        if (std::isfinite(s) && s > m && s <= maxSpeed)
            m = s;
    const qsizetype u = qsizetype(std::ceil(m / t)) + 1;
    QList<double> y(u, 0.0);
    const qsizetype n = qMin(speeds.size(), levels.size());
    for (qsizetype i = 0; i < n; ++i) {
        const double s = speeds.at(i);
        if (!std::isfinite(s))
            continue;
        if (s > maxSpeed) {
            if (leftOut)
                ++*leftOut;
            continue;
        }
        // Truncated toward zero: speeds between -t and 0 land in bin 0, lower ones nowhere.
        const double bin = std::trunc(s / t);
        if (bin < 0.0 || bin >= double(u))
            continue;
        const qsizetype k = qsizetype(bin);
        if (levels.at(i) > y.at(k))
            y[k] = levels.at(i);
    }
    // Downward, so y[k - 1] is still the value from before the pass.
    for (qsizetype k = u - 1; k >= 1; --k)
        y[k] = qMax(y.at(k - 1), y.at(k));
    for (qsizetype k = u - 2; k >= 0; --k)
        if (y.at(k) == 0.0)
            y[k] = y.at(k + 1);
    QList<QPointF> points;
    points.reserve(u);
    for (qsizetype k = 0; k < u; ++k)
        points.append(QPointF(double(k) * t, y.at(k) * tolerance));
    return points;
}
