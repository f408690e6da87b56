#include "runs/recalculation/SampleNumerics.h"

#include "lib/signal/Resample.h"
#include "runs/recalculation/SampleBuffers.h"

#include <limits>

namespace Recalculation {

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
    // Already the right size: resample() only writes.
    allocateSamplesForOverwrite(*out, count);
    resample(&times, &values, out, rate, count, mode);
}

} // namespace Recalculation
