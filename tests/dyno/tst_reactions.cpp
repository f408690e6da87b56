/*
 * Drives dyno setting editors and slots and checks what the registry does in return: which form
 * rows appear, which values are forced, copied or kept, and which live channels are cleared. Each
 * test builds its own DynoTestFixture, stores values first where a case needs them, declares the
 * setting groups it uses, and then changes a combo box or calls a slot. Units, the device profile,
 * the channels and the access control manager are globals that outlast a fixture, so tests fill
 * channels with known values before they act and put the access state back. Where project data
 * matters, a HookRecorder answers for the project.
 */
#include "TestMain.h"
#include "DynoTestFixture.h"
#include "ReactionsTestUtil.h"
#include "TestUtil.h"

#include "app/access/ACMTabWidget.h"
#include "app/access/AccessControlManager.h"
#include "channels/ChannelSetup.h"
#include "channels/Channels.h"
#include "channels/DeviceProfile.h"
#include "channels/RunChannel.h"
#include "dyno/DynoProjectHook.h"
#include "dyno/DynoSettings.h"
#include "dyno/editors/AbstractPointVectorEditor.h"
#include "lib/MessageCapture.h"
#include "lib/Units.h"
#include "lib/ui/FreqInputIndex.h"
#include "widgets/numbers/QuantityComboBox.h"
#include "widgets/numbers/SpinBoxWithUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QSpinBox>
#include <QtTest>
#include <cmath>
#include <memory>

using namespace ReactionsTestUtil;

namespace {

// Returns null for a setting that has not been declared. The tests dereference the result
// directly, so the matching declare call has to come first.
QComboBox* comboOf(DynoSettings& r, DynoSettingId id, int instance)
{
    DynoSetting* s = r.getSetting(id, instance);
    return s ? s->getWidget<QComboBox>(WidgetComboBox) : nullptr;
}

// Gives an instance a value that depends on seed, whatever its editor kind.
void setDistinctValue(DynoSetting* s, int seed)
{
    // The value goes in through the editor widget, like a user's edit, so that the links between
    // controllers see it. Kinds differ in how much of the seed they keep: a check box keeps only
    // its parity and a combo box the remainder, so seeds 1 and 4 pick the same entry of a
    // three-entry list.
    switch (s->widgetType) {
    case WidgetSpinBox:
        static_cast<QSpinBox*>(s->widget)->setValue(seed);
        break;
    case WidgetDoubleSpinBox:
        static_cast<QDoubleSpinBox*>(s->widget)->setValue(seed + 0.5);
        break;
    case WidgetSpinBoxWithUnit:
        static_cast<SpinBoxWithUnit*>(s->widget)->slot_setValueSI(seed + 0.25);
        break;
    case WidgetComboBox: {
        auto* c = static_cast<QComboBox*>(s->widget);
        c->setCurrentIndex(seed % c->count());
        break;
    }
    case WidgetCheckBox:
        static_cast<QCheckBox*>(s->widget)->setChecked(seed % 2 == 1);
        break;
    case WidgetPointVectorEditor:
        static_cast<AbstractPointVectorEditor*>(s->widget)->slot_setVector({QPointF(0, seed), QPointF(1, seed + 1)});
        break;
    default:
        QFAIL("editor kind not used by the controller lists");
    }
}

RunChannel* channel(ChannelId id, int index)
{
    return channels.getChannel(id, index);
}

// Stands in for the project side of DynoProjectHook while a test runs. The hooks capture this, so
// the recorder must stay where it was built, and the destructor has to reset each hook it set.
// Tests create it after the fixture, so it is destroyed first and its hooks are gone before the
// fixture is torn down.
struct HookRecorder
{
    QList<QPair<QString, int>> calls;
    // Empty means that no project is active. An invalid QVariant inside the optional is something
    // else: the answer given for a field other than the wheel diameter.
    std::optional<QVariant> activeValue;
    HookRecorder()
    {
        DynoProjectHook::Hooks& hooks = DynoProjectHook::hooks();
        hooks.hideField.set([this](int f) { calls.append({QStringLiteral("hide"), f}); });
        hooks.showFieldInEditor.set([this](int f) { calls.append({QStringLiteral("show"), f}); });
        hooks.activeProjectData.set([this](int f) -> std::optional<QVariant> {
            if (f != DynoProjectHook::WheelDiameterField)
                return QVariant();
            return activeValue;
        });
    }
    ~HookRecorder()
    {
        DynoProjectHook::hooks().hideField.reset();
        DynoProjectHook::hooks().showFieldInEditor.reset();
        DynoProjectHook::hooks().activeProjectData.reset();
    }
};

} // namespace

class TestReactions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void dynoType_data();
    void dynoType();
    void wheelRadius_data();
    void wheelRadius();

    void pwmMode_data();
    void pwmMode();
    void sourceRows_data();
    void sourceRows();

    void freqInputMode_data();
    void freqInputMode();
    void leavingCycleMeasureClearsCycleChannels_data();
    void leavingCycleMeasureClearsCycleChannels();
    void sensorChangeResetsSpeedChannels();
    void engineSpeedInputStaysShaftSensor();

    void vehicleParameter_data();
    void vehicleParameter();

    void controllerSync_data();
    void controllerSync();
    void storedSyncChoiceLinksAtStart();
    void syncIgnoresMissingController();

    void copyFromRun_data();
    void copyFromRun();

