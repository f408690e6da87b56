#pragma once
// Ambient air channels of a run and the power correction they give under the
// correction standard selected in SETTINGS.

class RunData;

namespace Recalculation {

// Temperature, pressure, humidity and correction factor - 1 (families 81 to 84);
// 0, or -1 when the run has no ambient frames.
int decodeAmbientFrames(RunData& run);

// The engine class of power correction from the project's fuel and boost types:
// diesel (fuel 2 and 3) 4 turbo, 5 supercharged, else 3; any other fuel 1, 2, else 0.
// The projects subsystem's model answers with this same rule.
int engineTypeFromFuelAndBoost(int fuelType, int boostType);

} // namespace Recalculation
