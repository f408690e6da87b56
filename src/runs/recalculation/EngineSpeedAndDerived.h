#pragma once
// Engine speed from its source and ratio, the dyno's loss model and the
// channels derived from roller and engine speed (road speed, wheel and engine
// power and torque, corrected power).

class RunData;

namespace Recalculation {

// 0, or -1 when the engine speed source has no data (ends the pass).
int computeEngineSpeedAndDerived(RunData& run, bool calculateLossModel);

} // namespace Recalculation
