// Placeholder until this area is built.
#include "dyno/DynoSettings.h"

void DynoSettings::fillOptionLists() {}
void DynoSettings::fillControllerOffsets() {}
