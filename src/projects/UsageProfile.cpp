/*
 * Sorts paired speed and power samples into the count table and adds up its rows or columns on
 * request.
 */
#include "projects/UsageProfile.h"

#include <algorithm>

void UsageProfile::addSamples(const QList<double>& speed, const QList<double>& power)
{
    const qsizetype n = std::min(speed.size(), power.size());
    for (qsizetype i = 0; i < n; ++i) {
        const double v = speed.at(i);
        const double p = power.at(i) * 0.001;
        // The negated form also skips samples with NaN.
        if (!(v > 0 && v < 100 && p > 0 && p < 1500))
            continue;
        // 27 m/s and 84 kW count in speed band 13 and power band 8.
        ++counts[int(v * 0.5)][int(p / 10)];
    }
}

qint64 UsageProfile::speedBandCount(int speedBand) const
{
    qint64 sum = 0;
    for (qint64 c : counts[speedBand])
        sum += c;
    return sum;
}

qint64 UsageProfile::powerBandCount(int powerBand) const
{
    qint64 sum = 0;
    for (const auto& row : counts)
        sum += row[powerBand];
    return sum;
}
