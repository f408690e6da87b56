// Placeholder until this area is built.
#include "dyno/DynoSettings.h"

void DynoSettings::slot_dynoTypeChanged(int, int) {}
void DynoSettings::slot_pwmModeChanged(int, int) {}
void DynoSettings::slot_pwmSourceChanged(int, int) {}
void DynoSettings::slot_lsSourceChanged(int, int) {}
void DynoSettings::slot_hsSourceChanged(int, int) {}
void DynoSettings::slot_aoutSourceChanged(int, int) {}
void DynoSettings::slot_stepperSourceChanged(int, int) {}
void DynoSettings::slot_torquePidSubtrahendSourceChanged(int, int) {}
void DynoSettings::slot_analogPidSpSourceChanged(int, int) {}
void DynoSettings::slot_freqInputSensorChanged(int, int) {}
void DynoSettings::slot_freqInputModeChanged(int, int) {}
void DynoSettings::slot_pidSyncChChanged(int, int) {}
void DynoSettings::slot_accPIDSyncChChanged(int, int) {}
void DynoSettings::slot_torquePIDSyncChChanged(int, int) {}
void DynoSettings::slot_freqInputVP(int, int) {}
void DynoSettings::slot_ainInputVP(int, int) {}
void DynoSettings::slot_hpainInputVP(int, int) {}
void DynoSettings::slot_hpAinInputModeChanged(int, int) {}
void DynoSettings::slot_supportRollerChanged(int, int) {}
void DynoSettings::slot_torquePidSpSourceChanged(int, int) {}
void DynoSettings::slot_setupLabelsChanged() {}
double DynoSettings::getWheelRadius(int) { return 0.0; }
void DynoSettings::showRows(const QList<DynoSettingId>&, int, bool) {}
void DynoSettings::resetChannels(ChannelId, int) {}
