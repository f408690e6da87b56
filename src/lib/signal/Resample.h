#pragma once
// Puts a series given at arbitrary time stamps onto the even grid i / sampleRate.

#include <QList>

// Fills *out with count samples at t = i / sampleRate. mode 0 holds the previous
// value, mode 1 interpolates, any other mode gives 0.0. Samples before time[0]
// and from the last time stamp on are NaN. An empty input leaves *out untouched.
// Linear in input plus output size. out must not be one of the inputs.
void resample(const QVector<double>* time, const QVector<double>* values, QVector<double>* out, double sampleRate,
              int count, int mode);

// The same in steps, for ranges of the output side by side (`last` is the last
// input index, `period` 1 / sampleRate): where the scan of the time stamps,
// standing at `from`, stands for output time t; and out[begin, end) with the
// scan standing at `from` for output `begin`. Each sample gets resample()'s bits.
qsizetype resampleScan(const double* time, qsizetype last, double t, qsizetype from);
void resampleRange(const double* time, const double* values, qsizetype last, double period, int mode, double* out,
                   qsizetype begin, qsizetype end, qsizetype from);
