// Placeholder until this area is built.
#include "dyno/DynoSettings.h"

void DynoSettings::setupAnalogInputCharacteristics(ChannelId, DynoSettingId, DynoSettingId, DynoSettingId, int, double) {}
void DynoSettings::setupFrequencyInputCharacteristics(int) {}
void DynoSettings::exportAnalogInputPreset(int) {}
void DynoSettings::exportHpAnalogInputPreset(int) {}
void DynoSettings::importAnalogInputPreset(const QString&, int) {}
void DynoSettings::importHpAnalogInputPreset(const QString&, int) {}
void DynoSettings::writeAnalogInputPreset(int, bool) {}
void DynoSettings::readAnalogInputPreset(const QString&, int, bool) {}