private:
    std::unique_ptr<TestUtil::TemporaryHome> home;
};

// Runs once, before the first test. What it sets up is global and shared by all tests, which take
// their numbers of rollers and frequency inputs from deviceProfile. The temporary home is kept in
// a member, so it lasts until cleanupTestCase().
void TestReactions::initTestCase()
{
    home = std::make_unique<TestUtil::TemporaryHome>();
    Units::init();
    deviceProfile.setDeviceCode(1);
    channels.initChannels();
}

void TestReactions::cleanupTestCase()
{
    home.reset();
}

// ---- dyno type ------------------------------------------------------------------

void TestReactions::dynoType_data()
{
    QTest::addColumn<QList<int>>("choices");
    QTest::addColumn<bool>("rowsShown");
    QTest::addColumn<QString>("label");
    QTest::addColumn<double>("diameter");
    QTest::addColumn<QString>("fieldCall"); // the last project-field request

    // The stored "roller" set the label at wiring time; "engine / PTO" leaves it.
    QTest::newRow("engine hides rows, stores 0.01 m") << QList<int>{0} << false << "Roller diameter" << 0.01 << "hide";
    // Going back to roller does not bring the former 0.5 m back: engine wrote 0.01 m into the
    // setting itself, and choosing roller leaves the diameter alone.
    QTest::newRow("roller after engine keeps 0.01 m")
        << QList<int>{0, 1} << true << "Roller diameter" << 0.01 << "hide";
    QTest::newRow("hub relabels, shows project field")
        << QList<int>{2} << true << "Vehicle wheel diameter" << 0.5 << "show";
    QTest::newRow("hub then engine") << QList<int>{2, 0} << false << "Vehicle wheel diameter" << 0.01 << "hide";
    // 7 is no dyno type. The state left by hub stays as it is, and the test expects no
    // project-field call for this last choice, so the "show" in this row is not compared.
    QTest::newRow("unknown type changes nothing")
        << QList<int>{2, 7} << true << "Vehicle wheel diameter" << 0.5 << "show";
}

void TestReactions::dynoType()
{
    QFETCH(QList<int>, choices);
    QFETCH(bool, rowsShown);
    QFETCH(QString, label);
    QFETCH(double, diameter);
    QFETCH(QString, fieldCall);

    DynoTestFixture f;
    HookRecorder hooks;
    declareRollers(f);
    DynoSettings& r = f.registry();

    for (int choice : choices) {
        // Cleared before each choice, so that calls holds only the requests of the last one and
        // none from the declare step or an earlier choice.
        hooks.calls.clear();
        // An index beyond the combo box cannot be chosen there, so an unknown type goes to the
        // slot directly.
        if (choice < comboOf(r, IdDynoType, 0)->count())
            comboOf(r, IdDynoType, 0)->setCurrentIndex(choice);
        else
            r.slot_dynoTypeChanged(choice, 0);
    }

    QCOMPARE(deviceProfile.rollers, 4);
    for (int roller = 0; roller < deviceProfile.rollers; ++roller) {
        QCOMPARE(rowShown(r, IdRollerDiameter, roller), rowsShown);
        QLabel* rowLabel = formLabelOf(r.getSetting(IdRollerDiameter, roller)->widget);
        QVERIFY(rowLabel);
        QCOMPARE(rowLabel->text(), label);
        VARNIX_FUZZY_COMPARE_D(r.getSettingValue(IdRollerDiameter, roller), diameter, 1e-9);
        if (diameter == 0.01) {
            // Set through the editor, so the settings file keeps it too.
            const QVariant stored = f.storedValue(QStringLiteral("DynoSetting/roller_%1_diameter").arg(roller));
            QVERIFY(stored.isValid());
            VARNIX_FUZZY_COMPARE_D(stored.toDouble(), diameter, 1e-9);
        }
    }
    if (choices.last() <= 2) {
        QCOMPARE(hooks.calls.size(), deviceProfile.rollers);
        for (const auto& call : hooks.calls)
            QCOMPARE(call, qMakePair(fieldCall, int(DynoProjectHook::WheelDiameterField)));
    } else {
        QVERIFY(hooks.calls.isEmpty());
    }
}

void TestReactions::wheelRadius_data()
{
    QTest::addColumn<int>("dynoType");
    QTest::addColumn<QVariant>("projectDiameter"); // invalid: no active project
    QTest::addColumn<double>("expected");

    // Roller 1 has a diameter of 0.8 m.
    QTest::newRow("hub, project 0.6 m") << 2 << QVariant(0.6) << 0.3;
    // A project diameter of 0 is not used; the roller's own 0.8 m gives 0.8 / 2 = 0.4. Text that
    // is not a number ends the same way, while "0.7" is converted and gives 0.35.
    QTest::newRow("hub, project wheel 0") << 2 << QVariant(0.0) << 0.4;
    QTest::newRow("hub, no project") << 2 << QVariant() << 0.4;
    QTest::newRow("hub, project text") << 2 << QVariant(QStringLiteral("big")) << 0.4;
    QTest::newRow("hub, project text number") << 2 << QVariant(QStringLiteral("0.7")) << 0.35;
    QTest::newRow("roller ignores project") << 1 << QVariant(0.6) << 0.4;
    // Choosing engine writes 0.01 m over the 0.8 m, so the radius is 0.01 / 2 = 0.005.
    QTest::newRow("engine ignores project") << 0 << QVariant(0.6) << 0.005;
}

