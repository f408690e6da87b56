// Placeholder until this area is built.
#include "dyno/DynoSettings.h"

void DynoSettings::slot_initChannelsAndSettings() {}
void DynoSettings::fillOptionFilter(int) {}
void DynoSettings::declarePagelessSettings() {}
void DynoSettings::declareCanInterfacePage() {}
void DynoSettings::declareGeneralPage() {}
void DynoSettings::declareSetupsPage() {}
void DynoSettings::declareRollerPage() {}
void DynoSettings::connectReactions() {}
void DynoSettings::adjustRoller(int) {}
void DynoSettings::adjustReducedModelRoller() {}
