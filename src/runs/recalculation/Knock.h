#pragma once
// Audio level and knock channels from the recorded audio.

class RunData;

namespace Recalculation {

int decodeKnock(RunData& run);

} // namespace Recalculation
