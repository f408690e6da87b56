// The declaration pass of the dyno settings schema, the option filters by device
// code, the page-less settings and the pages general, CAN interfaces, setups and
// rollers. The other pages live in DynoSettingsSchemaInputs/Controllers/Outputs.cpp;
// every declare*Page() declares its settings, makes its own page call and its
// follow-up call, so the pass only calls them in page order.

#include "dyno/DynoSettings.h"

#include "channels/AbstractArgument.h"
#include "channels/ChannelSetup.h"
#include "channels/Channels.h"
#include "channels/DeviceProfile.h"
#include "channels/RunChannel.h"
#include "dyno/editors/AbstractLossModelEditor.h"

#include <QComboBox>
#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMetaObject>
#include <QStandardItemModel>

namespace {

// Page titles are put together as prefix plus translated title. The prefix stays outside tr(), so
// it reads the same in every language.
const QString prefixCan = QStringLiteral(u"←→| ");
const QString prefixGeneral = QStringLiteral(u"<%> ");

// The default for loss model settings 43, 48, 58 and 65: five zeros. The list is wrapped with
// QVariant::fromValue() at each call, because addSetting() takes its default as one value.
QList<double> zeroLossModel()
{
    // The parentheses matter. They pick the count-and-value constructor, which gives five
    // elements; QList<double>{5, 0.0} would be a list of the two numbers 5 and 0.
    return QList<double>(5, 0.0);
}

// Both ends are included: range(0, 13) gives the 14 values 0 to 13. If last is below first, the
// loop does not run and the list is empty.
QList<int> range(int first, int last)
{
    QList<int> list;
    for (int i = first; i <= last; ++i)
        list.append(i);
    return list;
}

// The operand of a channel setup's alarm gate comes from the user-function code,
// which offers setChannelByKey(); the stand-in operand has nothing to bind.
void bindAlarmGate(AbstractArgument* gate)
{
    if (!gate)
        return;
    const QMetaObject* meta = gate->metaObject();
    // indexOfMethod() compares the whole signature, parentheses included, and returns -1 when the
    // class does not expose such a method. Asking first keeps invokeMethod() from logging a
    // warning for each operand that lacks it.
    if (meta->indexOfMethod("setChannelByKey()") < 0)
        return;
    // A direct connection runs the method at once in the current thread, so it has returned before
    // initChannels() moves on to the next channel.
    QMetaObject::invokeMethod(gate, "setChannelByKey", Qt::DirectConnection);
}

} // namespace

