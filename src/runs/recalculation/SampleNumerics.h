#pragma once
// The numerics the stages share on full-length sample lists: the central
// difference, the resampling onto the run time base and the low-pass of
// series with their own times. Where their storage
// comes from is SampleBuffers' business.

#include <QList>

#include <bit>

namespace Recalculation {

// Whether two values have the same bits (NaN equals NaN of its bits, -0 differs from 0).
inline bool sameBits(double x, double y)
{
    return std::bit_cast<quint64>(x) == std::bit_cast<quint64>(y);
}

// out := the times of `n` records at `frequency` Hz (record i at i times the
// period), in storage of its own written once.
void frameTimes(QList<double>& out, qsizetype n, double frequency);

// output := the central difference of `input` per second at `rate`, NaN at
// both ends; its storage kept when it is unshared and of the length already.
void centralDifference(const QList<double>& input, QList<double>& output, double rate);

// *out := the series resampled onto `count` samples at `rate` (as resample()),
// in storage of its own written once; zeros for an empty series.
void resampleInto(const QList<double>& times, const QList<double>& values, QList<double>* out, double rate, int count,
                  int mode);

// values := values filtered by VariableSamplingIIR over `times` (its bits),
// forward and backward; into a list of their own when another list shares
// them. Logged (as VariableSamplingIIR::filterVector does) and left alone
// when the times are fewer than the values.
void variableSamplingLowPass(QList<double>& values, const QList<double>& times, double cutoffFrequency);

} // namespace Recalculation
