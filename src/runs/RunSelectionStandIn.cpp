/*
 * Converts a run's selection from seconds to inclusive sample indices that stay within its time
 * channel.
 */
#include "runs/RunSelectionStandIn.h"

#include "runs/RunData.h"
#include "runs/VectorChannel.h"

#include <algorithm>
#include <cmath>

namespace RunSelectionStandIn {

QPair<int, int> selectionIndexRange(const RunData* run)
{
    VectorChannel* time = run ? run->getTimeChannel() : nullptr;
    if (!time || time->sampleCount() == 0)
        return {0, 0};
    const double rate = time->getSampleRate();
    const int lastIndex = time->sampleCount() - 1;
    const double start = run->getRunInfo(RunField_selectionStart, 0.0).toDouble();
    const double end = run->getRunInfo(RunField_selectionEnd, 0.0).toDouble();
    auto toIndex = [&](double seconds) {
        // Truncates towards zero: at 100 samples per second, 1.259 s becomes index 125.
        const double index = std::trunc(rate * seconds);
        // Non-finite products become 0, because converting them to int would be undefined.
        return std::isfinite(index) ? int(std::clamp(index, 0.0, double(lastIndex))) : 0;
    };
    const int first = toIndex(start);
    // An end before the start collapses to one sample.
    const int last = std::max(first, toIndex(end));
    return {first, last};
}

void updatePreviewData(RunData*) { }

int peakSampleIndex(const RunData*, int)
{
    return -1;
}

} // namespace RunSelectionStandIn
