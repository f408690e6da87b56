#pragma once
// Identifiers of the built-in channel families and their catalogue. The value
// is also the family's index in the channel registry.

#include "channels/ChannelFlag.h"
#include "lib/Quantity.h"

#include <QList>
#include <QString>

class DeviceProfile;

enum class ChannelId : int {
    none = 0,
    time,
    selectedTime,
    clockTime,
    runActive,
    brakeControlMode,
    debugChannel,
    freqInputFrequency,
    freqInputPulseWidth,
    freqInputDutyCycle,
    freqInputRotationalSpeed, // 10
    freqInputRotationalAcceleration,
    freqInputSensorValue,
    freqInputEngineSpeedFrequency,
    freqInputEngineSpeedRotationalSpeed,
    freqInputEngineSpeedRotationalAcceleration,
    rollerRotationalSpeed,
    rollerRotationalAcceleration,
    rollerSpeed,
    rollerPower,
    rollerInertialTorque, // 20
    rollerBrakesTorque,
    rollerInternalLoss,
    rollerSlip,
    rollerSlipLoss,
    dynoSpeed,
    dynoAcceleration,
    dynoSpeedMax,
    dynoOnWheelsPower,
    dynoOnWheelsPowerMax,
    dynoLossPowerFromSpeedInternal, // 30
    dynoLossPowerFromLoadInternal,
    dynoLossPowerFromSpeed,
    dynoLossPowerFromLoad,
    dynoLossPower,
    dynoTractiveForce,
    dynoEstimatedSlip,
    dynoEstimatedSlipLoss,
    dynoAdditionalInertiaPower,
    drivetrainInertialPower,
    engineRollerSpeedRatio, // 40
    gearTarget,
    throttleTarget,
    throttleControlEnabled,
    activeSetup,
    engineSpeed,
    engineRotationalAcceleration,
    engineInertialTorque,
    engineInertialPower,
    enginePower,
    engineCorrectedPower, // 50
    engineTorque,
    engineCorrectedTorque,
    accControllerSP,
    speedControllerSP,
    torqueControllerSP,
    ainControllerSP,
    accControllerOutput,
    speedControllerOutput,
    torqueControllerOutput,
    ainControllerOutput, // 60
    pidDetailsE,
    pidDetailsFF,
    pidDetailsP,
    pidDetailsI,
    pidDetailsDFast,
    pidDetailsDSlow,
    pidDetailsDD,
    pidDetailsOUT,
    loadCellValue,
    switchState, // 70
    voltage5MCU,
    voltage5,
    voltage12,
    voltage24,
    ainVoltage,
    ain,
    hpAin,
    bme280Temperature,
    bme280Pressure,
    bme280Humidity, // 80
    ambientTemperature,
    ambientPressure,
    ambientHumidity,
    ambientCorrectionFactor,
    audioLevel,
    audioLevelPeak,
    audioKnockLevel,
    audioKnockCount,
    driveCycleTarget,
    lowSideOutputState, // 90
    relayOutputState,
    bridgeCurrent,
    actuatorControllerState,
    actuatorControllerActivate,
    actuatorControllerDeactivate,
    vehicleParameter, // 96
};

// Families 0..95 plus the vehicle-parameter family.
constexpr int ChannelIdCount = 97;

// One built-in family: key and display-name patterns ("%1" = instance number
// from 1), instance count (fixed, or a count of the device profile), quantity
// (-1 leaves it to the input's settings) and kind flags.
struct ChannelFamily_t
{
    ChannelId id;
    const char* keyPattern;
    const char* namePattern;
    int fixedCount;
    qint32 DeviceProfile::*profileCount; // null: fixedCount applies
    int quantity;
    quint32 flags;

    int count(const DeviceProfile& profile) const;
};

namespace ChannelIds {

// Families 0..95 in identifier order (the vehicle parameters are the registry's).
const QList<ChannelFamily_t>& families();
// The family of id; null for the vehicle parameters and values outside 0..95.
const ChannelFamily_t* family(ChannelId id);
// Identifiers in the order the registry creates the families.
const QList<ChannelId>& creationOrder();

} // namespace ChannelIds
