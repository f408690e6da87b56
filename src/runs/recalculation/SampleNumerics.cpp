#include "runs/recalculation/SampleNumerics.h"

#include "lib/signal/Resample.h"
#include "lib/signal/VariableSamplingIIR.h"
#include "runs/recalculation/SampleBuffers.h"

#include <limits>

namespace Recalculation {

void frameTimes(QList<double>& out, qsizetype n, double frequency)
{
    allocateSamplesForOverwrite(out, qMax<qsizetype>(0, n));
    const double dt = 1.0 / frequency;
    double* t = out.data();
    for (qsizetype i = 0; i < out.size(); ++i)
        t[i] = double(i) * dt;
}

void centralDifference(const QList<double>& input, QList<double>& output, double rate)
{
    const qsizetype n = input.size();
    if (n == 0)
        return;
    // Every element is written below.
    if (output.size() != n || !output.isDetached())
        allocateSamplesForOverwrite(output, n);
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    output[0] = nan;
    output[n - 1] = nan;
    for (qsizetype i = 1; i + 1 < n; ++i)
        output[i] = (input.at(i + 1) - input.at(i - 1)) * rate / 2.0;
}

void resampleInto(const QList<double>& times, const QList<double>& values, QList<double>* out, double rate, int count,
                  int mode)
{
    if (!out)
        return;
    // resample() leaves the list alone when there is nothing to resample.
    if (qMin(times.size(), values.size()) == 0) {
        allocateSamples(*out, count);
        resample(&times, &values, out, rate, count, mode);
        return;
    }
    // Every value is written below.
    const qsizetype n = qMax(count, 0);
    allocateSamplesForOverwrite(*out, n);
    const qsizetype last = qMin(times.size(), values.size()) - 1;
    const double period = 1.0 / rate;
    const double* t = times.constData();
    // Where the scan of the time stamps stands at each range's first sample, one
    // range after the other (compares only); then the ranges side by side.
    QList<qsizetype> starts(chunkCount(n));
    qsizetype j = 0;
    for (qsizetype c = 0; c < starts.size(); ++c) {
        j = resampleScan(t, last, double(c * ChunkSamples) * period, j);
        starts[c] = j;
    }
    const qsizetype* from = starts.constData();
    const double* v = values.constData();
    double* o = out->data();
    forEachChunk(n, [t, v, last, period, mode, o, from](qsizetype begin, qsizetype end) {
        resampleRange(t, v, last, period, mode, o, begin, end, from[begin / ChunkSamples]);
    });
}

void variableSamplingLowPass(QList<double>& values, const QList<double>& times, double cutoffFrequency)
{
    const qsizetype n = values.size();
    if (n == 0)
        return;
    if (times.size() < n) {
        // The filter's own check says so in the log and leaves the values alone.
        QList<double> shorter = times;
        VariableSamplingIIR::filterVector(&values, &shorter, cutoffFrequency);
        return;
    }
    // The exponentials of the time steps are most of the work and need no
    // recursion: side by side first, the two recursions over them after.
    QList<double> decays;
    allocateSamplesWrittenSideBySide(decays, n);
    double* weights = decays.data();
    const double* t = times.constData();
    const double exponent = VariableSamplingIIR::exponentFactorOf(cutoffFrequency);
    forEachChunk(n, [weights, t, exponent](qsizetype begin, qsizetype end) {
        VariableSamplingIIR::fillDecays(t, weights, begin, end, exponent);
    });
    if (values.isDetached()) {
        double* d = values.data();
        VariableSamplingIIR::filterWithDecays(d, d, weights, n);
        return;
    }
    // Another holder keeps the unfiltered values: into a list of its own, not copied first.
    QList<double> filtered;
    allocateSamplesForOverwrite(filtered, n);
    VariableSamplingIIR::filterWithDecays(values.constData(), filtered.data(), weights, n);
    values = std::move(filtered);
}

} // namespace Recalculation
