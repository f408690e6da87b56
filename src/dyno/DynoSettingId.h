/*
 * Fixes the numbers by which code refers to dyno settings, and the values of the dyno type option.
 * The enumerations are unscoped, so a name converts to DynoSettingId without a cast.
 */
#pragma once
// The number of a dyno setting, 0 to 178; code everywhere reads a setting by it.

using DynoSettingId = int;

// Numbers start at 0, so this is one more than the highest, 178. A number is valid when it is at
// least 0 and below this count.
inline constexpr int DynoSettingCount = 179;

// Names of the settings that code outside the schema reads or reacts to.
enum DynoSettingName : int {
    // Each value is written out because the names skip numbers: 15 is followed by 17, so counting
    // on automatically would give the wrong setting.
    IdFreqInputMode = 3,
    IdFreqInputSensor = 4,
    IdFreqInputFilter = 5,
    IdFreqInputSpikeFilter = 6,
    IdFreqInputSignalsPerRotation = 7,
    IdFreqInputNextEdgeRejectTime = 8,
    IdFreqInputMultiplier = 9,
    IdFreqInputDiffFilter = 10,
    IdFreqInputCycleLengthRange = 11,
    IdFreqInputSensorName = 12,
    IdFreqInputSensorVehicleParameter = 13,
    IdFreqInputSensorQuantity = 14,
    IdFreqInputSensorCharacteristic = 15,
    IdLoadCellRoller = 17,
    IdLoadCellFilter = 18,
    IdLoadCellA = 23,
    IdLoadCellB = 24,
    IdHpAinName = 26,
    IdHpAinMode = 28,
    IdHpAinDifferential = 29,
    IdHpAinVehicleParameter = 30,
    IdHpAinUnitType = 31,
    IdHpAinCharacteristic = 32,
    IdHpAinFilter = 33,
    IdHpAinCalibration = 34,
    IdAinName = 36,
    IdAinVehicleParameter = 37,
    IdAinUnitType = 38,
    IdAinCharacteristic = 39,
    IdAinFilter = 40,
    IdAinCalibration = 41,
    IdAinRatiometric = 42,
    IdSlipEstimationCoefficient = 47,
    IdDynoType = 50,
    IdLossFromLoadFactor = 51,
    IdLossFromSlipFactor = 52,
    IdSetupInternalLossFromLoadFactor = 57,
    IdRollerDiameter = 60,
    IdSupportRoller = 62,
    IdInertia = 63,
    IdRollerInternalLossFromLoadFactor = 64,
    IdPwmSource = 68,
    IdPwmArgument = 69,
    IdPwmFrequency = 70,
    IdPwmRangeMin = 71,
    IdPwmRangeMax = 72,
    IdPwmFreqMin = 73,
    IdPwmFreqMax = 74,
    IdPwmStepperMotorId = 75,
    IdLsOutputArgument = 77,
    IdLsOutputInvert = 78,
    IdHsOutputArgument = 80,
    IdHsOutputInvert = 81,
    IdAnalogOutputArgument = 84,
    IdAinPidSpArgument = 128,
    IdTorquePidSpSubtrahendConstant = 148,
    IdStepperArgument = 173,
};

// Options of "dynoType".
enum DynoType : int {
    // The roller is 1 and the hub 2, so testing this value as a plain true or false does not tell
    // those two apart.
    DynoTypeEngine = 0,
    DynoTypeRoller = 1,
    DynoTypeHub = 2
};
