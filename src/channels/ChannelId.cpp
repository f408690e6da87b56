/*
 * Describes the built-in channels as families: a table row holds a family's id, its key and name
 * patterns and the source of its instance count, either a fixed number or a field of the device
 * profile. The table and a separate creation order are each built once, on first use, and then
 * handed out as constant references. family() uses the number of an id as the row index, and the
 * creation order lists the same numbers in another sequence. Row order, the numbers behind
 * ChannelId and the ranges of the creation order therefore have to change together.
 */
#include "channels/ChannelId.h"

#include "channels/DeviceProfile.h"

// A row with a profile field ignores its fixed count: the roller rows, written with 0, give 2 on a
// profile whose rollers field is 2, and no instances when that field is 0. Rows without such a
// field, like audioLevel with 2, give the same count for every profile.
int ChannelFamily_t::count(const DeviceProfile& profile) const
{
    // A pointer to the first field of DeviceProfile is still not null, so this test tells the two
    // kinds of row apart whichever field is named.
    return profileCount ? profile.*profileCount : fixedCount;
}

namespace {

using C = ChannelId;
using P = DeviceProfile;
// Marks rows whose count does not depend on the device; count() then uses the number written just
// before it.
constexpr qint32 P::*fixed = nullptr;

// Rows stand in the order of their id numbers, from none at 0 to actuatorControllerDeactivate at
// 95, because family() indexes with that number. A row inserted in the middle moves all later
// ones: unless the enum moves with it, later ids would get a neighbour's patterns and count. The
// numbers in buildCreationOrder() have to follow too.
QList<ChannelFamily_t> buildFamilies()
{
    // Patterns with %1 belong to rows that can have several instances; a row without it has a
    // fixed count of 1, since its instances could not be told apart by key. The controller rows
    // take their counts from different fields: with one roller and two load cells there is one
    // speed controller setpoint but two torque controller setpoints.
    return {
        {C::none, "none", "None", 1, fixed, 0, 0},
        {C::time, "time", "Time", 1, fixed, 1, 0},
        {C::selectedTime, "selectedTime", "Selected Time", 1, fixed, 1, 0},
        {C::clockTime, "clockTime", "Clock Time", 1, fixed, 32, 0},
        {C::runActive, "runActive", "Run active", 1, fixed, 30, 7},
        {C::brakeControlMode, "brakeControlMode", "Brake control mode", 1, fixed, 29, 7},
        {C::debugChannel, "debugChannel_%1", "Debug channel %1", 2, fixed, 0, 7},
        {C::freqInputFrequency, "freqInput_%1_frequency", "Freq. in %1 frequency", 0, &P::frequencyInputChannels, 8, 7},
        {C::freqInputPulseWidth, "freqInput_%1_pulseWidth", "Freq. in %1 pulse width", 0, &P::frequencyInputChannels, 1,
         7},
        {C::freqInputDutyCycle, "freqInput_%1_dutyCycle", "Freq. in %1 duty cycle", 0, &P::frequencyInputChannels, 10,
         7},
        {C::freqInputRotationalSpeed, "freqInput_%1_rotationalSpeed", "Freq. in %1 rotational speed", 0,
         &P::frequencyInputChannels, 11, 7},
        {C::freqInputRotationalAcceleration, "freqInput_%1_rotationalAcceleration", "Freq. in %1 rotational acc.", 0,
         &P::frequencyInputChannels, 12, 7},
        {C::freqInputSensorValue, "freqInput_%1_sensorValue", "Freq. in %1 sensor value", 0, &P::frequencyInputChannels,
         -1, 3},
        {C::freqInputEngineSpeedFrequency, "freqInput_engineSpeed_frequency", "Eng. speed in frequency", 1, fixed, 8,
         7},
        {C::freqInputEngineSpeedRotationalSpeed, "freqInput_engineSpeed_rotationalSpeed",
         "Eng. speed in rotational speed", 1, fixed, 11, 7},
        {C::freqInputEngineSpeedRotationalAcceleration, "freqInput_engineSpeed_rotationalAcceleration",
         "Eng. speed in rotational acc.", 1, fixed, 12, 7},
        {C::rollerRotationalSpeed, "roller_%1_rotationalSpeed", "Roller %1 rotational speed", 0, &P::rollers, 11, 7},
        {C::rollerRotationalAcceleration, "roller_%1_rotationalAcceleration", "Roller %1 rotational acceleration", 0,
         &P::rollers, 12, 7},
        {C::rollerSpeed, "roller_%1_speed", "Roller %1 road speed", 0, &P::rollers, 2, 6},
        {C::rollerPower, "roller_%1_power", "Roller %1 received power", 0, &P::rollers, 3, 7},
        {C::rollerInertialTorque, "roller_%1_inertialTorque", "Roller %1 inertial torque", 0, &P::rollers, 4, 7},
        {C::rollerBrakesTorque, "roller_%1_brakesTorque", "Roller %1 brakes torque", 0, &P::rollers, 4, 7},
        {C::rollerInternalLoss, "roller_%1_internalLoss", "Roller %1 internal loss power", 0, &P::rollers, 3, 7},
        {C::rollerSlip, "roller_%1_slip", "Roller %1 slip", 0, &P::rollers, 10, 6},
        {C::rollerSlipLoss, "roller_%1_slipLoss", "Roller %1 slip loss", 0, &P::rollers, 3, 6},
        {C::dynoSpeed, "dyno_speed", "Road speed", 1, fixed, 2, 2},
        {C::dynoAcceleration, "dyno_acceleration", "Road acceleration", 1, fixed, 13, 6},
        {C::dynoSpeedMax, "dyno_speedMax", "Peak road speed", 1, fixed, 2, 6},
        {C::dynoOnWheelsPower, "dyno_onWheelsPower", "Power on wheels", 1, fixed, 3, 2},
        {C::dynoOnWheelsPowerMax, "dyno_onWheelsPowerMax", "Peak on wheels power", 1, fixed, 3, 6},
        {C::dynoLossPowerFromSpeedInternal, "dyno_lossPowerFromSpeedInternal", "Loss power from speed internal", 1,
         fixed, 3, 6},
        {C::dynoLossPowerFromLoadInternal, "dyno_lossPowerFromLoadInternal", "Loss power from load internal", 1, fixed,
         3, 6},
        {C::dynoLossPowerFromSpeed, "dyno_lossPowerFromSpeed", "Loss power from speed", 1, fixed, 3, 6},
        {C::dynoLossPowerFromLoad, "dyno_lossPowerFromLoad", "Loss power from load", 1, fixed, 3, 7},
        {C::dynoLossPower, "dyno_lossPower", "Loss power total", 1, fixed, 3, 3},
        {C::dynoTractiveForce, "dyno_tractiveForce", "Tractive force", 1, fixed, 18, 2},
        {C::dynoEstimatedSlip, "dyno_estimatedSlip", "Estimated slip", 1, fixed, 10, 6},
        {C::dynoEstimatedSlipLoss, "dyno_estimatedSlipLoss", "Estimated slip loss", 1, fixed, 3, 6},
        {C::dynoAdditionalInertiaPower, "dyno_additionalInertiaPower", "Dyno additional inertia power", 1, fixed, 3, 6},
        {C::drivetrainInertialPower, "drivetrain_inertialPower", "Drivetrain inertial power loss", 1, fixed, 3, 6},
        {C::engineRollerSpeedRatio, "engineRollerSpeedRatio", "Engine / Roller speed ratio", 1, fixed, 0, 7},
        {C::gearTarget, "gearTarget", "Gear target", 1, fixed, 35, 7},
        {C::throttleTarget, "throttleTarget", "Throttle target", 1, fixed, 10, 7},
        {C::throttleControlEnabled, "throttleControlEnabled", "Throttle control enabled", 1, fixed, 30, 7},
        {C::activeSetup, "activeSetup", "Active setup", 1, fixed, 0, 7},
        {C::engineSpeed, "engine_speed", "Engine speed", 1, fixed, 11, 3},
        {C::engineRotationalAcceleration, "engine_rotationalAcceleration", "Engine acceleration", 1, fixed, 12, 7},
        {C::engineInertialTorque, "engine_inertialTorque", "Engine inertial torque", 1, fixed, 4, 7},
        {C::engineInertialPower, "engine_inertialPower", "Engine inertial power loss", 1, fixed, 3, 7},
        {C::enginePower, "engine_power", "Engine power", 1, fixed, 3, 7},
        {C::engineCorrectedPower, "engine_correctedPower", "Engine corr. power", 1, fixed, 3, 3},
        {C::engineTorque, "engine_torque", "Engine torque", 1, fixed, 4, 7},
        {C::engineCorrectedTorque, "engine_correctedTorque", "Engine corr. torque", 1, fixed, 4, 3},
        {C::accControllerSP, "accController_%1_SP", "Acceleration controller %1 setpoint", 0, &P::rollers, 12, 7},
        {C::speedControllerSP, "speedController_%1_SP", "Speed controller %1 setpoint", 0, &P::rollers, 11, 7},
        {C::torqueControllerSP, "torqueController_%1_SP", "Torque controller %1 setpoint", 0, &P::loadCells, 4, 7},
        {C::ainControllerSP, "ainController_%1_SP", "Analog in controller %1 setpoint", 0, &P::analogInControllers, 7,
         7},
        {C::accControllerOutput, "accController_%1_output", "Acceleration controller %1 output", 0, &P::rollers, 10, 7},
        {C::speedControllerOutput, "speedController_%1_output", "Speed controller %1 output", 0, &P::rollers, 10, 7},
        {C::torqueControllerOutput, "torqueController_%1_output", "Torque controller %1 output", 0, &P::loadCells, 10,
         7},
        {C::ainControllerOutput, "ainController_%1_output", "Analog in controller %1 output", 0,
         &P::analogInControllers, 10, 7},
        {C::pidDetailsE, "pidDetails_E", "PID details E error value", 1, fixed, 0, 7},
        {C::pidDetailsFF, "pidDetails_FF", "PID details FF feed forward", 1, fixed, 10, 7},
        {C::pidDetailsP, "pidDetails_P", "PID details P proportional", 1, fixed, 10, 7},
        {C::pidDetailsI, "pidDetails_I", "PID details I integral", 1, fixed, 10, 7},
        {C::pidDetailsDFast, "pidDetails_DFast", "PID details D derivative", 1, fixed, 10, 7},
        {C::pidDetailsDSlow, "pidDetails_DSlow", "PID details D derivative filtered", 1, fixed, 10, 7},
        {C::pidDetailsDD, "pidDetails_DD", "PID details DD 2nd derivative", 1, fixed, 10, 7},
        {C::pidDetailsOUT, "pidDetails_OUT", "PID details OUT output", 1, fixed, 10, 7},
        {C::loadCellValue, "loadCell_%1_value", "Load cell %1 value", 0, &P::loadCells, 4, 7},
        {C::switchState, "switch_%1_state", "Switch input %1 state", 0, &P::switchInputs, 30, 7},
        {C::voltage5MCU, "voltage_5_MCU", "+5V MCU voltage", 1, fixed, 7, 7},
        {C::voltage5, "voltage_5", "+5V bus voltage", 1, fixed, 7, 7},
        {C::voltage12, "voltage_12", "+12V bus voltage", 1, fixed, 7, 7},
        {C::voltage24, "voltage_24", "+24V bus voltage", 1, fixed, 7, 7},
        {C::ainVoltage, "ain_%1_voltage", "AIN %1 voltage", 0, &P::analogInputs, 7, 7},
        {C::ain, "ain_%1", "AIN %1", 0, &P::analogInputs, -1, 3},
        {C::hpAin, "hpAin_%1", "hpAIN %1", 0, &P::hpAnalogInputs, -1, 3},
        {C::bme280Temperature, "BME280_temperature", "Built in sensor: temperature", 1, fixed, 9, 7},
        {C::bme280Pressure, "BME280_pressure", "Built in sensor: pressure", 1, fixed, 5, 7},
        {C::bme280Humidity, "BME280_humidity", "Built in sensor: humidity", 1, fixed, 25, 7},
        {C::ambientTemperature, "ambient_temperature", "Ambient temperature", 1, fixed, 9, 3},
        {C::ambientPressure, "ambient_pressure", "Ambient pressure", 1, fixed, 5, 3},
        {C::ambientHumidity, "ambient_humidity", "Ambient humidity", 1, fixed, 25, 3},
        {C::ambientCorrectionFactor, "ambient_correctionFactor", "Ambient correction factor", 1, fixed, 10, 3},
        {C::audioLevel, "audio_%1_level", "Audio input %1 level", 2, fixed, 10, 7},
        {C::audioLevelPeak, "audio_%1_levelPeak", "Audio input %1 level peak", 2, fixed, 10, 7},
        {C::audioKnockLevel, "audio_%1_knockLevel", "Knock level %1", 2, fixed, 10, 3},
        {C::audioKnockCount, "audio_%1_knockCount", "Knock count %1", 2, fixed, 35, 3},
        {C::driveCycleTarget, "driveCycleTarget", "Drive cycle target", 1, fixed, 2, 6},
        {C::lowSideOutputState, "lowSideOutput_%1_state", "Low side output %1 state", 0, &P::lowSideOutputs, 30, 7},
        {C::relayOutputState, "relayOutput_%1_state", "Relay output %1 state", 0, &P::relayOutputs, 30, 7},
        {C::bridgeCurrent, "bridge_%1_current", "PWM bridge %1 current", 0, &P::pwmBridges, 14, 7},
        {C::actuatorControllerState, "actuatorController_%1_state", "Actuator controller %1 state", 4, fixed, 29, 7},
        {C::actuatorControllerActivate, "actuatorController_%1_activate", "Actuator controller %1 activate", 4, fixed,
         30, 7},
        {C::actuatorControllerDeactivate, "actuatorController_%1_deactivate", "Actuator controller %1 deactivate", 4,
         fixed, 30, 7},
    };
}

// Names each row from 0 to 95 exactly once, 14 numbers written out and 82 appended below. A number
// left out would be absent from creationOrder(), and one given twice would appear twice; no step
// here checks for either.
QList<ChannelId> buildCreationOrder()
{
    // After 0 to 6 the list jumps to 78 to 84, the BME280 and ambient rows, which so come ahead of
    // the frequency inputs that start at 7.
    QList<int> order = {0, 1, 2, 3, 4, 5, 6, 78, 79, 80, 81, 82, 83, 84};
    // Both ends are included, so range(7, 15) appends nine numbers.
    auto range = [&order](int from, int to) {
        for (int i = from; i <= to; ++i)
            order.append(i);
    };
    range(7, 15);
    range(16, 24);
    range(25, 52);
    // Row 69, loadCellValue, is placed ahead of the controller rows at 53 to 60. That is why the
    // range after the PID rows starts at 70: starting at 69 would list it twice.
    order.append(69);
    range(53, 60);
    range(61, 68);
    range(70, 77);
    // 95 is the last row of the table, so a family added at the end needs this bound raised.
    range(85, 95);
    QList<ChannelId> ids;
    ids.reserve(order.size());
    // The cast takes any number, so one past the table would still compile and show up only as a
    // null from family().
    for (int i : order)
        ids.append(ChannelId(i));
    return ids;
}

} // namespace

namespace ChannelIds {

// Every call returns the same list, so pointers into it, such as those from family(), stay valid
// until the statics are destroyed at exit. The local static is initialised only once, even when
// several threads make the first call together.
const QList<ChannelFamily_t>& families()
{
    static const QList<ChannelFamily_t> table = buildFamilies();
    return table;
}

// Gives the row for an id, or null when its number lies outside the table, so a caller that cannot
// rule this out has to test the result.
const ChannelFamily_t* family(ChannelId id)
{
    const int i = int(id);
    const QList<ChannelFamily_t>& table = families();
    if (i < 0 || i >= table.size())
        return nullptr;
    // The list is const, so indexing does not detach it and the address points into the shared
    // table rather than into a copy.
    return &table[i];
}

// A position in this list is not an id: position 7 holds id 78, while id 7 stands at position 14.
// Pass the element, not its position, to family().
const QList<ChannelId>& creationOrder()
{
    static const QList<ChannelId> order = buildCreationOrder();
    return order;
}

} // namespace ChannelIds
