#pragma once
// A recorded series as decoded from its records: times in seconds, SI values.

#include <QList>

struct RunRawSeries_t
{
    QList<double> times;
    QList<double> values;
};
