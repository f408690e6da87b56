// Placeholder until this area is built.
#include "dyno/DynoSettings.h"

void DynoSettings::declareFrequencyInputPage() {}
void DynoSettings::declareLoadCellSetupPage() {}
void DynoSettings::declareLoadCellCalibrationPage() {}
void DynoSettings::declareAnalogInputPage() {}
void DynoSettings::declareHpAnalogInputPage() {}
void DynoSettings::declareAudioInputPage() {}
void DynoSettings::adjustFrequencyInputPage() {}
void DynoSettings::adjustLoadCellSetup(int) {}
void DynoSettings::adjustEngineNoiseCharacteristics() {}
void DynoSettings::adjustAnalogInputRatiometric() {}