void TestReactions::wheelRadius()
{
    QFETCH(int, dynoType);
    QFETCH(QVariant, projectDiameter);
    QFETCH(double, expected);

    DynoTestFixture f;
    HookRecorder hooks;
    if (projectDiameter.isValid())
        hooks.activeValue = projectDiameter;
    declareRollers(f);
    DynoSettings& r = f.registry();
    r.getSetting(IdRollerDiameter, 1)->getWidget<SpinBoxWithUnit>(WidgetSpinBoxWithUnit)->slot_setValueSI(0.8);
    // The diameter has to be set before the type: for engine the reaction overwrites it, and the
    // other order would leave 0.8 m in place.
    comboOf(r, IdDynoType, 0)->setCurrentIndex(dynoType);

    VARNIX_FUZZY_COMPARE_D(r.getWheelRadius(1), expected, 1e-9);
}

// ---- outputs --------------------------------------------------------------------

void TestReactions::pwmMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<int>>("shownRows"); // among 68, 70..75
    QTest::addColumn<int>("source");

    QTest::newRow("duty cycle") << 0 << QList<int>{IdPwmSource, IdPwmFrequency, IdPwmRangeMin, IdPwmRangeMax} << 1;
    QTest::newRow("frequency") << 1 << QList<int>{IdPwmSource, IdPwmFreqMin, IdPwmFreqMax} << 1;
    QTest::newRow("stepper dir") << 2 << QList<int>{75} << 0;
    QTest::newRow("stepper pulse") << 3 << QList<int>{75} << 0;
    QTest::newRow("stepper CW") << 4 << QList<int>{75} << 0;
    QTest::newRow("stepper CCW") << 5 << QList<int>{75} << 0;
    // -1 leaves row 68 alone visible in this set and keeps the source at 1. The argument row is
    // not part of the set; it follows the source and is checked apart.
    QTest::newRow("negative counts as above 5") << -1 << QList<int>{68} << 1;
}

void TestReactions::pwmMode()
{
    QFETCH(int, mode);
    QFETCH(QList<int>, shownRows);
    QFETCH(int, source);

    DynoTestFixture f;
    declarePwmOutputs(f);
    DynoSettings& r = f.registry();
    const int output = 2;
    // Source 1 shows the argument row, so a forced return to 0 can be seen twice later: in the
    // combo box and in the row that disappears.
    comboOf(r, IdPwmSource, output)->setCurrentIndex(1); // "argument"
    QVERIFY(rowShown(r, IdPwmArgument, output));

    r.slot_pwmModeChanged(mode, output);

    for (int id :
         {IdPwmSource, IdPwmFrequency, IdPwmRangeMin, IdPwmRangeMax, IdPwmFreqMin, IdPwmFreqMax, IdPwmStepperMotorId})
        QVERIFY2(rowShown(r, id, output) == shownRows.contains(id), qPrintable(QString::number(id)));
    QCOMPARE(comboOf(r, IdPwmSource, output)->currentIndex(), source);
    // The forced source runs its own reaction.
    QCOMPARE(rowShown(r, IdPwmArgument, output), source == 1);
    // Other outputs keep their own state.
    QCOMPARE(rowShown(r, IdPwmFrequency, 0), true);
    QCOMPARE(rowShown(r, IdPwmStepperMotorId, 0), false);
}

