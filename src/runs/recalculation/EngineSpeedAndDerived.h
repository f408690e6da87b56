#pragma once
// Engine speed from its source and ratio, the dyno's loss model and the
// channels derived from roller and engine speed (road speed, wheel and engine
// power and torque, corrected power).

#include "lib/Hook.h"

class RunData;

namespace Recalculation {

// 0, or -1 when the engine speed source has no data (ends the pass).
int computeEngineSpeedAndDerived(RunData& run, bool calculateLossModel);

// The loss-model calculator, run on the run with the automatic-acceptance flag
// (installed by the tools subsystem; without it no model is computed).
Hook<void(RunData&, bool automaticallyAccept)>& lossModelCalculatorHook();

// The stored selection's first and last sample index on the run time base (both inclusive).
QPair<int, int> selectionIndexRange(const RunData& run);

} // namespace Recalculation
