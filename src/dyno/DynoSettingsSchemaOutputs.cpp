// Placeholder until this area is built.
#include "dyno/DynoSettings.h"

void DynoSettings::declareStepperMotorPage() {}
void DynoSettings::declarePwmPage() {}
void DynoSettings::declareAnalogOutputPage() {}
void DynoSettings::adjustHighSideOutputs() {}