// "rows" are those a source can show or hide, "shown" the ones expected after the choice. The same
// index means different things per source: 1 shows only the invert row for ls and hs, but the
// argument or constant row for the analog output, the stepper, the subtrahend and the ain PID.
void TestReactions::sourceRows_data()
{
    QTest::addColumn<int>("sourceId");
    QTest::addColumn<int>("index");
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QList<int>>("shown");

    QTest::newRow("ls -") << IdLsOutputSource << 0 << QList<int>{IdLsOutputArgument, IdLsOutputInvert} << QList<int>{};
    QTest::newRow("ls PWM module") << IdLsOutputSource << 1 << QList<int>{IdLsOutputArgument, IdLsOutputInvert}
                                   << QList<int>{IdLsOutputInvert};
    QTest::newRow("ls argument") << IdLsOutputSource << 2 << QList<int>{IdLsOutputArgument, IdLsOutputInvert}
                                 << QList<int>{IdLsOutputArgument, IdLsOutputInvert};
    QTest::newRow("hs -") << IdHsOutputSource << 0 << QList<int>{IdHsOutputArgument, IdHsOutputInvert} << QList<int>{};
    QTest::newRow("hs PWM module") << IdHsOutputSource << 1 << QList<int>{IdHsOutputArgument, IdHsOutputInvert}
                                   << QList<int>{IdHsOutputInvert};
    QTest::newRow("hs argument") << IdHsOutputSource << 2 << QList<int>{IdHsOutputArgument, IdHsOutputInvert}
                                 << QList<int>{IdHsOutputArgument, IdHsOutputInvert};
    QTest::newRow("aout argument") << IdAnalogOutputSource << 1 << QList<int>{IdAnalogOutputArgument}
                                   << QList<int>{IdAnalogOutputArgument};
    QTest::newRow("aout controller") << IdAnalogOutputSource << 8 << QList<int>{IdAnalogOutputArgument} << QList<int>{};
    QTest::newRow("stepper argument") << IdStepperSource << 1 << QList<int>{IdStepperArgument}
                                      << QList<int>{IdStepperArgument};
    QTest::newRow("stepper -") << IdStepperSource << 0 << QList<int>{IdStepperArgument} << QList<int>{};
    QTest::newRow("subtrahend constant") << IdTorquePidSpSubtrahend << 1 << QList<int>{IdTorquePidSpSubtrahendConstant}
                                         << QList<int>{IdTorquePidSpSubtrahendConstant};
    QTest::newRow("subtrahend load cell")
        << IdTorquePidSpSubtrahend << 2 << QList<int>{IdTorquePidSpSubtrahendConstant} << QList<int>{};
    QTest::newRow("ain PID argument") << IdAinPidSpSource << 1 << QList<int>{IdAinPidSpArgument}
                                      << QList<int>{IdAinPidSpArgument};
    QTest::newRow("ain PID torque controller")
        << IdAinPidSpSource << 3 << QList<int>{IdAinPidSpArgument} << QList<int>{};
}

void TestReactions::sourceRows()
{
    QFETCH(int, sourceId);
    QFETCH(int, index);
    QFETCH(QList<int>, rows);
    QFETCH(QList<int>, shown);

    DynoTestFixture f;
    declareSourceOutputs(f);
    DynoSettings& r = f.registry();
    // Start from the opposite state so that a missing reaction shows.
    comboOf(r, sourceId, 1)->setCurrentIndex(index == 1 ? 2 % comboOf(r, sourceId, 1)->count() : 1);
    // setCurrentIndex() signals only a real change, so the start index must differ from the
    // target. For target 1 the start is 2 % count: 0 in a list of two, 2 in a longer one. For
    // other targets it is 1.
    comboOf(r, sourceId, 1)->setCurrentIndex(index);

    for (int id : rows) {
        QVERIFY2(rowShown(r, id, 1) == shown.contains(id), qPrintable(QString::number(id)));
        QVERIFY2(!rowShown(r, id, 0), "instance 0 stays at its stored '-'");
    }
}

// ---- frequency inputs -----------------------------------------------------------

void TestReactions::freqInputMode_data()
{
    QTest::addColumn<int>("input");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("sensor");
    QTest::addColumn<bool>("sensorEnabled");
    QTest::addColumn<bool>("cycleRange");
    QTest::addColumn<bool>("nextEdge");
    QTest::addColumn<bool>("spikeFilter");

    QTest::newRow("roller input pulse capture") << 0 << 0 << 0 << true << false << true << false;
    QTest::newRow("roller input pulse count") << 1 << 1 << 0 << true << false << false << false;
    // Cycle measure forces sensor 1 and locks the choice; pulse capture and pulse count leave it
    // at 0 and editable.
    QTest::newRow("roller input cycle measure") << 3 << 2 << 1 << false << true << false << false;
    QTest::newRow("last input cycle measure") << 5 << 2 << 1 << false << true << false << false;
    // In this table only input 2, the engine input, shows the spike filter, and only in pulse
    // capture. Inputs 0 and 4 show the next-edge row in that mode but not the filter.
    QTest::newRow("engine input pulse capture") << 2 << 0 << 0 << true << false << true << true;
    QTest::newRow("engine input pulse count") << 2 << 1 << 0 << true << false << false << false;
    QTest::newRow("input 4 pulse capture") << 4 << 0 << 0 << true << false << true << false;
}

void TestReactions::freqInputMode()
{
    QFETCH(int, input);
    QFETCH(int, mode);
    QFETCH(int, sensor);
    QFETCH(bool, sensorEnabled);
    QFETCH(bool, cycleRange);
    QFETCH(bool, nextEdge);
    QFETCH(bool, spikeFilter);

    DynoTestFixture f;
    declareFrequencyInputs(f);
    DynoSettings& r = f.registry();
    QComboBox* modeBox = comboOf(r, IdFreqInputMode, input);
    // Leave the stored mode first, so that every case runs the reaction.
    modeBox->setCurrentIndex(mode == 1 ? 0 : 1);
    // Targets 0 and 2 start from 1 and target 1 starts from 0, so this call always changes the
    // index and emits the signal.
    modeBox->setCurrentIndex(mode);

    QComboBox* sensorBox = comboOf(r, IdFreqInputSensor, input);
    QCOMPARE(sensorBox->currentIndex(), sensor);
    QCOMPARE(sensorBox->isEnabled(), sensorEnabled);
    QCOMPARE(rowShown(r, IdFreqInputCycleLengthRange, input), cycleRange);
    QCOMPARE(rowShown(r, IdFreqInputNextEdgeRejectTime, input), nextEdge);
    QCOMPARE(rowShown(r, IdFreqInputSpikeFilter, input), spikeFilter);
    // Sensor 1 was set by the mode reaction, not by the test. If the forced change skipped the
    // sensor's own reaction, these rows would keep the layout of sensor 0.
    if (sensor == 1) {
        // The general-purpose rows came with the chained sensor reaction.
        QVERIFY(rowShown(r, IdFreqInputSensorQuantity, input));
        QVERIFY(rowShown(r, IdFreqInputSensorCharacteristic, input));
        QVERIFY(!rowShown(r, IdFreqInputSignalsPerRotation, input));
    }
}

