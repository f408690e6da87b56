#pragma once
// Input and output counts of one controller model, chosen by its device code.

#include <QtGlobal>

class DeviceProfile
{
public:
    quint8 deviceCode = 0;
    qint32 controllerGeneration = 0;
    bool reducedModel = false;
    qint32 loadCells = 0;
    qint32 analogInputs = 0;
    qint32 analogInControllers = 0;
    qint32 pwmOutputs = 0;
    qint32 lowSideOutputs = 0;
    qint32 relayOutputs = 0;
    qint32 canInterfaces = 0;
    qint32 analogOutputs = 0;
    qint32 hpAnalogInputs = 0;
    qint32 frequencyInputs = 0;        // one more than the highest present input number
    qint32 frequencyInputChannels = 0; // present inputs other than number 2 (engine speed)
    qint32 rollers = 0;
    qint32 switchInputs = 0;
    qint32 pwmBridges = 0;
    quint8 frequencyInputMask = 0; // bit n: frequency input n is present

    // Codes 0..4 set every count; any other code changes only deviceCode.
    void setDeviceCode(quint8 code);
};

// The profile of the connected controller; sizes the built-in channels and the dyno settings.
extern DeviceProfile& deviceProfile;
