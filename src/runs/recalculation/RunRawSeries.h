#pragma once
// A recorded series as decoded from its records: times in seconds, SI values.

#include <QList>

#include <utility>

struct RunRawSeries_t
{
    QList<double> times;
    QList<double> values;
};

// One series per channel from its time and value lists (moved, not copied).
inline QList<RunRawSeries_t> toRunRawSeries(QList<QList<double>>&& times, QList<QList<double>>&& values)
{
    QList<RunRawSeries_t> series(times.size());
    for (qsizetype i = 0; i < times.size(); ++i) {
        series[i].times = std::move(times[i]);
        series[i].values = std::move(values[i]);
    }
    return series;
}

// The same for lists grouped per device: the devices' channels in order, one after another.
inline QList<RunRawSeries_t> toRunRawSeries(QList<QList<QList<double>>>&& times, QList<QList<QList<double>>>&& values)
{
    QList<RunRawSeries_t> series;
    for (qsizetype i = 0; i < times.size(); ++i)
        series.append(toRunRawSeries(std::move(times[i]), std::move(values[i])));
    return series;
}