// Runs the whole pass once. The numbered steps depend on each other: the page methods read the
// device counts, and the reactions and adjustments look up settings that the pages have created. A
// step moved ahead of the one it reads from would work with old counts or find no settings.
void DynoSettings::slot_initChannelsAndSettings()
{
    // 1
    if (initialized) {
        qWarning() << "Settings already initialized once";
        return;
    }

    // A nested call while the pass is running ends here without a warning and leaves the outer
    // call to finish.
    if (declaring)
        return;
    // Set before the first step and cleared only after the last, so that anything called in
    // between sees a pass in progress.
    declaring = true;

    // 2, 3
    initChannels();

    // 4
    fillOptionFilter(deviceProfile.deviceCode);

    // 5
    settings.clear();
    // Gives each id from 0 to DynoSettingCount - 1 its own list, empty until a page declares the
    // setting. The position in the outer list is the id, which is why copySettingsFromRun() writes
    // its values in id order.
    for (int id = 0; id < DynoSettingCount; ++id)
        settings.append(QList<DynoSetting*>());

    // 6
    deviceCode = deviceProfile.deviceCode;
    // The counts decide how many instances each page declares. With three rollers, for example,
    // the roller, speed control and acceleration control pages declare three of each setting,
    // while the torque control page follows loadCellCount.
    rollerCount = deviceProfile.rollers;
    loadCellCount = deviceProfile.loadCells;
    frequencyInputCount = deviceProfile.frequencyInputs;
    analogInputCount = deviceProfile.analogInputs;
    analogInControllerCount = deviceProfile.analogInControllers;
    pwmOutputCount = deviceProfile.pwmOutputs;
    canInterfaceCount = deviceProfile.canInterfaces;
    analogOutputCount = deviceProfile.analogOutputs;
    hpAnalogInputCount = deviceProfile.hpAnalogInputs;
    controllerGeneration = deviceProfile.controllerGeneration;
    reducedModel = deviceProfile.reducedModel;

    // 7
    declarePagelessSettings();

    // 8: page order is tab order
    declareCanInterfacePage();
    // Calls here may be reordered to move tabs, but all of them must stay between step 6, which
    // sets the counts, and step 9, which connects to the combo boxes.
    declareGeneralPage();
    declareSetupsPage();
    declareRollerPage();
    declareFrequencyInputPage();
    declareLoadCellSetupPage();
    declareLoadCellCalibrationPage();
    declareAnalogInputPage();
    declareHpAnalogInputPage();
    declareAudioInputPage();
    declareTorqueControlPage();
    declareSpeedControlPage();
    declareAccelerationControlPage();
    declareAnalogInControlPage();
    declareStepperMotorPage();
    declarePwmPage();
    declareAnalogOutputPage();

    // 9
    connectReactions();

    // 10
    for (int i = 0; i < instanceCount(IdSetupName); ++i) {
        DynoSetting* setting = getSetting(IdSetupName, i);
        if (!setting)
            continue;
        // Setup names are line edits, so connectComboSlot() does not serve them. textChanged is
        // also emitted when the text is set by code, so a name loaded from elsewhere reaches the
        // slot just as a typed one does.
        if (auto* edit = setting->getWidget<QLineEdit>(WidgetLineEdit))
            connect(edit, &QLineEdit::textChanged, this, &DynoSettings::slot_setupLabelsChanged);
    }

    // 11
    adjustFrequencyInputPage();
    // The reactions were connected in step 9, so a combo box whose choice is changed by one of
    // these adjustments already has its slot attached.
    for (int r = 0; r < rollerCount; ++r) {
        adjustRoller(r);
        adjustRollerControllers(r);
    }
    for (int l = 0; l < loadCellCount; ++l) {
        adjustLoadCellSetup(l);
        adjustTorqueControllerLoadCell(l);
    }
    adjustSpeedCorrectionCharacteristics();
    adjustEngineNoiseCharacteristics();
    // Comes after the loops above, so the values forced for a reduced model are the last ones
    // written to roller 0 by this pass.
    if (reducedModel) {
        adjustReducedModelRoller();
        adjustReducedModelControllers();
    }
    if (deviceCode == 4)
        adjustTorqueSubtrahendCode4();
    if (deviceCode == 3)
        adjustAnalogInputRatiometric();
    // This is the opposite of the test for code 3, not of the one for code 4: a device with code 4
    // gets both its torque adjustment and this one.
    if (deviceCode != 3)
        adjustHighSideOutputs();

    // 12
    initialized = true;
    declaring = false;
    // Emitted last, when both flags have their final values. A directly connected receiver that
    // calls declareIfNeeded() finds the settings ready and does not start another pass.
    emit signal_settingsReady();
}

// Creates the channels and then binds the alarm gate of each one that has a setup. It keeps its
// own flag, separate from those of the pass, so the channels are set up once however often it is
// called.
void DynoSettings::initChannels()
{
    if (channelsInitialised)
        return;
    // Set before the work starts, so a call coming back from inside channels.initChannels()
    // returns at once.
    channelsInitialised = true;
    channels.initChannels();
    const QList<RunChannel*> all = channels.getChannelsOfQuantity(-1);
    for (RunChannel* channel : all) {
        if (channel && channel->setup)
            bindAlarmGate(channel->setup->alarmGate);
    }
}

// Starts the pass on first use. Both flags are tested here because the pass itself would log a
// warning if it were called again after it had finished.
void DynoSettings::declareIfNeeded()
{
    if (!initialized && !declaring)
        slot_initChannelsAndSettings();
}

