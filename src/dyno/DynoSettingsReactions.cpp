// Reactions between dyno settings: rows shown and hidden by the choices of the
// combo boxes, relabelled rows, quantities fixed by vehicle parameters, live
// channels reset by a sensor change and the tuning links between controllers.
#include "dyno/DynoSettings.h"

#include "channels/Channels.h"
#include "channels/DeviceProfile.h"
#include "channels/RunChannel.h"
#include "dyno/DynoProjectHook.h"
#include "dyno/DynoSettingKind.h"
#include "dyno/editors/AbstractPointVectorEditor.h"
#include "lib/ui/EditorLinks.h"
#include "lib/ui/FreqInputIndex.h"
#include "widgets/numbers/QuantityComboBox.h"
#include "widgets/numbers/SpinBoxWithUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QSpinBox>

#include <cmath>
#include <limits>

namespace {

// Holds the slots that run when a setting's choice changes; each gets the new option index and the
// instance it belongs to. Most pass a condition to showRows(), which shows or hides rows and skips
// settings that are absent. Others go through editorOf() to change another setting's editor, which
// can set off that editor's own reaction in turn. Sensor and mode changes also clear values held
// in the global channels object, provided it is initialized. The three synchronisation slots share
// synchronizeController(), which drops links before it makes new ones, and getWheelRadius() reads
// the dyno type and diameter on demand.
constexpr int FreqModePulseCapture = 0;
constexpr int FreqModeCycleMeasure = 2;
// This is an input number, compared with the freqInput argument, and not an option index like the
// constants around it.
constexpr int EngineSpeedFreqInput = 2;
constexpr int HpAinModeThermocouple = 6;

// Tuning settings of each controller family, in link order.
const QList<DynoSettingId> speedControllerSyncIds = {IdPidRelayAmplitude,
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
// Differs from the speed list: it adds the sync gain and a second fixed notch, and has no KDD, KDD
// filter or braking slip. An id left out of a list is neither linked nor cut, so it stays separate
// for each controller.
const QList<DynoSettingId> accControllerSyncIds = {IdAccPidRelayAmplitude,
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
// The only family that also links set-point settings, its range and the subtrahend constant. It
// has no notch entries.
const QList<DynoSettingId> torqueControllerSyncIds = {IdTorquePidRelayAmplitude,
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

// Links two instances of one setting both ways; target takes source's state.
void linkDynoSettingEditors(DynoSetting* source, DynoSetting* target)
{
    if (!source || !target)
        return;
    // The kind is looked up from the source alone. This suffices because callers pass two
    // instances of the same setting id.
    const DynoSettingKind_t* kind = dynoSettingKind(source->widgetType);
    // An editor type without a link function is logged and skipped, so the remaining ids of the
    // list are still linked.
    if (!kind || !kind->link) {
        qDebug() << "widget not supported for sync";
        return;
    }
    kind->link(source->widget, target->widget);
}

// Cuts the links of controller pid to every lower one, then links it to the
// controller that index names (index k = instance k - 1).
void synchronizeController(DynoSettings* registry, const QList<DynoSettingId>& ids, int index, int pid)
{
    if (pid < 0)
        return;
    // The old links go first, since otherwise the controller would follow both its former partner
    // and the new one. With pid 2, each setting is cut from instances 0 and 1.
    for (DynoSettingId id : ids) {
        if (!registry->isDeclared(id))
            continue;
        DynoSetting* target = registry->getSetting(id, pid);
        if (!target || !target->widget)
            continue;
        for (int i = 0; i < pid; ++i) {
            DynoSetting* other = registry->getSetting(id, i);
            if (!other || !other->widget)
                continue;
            // Null for signal and slot makes Qt remove every direct connection from one widget to
            // the other, whoever made it. It takes two calls because a link runs both ways and
            // disconnect() covers one direction.
            QObject::disconnect(other->widget, nullptr, target->widget, nullptr);
            QObject::disconnect(target->widget, nullptr, other->widget, nullptr);
        }
    }
    // Option 0 is "-": the links cut above stay cut, and the editors keep the values they had.
    if (index <= 0)
        return;
    // With index 3 the source is instance 2. If pid is also 2 the controller has named itself, and
    // linking an editor to itself must be avoided.
    const int source = index - 1;
    // A controller that does not exist (or the controller itself) gives no source.
    if (source == pid)
        return;
    for (DynoSettingId id : ids) {
        if (!registry->isDeclared(id))
            continue;
        // An instance that does not exist gives null here, so the pair is skipped.
        DynoSetting* from = registry->getSetting(id, source);
        DynoSetting* to = registry->getSetting(id, pid);
        if (from && to)
            linkDynoSettingEditors(from, to);
    }
}

// Finds the editor of one setting instance, or gives null when the setting is undeclared or has no
// such instance, so callers must test the result. T and type have to name the same editor class,
// as in QComboBox with WidgetComboBox.
template<typename T> T* editorOf(DynoSettings* registry, DynoSettingId id, int instance, DynoSettingWidgetType type)
{
    if (!registry->isDeclared(id))
        return nullptr;
    DynoSetting* s = registry->getSetting(id, instance);
    return s ? s->getWidget<T>(type) : nullptr;
}

// Quantity of the vehicle parameter that option index names; -1 for "-" or an unknown index.
int vehicleParameterQuantity(int index)
{
    const QList<VehicleParameter>& parameters = channels.getVehicleParameters();
    // Undoes the shift caused by the leading "-": index 1 becomes parameter 0, while index 0
    // becomes -1 and fails the range test below.
    const int k = index - 1;
    if (k < 0 || k >= parameters.size())
        return -1;
    return parameters.at(k).quantity;
}

// Sets and locks the quantity box to the chosen vehicle parameter's quantity;
// returns false (and changes nothing) when index names no parameter.
bool lockQuantityToVehicleParameter(QuantityComboBox* box, int index)
{
    const int quantity = vehicleParameterQuantity(index);
    // A negative quantity is the signal for no parameter. Returning before the box is touched lets
    // the caller decide whether it should be editable.
    if (quantity < 0)
        return false;
    box->setQuantity(quantity);
    // Locked so that the user cannot pick a quantity that contradicts the chosen parameter.
    // Whoever clears the parameter must enable the box again.
    box->setEnabled(false);
    return true;
}

// Writes NaN as a new sample stamped with the current time, so that readers see "no value" rather
// than the last reading. resetChannels() differs in calling the channel's own resetValue().
void setChannelNaN(ChannelId family, int instance)
{
    // A setting can change before the channels are set up; there is then no value to clear.
    if (!channels.isInitialized())
        return;
    if (RunChannel* c = channels.getChannel(family, instance))
        c->setValue(std::numeric_limits<double>::quiet_NaN(), QDateTime::currentMSecsSinceEpoch());
}

} // namespace

// ---- helpers ------------------------------------------------------------------

void DynoSettings::showRows(const QList<DynoSettingId>& ids, int instance, bool visible)
{
    // Skipping undeclared ids and missing instances lets a reaction name all its rows without
    // checking which of them exist.
    for (DynoSettingId id : ids) {
        if (!isDeclared(id) || !getSetting(id, instance))
            continue;
        setSettingVisible(id, visible, instance);
    }
}

// Resets a single channel, the given instance of the family; callers loop over instances and
// families themselves.
void DynoSettings::resetChannels(ChannelId family, int instance)
{
    if (!channels.isInitialized())
        return;
    if (RunChannel* c = channels.getChannel(family, instance))
        c->resetValue(QDateTime::currentMSecsSinceEpoch());
}

// ---- show-and-hide reactions --------------------------------------------------

void DynoSettings::slot_pwmSourceChanged(int index, int channel)
{
    // Index 1 is "argument" in this source list. The condition is passed for every choice, so the
    // row is also hidden again when another source is picked.
    showRows({IdPwmArgument}, channel, index == 1);
}

void DynoSettings::slot_lsSourceChanged(int index, int channel)
{
    // Here "argument" is option 2, after the PWM module. The invert row goes with any real source,
    // so index 1 shows invert alone and index 2 shows both rows.
    showRows({IdLsOutputArgument}, channel, index == 2);
    showRows({IdLsOutputInvert}, channel, index != 0);
}

void DynoSettings::slot_hsSourceChanged(int index, int channel)
{
    showRows({IdHsOutputArgument}, channel, index == 2);
    showRows({IdHsOutputInvert}, channel, index != 0);
}

void DynoSettings::slot_stepperSourceChanged(int index, int channel)
{
    showRows({IdStepperArgument}, channel, index == 1);
}

void DynoSettings::slot_aoutSourceChanged(int index, int channel)
{
    showRows({IdAnalogOutputArgument}, channel, index == 1);
}

void DynoSettings::slot_torquePidSubtrahendSourceChanged(int index, int channel)
{
    // Option 1 is "constant"; for a load cell or "-" the constant's value row has no use.
    showRows({IdTorquePidSpSubtrahendConstant}, channel, index == 1);
}

void DynoSettings::slot_analogPidSpSourceChanged(int index, int channel)
{
    showRows({IdAinPidSpArgument}, channel, index == 1);
}

void DynoSettings::slot_pwmModeChanged(int index, int channel)
{
    // The two calls exclude each other: duty cycle modulation (0) shows one frequency with a duty
    // range, frequency modulation (1) a frequency range. The stepper modes hide both groups.
    showRows({IdPwmFrequency, IdPwmRangeMin, IdPwmRangeMax}, channel, index == 0);
    showRows({IdPwmFreqMin, IdPwmFreqMax}, channel, index == 1);
    // Unsigned: a negative index counts as above the stepper modes.
    const unsigned mode = unsigned(index);
    // Modes 2 to 5 are the dir, pulse, CW and CCW entries. An index of -1 turns into the largest
    // unsigned value, fails the upper bound, and leaves the source row visible.
    const bool stepper = mode >= 2 && mode <= 5;
    showRows({IdPwmSource}, channel, !stepper);
    showRows({IdPwmStepperMotorId}, channel, stepper);
    // Leaving a stepper mode does not bring the former source back: it stays at "-" until a new
    // one is chosen.
    if (stepper) {
        // A stepper drives the output itself; its source reaction hides the argument.
        if (auto* source = editorOf<QComboBox>(this, IdPwmSource, channel, WidgetComboBox))
            source->setCurrentIndex(0);
    }
}

// ---- frequency inputs ---------------------------------------------------------

void DynoSettings::slot_freqInputSensorChanged(int index, int freqInput)
{
    // Shaft speed sensor (0) and general purpose sensor (1) use separate rows. Any other index
    // hides both groups.
    showRows({IdFreqInputSignalsPerRotation, IdFreqInputMultiplier, IdFreqInputDiffFilter}, freqInput, index == 0);
    showRows({IdFreqInputSensorQuantity, IdFreqInputSensorCharacteristic, IdFreqInputSensorVehicleParameter}, freqInput,
             index == 1);

    // Speeds measured with the old sensor type mean nothing now, on any input.
    for (int n = 0; n < deviceProfile.frequencyInputChannels; ++n) {
        // The loop covers every input, not just freqInput, and each call checks for itself that
        // the channels are initialized.
        resetChannels(ChannelId::freqInputRotationalSpeed, n);
        resetChannels(ChannelId::freqInputRotationalAcceleration, n);
    }
    // Roller speed, power, torque and slip values are cleared along with the input speeds, so that
    // no figure from before the change stays on display.
    static const ChannelId rollerFamilies[] = {
        ChannelId::rollerRotationalSpeed,
        ChannelId::rollerRotationalAcceleration,
        ChannelId::rollerSpeed,
        ChannelId::rollerPower,
        ChannelId::rollerInertialTorque,
        ChannelId::rollerInternalLoss,
        ChannelId::rollerSlip,
        ChannelId::rollerSlipLoss,
    };
    // Eight families are reset for each roller, so two rollers make sixteen calls.
    for (int r = 0; r < deviceProfile.rollers; ++r)
        for (ChannelId family : rollerFamilies)
            resetChannels(family, r);
}

void DynoSettings::slot_freqInputModeChanged(int index, int freqInput)
{
    // May be null when the sensor setting is absent; the channel and row updates below are still
    // carried out.
    auto* sensor = editorOf<QComboBox>(this, IdFreqInputSensor, freqInput, WidgetComboBox);
    // Cycle measure works only with the general purpose sensor, option 1. QComboBox also signals a
    // change made from code, so the sensor's own reaction can follow.
    if (index == FreqModeCycleMeasure) {
        if (sensor)
            sensor->setCurrentIndex(1);
    } else if (freqInput != EngineSpeedFreqInput && freqInput >= 0 && freqInput <= 0xFF) {
        // Duty cycle and pulse width exist only in cycle measure: do not let them linger.
        const int n = freqInputToIndex(uint8_t(freqInput));
        // The input number is checked against 0 to 255 before the cast, since 256 would wrap to 0
        // and clear the wrong channel. The converted index is then tested against the number of
        // inputs the device has.
        if (n < deviceProfile.frequencyInputChannels) {
            setChannelNaN(ChannelId::freqInputDutyCycle, n);
            setChannelNaN(ChannelId::freqInputPulseWidth, n);
        }
    }
    // Locks the sensor choice during cycle measure and frees it in the other modes. The forced
    // option 1 remains selected afterwards.
    if (sensor)
        sensor->setEnabled(index != FreqModeCycleMeasure);
    showRows({IdFreqInputCycleLengthRange}, freqInput, index == FreqModeCycleMeasure);
    showRows({IdFreqInputNextEdgeRejectTime}, freqInput, index == FreqModePulseCapture);
    // The spike filter needs both the engine speed input (2) and pulse capture (0). Input 2 in
    // pulse capture thus shows the reject time and the spike filter, while input 0 shows only the
    // reject time; pulse count shows none of these three rows.
    showRows({IdFreqInputSpikeFilter}, freqInput, freqInput == EngineSpeedFreqInput && index == FreqModePulseCapture);
}

// ---- dyno type and wheel radius -----------------------------------------------

void DynoSettings::slot_dynoTypeChanged(int index, int)
{
    // An index outside the three known types, such as -1, leaves rows, labels and the project
    // field as they are.
    if (index != DynoTypeEngine && index != DynoTypeRoller && index != DynoTypeHub)
        return;
    for (int r = 0; r < deviceProfile.rollers; ++r) {
        auto* diameter = editorOf<SpinBoxWithUnit>(this, IdRollerDiameter, r, WidgetSpinBoxWithUnit);
        if (diameter) {
            // The label can be missing, so each use below tests it; the row's visibility is set
            // either way.
            QLabel* label = formLabelOf(diameter);
            switch (index) {
            case DynoTypeEngine:
                // No roller: a tiny diameter keeps the speed calculations finite.
                diameter->slot_setValueSI(0.01);
                // The value the user had entered is overwritten above, so switching back to a
                // roller dyno shows 0.01 and the diameter must be entered again.
                setSettingVisible(IdRollerDiameter, false, r);
                break;
            case DynoTypeRoller:
                if (label)
                    label->setText(tr("Roller diameter"));
                setSettingVisible(IdRollerDiameter, true, r);
                break;
            case DynoTypeHub:
                // The hub type reuses the roller diameter setting for the vehicle's wheel, so only
                // the label changes and the stored id stays the same.
                if (label)
                    label->setText(tr("Vehicle wheel diameter"));
                setSettingVisible(IdRollerDiameter, true, r);
                break;
            }
        }
        // Depends on the dyno type alone, so it stands outside the editor test and also runs for a
        // roller without a diameter editor.
        if (index == DynoTypeHub)
            DynoProjectHook::showFieldInEditor(DynoProjectHook::WheelDiameterField);
        else
            DynoProjectHook::hideField(DynoProjectHook::WheelDiameterField);
    }
}

// Tries the project's wheel diameter first, on a hub dyno only, and otherwise falls back to the
// roller diameter setting. Both are diameters and are halved: 0.6 gives 0.3.
double DynoSettings::getWheelRadius(int roller)
{
    if (isDeclared(IdDynoType)) {
        DynoSetting* type = getSetting(IdDynoType, 0);
        if (type && type->getValue().toInt() == DynoTypeHub) {
            // A hub dyno turns the vehicle's wheel: its size comes from the current project.
            const std::optional<QVariant> wheel
                = DynoProjectHook::activeProjectData(DynoProjectHook::WheelDiameterField);
            if (wheel) {
                bool ok = false;
                const double d = wheel->toDouble(&ok);
                // Rejects text that is not a number, as well as zero, negative and NaN values.
                // Each of these falls through to the setting below instead of giving a useless
                // radius.
                if (ok && d > 0.0)
                    return d * 0.5;
            }
        }
    }
    // NaN carries through later arithmetic, so an unknown radius shows up as an unknown result and
    // not as a plausible number.
    if (!isDeclared(IdRollerDiameter))
        return std::numeric_limits<double>::quiet_NaN();
    // On an engine dyno this gives 0.005, half of the 0.01 that slot_dynoTypeChanged() stores.
    return getSettingValue(IdRollerDiameter, roller) * 0.5;
}

// ---- vehicle parameters -------------------------------------------------------

void DynoSettings::slot_freqInputVP(int index, int channel)
{
    auto* box = editorOf<QuantityComboBox>(this, IdFreqInputSensorQuantity, channel, WidgetQuantityComboBox);
    if (!box)
        return;
    // The box is freed for "-" and for an index beyond the parameter list alike. It keeps the
    // quantity last set, which the user can then change.
    if (index < 1 || !lockQuantityToVehicleParameter(box, index))
        box->setEnabled(true);
}

void DynoSettings::slot_ainInputVP(int index, int channel)
{
    auto* box = editorOf<QuantityComboBox>(this, IdAinUnitType, channel, WidgetQuantityComboBox);
    if (!box)
        return;
    if (index < 1 || !lockQuantityToVehicleParameter(box, index))
        box->setEnabled(true);
}

void DynoSettings::slot_hpainInputVP(int index, int channel)
{
    auto* box = editorOf<QuantityComboBox>(this, IdHpAinUnitType, channel, WidgetQuantityComboBox);
    if (!box)
        return;
    // A vehicle parameter takes precedence: once it has locked the box, the input mode is no
    // longer looked at.
    if (index > 0 && lockQuantityToVehicleParameter(box, index))
        return;
    // A thermocouple always measures temperature.
    auto* mode = editorOf<QComboBox>(this, IdHpAinMode, channel, WidgetComboBox);
    // Without a parameter the box is editable unless the mode is the thermocouple. If the mode
    // editor is missing, the box is enabled.
    box->setEnabled(!(mode && mode->currentIndex() == HpAinModeThermocouple));
}

// ---- controller synchronisation -----------------------------------------------

void DynoSettings::slot_pidSyncChChanged(int index, int pid)
{
    // The three slots differ only in the id list they pass. Each list must belong to the same
    // family as the slot, because index and pid count instances within that family.
    synchronizeController(this, speedControllerSyncIds, index, pid);
}

void DynoSettings::slot_accPIDSyncChChanged(int index, int pid)
{
    synchronizeController(this, accControllerSyncIds, index, pid);
}

void DynoSettings::slot_torquePIDSyncChChanged(int index, int pid)
{
    synchronizeController(this, torqueControllerSyncIds, index, pid);
}

// ---- no reaction in this edition ----------------------------------------------

void DynoSettings::slot_hpAinInputModeChanged(int, int) { }
// Takes the same index and instance arguments as the working reactions, unnamed because the empty
// body does not use them.
void DynoSettings::slot_supportRollerChanged(int, int) { }
void DynoSettings::slot_torquePidSpSourceChanged(int, int) { }
void DynoSettings::slot_setupLabelsChanged() { }
