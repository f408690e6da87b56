/*
 * Copies one row of a constant table, picked by device code, into the public fields of the
 * profile, so the counts describe a single model once a known code is set.
 */
#include "channels/DeviceProfile.h"

namespace {

// Rows are filled by position, so a new field needs the same place here and in each row, plus a
// copy line in setDeviceCode.
struct ProfileRow_t
{
    qint32 controllerGeneration;
    bool reducedModel;
    qint32 loadCells;
    qint32 analogInputs;
    qint32 analogInControllers;
    qint32 pwmOutputs;
    qint32 lowSideOutputs;
    qint32 relayOutputs;
    qint32 canInterfaces;
    qint32 analogOutputs;
    qint32 hpAnalogInputs;
    qint32 frequencyInputs;
    qint32 frequencyInputChannels;
    qint32 rollers;
    qint32 switchInputs;
    qint32 pwmBridges;
    // Agrees with the two frequency counts: 0x05 has bits 0 and 2, so frequencyInputs is 3 and
    // frequencyInputChannels is 1, as input 2 is left out.
    quint8 frequencyInputMask;
};

constexpr ProfileRow_t profileRows[] = {
    // gen red  lc ain ainC pwm ls rel can aout hp  fi fiC rol sw br  mask
    {1, false, 4, 6, 6, 4, 4, 4, 2, 2, 8, 3, 2, 2, 4, 0, 0x07},  // 0
    {1, false, 4, 6, 6, 4, 4, 4, 2, 2, 8, 5, 4, 4, 4, 0, 0x1F},  // 1
    {1, true, 2, 2, 2, 2, 1, 1, 1, 1, 4, 3, 1, 1, 2, 0, 0x05},   // 2
    {2, false, 4, 12, 6, 4, 4, 4, 2, 4, 8, 6, 5, 4, 4, 4, 0x3F}, // 3
    {2, true, 1, 1, 1, 2, 1, 1, 1, 1, 4, 3, 1, 1, 1, 0, 0x05},   // 4
};

} // namespace

void DeviceProfile::setDeviceCode(quint8 code)
{
    deviceCode = code;
    // With five rows, code 5 stops here and the counts of the previous code stay in force.
    if (code >= std::size(profileRows))
        return;
    const ProfileRow_t& r = profileRows[code];
    controllerGeneration = r.controllerGeneration;
    reducedModel = r.reducedModel;
    loadCells = r.loadCells;
    analogInputs = r.analogInputs;
    analogInControllers = r.analogInControllers;
    pwmOutputs = r.pwmOutputs;
    lowSideOutputs = r.lowSideOutputs;
    relayOutputs = r.relayOutputs;
    canInterfaces = r.canInterfaces;
    analogOutputs = r.analogOutputs;
    hpAnalogInputs = r.hpAnalogInputs;
    frequencyInputs = r.frequencyInputs;
    frequencyInputChannels = r.frequencyInputChannels;
    rollers = r.rollers;
    switchInputs = r.switchInputs;
    pwmBridges = r.pwmBridges;
    frequencyInputMask = r.frequencyInputMask;
}