void TestReactions::leavingCycleMeasureClearsCycleChannels_data()
{
    QTest::addColumn<int>("input");
    QTest::addColumn<int>("newMode");
    QTest::newRow("input 1 to pulse capture") << 0 << 0;
    QTest::newRow("input 4 to pulse count") << 3 << 1;
    // An input number is not a channel number; freqInputToIndex() maps one to the other. For this
    // row to clear nothing, the mapped index must lie outside the profile's channels, so that no n
    // matches it below.
    QTest::newRow("absent input 6 clears nothing") << 5 << 0;
}

void TestReactions::leavingCycleMeasureClearsCycleChannels()
{
    QFETCH(int, input);
    QFETCH(int, newMode);

    DynoTestFixture f;
    declareFrequencyInputs(f);
    DynoSettings& r = f.registry();
    // Cycle measure is entered before the channels are filled, so whatever clears them afterwards
    // comes from leaving that mode and not from entering it.
    comboOf(r, IdFreqInputMode, input)->setCurrentIndex(2);

    const qint64 old = 1000;
    for (int n = 0; n < deviceProfile.frequencyInputChannels; ++n) {
        channel(ChannelId::freqInputDutyCycle, n)->setValue(0.5, old);
        channel(ChannelId::freqInputPulseWidth, n)->setValue(0.002, old);
    }
    comboOf(r, IdFreqInputMode, input)->setCurrentIndex(newMode);

    const int cleared = freqInputToIndex(uint8_t(input));
    for (int n = 0; n < deviceProfile.frequencyInputChannels; ++n) {
        for (ChannelId id : {ChannelId::freqInputDutyCycle, ChannelId::freqInputPulseWidth}) {
            double value = 0;
            qint64 stamp = 0;
            channel(id, n)->getTimestampedValue(value, stamp);
            if (n == cleared) {
                QVERIFY(std::isnan(value));
                QVERIFY(stamp > old);
            } else {
                QVERIFY(!std::isnan(value));
                QCOMPARE(stamp, old);
            }
        }
    }
}

void TestReactions::sensorChangeResetsSpeedChannels()
{
    DynoTestFixture f;
    declareFrequencyInputs(f);
    DynoSettings& r = f.registry();

    const qint64 old = 1000;
    // These go to 0 for every roller when a sensor type changes. rollerBrakesTorque is filled too
    // but is not in the list: it must still read 7.0, which shows that the reset does not sweep
    // all roller channels.
    const QList<ChannelId> reset = {ChannelId::rollerRotationalSpeed,
                                    ChannelId::rollerRotationalAcceleration,
                                    ChannelId::rollerSpeed,
                                    ChannelId::rollerPower,
                                    ChannelId::rollerInertialTorque,
                                    ChannelId::rollerInternalLoss,
                                    ChannelId::rollerSlip,
                                    ChannelId::rollerSlipLoss};
    for (int roller = 0; roller < deviceProfile.rollers; ++roller) {
        for (ChannelId id : reset)
            channel(id, roller)->setValue(7.0, old);
        channel(ChannelId::rollerBrakesTorque, roller)->setValue(7.0, old);
    }
    for (int n = 0; n < deviceProfile.frequencyInputChannels; ++n) {
        channel(ChannelId::freqInputRotationalSpeed, n)->setValue(7.0, old);
        channel(ChannelId::freqInputRotationalAcceleration, n)->setValue(7.0, old);
    }

    // One input's sensor type changes; every roller and input is reset.
    comboOf(r, IdFreqInputSensor, 4)->setCurrentIndex(1);
    QVERIFY(rowShown(r, IdFreqInputSensorVehicleParameter, 4));
    QVERIFY(!rowShown(r, IdFreqInputMultiplier, 4));

    // The start value -1 keeps an output parameter that was never written from passing as 0. The
    // stamp check asks for a 0 written after the test filled the channels.
    auto isReset = [old](RunChannel* c) {
        double v = -1;
        qint64 t = 0;
        c->getTimestampedValue(v, t);
        return v == 0.0 && t > old;
    };
    for (int roller = 0; roller < deviceProfile.rollers; ++roller) {
        for (ChannelId id : reset)
            QVERIFY2(isReset(channel(id, roller)), qPrintable(channel(id, roller)->setup->key));
        QCOMPARE(channel(ChannelId::rollerBrakesTorque, roller)->getValue(), 7.0);
    }
    for (int n = 0; n < deviceProfile.frequencyInputChannels; ++n) {
        QVERIFY(isReset(channel(ChannelId::freqInputRotationalSpeed, n)));
        QVERIFY(isReset(channel(ChannelId::freqInputRotationalAcceleration, n)));
    }
}