// The keys are the setting ids used by addSetting(): 62 is the support roller, 53 the PID details
// choice, 141 to 145 the torque setpoint sources of the five setups. The value lists the options
// for that setting on this device code. When an id changes in a page method, it has to change here
// too.
void DynoSettings::fillOptionFilter(int code)
{
    optionFilter.clear();
    // The engine speed source has the same list for every device code, so it is entered ahead of
    // the switch.
    optionFilter.insert(44, {0, 1, 4});

    switch (code) {
    case 0:
        optionFilter.insert(3, {0, 2});
        optionFilter.insert(17, {0, 1, 2});
        optionFilter.insert(62, {0, 1, 2});
        optionFilter.insert(68, range(0, 13));
        optionFilter.insert(83, range(0, 13));
        for (int id = 141; id <= 145; ++id)
            optionFilter.insert(id, {0, 1, 2, 3});
        // Gives 0 to 12 followed by 15 and 16; options 13 and 14 are left out.
        optionFilter.insert(53, range(0, 12) + QList<int>{15, 16});
        break;
    case 2:
        optionFilter.insert(17, {0, 1});
        optionFilter.insert(62, {0, 1});
        optionFilter.insert(68, {0, 1, 2, 8, 9, 12});
        optionFilter.insert(83, {0, 1, 2, 8, 9, 12});
        optionFilter.insert(127, {0, 1, 2, 3});
        for (int id = 141; id <= 145; ++id)
            optionFilter.insert(id, {0, 1, 2});
        optionFilter.insert(147, {0, 1, 2, 3});
        optionFilter.insert(53, {0, 1, 7, 8, 11, 15});
        optionFilter.insert(172, {0, 1, 2, 8, 9, 12});
        break;
    // Close to code 2 but narrower: 68, 83 and 172 lose option 9, 53 loses option 8, and 127 and
    // 147 end at 2 instead of 3.
    case 4:
        optionFilter.insert(17, {0, 1});
        optionFilter.insert(62, {0, 1});
        optionFilter.insert(68, {0, 1, 2, 8, 12});
        optionFilter.insert(83, {0, 1, 2, 8, 12});
        optionFilter.insert(127, {0, 1, 2});
        for (int id = 141; id <= 145; ++id)
            optionFilter.insert(id, {0, 1, 2});
        optionFilter.insert(147, {0, 1, 2});
        optionFilter.insert(53, {0, 1, 7, 11, 15});
        optionFilter.insert(172, {0, 1, 2, 8, 12});
        break;
    // Other codes, 3 among them, are left with just the entry for id 44.
    default:
        break;
    }
}

// Declares settings that have a key and a default but no place on a tab. They go first, so that
// the lists gathered for page building can be emptied before the first real page.
void DynoSettings::declarePagelessSettings()
{
    addSetting(0, QStringLiteral("freqInputClockFrequency"), QStringLiteral("Freq input clock frequency"), QString(), 1,
               WidgetSpinBox, 32000000, NoMinimum, NoMaximum, 0, true, true);
    addSetting(43, QStringLiteral("lossModel"), QStringLiteral("Speed based loss model"), QString(), 1,
               WidgetLossModelEditor, QVariant::fromValue(zeroLossModel()), NoMinimum, NoMaximum, 0, true);
    addSetting(44, QStringLiteral("engineSpeedSource"), QStringLiteral("Engine speed source"), QString(), 1,
               WidgetComboBox, 0, NoMinimum, NoMaximum, 0, true);
    // The lower limit of 1e-10 rules out a zero or negative ratio while still allowing very small
    // ones.
    addSetting(45, QStringLiteral("engineSpeedRatio"), tr("Engine speed ratio"),
               tr("Engine rotational speed to Frequency input rotational speed ratio"), 1, WidgetDoubleSpinBox, 1.0,
               1e-10, NoMaximum, 0, true);
    addSetting(46, QStringLiteral("engineSpeedCANChannel"), tr("Engine speed CAN channel"), QString(), 1,
               WidgetLineEdit, QString(), NoMinimum, NoMaximum, 0, true, true);
    addSetting(48, QStringLiteral("internalLossModel"), tr("Internal dyno speed loss model"),
               tr("Road speed based internal dyno losses to add to Power on Wheels"), 1, WidgetLossModelEditor,
               QVariant::fromValue(zeroLossModel()), NoMinimum, NoMaximum, 0, true, true);
    // Values 0 to 4 index the five setups of declareSetupsPage(), and -1 points at none of them.
    // The upper limit has to follow the number of setups.
    addSetting(49, QStringLiteral("activeSetup"), QStringLiteral("Active dyno setup"), QString(), 1, WidgetSpinBox, 0,
               -1, 4, 0, true);

    // Laid out on no page.
    pendingIds.clear();
    // With both lists empty, the first page call starts afresh. Otherwise the ids gathered above
    // could end up on the CAN interface page.
    sectionTitles.clear();
}

