#pragma once
// The run-information statistics (peaks, distance, selection) after a pass.

class RunData;

namespace Recalculation {

void updateRunStatistics(RunData& run);

} // namespace Recalculation
