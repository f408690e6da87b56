#pragma once
// Stand-in for the run's selection and statistics reading until RunData offers
// them itself: the selection as sample indices, the preview refresh and the
// peak sample indices. Callers reach them only through here.

#include <QPair>

class RunData;

namespace RunSelectionStandIn {

// (first, last) sample indices of the run's selection, both inclusive.
QPair<int, int> selectionIndexRange(const RunData* run);
// The run's preview curves; nothing is written yet.
void updatePreviewData(RunData* run);
// Peak sample index of corrected engine power (0), power on wheels (1) or
// corrected engine torque (2); -1 while no statistics are kept.
int peakSampleIndex(const RunData* run, int which);

} // namespace RunSelectionStandIn
