/*
 * Builds small families of settings on a fixture's registry and connects their combo boxes to the
 * registry slots that react to a change. Each family function hands literal rows to declareGroup,
 * which makes sure a combo box has options, adds the settings and then adds the group that holds
 * them. Only after its groups exist does a family function set up characteristics and connect
 * slots. The registry and its option lists, kept by setting id, are the state these steps share.
 * The id lists and rowShown serve checks made once the families are declared.
 */
#include "ReactionsTestUtil.h"

#include "DynoTestFixture.h"
#include "channels/Channels.h"
#include "channels/DeviceProfile.h"

#include <QLabel>
#include <QWidget>

namespace ReactionsTestUtil {

namespace {

using D = SettingDecl_t;

// Gives a combo box setting something to choose from when the registry has no options for its id.
// Other widget types are left alone, whatever their optionCount.
void ensureOptions(DynoTestFixture& fixture, const SettingDecl_t& d)
{
    if (d.type != WidgetComboBox)
        return;
    // This must stay a reference: the appends below have to land in the registry's own list, not
    // in a copy.
    QStringList& list = DynoSettingsTestAccess::optionLists(fixture.registry())[d.id];
    // An existing list wins over the row's optionCount. Declaring the same id again therefore
    // neither doubles its options nor changes their number.
    if (!list.isEmpty())
        return;
    // A negative count is a marker, not a size. "-" takes index 0, so the first vehicle parameter
    // key sits at index 1, and the number of options follows the registered parameters.
    if (d.optionCount < 0) {
        // Vehicle parameters: "-" and the registry's keys.
        list.append(QStringLiteral("-"));
        for (const VehicleParameter& p : channels.getVehicleParameters())
            list.append(p.key);
        return;
    }
    // An optionCount of 3 gives "option 0", "option 1" and "option 2", so the number in the text
    // equals the index. A count of 0 leaves the list empty.
    for (int i = 0; i < d.optionCount; ++i)
        list.append(QStringLiteral("option %1").arg(i));
}

// Marker for SettingDecl_t::optionCount. It has to stay negative, because ensureOptions tells it
// from a real count only by its sign.
constexpr int VehicleParameterOptions = -1;

} // namespace

// Every row gets the same instanceCount, so settings that need different counts must go into
// separate calls, as declareRollers does. The rows are added in list order.
void declareGroup(DynoTestFixture& fixture, const QString& groupKey, const QList<SettingDecl_t>& decls,
                  int instanceCount)
{
    DynoSettings& r = fixture.registry();
    for (const SettingDecl_t& d : decls) {
        // Options are filled before addSetting, so they are already there when the registry comes
        // to build the combo box.
        ensureOptions(fixture, d);
        // The label is derived from the key pattern: "roller_%1_diameter" gets "roller_%1_diameter
        // label", with %1 still in place. Rows have no field for limits, so each setting is added
        // with NoMinimum and NoMaximum.
        r.addSetting(d.id, d.keyPattern, d.keyPattern + QStringLiteral(" label"), QString(), instanceCount, d.type,
                     d.defaultValue, DynoSettings::NoMinimum, DynoSettings::NoMaximum, d.quantity);
    }
    // The group comes after its settings, so that they are all known when it is laid out. The one
    // instanceCount fills both count arguments.
    r.addGroup(groupKey, groupKey, instanceCount, instanceCount);
}

// Rows are positional: id, key pattern, widget type, quantity, default value, option count. The
// mode row therefore has quantity 0, default 0 and three options. Fields left off the end take the
// defaults in SettingDecl_t, so a line edit row has an invalid QVariant as its default. The
// numeric ids have to agree with the named ids used for the connections below.
void declareFrequencyInputs(DynoTestFixture& fixture)
{
    declareGroup(fixture, QStringLiteral("frequencyInput"),
                 {
                     D{3, "freqInput_%1_mode", WidgetComboBox, 0, 0, 3},
                     D{4, "freqInput_%1_sensor", WidgetComboBox, 0, 0, 2},
                     D{6, "freqInput_%1_spikeFilter", WidgetCheckBox},
                     D{7, "freqInput_%1_signalsPerRotation", WidgetSpinBox, 0, 1},
                     D{8, "freqInput_%1_nextEdgeRejectTime", WidgetSpinBoxWithUnit, QuantityTime},
                     D{9, "freqInput_%1_multiplier", WidgetDoubleSpinBox, 0, 1.0},
                     D{10, "freqInput_%1_diffFilter", WidgetSpinBoxWithUnit, QuantityTime},
                     D{11, "freqInput_%1_cycleLengthRange", WidgetComboBox, 0, 0, 4},
                     D{12, "freqInput_%1_sensorName", WidgetLineEdit},
                     D{13, "freqInput_%1_sensorVehicleParameter", WidgetComboBox, 0, 0, VehicleParameterOptions},
                     D{14, "freqInput_%1_sensorQuantity", WidgetQuantityComboBox, 0, 0},
                     D{15, "freqInput_%1_sensorCharacteristic", WidgetPointVectorEditor},
                 },
                 6);
    DynoSettings& r = fixture.registry();
    // This follows declareGroup because the characteristics belong to settings declared there. The
    // argument comes from the device profile, not from the 6 instances written above, so the two
    // have to be kept in step by hand.
    r.setupFrequencyInputCharacteristics(deviceProfile.frequencyInputs);
    r.connectComboSlot(IdFreqInputSensor, &DynoSettings::slot_freqInputSensorChanged);
    r.connectComboSlot(IdFreqInputMode, &DynoSettings::slot_freqInputModeChanged);
    r.connectComboSlot(IdFreqInputSensorVehicleParameter, &DynoSettings::slot_freqInputVP);
}

// Uses two groups because the counts differ: dynoType is one setting whose key has no %1, while
// the roller diameter has four instances. The default of 1 lies within the three generated
// options, 0 to 2.
void declareRollers(DynoTestFixture& fixture)
{
    declareGroup(fixture, QStringLiteral("general"), {D{50, "dynoType", WidgetComboBox, 0, 1, 3}}, 1);
    declareGroup(fixture, QStringLiteral("roller"),
                 {D{60, "roller_%1_diameter", WidgetSpinBoxWithUnit, QuantityDistance, 0.5}}, 4);
    // Connected only after both groups are declared, so the roller rows already exist when the
    // dyno type changes.
    fixture.registry().connectComboSlot(IdDynoType, &DynoSettings::slot_dynoTypeChanged);
}

// Mode has the generated options 0 to 5 and source 0 to 15. Only frequency and rangeMax carry a
// default apart from the combo boxes; the other rows leave it invalid.
void declarePwmOutputs(DynoTestFixture& fixture)
{
    declareGroup(fixture, QStringLiteral("pwm"),
                 {
                     D{67, "pwm_%1_mode", WidgetComboBox, 0, 0, 6},
                     D{68, "pwm_%1_source", WidgetComboBox, 0, 0, 16},
                     D{69, "pwm_%1_argument", WidgetLineEdit},
                     D{70, "pwm_%1_frequency", WidgetSpinBoxWithUnit, QuantityFrequency, 100.0},
                     D{71, "pwm_%1_rangeMin", WidgetDoubleSpinBox},
                     D{72, "pwm_%1_rangeMax", WidgetDoubleSpinBox, 0, 100.0},
                     D{73, "pwm_%1_freqMin", WidgetSpinBoxWithUnit, QuantityFrequency},
                     D{74, "pwm_%1_freqMax", WidgetSpinBoxWithUnit, QuantityFrequency},
                     D{75, "pwm_%1_stepperMotorId", WidgetComboBox, 0, 0, 2},
                 },
                 4);
    // Source and mode each get a slot of their own, and both are connected once all nine rows are
    // declared.
    DynoSettings& r = fixture.registry();
    r.connectComboSlot(IdPwmSource, &DynoSettings::slot_pwmSourceChanged);
    r.connectComboSlot(IdPwmMode, &DynoSettings::slot_pwmModeChanged);
}

// Six groups share one shape: a combo box that selects a source, next to a field for its argument
// or constant. The option counts differ, with 3 for the low and high side outputs, 16 for the
// analog output and stepper motor, and 6 for the two PID groups.
void declareSourceOutputs(DynoTestFixture& fixture)
{
    declareGroup(fixture, QStringLiteral("lowSideOutput"),
                 {D{76, "lsOutput_%1_source", WidgetComboBox, 0, 0, 3}, D{77, "lsOutput_%1_argument", WidgetLineEdit},
                  D{78, "lsOutput_%1_invert", WidgetCheckBox}},
                 4);
    declareGroup(fixture, QStringLiteral("highSideOutput"),
                 {D{79, "hsOutput_%1_source", WidgetComboBox, 0, 0, 3}, D{80, "hsOutput_%1_argument", WidgetLineEdit},
                  D{81, "hsOutput_%1_invert", WidgetCheckBox}},
                 4);
    declareGroup(
        fixture, QStringLiteral("analogOutput"),
        {D{83, "analogOutput_%1_source", WidgetComboBox, 0, 0, 16}, D{84, "analogOutput_%1_argument", WidgetLineEdit}},
        4);
    declareGroup(fixture, QStringLiteral("stepperMotor"),
                 {D{172, "stepper_%1_source", WidgetComboBox, 0, 0, 16}, D{173, "stepper_%1_argument", WidgetLineEdit}},
                 4);
    // Takes just two of the torquePID settings. The constant, id 148, is declared with the same
    // row in declareControllers, so a change to one of these rows belongs in the other as well.
    declareGroup(fixture, QStringLiteral("torqueSubtrahend"),
                 {D{147, "torquePID_%1_spSubtrahend", WidgetComboBox, 0, 0, 6},
                  D{148, "torquePID_%1_spSubtrahendConstant", WidgetSpinBoxWithUnit, QuantityTorque}},
                 4);
    declareGroup(
        fixture, QStringLiteral("analogInControl"),
        {D{127, "ainPID_%1_spSource", WidgetComboBox, 0, 0, 6}, D{128, "ainPID_%1_spArgument", WidgetLineEdit}}, 4);
    // Each source combo box has its own slot. A source row added above stays without a reaction
    // until it is connected here too.
    DynoSettings& r = fixture.registry();
    r.connectComboSlot(IdLsOutputSource, &DynoSettings::slot_lsSourceChanged);
    r.connectComboSlot(IdHsOutputSource, &DynoSettings::slot_hsSourceChanged);
    r.connectComboSlot(IdAnalogOutputSource, &DynoSettings::slot_aoutSourceChanged);
    r.connectComboSlot(IdStepperSource, &DynoSettings::slot_stepperSourceChanged);
    r.connectComboSlot(IdTorquePidSpSubtrahend, &DynoSettings::slot_torquePidSubtrahendSourceChanged);
    r.connectComboSlot(IdAinPidSpSource, &DynoSettings::slot_analogPidSpSourceChanged);
}

void declareAnalogInputs(DynoTestFixture& fixture)
{
    // For ain_%1_unitType the voltage is the default value, not the quantity: the combo box
    // selects a quantity and has none itself, so its quantity field stays 0. The calibration row
    // is the opposite case, with voltage as the unit of its editor and 5.0 as the default.
    declareGroup(fixture, QStringLiteral("analogInput"),
                 {
                     D{36, "ain_%1_name", WidgetLineEdit},
                     D{37, "ain_%1_vehicleParameter", WidgetComboBox, 0, 0, VehicleParameterOptions},
                     D{38, "ain_%1_unitType", WidgetQuantityComboBox, 0, int(QuantityVoltage)},
                     D{39, "ain_%1_characteristic", WidgetPointVectorEditor},
                     D{40, "ain_%1_filter", WidgetSpinBoxWithUnit, QuantityTime, 0.1},
                     D{41, "ain_%1_calibration", WidgetSpinBoxWithUnit, QuantityVoltage, 5.0},
                     D{42, "ain_%1_ratiometric", WidgetCheckBox},
                 },
                 6);
    DynoSettings& r = fixture.registry();
    // The ids 36, 38 and 39 are the name, unitType and characteristic rows above. They are
    // repeated as bare numbers, so renumbering a row means changing this call too.
    r.setupAnalogInputCharacteristics(ChannelId::ain, 36, 38, 39, deviceProfile.analogInputs, 0.0);
    r.connectComboSlot(IdAinVehicleParameter, &DynoSettings::slot_ainInputVP);
}

void declareHpAnalogInputs(DynoTestFixture& fixture)
{
    // Has the same layout as the analog inputs, plus a mode with seven options and a differential
    // check box, and without the ratiometric one. It has eight instances instead of six.
    declareGroup(fixture, QStringLiteral("highPrecisionAnalogInput"),
                 {
                     D{26, "hpAin_%1_name", WidgetLineEdit},
                     D{28, "hpAin_%1_mode", WidgetComboBox, 0, 0, 7},
                     D{29, "hpAin_%1_differential", WidgetCheckBox},
                     D{30, "hpAin_%1_vehicleParameter", WidgetComboBox, 0, 0, VehicleParameterOptions},
                     D{31, "hpAin_%1_unitType", WidgetQuantityComboBox, 0, int(QuantityVoltage)},
                     D{32, "hpAin_%1_characteristic", WidgetPointVectorEditor},
                     D{33, "hpAin_%1_filter", WidgetSpinBoxWithUnit, QuantityTime, 0.1},
                     D{34, "hpAin_%1_calibration", WidgetSpinBoxWithUnit, QuantityVoltage, 5.0},
                 },
                 8);
    DynoSettings& r = fixture.registry();
    // Here 26, 31 and 32 are again the name, unitType and characteristic rows. The last argument
    // is -5.0, where the plain analog inputs pass 0.0.
    r.setupAnalogInputCharacteristics(ChannelId::hpAin, 26, 31, 32, deviceProfile.hpAnalogInputs, -5.0);
    r.connectComboSlot(IdHpAinMode, &DynoSettings::slot_hpAinInputModeChanged);
    r.connectComboSlot(IdHpAinVehicleParameter, &DynoSettings::slot_hpainInputVP);
}

// Lists every speed setting that declareControllers declares except the combo box
// pid_%1_syncSettingsCh: 18 of the 19 rows. A row added there has to be added here as well, or
// tests that walk this list will pass over it.
const QList<DynoSettingId>& speedControllerIds()
{
    // A function-local static is built on the first call and lives until the program ends, so
    // callers may keep the returned reference.
    static const QList<DynoSettingId> ids = {IdPidRelayAmplitude,
                                             IdPidKFF,
                                             IdPidKP,
                                             IdPidKI,
                                             IdPidKDFast,
                                             IdPidKD,
                                             IdPidKDD,
                                             IdPidKFilter,
                                             IdPidKDFilter,
                                             IdPidKDDFilter,
                                             IdPidNotchEnable,
                                             IdPidNotchWidth,
                                             IdPidFixedNotch1Enable,
                                             IdPidFixedNotch1Width,
                                             IdPidFixedNotch1Freq,
                                             IdPidRampLimit,
                                             IdPidBrakingSlip,
                                             IdPidSpeedCorrectionSens};
    return ids;
}

// Holds 19 of the 20 acceleration rows, again without the sync channel combo box. It differs from
// the speed list in having syncGain and a second fixed notch, and in lacking kDD, kDDFilter and
// brakingSlip.
const QList<DynoSettingId>& accControllerIds()
{
    static const QList<DynoSettingId> ids = {IdAccPidRelayAmplitude,
                                             IdAccPidKFF,
                                             IdAccPidKP,
                                             IdAccPidKI,
                                             IdAccPidKDFast,
                                             IdAccPidKD,
                                             IdAccPidKFilter,
                                             IdAccPidKDFilter,
                                             IdAccPidSyncGain,
                                             IdAccPidNotchEnable,
                                             IdAccPidNotchWidth,
                                             IdAccPidFixedNotch1Enable,
                                             IdAccPidFixedNotch1Width,
                                             IdAccPidFixedNotch1Freq,
                                             IdAccPidFixedNotch2Enable,
                                             IdAccPidFixedNotch2Width,
                                             IdAccPidFixedNotch2Freq,
                                             IdAccPidRampLimit,
                                             IdAccPidSpeedCorrectionSens};
    return ids;
}

// Holds 14 of the 15 torque rows of declareControllers, leaving out the sync channel. The
// subtrahend constant is included, but the combo box that selects the subtrahend is not, since
// that is declared in declareSourceOutputs.
const QList<DynoSettingId>& torqueControllerIds()
{
    static const QList<DynoSettingId> ids = {IdTorquePidRelayAmplitude,
                                             IdTorquePidSpRange,
                                             IdTorquePidSpSubtrahendConstant,
                                             IdTorquePidKFF,
                                             IdTorquePidKP,
                                             IdTorquePidKI,
                                             IdTorquePidKDFast,
                                             IdTorquePidKD,
                                             IdTorquePidKFilter,
                                             IdTorquePidKDFilter,
                                             IdTorquePidDisableFBInSpeedAndAcc,
                                             IdTorquePidZeroOutputOn0SP,
                                             IdTorquePidLinearization,
                                             IdTorquePidSpeedCorrection};
    return ids;
}

void declareControllers(DynoTestFixture& fixture)
{
    // The sync channel combo box starts at 0 and has five options for four instances. Defaults are
    // not uniform across controllers: notchWidth is 0.2 and fixedNotch1Width 0.8 here, while the
    // acceleration rows give no default for either.
    declareGroup(fixture, QStringLiteral("speedControl"),
                 {
                     D{107, "pid_%1_relayAmplitude", WidgetDoubleSpinBox},
                     D{108, "pid_%1_syncSettingsCh", WidgetComboBox, 0, 0, 5},
                     D{109, "pid_%1_kFF", WidgetDoubleSpinBox, 0, 1.0},
                     D{110, "pid_%1_kP", WidgetDoubleSpinBox},
                     D{111, "pid_%1_kI", WidgetDoubleSpinBox},
                     D{112, "pid_%1_kDFast", WidgetDoubleSpinBox},
                     D{113, "pid_%1_kD", WidgetDoubleSpinBox},
                     D{114, "pid_%1_kDD", WidgetDoubleSpinBox},
                     D{115, "pid_%1_kFilter", WidgetSpinBoxWithUnit, QuantityFrequency, 20.0},
                     D{116, "pid_%1_kDFilter", WidgetSpinBoxWithUnit, QuantityFrequency, 20.0},
                     D{117, "pid_%1_kDDFilter", WidgetSpinBoxWithUnit, QuantityFrequency, 20.0},
                     D{118, "pid_%1_rampLimit", WidgetSpinBoxWithUnit, QuantityAcceleration},
                     D{119, "pid_%1_brakingSlip", WidgetDoubleSpinBox},
                     D{120, "pid_%1_speedCorrectionSens", WidgetPointVectorEditor},
                     D{121, "pid_%1_notchEnable", WidgetCheckBox, 0, true},
                     D{122, "pid_%1_notchWidth", WidgetDoubleSpinBox, 0, 0.2},
                     D{123, "pid_%1_fixedNotch1Enable", WidgetCheckBox},
                     D{124, "pid_%1_fixedNotch1Freq", WidgetSpinBoxWithUnit, QuantityFrequency},
                     D{125, "pid_%1_fixedNotch1Width", WidgetDoubleSpinBox, 0, 0.8},
                 },
                 4);
    declareGroup(fixture, QStringLiteral("accelerationControl"),
                 {
                     D{87, "accPID_%1_relayAmplitude", WidgetDoubleSpinBox},
                     D{88, "accPID_%1_syncSettingsCh", WidgetComboBox, 0, 0, 5},
                     D{89, "accPID_%1_kFF", WidgetDoubleSpinBox, 0, 1.0},
                     D{90, "accPID_%1_kP", WidgetDoubleSpinBox},
                     D{91, "accPID_%1_kI", WidgetDoubleSpinBox},
                     D{92, "accPID_%1_kDFast", WidgetDoubleSpinBox},
                     D{93, "accPID_%1_kD", WidgetDoubleSpinBox},
                     D{94, "accPID_%1_kFilter", WidgetSpinBoxWithUnit, QuantityFrequency, 20.0},
                     D{95, "accPID_%1_kDFilter", WidgetSpinBoxWithUnit, QuantityFrequency, 20.0},
                     D{96, "accPID_%1_syncGain", WidgetSpinBox},
                     D{97, "accPID_%1_rampLimit", WidgetSpinBoxWithUnit, QuantityAcceleration},
                     D{98, "accPID_%1_speedCorrectionSens", WidgetPointVectorEditor},
                     D{99, "accPID_%1_notchEnable", WidgetCheckBox, 0, true},
                     D{100, "accPID_%1_notchWidth", WidgetDoubleSpinBox},
                     D{101, "accPID_%1_fixedNotch1Enable", WidgetCheckBox},
                     D{102, "accPID_%1_fixedNotch1Freq", WidgetSpinBoxWithUnit, QuantityFrequency},
                     D{103, "accPID_%1_fixedNotch1Width", WidgetDoubleSpinBox},
                     D{104, "accPID_%1_fixedNotch2Enable", WidgetCheckBox},
                     D{105, "accPID_%1_fixedNotch2Freq", WidgetSpinBoxWithUnit, QuantityFrequency},
                     D{106, "accPID_%1_fixedNotch2Width", WidgetDoubleSpinBox},
                 },
                 4);
    // The ids jump from 140 to 148 because the subtrahend combo box, id 147, is not part of this
    // group. Its slot is not connected here either, so a test of that reaction needs
    // declareSourceOutputs.
    declareGroup(fixture, QStringLiteral("torqueControl"),
                 {
                     D{138, "torquePID_%1_relayAmplitude", WidgetDoubleSpinBox},
                     D{139, "torquePID_%1_syncSettingsCh", WidgetComboBox, 0, 0, 5},
                     D{140, "torquePID_%1_spRange", WidgetSpinBoxWithUnit, QuantityTorque, 100.0},
                     D{148, "torquePID_%1_spSubtrahendConstant", WidgetSpinBoxWithUnit, QuantityTorque},
                     D{149, "torquePID_%1_kFF", WidgetDoubleSpinBox},
                     D{150, "torquePID_%1_kP", WidgetDoubleSpinBox},
                     D{151, "torquePID_%1_kI", WidgetDoubleSpinBox},
                     D{152, "torquePID_%1_kDFast", WidgetDoubleSpinBox},
                     D{153, "torquePID_%1_kD", WidgetDoubleSpinBox},
                     D{154, "torquePID_%1_kFilter", WidgetSpinBoxWithUnit, QuantityFrequency, 20.0},
                     D{155, "torquePID_%1_kDFilter", WidgetSpinBoxWithUnit, QuantityFrequency, 20.0},
                     D{156, "torquePID_%1_zeroOutputOn0SP", WidgetCheckBox},
                     D{157, "torquePID_%1_disableFBInSpeedAndAcc", WidgetCheckBox},
                     D{158, "torquePID_%1_linearization", WidgetComboBox, 0, 0, 9},
                     D{159, "torquePID_%1_speedCorrection", WidgetPointVectorEditor},
                 },
                 4);
    // All three groups exist before the first connection. Each controller has its own sync slot,
    // so the three can be tested apart from one another.
    DynoSettings& r = fixture.registry();
    r.connectComboSlot(IdPidSyncSettingsCh, &DynoSettings::slot_pidSyncChChanged);
    r.connectComboSlot(IdAccPidSyncSettingsCh, &DynoSettings::slot_accPIDSyncChChanged);
    r.connectComboSlot(IdTorquePidSyncSettingsCh, &DynoSettings::slot_torquePIDSyncChChanged);
}

// Uses isHidden, which for a child widget reports whether it was itself hidden. The answer thus
// does not depend on the window being on screen, and a hidden parent page does not count. A
// missing setting, editor or form label gives false.
bool rowShown(DynoSettings& registry, DynoSettingId id, int instance)
{
    DynoSetting* s = registry.getSetting(id, instance);
    if (!s || !s->widget)
        return false;
    QLabel* label = formLabelOf(s->widget);
    return !s->widget->isHidden() && label && !label->isHidden();
}

} // namespace ReactionsTestUtil