void TestReactions::engineSpeedInputStaysShaftSensor()
{
    DynoTestFixture f;
    // Stored before the declare call so that the saved value is there when the settings are set
    // up. Sensor 1 is not accepted for input 2: the combo box ends at 0 and its row is hidden,
    // while input 3 shows the row.
    f.storeValue(QStringLiteral("DynoSetting/freqInput_2_sensor"), 1);
    declareFrequencyInputs(f);
    DynoSettings& r = f.registry();
    QCOMPARE(comboOf(r, IdFreqInputSensor, 2)->currentIndex(), 0);
    QVERIFY(!rowShown(r, IdFreqInputSensor, 2));
    QVERIFY(rowShown(r, IdFreqInputSensor, 3));
    // No characteristic wiring on the engine-speed input.
    auto* e = r.getSetting(IdFreqInputSensorCharacteristic, 2)
                  ->getWidget<AbstractPointVectorEditor>(WidgetPointVectorEditor);
    QVERIFY(e->getVector().isEmpty());
}

// ---- vehicle parameters ---------------------------------------------------------

void TestReactions::vehicleParameter_data()
{
    // "quantity" and "enabled" describe the quantity combo box of the same input. A parameter
    // fixes the quantity and locks the box; "-" unlocks it but does not bring the former quantity
    // back, so "ain back to -" still expects temperature.
    QTest::addColumn<int>("vpId");
    QTest::addColumn<int>("quantityId");
    QTest::addColumn<QString>("parameter"); // empty: "-"
    QTest::addColumn<int>("hpMode");
    QTest::addColumn<int>("quantity");
    QTest::addColumn<bool>("enabled");

    const int volt = QuantityVoltage;
    QTest::newRow("ain oil temperature") << IdAinVehicleParameter << IdAinUnitType << "oilTemperature" << 0
                                         << int(QuantityTemperature) << false;
    QTest::newRow("ain back to -") << IdAinVehicleParameter << IdAinUnitType << QString() << 0
                                   << int(QuantityTemperature) << true;
    QTest::newRow("freq input vehicle speed") << IdFreqInputSensorVehicleParameter << IdFreqInputSensorQuantity
                                              << "vehicleSpeed" << 0 << int(QuantitySpeed) << false;
    QTest::newRow("freq input back to -") << IdFreqInputSensorVehicleParameter << IdFreqInputSensorQuantity << QString()
                                          << 0 << int(QuantitySpeed) << true;
    QTest::newRow("hp MAP") << IdHpAinVehicleParameter << IdHpAinUnitType << "MAP" << 0 << int(QuantityPressure)
                            << false;
    QTest::newRow("hp - in 5V range") << IdHpAinVehicleParameter << IdHpAinUnitType << QString() << 0
                                      << int(QuantityPressure) << true;
    QTest::newRow("hp - in thermocouple mode")
        << IdHpAinVehicleParameter << IdHpAinUnitType << QString() << 6 << volt << false;
}

void TestReactions::vehicleParameter()
{
    QFETCH(int, vpId);
    QFETCH(int, quantityId);
    QFETCH(QString, parameter);
    QFETCH(int, hpMode);
    QFETCH(int, quantity);
    QFETCH(bool, enabled);

    DynoTestFixture f;
    declareFrequencyInputs(f);
    declareAnalogInputs(f);
    declareHpAnalogInputs(f);
    DynoSettings& r = f.registry();
    const int input = 1;
    auto* box = r.getSetting(quantityId, input)->getWidget<QuantityComboBox>(WidgetQuantityComboBox);
    const QStringList options = r.getOptionList(vpId);
    QCOMPARE(options.size(), Channels::VehicleParameterCount + 1);
    if (vpId == 30)
        comboOf(r, IdHpAinMode, input)->setCurrentIndex(hpMode);

    // The parameter combo box has not been moved in this case, so it would signal nothing; the
    // slot is called by hand with index 0, the "-" entry. In mode 6 it must set voltage and keep
    // the box locked, unlike "-" in the 5V range.
    if (parameter.isEmpty() && hpMode == 6) {
        // The mode has no reaction of its own; the next vehicle-parameter reaction sees it.
        r.slot_hpainInputVP(0, input);
    } else if (parameter.isEmpty()) {
        // "-" after a parameter: the quantity stays as that parameter left it.
        comboOf(r, vpId, input)
            ->setCurrentIndex(options.indexOf(vpId == 37       ? "oilTemperature"
                                                  : vpId == 13 ? "vehicleSpeed"
                                                               : "MAP"));
        QVERIFY(!box->isEnabled());
        comboOf(r, vpId, input)->setCurrentIndex(0);
    } else {
        QVERIFY(box->isEnabled());
        comboOf(r, vpId, input)->setCurrentIndex(options.indexOf(parameter));
    }
    QCOMPARE(int(box->quantity()), quantity);
    QCOMPARE(box->isEnabled(), enabled);
    // Another input is not touched.
    QVERIFY(r.getSetting(quantityId, 0)->getWidget<QuantityComboBox>(WidgetQuantityComboBox)->isEnabled());
}

// ---- controller synchronisation -------------------------------------------------

