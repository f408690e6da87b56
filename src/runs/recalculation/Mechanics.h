#pragma once
// Mechanical channels of the rollers: speed, acceleration, inertial and brake
// torque, power, internal loss and slip per roller.

class RunData;

namespace Recalculation {

// 0, or -1 when the rollers cannot be computed (ends the pass).
int computeMechanics(RunData& run);

} // namespace Recalculation