// Shows the pattern of the page methods: the settings are declared first, then addGroup() builds
// the page from them. An addSetting() call placed after addGroup() would miss its page.
void DynoSettings::declareCanInterfacePage()
{
    const int n = canInterfaceCount;
    // The %1 in a key stands for the instance, so every interface has a key of its own. Run files
    // are matched by these keys in copySettingsFromRun(), so a renamed key no longer finds its
    // value in older runs.
    addSetting(160, QStringLiteral("can_%1_name"), tr("Name"), QString(), n, WidgetLineEdit, QString());
    addSetting(161, QStringLiteral("can_%1_enableTerminator"), tr("Enable terminator"),
               tr("Enable built in 120Ohm terminating resistor"), n, WidgetCheckBox, false);
    addSetting(162, QStringLiteral("can_%1_speed"), tr("Speed"), QString(), n, WidgetComboBox, 0);
    addSetting(163, QStringLiteral("can_%1_sendTorvi3ControlMessage"), tr("Send Torvi3 control message"),
               tr("Enable sending control message for Torvi3 power supply on this channel"), n, WidgetCheckBox, false);
    addGroup(prefixCan + tr("CAN interface"), QStringLiteral("canInterface"), n, 2, nullptr);
}

void DynoSettings::declareGeneralPage()
{
    addSetting(50, QStringLiteral("dynoType"), tr("Dyno type"), QString(), 1, WidgetComboBox, 1);
    // Default and limits are fractions, so 0.8 caps the loss at 80 % of engine power.
    addSetting(51, QStringLiteral("lossFromLoadFactor"), tr("Loss from load factor"),
               tr("Power loss resulting from increased losses,\nwhen dyno is under load, as a fraction of engine "
                  "power\n2 to 10 for roller chassis dyno"),
               1, WidgetSpinBoxWithUnit, 0.0, 0.0, 0.8, QuantityFraction);
    // Declared between 51 and 52 although its id is 47: the order of calls is independent of the
    // ids. By the formula in the tooltip, 3000 N of tractive force on 6000 N of weight gives 0.5,
    // and times the default 0.05 that is a slip of 0.025, or 2.5 %.
    addSetting(47, QStringLiteral("slipEstimationCoefficient"), tr("Slip estimation coefficient"),
               tr("Slip amount per utilized tire grip\nestimated slip = (tractive force / vehicle weight on driving "
                  "wheels) * slip estimation coefficient"),
               1, WidgetSpinBoxWithUnit, 0.05, 0.0, 1.0, QuantityFraction);
    addSetting(52, QStringLiteral("lossFromSlipFactor"), tr("Loss from slip factor"),
               tr("Power loss resulting from tire slip"), 1, WidgetSpinBoxWithUnit, 1.0, 0.0, NoMaximum,
               QuantityFraction);
    addSetting(53, QStringLiteral("pidDetails"), tr("PID details for"),
               tr("Show and log high resolution PID details for this controller"), 1, WidgetComboBox, 0);
    addSetting(54, QStringLiteral("absorberLock_value"), tr("Absorber lock value"),
               tr("Absorber power when absorber lock function is active"), 1, WidgetSpinBoxWithUnit, 1.0, 0.0, 1.0,
               QuantityFraction);
    // The default of 0 means no ramp: the lock value applies as soon as the function is activated.
    addSetting(55, QStringLiteral("absorberLock_rampTime"), tr("Absorber lock ramp time"),
               tr("Time to reach maximum lock value after function activation"), 1, WidgetSpinBoxWithUnit, 0.0, 0.0,
               10.0, QuantityTime);
    addSinglePageGroup(prefixGeneral + tr("General"), QStringLiteral("general"));
}