void TestReactions::controllerSync_data()
{
    // "pid" is the controller that gets linked, counted from 0. "choice" is the combo box index,
    // where 0 is "-" and controllers count from 1: choice 3 with pid 3 links the fourth controller
    // to the third.
    QTest::addColumn<int>("syncId");
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<int>("pid");
    QTest::addColumn<int>("choice");

    QTest::newRow("speed 2 from 1") << IdPidSyncSettingsCh << speedControllerIds() << 1 << 1;
    QTest::newRow("speed 4 from 3") << IdPidSyncSettingsCh << speedControllerIds() << 3 << 3;
    QTest::newRow("acc 3 from 1") << IdAccPidSyncSettingsCh << accControllerIds() << 2 << 1;
    QTest::newRow("torque 4 from 2") << IdTorquePidSyncSettingsCh << torqueControllerIds() << 3 << 2;
}

void TestReactions::controllerSync()
{
    QFETCH(int, syncId);
    QFETCH(QList<int>, ids);
    QFETCH(int, pid);
    QFETCH(int, choice);

    DynoTestFixture f;
    declareControllers(f);
    DynoSettings& r = f.registry();
    const int source = choice - 1;
    int seed = 1;
    // The two controllers start from different seeds, 1 and 101 for the first setting, and the
    // seed grows with each setting. With equal values a copy that never happened would go unseen.
    for (int id : ids) {
        setDistinctValue(r.getSetting(id, source), seed);
        setDistinctValue(r.getSetting(id, pid), seed + 100);
        ++seed;
    }
    const int syncBefore = comboOf(r, syncId, source)->currentIndex();

    comboOf(r, syncId, pid)->setCurrentIndex(choice);
    for (int id : ids) {
        const QString key = r.getSetting(id, pid)->key;
        QVERIFY2(r.getSetting(id, pid)->getValue() == r.getSetting(id, source)->getValue(), qPrintable(key));
        if (r.getSetting(id, pid)->widgetType != WidgetPointVectorEditor) {
            // The copy reached the settings file.
            QVERIFY2(f.storedValue(QStringLiteral("DynoSetting/") + key).isValid(), qPrintable(key));
        }
    }
    // The choice itself is not linked.
    QCOMPARE(comboOf(r, syncId, source)->currentIndex(), syncBefore);

    // Edits travel both ways.
    seed = 40;
    for (int id : ids) {
        setDistinctValue(r.getSetting(id, source), seed);
        QVERIFY(r.getSetting(id, pid)->getValue() == r.getSetting(id, source)->getValue());
        // The step of 7 is odd, so a check box changes its state and the way back from the linked
        // controller to its source is really exercised.
        setDistinctValue(r.getSetting(id, pid), seed + 7);
        QVERIFY(r.getSetting(id, pid)->getValue() == r.getSetting(id, source)->getValue());
        ++seed;
    }

    // "-" keeps the copied values and cuts the links.
    QList<QVariant> kept;
    for (int id : ids)
        kept.append(r.getSetting(id, pid)->getValue());
    comboOf(r, syncId, pid)->setCurrentIndex(0);
    seed = 70;
    // The cut is tried in both directions. The step of 3 flips a check box, as 70 is even and 73
    // odd, but a combo box with three entries would get the same index twice (70 % 3 and 73 % 3
    // are both 1) and fail the last comparison, so a list with such a setting needs another step.
    for (int k = 0; k < ids.size(); ++k) {
        const int id = ids.at(k);
        QVERIFY(r.getSetting(id, pid)->getValue() == kept.at(k));
        setDistinctValue(r.getSetting(id, source), seed);
        QVERIFY2(r.getSetting(id, pid)->getValue() == kept.at(k), qPrintable(r.getSetting(id, pid)->key));
        setDistinctValue(r.getSetting(id, pid), seed + 3);
        QVERIFY(r.getSetting(id, source)->getValue() != r.getSetting(id, pid)->getValue());
        ++seed;
    }
}

void TestReactions::storedSyncChoiceLinksAtStart()
{
    DynoTestFixture f;
    // Choice 1 in controller 2 names controller 0. The link has to exist once declareControllers()
    // returns: the source's 3.5 wins over the stored 9.0, then the edit to 4.25 in controller 2
    // reaches controller 0, while controller 1, which has no stored choice, stays at 0.0.
    f.storeValue(QStringLiteral("DynoSetting/torquePID_2_syncSettingsCh"), 1);
    f.storeValue(QStringLiteral("DynoSetting/torquePID_0_kP"), 3.5);
    f.storeValue(QStringLiteral("DynoSetting/torquePID_2_kP"), 9.0);
    declareControllers(f);
    DynoSettings& r = f.registry();
    QCOMPARE(r.getSettingValue(IdTorquePidKP, 2), 3.5);
    r.getSetting(IdTorquePidKP, 2)->getWidget<QDoubleSpinBox>(WidgetDoubleSpinBox)->setValue(4.25);
    QCOMPARE(r.getSettingValue(IdTorquePidKP, 0), 4.25);
    QCOMPARE(r.getSettingValue(IdTorquePidKP, 1), 0.0);
}

