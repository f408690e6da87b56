#pragma once
// Puts a series given at arbitrary time stamps onto the even grid i / sampleRate.

#include <QList>

// Fills *out with count samples at t = i / sampleRate. mode 0 holds the previous
// value, mode 1 interpolates, any other mode gives 0.0. Samples before time[0]
// and from the last time stamp on are NaN. An empty input leaves *out untouched.
// Linear in input plus output size. out must not be one of the inputs.
void resample(const QVector<double>* time, const QVector<double>* values, QVector<double>* out, double sampleRate,
              int count, int mode);