void DynoSettings::declareSetupsPage()
{
    // A fixed number, not taken from the device profile. The same five appear as settings 141 to
    // 145 on the torque control page and as the range of activeSetup, so all three have to change
    // together.
    const int n = 5;
    addSetting(56, QStringLiteral("setup_%1_name"), tr("Name"), QString(), n, WidgetLineEdit, QString());
    addSetting(57, QStringLiteral("setup_%1_internalLossFromLoadFactor"), tr("Internal loss from load factor"),
               tr("Power loss resulting from internal dyno power transfers"), n, WidgetSpinBoxWithUnit, 0.0, 0.0, 0.5,
               QuantityFraction);
    addSetting(58, QStringLiteral("setup_%1_internalLossModel"), tr("Internal dyno speed loss model"),
               tr("Road speed based internal dyno losses to add to Power on Wheels"), n, WidgetLossModelEditor,
               QVariant::fromValue(zeroLossModel()));
    addSetting(59, QStringLiteral("setup_%1_additionalInertia"), tr("Additional internal inertia"),
               tr("Extra inertia that runs in this configuration normalized to roller 1 speed"), n,
               WidgetSpinBoxWithUnit, 0.0, 0.0, NoMaximum, QuantityInertia);
    // settingsTabs is the parent, so Qt deletes the label along with that widget.
    auto* help = new QLabel(
        tr("Setups alow you to select between different power measurement parameters and torque controller "
           "setpoints.\nOnly setups with non empty name will be displayed for selection in RUN tab.\nIf all setups "
           "have empty name, then dyno will use setup 1 and the selection widget in RUN tab will be hidden."),
        settingsTabs);
    addGroup(prefixGeneral + tr("Setups"), QStringLiteral("setups"), n, 5, help);
}

void DynoSettings::declareRollerPage()
{
    const int n = rollerCount;
    // The lower limit of 0.001 keeps the diameter above zero.
    addSetting(60, QStringLiteral("roller_%1_diameter"), tr("Roller diameter"),
               tr("Diameter of roller or hub dyno vehicle wheel"), n, WidgetSpinBoxWithUnit, 1.0, 0.001, NoMaximum,
               QuantityDistance);
    addSetting(61, QStringLiteral("roller_%1_speedSource"), tr("Speed source"), tr("Speed source for roller"), n,
               WidgetComboBox, 0);
    addSetting(62, QStringLiteral("roller_%1_supportRoller"), tr("Support roller"),
               tr("If this is a load roller and you have a speed sensor on a support roller,\nselect it to enable "
                  "slip compensation."),
               n, WidgetComboBox, 0);
    addSetting(63, QStringLiteral("inertia_%1"), tr("Connected inertia"),
               tr("Inertia of elements rotating with the roller"), n, WidgetSpinBoxWithUnit, 0.0, 0.0, NoMaximum,
               QuantityInertia);
    addSetting(64, QStringLiteral("roller_%1_internalLossFromLoadFactor"), tr("Internal loss from load factor"),
               tr("Power loss resulting from internal dyno power transfers"), n, WidgetSpinBoxWithUnit, 0.0, 0.0, 0.5,
               QuantityFraction);
    addSetting(65, QStringLiteral("roller_%1_internalLossModel"), tr("Internal speed loss model"),
               tr("Rotational speed based internal roller losses to add to Power on Wheels\nUse 'Internal Loss Model "
                  "Wizard' to calculate from road speed based losses"),
               n, WidgetLossModelEditor, QVariant::fromValue(zeroLossModel()));
    auto* help = new QLabel(
        tr("Roller is a term used in the software for a primary part receiving power from a vehicle or directly from "
           "an engine.\nIn case of an engine dyno, roller is the dyno shaft that connects to the engine.\nIn case of "
           "a hub dyno, roller is the hub shaft."),
        settingsTabs);
    addGroup(prefixGeneral + tr("Roller"), QStringLiteral("roller"), n, 4, help);
}