void TestReactions::syncIgnoresMissingController()
{
    DynoTestFixture f;
    declareControllers(f);
    DynoSettings& r = f.registry();
    r.getSetting(IdPidKP, 1)->getWidget<QDoubleSpinBox>(WidgetDoubleSpinBox)->setValue(2.0);
    // The first argument counts like the combo box: 9 would mean controller index 8, and 2 means
    // index 1, the very controller that is asked to follow. Neither call may change its value or
    // leave a link behind.
    r.slot_pidSyncChChanged(9, 1); // names a controller that does not exist
    r.slot_pidSyncChChanged(2, 1); // the controller itself
    QCOMPARE(r.getSettingValue(IdPidKP, 1), 2.0);
    r.getSetting(IdPidKP, 0)->getWidget<QDoubleSpinBox>(WidgetDoubleSpinBox)->setValue(5.0);
    QCOMPARE(r.getSettingValue(IdPidKP, 1), 2.0);
}

// ---- copying a run's settings -----------------------------------------------------

void TestReactions::copyFromRun_data()
{
    // The copy is refused only when access is locked and a page that the run would change is
    // protected. The run has roller_1 and pwm_1 keys but no canInterface ones, so protecting
    // dynoSettings_canInterface does not stop it.
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QString>("protectedKey"); // empty: nothing protected
    QTest::addColumn<bool>("applied");

    QTest::newRow("unlocked") << false << QString() << true;
    QTest::newRow("unlocked, page protected") << false << "dynoSettings_pwm" << true;
    QTest::newRow("locked, nothing protected") << true << QString() << true;
    QTest::newRow("locked, other group protected") << true << "dynoSettings_canInterface" << true;
    QTest::newRow("locked, group protected") << true << "dynoSettings_pwm" << false;
    QTest::newRow("locked, one page protected") << true << "dynoSettings_roller_1" << false;
}

void TestReactions::copyFromRun()
{
    QFETCH(bool, locked);
    QFETCH(QString, protectedKey);
    QFETCH(bool, applied);

    DynoTestFixture f;
    HookRecorder hooks;
    declareRollers(f);
    declarePwmOutputs(f);
    DynoSettings& r = f.registry();
    if (!protectedKey.isEmpty())
        accessControlManager.protect(protectedKey);
    accessControlManager.locked = locked;

    // noSuchSetting must be skipped without a message and without failing the copy. There is no
    // diameter for roller 0, so that roller shows what the dyno type's reaction does on its own.
    const QMap<QString, QVariant> run = {
        {QStringLiteral("dynoType"), 0},           {QStringLiteral("roller_1_diameter"), 0.3},
        {QStringLiteral("pwm_1_mode"), 1},         {QStringLiteral("pwm_1_source"), 1},
        {QStringLiteral("pwm_1_freqMax"), 2500.0}, {QStringLiteral("noSuchSetting"), 5},
    };
    MessageCapture messages;
    const bool result = r.copySettingsFromRun(run);
    // The access manager is global and a failing QCOMPARE returns at once, so the lock and the
    // protection are taken back before the first check. Left in place, they would carry over into
    // the next data rows.
    accessControlManager.locked = false;
    if (!protectedKey.isEmpty())
        accessControlManager.unprotect(protectedKey);

    QCOMPARE(result, applied);
    if (applied) {
        QCOMPARE(messages.count(), 0);
        QCOMPARE(r.getSettingValue(IdDynoType, 0), 0.0);
        // The dyno type's reaction ran first; the run's own diameter comes after it.
        VARNIX_FUZZY_COMPARE_D(r.getSettingValue(IdRollerDiameter, 0), 0.01, 1e-9);
        VARNIX_FUZZY_COMPARE_D(r.getSettingValue(IdRollerDiameter, 1), 0.3, 1e-9);
        QVERIFY(!rowShown(r, IdRollerDiameter, 1));
        QCOMPARE(r.getSettingValue(IdPwmMode, 1), 1.0);
        // These rows appear through the reactions to mode 1 and source 1, so the copy must have
        // set those off and not just stored the values.
        QVERIFY(rowShown(r, IdPwmFreqMin, 1));
        QVERIFY(rowShown(r, IdPwmArgument, 1));
        VARNIX_FUZZY_COMPARE_D(r.getSettingValue(IdPwmFreqMax, 1), 2500.0, 1e-9);
    } else {
        // A refusal is total: one protected page keeps the whole run out. The dyno type, the
        // diameter and the PWM values stay as declared, even those on pages that are not
        // protected, and exactly one message is raised.
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.lastText(), QStringLiteral("Configuration protected"));
        QCOMPARE(r.getSettingValue(IdDynoType, 0), 1.0);
        VARNIX_FUZZY_COMPARE_D(r.getSettingValue(IdRollerDiameter, 1), 0.5, 1e-9);
        QCOMPARE(r.getSettingValue(IdPwmMode, 1), 0.0);
        VARNIX_FUZZY_COMPARE_D(r.getSettingValue(IdPwmFreqMax, 1), 0.0, 1e-9);
    }
}

// TestReactions has Q_OBJECT and is defined in a .cpp file, so the moc output is included after
// it; without that include its meta-object code would be undefined at link time.
VARNIX_TEST_MAIN(TestReactions)
#include "tst_reactions.moc"
