#pragma once
// CAN input and UDS channels of a run. Each returns -1 when the run has no
// records of its kind; the pass does not look at the result.

class RunData;

namespace Recalculation {

int decodeCanChannels(RunData& run);
int decodeUdsChannels(RunData& run);

} // namespace Recalculation