// Needs the pages to exist, as it connects to their combo boxes. A new combo box whose choice
// affects other settings gets its line here.
void DynoSettings::connectReactions()
{
    connectComboSlot(IdHpAinMode, &DynoSettings::slot_hpAinInputModeChanged);
    connectComboSlot(IdDynoType, &DynoSettings::slot_dynoTypeChanged);
    connectComboSlot(IdPwmMode, &DynoSettings::slot_pwmModeChanged);
    connectComboSlot(IdPwmSource, &DynoSettings::slot_pwmSourceChanged);
    connectComboSlot(IdLsOutputSource, &DynoSettings::slot_lsSourceChanged);
    connectComboSlot(IdHsOutputSource, &DynoSettings::slot_hsSourceChanged);
    connectComboSlot(IdAnalogOutputSource, &DynoSettings::slot_aoutSourceChanged);
    connectComboSlot(IdTorquePidSpSubtrahend, &DynoSettings::slot_torquePidSubtrahendSourceChanged);
    connectComboSlot(IdAinPidSpSource, &DynoSettings::slot_analogPidSpSourceChanged);
    connectComboSlot(IdFreqInputSensor, &DynoSettings::slot_freqInputSensorChanged);
    connectComboSlot(IdFreqInputMode, &DynoSettings::slot_freqInputModeChanged);
    connectComboSlot(IdStepperSource, &DynoSettings::slot_stepperSourceChanged);
    connectComboSlot(IdSupportRoller, &DynoSettings::slot_supportRollerChanged);
    connectComboSlot(IdPidSyncSettingsCh, &DynoSettings::slot_pidSyncChChanged);
    connectComboSlot(IdAccPidSyncSettingsCh, &DynoSettings::slot_accPIDSyncChChanged);
    connectComboSlot(IdTorquePidSyncSettingsCh, &DynoSettings::slot_torquePIDSyncChChanged);
    connectComboSlot(IdFreqInputSensorVehicleParameter, &DynoSettings::slot_freqInputVP);
    connectComboSlot(IdAinVehicleParameter, &DynoSettings::slot_ainInputVP);
    connectComboSlot(IdHpAinVehicleParameter, &DynoSettings::slot_hpainInputVP);
    // The five setpoint sources share one slot. The loop relies on their ids being consecutive, so
    // no other id may be put between them.
    for (int id = IdTorquePidSpSource1; id <= IdTorquePidSpSource5; ++id)
        connectComboSlot(id, &DynoSettings::slot_torquePidSpSourceChanged);
}

// The roller number is zero-based, while option 0 of the list comes before the rollers: roller 0
// is option 1 and roller 2 is option 3. A list too short to hold the roller's own entry is left
// alone.
void DynoSettings::adjustRoller(int roller)
{
    if (DynoSetting* support = getSetting(IdSupportRoller, roller)) {
        if (auto* combo = support->getWidget<QComboBox>(WidgetComboBox)) {
            // A roller cannot be its own support roller; the item stays so indexes do not shift.
            const int self = roller + 1;
            if (self < combo->count()) {
                if (auto* view = qobject_cast<QListView*>(combo->view()))
                    view->setRowHidden(self, true);
                // Hiding the row affects only the drop-down. Disabling the item as well makes the
                // keyboard and the mouse wheel pass over it.
                if (auto* model = qobject_cast<QStandardItemModel*>(combo->model()); model && model->item(self))
                    model->item(self)->setEnabled(false);
            }
        }
    }
    if (DynoSetting* loss = getSetting(IdRollerInternalLossModel, roller)) {
        // This model works on rotational speed, unlike the road speed based models of the setups,
        // so its argument gets its own symbol.
        if (auto* editor = loss->getWidget<AbstractLossModelEditor>(WidgetLossModelEditor))
            editor->setArgumentName(QStringLiteral(u"ω"));
    }
}

void DynoSettings::adjustReducedModelRoller()
{
    DynoSetting* support = getSetting(IdSupportRoller, 0);
    if (!support)
        return;
    // Option 0 is chosen before the setting is hidden, because a hidden setting keeps its value
    // and the user could no longer change it.
    if (auto* combo = support->getWidget<QComboBox>(WidgetComboBox))
        combo->setCurrentIndex(0);
    setSettingVisible(IdSupportRoller, false, 0);
}
