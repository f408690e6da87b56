// Placeholder until this area is built.
#include "dyno/DynoSettings.h"

void DynoSettings::declareTorqueControlPage() {}
void DynoSettings::declareSpeedControlPage() {}
void DynoSettings::declareAccelerationControlPage() {}
void DynoSettings::declareAnalogInControlPage() {}
void DynoSettings::adjustRollerControllers(int) {}
void DynoSettings::adjustTorqueControllerLoadCell(int) {}
void DynoSettings::adjustSpeedCorrectionCharacteristics() {}
void DynoSettings::adjustReducedModelControllers() {}
void DynoSettings::adjustTorqueSubtrahendCode4() {}
