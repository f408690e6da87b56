#pragma once
// Sensor channels of the high-precision and the plain analog inputs.

class RunData;

namespace Recalculation {

int decodeHighPrecisionAnalogInputs(RunData& run);
int decodeAnalogInputs(RunData& run);

} // namespace Recalculation
