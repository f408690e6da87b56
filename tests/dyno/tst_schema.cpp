// The declaration pass of the dyno settings schema: the settings of the page-less,
// general, CAN, setups, roller and output pages, the counts per device code, the
// option filters, the unstored settings, the run-once guard and the page tabs.

#include "TestMain.h"
#include "DynoTestFixture.h"

#include "app/access/ACMTabWidget.h"
#include "channels/DeviceProfile.h"
#include "dyno/DynoSettings.h"
#include "dyno/editors/AbstractLossModelEditor.h"
#include "widgets/numbers/SpinBoxWithUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>
#include <cmath>
#include <limits>
#include <memory>

namespace {

// Checks the settings registry that slot_initChannelsAndSettings() builds for a given device code.
// A test creates a DynoTestFixture, runs the pass through fixture.registry() and then reads
// settings, widgets or page tabs back from it. The _data functions supply rows of expected values,
// and the matching tests fetch the columns by name. declaredSettings() keeps one fixture in shared
// for all its rows, while the other tests build their own, so shared has to be released before
// they start. Tests on stored values write to the store first, call restart() and run the pass
// again, since a stored value shows its effect only in a new pass.
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr int intMin = std::numeric_limits<int>::min();
constexpr int intMax = std::numeric_limits<int>::max();

// Default of the loss model settings: five coefficients, all 0.0. The tests compare whole lists,
// so a default of another length fails even if its values are zero.
QList<double> zeros()
{
    return QList<double>(5, 0.0);
}

// Wraps the coefficients as QList<double>, the exact type that the checks take out again with
// value<QList<double>>(). The expected defaults and the setValue() calls both go through here, so
// they hold the same variant type.
QVariant lossModel(const QList<double>& c)
{
    return QVariant::fromValue(c);
}

// Indexes of the combo box's drop-down rows that are not hidden.
QList<int> visibleOptions(QComboBox* combo)
{
    QList<int> visible;
    // Option filters hide rows in the drop-down view and leave the combo box items in place, so
    // count() still covers hidden options. If the view is not a QListView the cast gives null, and
    // every index then counts as visible.
    auto* view = qobject_cast<QListView*>(combo->view());
    for (int i = 0; i < combo->count(); ++i) {
        if (!view || !view->isRowHidden(i))
            visible.append(i);
    }
    return visible;
}

// Both ends are included: span(0, 13) yields 14 indexes, 0 to 13. A first above last yields an
// empty list.
QList<int> span(int first, int last)
{
    QList<int> list;
    for (int i = first; i <= last; ++i)
        list.append(i);
    return list;
}

// Returns null when the setting does not exist, so callers verify the result before they use it.
QComboBox* comboOf(DynoSettings& s, DynoSettingId id, int instance)
{
    DynoSetting* setting = s.getSetting(id, instance);
    return setting ? setting->getWidget<QComboBox>(WidgetComboBox) : nullptr;
}

} // namespace

// Qt Test runs the private slots as tests and pairs each name with its _data slot. A slot added
// here without a data function runs once, and init() still runs before it.
class TestSchema : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each data row as well as before each plain test, so it has to tell
    // the rows of declaredSettings() from the rest to keep their fixture alive.
    void init();
    // Needed for the case where declaredSettings() was the last test to run, for instance when
    // selected alone. No further init() follows then, and the fixture would live on until the test
    // object is destroyed.
    void cleanupTestCase() { shared.reset(); }
    void declaredSettings_data();
    void declaredSettings();
    void allIdsDeclared_data();
    void allIdsDeclared();
    void secondCallDeclaresNothing();
    void optionFilters_data();
    void optionFilters();
    void unstoredSettingsStartAtDefault();
    void pages();
    void highSideOutputs_data();
    void highSideOutputs();
    void reducedModelSupportRoller();

private:
    // Only one fixture may own the settings store at a time.
    std::unique_ptr<DynoTestFixture> shared;
};

void TestSchema::init()
{
    // Both sides are wrapped because currentTestFunction() returns a char pointer: comparing bare
    // pointers would test addresses, not names. The returned name has no row tag, so one
    // comparison covers all rows.
    if (QLatin1String(QTest::currentTestFunction()) != QLatin1String("declaredSettings"))
        shared.reset();
}

void TestSchema::declaredSettings_data()
{
    // Column types must match the QFETCH types in declaredSettings() exactly, as Qt Test aborts on
    // a mismatch. Integer limits still travel in the double columns and are cast back there.
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("keyPattern");
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("defaultValue"); // invalid: the editor takes no default
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    // Rows for other widget types pass 0 here, and the test reads the column only in its
    // SpinBoxWithUnit case.
    QTest::addColumn<int>("quantity"); // SpinBoxWithUnit only
    QTest::addColumn<int>("count");    // on device code 1
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("hidden"); // 1 hidden, 0 shown, -1 left to the reactions

    // Adds one row, tagged with id and key so that a failure names the setting. min and max are
    // doubles for every type. This loses nothing for the int boxes, because a double holds both
    // intMin and intMax exactly. Leaving out hidden means that the widget must not be hidden.
    auto row = [](int id, const char* key, int type, const QVariant& def, double min, double max, int quantity,
                  int count, const char* label, int hidden = 0) {
        QTest::addRow("%d %s", id, key) << id << QString::fromUtf8(key) << type << def << min << max << quantity
                                        << count << QString::fromUtf8(label) << hidden;
    };
    const QVariant none;

    // Page-less.
    row(0, "freqInputClockFrequency", WidgetSpinBox, 32000000, intMin, intMax, 0, 1, "Freq input clock frequency", 1);
    // For loss model editors, and likewise for line edits, combo boxes and check boxes, the two
    // zeros after the default are fillers: the test compares no range for these types.
    row(43, "lossModel", WidgetLossModelEditor, lossModel(zeros()), 0, 0, 0, 1, "Speed based loss model", 1);
    row(44, "engineSpeedSource", WidgetComboBox, 0, 0, 0, 0, 1, "Engine speed source", 1);
    // The minimum 1e-10 is finer than the 7 decimals of the box. The test therefore expects
    // round(1e-10 * 1e7) / 1e7 = round(0.001) / 1e7 = 0 and not 1e-10.
    row(45, "engineSpeedRatio", WidgetDoubleSpinBox, 1.0, 1e-10, inf, 0, 1, "Engine speed ratio", 1);
    row(46, "engineSpeedCANChannel", WidgetLineEdit, QString(), 0, 0, 0, 1, "Engine speed CAN channel", 1);
    row(48, "internalLossModel", WidgetLossModelEditor, lossModel(zeros()), 0, 0, 0, 1,
        "Internal dyno speed loss model", 1);
    // The maximum 4 is the last index of the five setup instances declared below, and the minimum
    // -1 lies below the first one. A change in the number of setups has to change this range too.
    row(49, "activeSetup", WidgetSpinBox, 0, -1, 4, 0, 1, "Active dyno setup", 1);

    // CAN interfaces.
    row(160, "can_%1_name", WidgetLineEdit, QString(), 0, 0, 0, 2, "Name");
    // With count 2 the pattern expands to instances 0 and 1, so the keys are
    // can_0_enableTerminator and can_1_enableTerminator. Keys count from 0, while the tab titles
    // that pages() checks count from 1.
    row(161, "can_%1_enableTerminator", WidgetCheckBox, false, 0, 0, 0, 2, "Enable terminator");
    row(162, "can_%1_speed", WidgetComboBox, 0, 0, 0, 0, 2, "Speed");
    row(163, "can_%1_sendTorvi3ControlMessage", WidgetCheckBox, false, 0, 0, 0, 2, "Send Torvi3 control message");

    // General.
    row(50, "dynoType", WidgetComboBox, 1, 0, 0, 0, 1, "Dyno type");
    // Fractions are given as plain ratios, so 0.8 means 80 %. This general setting allows up to
    // 0.8, whereas the load factor losses per setup and per roller stop at 0.5.
    row(51, "lossFromLoadFactor", WidgetSpinBoxWithUnit, 0.0, 0, 0.8, QuantityFraction, 1, "Loss from load factor");
    // Id 47 stands among the ids from 50 upwards because the rows are grouped by page. The test
    // looks settings up by id, so the order of the rows has no effect.
    row(47, "slipEstimationCoefficient", WidgetSpinBoxWithUnit, 0.05, 0, 1, QuantityFraction, 1,
        "Slip estimation coefficient");
    row(52, "lossFromSlipFactor", WidgetSpinBoxWithUnit, 1.0, 0, inf, QuantityFraction, 1, "Loss from slip factor");
    row(53, "pidDetails", WidgetComboBox, 0, 0, 0, 0, 1, "PID details for");
    row(54, "absorberLock_value", WidgetSpinBoxWithUnit, 1.0, 0, 1, QuantityFraction, 1, "Absorber lock value");
    row(55, "absorberLock_rampTime", WidgetSpinBoxWithUnit, 0.0, 0, 10, QuantityTime, 1, "Absorber lock ramp time");

    // Setups.
    row(56, "setup_%1_name", WidgetLineEdit, QString(), 0, 0, 0, 5, "Name");
    row(57, "setup_%1_internalLossFromLoadFactor", WidgetSpinBoxWithUnit, 0.0, 0, 0.5, QuantityFraction, 5,
        "Internal loss from load factor");
    row(58, "setup_%1_internalLossModel", WidgetLossModelEditor, lossModel(zeros()), 0, 0, 0, 5,
        "Internal dyno speed loss model");
    row(59, "setup_%1_additionalInertia", WidgetSpinBoxWithUnit, 0.0, 0, inf, QuantityInertia, 5,
        "Additional internal inertia");

    // Rollers.
    row(60, "roller_%1_diameter", WidgetSpinBoxWithUnit, 1.0, 0.001, inf, QuantityDistance, 4, "Roller diameter");
    row(61, "roller_%1_speedSource", WidgetComboBox, 0, 0, 0, 0, 4, "Speed source");
    row(62, "roller_%1_supportRoller", WidgetComboBox, 0, 0, 0, 0, 4, "Support roller");
    row(63, "inertia_%1", WidgetSpinBoxWithUnit, 0.0, 0, inf, QuantityInertia, 4, "Connected inertia");
    row(64, "roller_%1_internalLossFromLoadFactor", WidgetSpinBoxWithUnit, 0.0, 0, 0.5, QuantityFraction, 4,
        "Internal loss from load factor");
    row(65, "roller_%1_internalLossModel", WidgetLossModelEditor, lossModel(zeros()), 0, 0, 0, 4,
        "Internal speed loss model");

    // Stepper motors.
    row(172, "stepper_%1_source", WidgetComboBox, 0, 0, 0, 0, 2, "Position source");
    // Argument rows pass the invalid variant as default, and their widget type has no case in the
    // test's switch. Key, label, type and object name are still checked; the -1 leaves out the
    // hidden state.
    row(173, "stepper_%1_argument", WidgetArgumentWidget, none, 0, 0, 0, 2, "Argument", -1);
    row(174, "stepper_%1_zeroHoming", WidgetComboBox, 0, 0, 0, 0, 2, "Zero homing strategy");
    row(175, "stepper_%1_stepCount", WidgetSpinBox, 1, 1, intMax, 0, 2, "0% to 100% step count");
    row(176, "stepper_%1_minFrequency", WidgetSpinBoxWithUnit, 200.0, 10, 10000, QuantityFrequency, 2, "Min frequency");
    row(177, "stepper_%1_maxFrequency", WidgetSpinBoxWithUnit, 1000.0, 10, 10000, QuantityFrequency, 2,
        "Max frequency");
    // The limit 1e30 is finite, so it takes the exact comparison and not the loose one used for
    // inf.
    row(178, "stepper_%1_acceleration", WidgetSpinBoxWithUnit, 10000.0, 1, 1e30, QuantityFrequencyRate, 2,
        "Acceleration rate");

    // PWM with low-side and high-side outputs (hidden on code 1).
    row(66, "pwm_%1_name", WidgetLineEdit, QString(), 0, 0, 0, 4, "Name");
    row(67, "pwm_%1_mode", WidgetComboBox, 0, 0, 0, 0, 4, "Mode");
    row(68, "pwm_%1_source", WidgetComboBox, 0, 0, 0, 0, 4, "Source");
    row(69, "pwm_%1_argument", WidgetArgumentWidget, none, 0, 0, 0, 4, "Argument", -1);
    row(70, "pwm_%1_frequency", WidgetSpinBoxWithUnit, 1000.0, 0.1, 10000, QuantityFrequency, 4, "Frequency");
    row(71, "pwm_%1_rangeMin", WidgetSpinBoxWithUnit, 0.0, 0, 1, QuantityFraction, 4, "Min duty cycle");
    row(72, "pwm_%1_rangeMax", WidgetSpinBoxWithUnit, 1.0, 0, 1, QuantityFraction, 4, "Max duty cycle");
    row(73, "pwm_%1_freqMin", WidgetSpinBoxWithUnit, 0.0, 0, 10000, QuantityFrequency, 4, "Min frequency", -1);
    row(74, "pwm_%1_freqMax", WidgetSpinBoxWithUnit, 1000.0, 0, 10000, QuantityFrequency, 4, "Max frequency", -1);
    row(75, "pwm_%1_stepperMotorId", WidgetComboBox, 0, 0, 0, 0, 4, "Stepper motor id", -1);
    // Low-side outputs start at option 1 and high-side outputs at option 0, although both rows
    // carry the same label. The differing default is deliberate here and must survive a copy of
    // one block to the other.
    row(76, "lsOutput_%1_source", WidgetComboBox, 1, 0, 0, 0, 4, "Source");
    row(77, "lsOutput_%1_argument", WidgetArgumentWidget, none, 0, 0, 0, 4, "Argument", -1);
    row(78, "lsOutput_%1_invert", WidgetCheckBox, false, 0, 0, 0, 4, "Invert");
    // All three high-side rows expect hidden = 1, the argument row included: on code 1 these
    // widgets are hidden outright, so nothing is left to the reactions. highSideOutputs() covers
    // the other device codes.
    row(79, "hsOutput_%1_source", WidgetComboBox, 0, 0, 0, 0, 4, "Source", 1);
    row(80, "hsOutput_%1_argument", WidgetArgumentWidget, none, 0, 0, 0, 4, "Argument", 1);
    row(81, "hsOutput_%1_invert", WidgetCheckBox, false, 0, 0, 0, 4, "Invert", 1);

    // Analog outputs.
    row(82, "analogOutput_%1_name", WidgetLineEdit, QString(), 0, 0, 0, 2, "Name");
    // The count of 2 is the number of instances on code 1. It is not the capacity of the page,
    // which pages() expects to be 4 for the same group.
    row(83, "analogOutput_%1_source", WidgetComboBox, 0, 0, 0, 0, 2, "Signal source");
    row(84, "analogOutput_%1_argument", WidgetArgumentWidget, none, 0, 0, 0, 2, "Argument (fraction of range)", -1);
    row(85, "analogOutput_%1_rangeMin", WidgetSpinBoxWithUnit, 0.0, 0, 10, QuantityVoltage, 2, "Min output voltage");
    row(86, "analogOutput_%1_rangeMax", WidgetSpinBoxWithUnit, 10.0, 0, 10, QuantityVoltage, 2, "Max output voltage");
}

// Runs once per row and walks through every instance of one setting: identity and key first, then
// the hidden state, then range and value according to the widget type. It only reads from the
// registry, which is why the rows can share one pass without affecting each other.
void TestSchema::declaredSettings()
{
    QFETCH(int, id);
    QFETCH(QString, keyPattern);
    QFETCH(int, type);
    QFETCH(QVariant, defaultValue);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(int, quantity);
    QFETCH(int, count);
    QFETCH(QString, label);
    QFETCH(int, hidden);

    // Tests for null and not for the first row, so a single row selected on the command line also
    // gets its fixture.
    if (!shared) {
        // One pass serves every row.
        shared = std::make_unique<DynoTestFixture>(1);
        shared->registry().slot_initChannelsAndSettings();
    }
    DynoSettings& s = shared->registry();

    QVERIFY(s.isDeclared(id));
    QCOMPARE(s.instanceCount(id), count);
    // Instances run from 0 to count - 1, so index count is the first one past the end and has to
    // give null.
    QVERIFY(s.getSetting(id, count) == nullptr);

    for (int i = 0; i < count; ++i) {
        DynoSetting* setting = s.getSetting(id, i);
        // QVERIFY returns from the test on failure, so the lines below never dereference a null
        // setting.
        QVERIFY(setting);
        QCOMPARE(setting->keyPattern, keyPattern);
        QCOMPARE(setting->instance, i);
        // With i = 1, "can_%1_name" becomes "can_1_name". A pattern without %1 is used as it
        // stands, because QString::arg() warns when there is no place marker to replace.
        const QString key = keyPattern.contains(QLatin1String("%1")) ? keyPattern.arg(i) : keyPattern;
        QCOMPARE(setting->key, key);
        QCOMPARE(setting->label, label);
        QCOMPARE(int(setting->widgetType), type);
        QVERIFY(setting->widget);
        // The object name has the same form as the key under which the tests read and write the
        // store, "DynoSetting/" followed by the expanded key.
        QCOMPARE(setting->widget->objectName(), QStringLiteral("DynoSetting/") + key);
        // isHidden() reports the state of the widget itself. isVisible() would not do, since a
        // widget inside a parent that is not on screen is invisible without being hidden.
        if (hidden >= 0)
            QCOMPARE(setting->widget->isHidden(), hidden == 1);

        const QVariant value = setting->getValue();
        switch (type) {
        case WidgetSpinBox: {
            auto* box = setting->getWidget<QSpinBox>(WidgetSpinBox);
            QVERIFY(box);
            // The casts recover the integers exactly: the clock frequency row yields intMin and
            // intMax again, and the step count row 1 and intMax.
            QCOMPARE(box->minimum(), int(minimum));
            QCOMPARE(box->maximum(), int(maximum));
            QCOMPARE(value.toInt(), defaultValue.toInt());
            break;
        }
        case WidgetDoubleSpinBox: {
            auto* box = setting->getWidget<QDoubleSpinBox>(WidgetDoubleSpinBox);
            QVERIFY(box);
            // The box rounds its range to its 7 decimals.
            QCOMPARE(box->minimum(), std::round(minimum * 1e7) / 1e7);
            // An infinite maximum passes this check only if the box reports infinity as well,
            // because QCOMPARE treats infinity as equal to infinity of the same sign only. The
            // unit boxes below are allowed a large finite value.
            QCOMPARE(box->maximum(), maximum);
            QCOMPARE(value.toDouble(), defaultValue.toDouble());
            break;
        }
        case WidgetSpinBoxWithUnit: {
            auto* box = setting->getWidget<SpinBoxWithUnit>(WidgetSpinBoxWithUnit);
            QVERIFY(box);
            QCOMPARE(int(box->getQuantity()), quantity);
            QCOMPARE(box->minimumSI(), minimum);
            // A box may represent "no upper limit" by a huge finite number, so anything above
            // 1e300 is accepted for inf. The 1e30 of the acceleration rate stays well below that
            // and is compared as a normal limit.
            if (std::isinf(maximum))
                QVERIFY(std::isinf(box->maximumSI()) || box->maximumSI() > 1e300);
            else
                QCOMPARE(box->maximumSI(), maximum);
            QCOMPARE(value.toDouble(), defaultValue.toDouble());
            break;
        }
        case WidgetLineEdit:
            QCOMPARE(value.toString(), defaultValue.toString());
            break;
        case WidgetComboBox:
            QCOMPARE(value.toInt(), defaultValue.toInt());
            break;
        case WidgetCheckBox:
            QCOMPARE(value.toBool(), defaultValue.toBool());
            break;
        case WidgetLossModelEditor:
            // Compares the lists in length and in each coefficient.
            QCOMPARE(value.value<QList<double>>(), defaultValue.value<QList<double>>());
            break;
        // Reached by the argument widgets, whose rows carry no default to compare.
        default:
            break;
        }
    }
}

// One row for each device code from 0 to 4, so the check below sees every profile that this file
// uses.
void TestSchema::allIdsDeclared_data()
{
    QTest::addColumn<int>("code");
    for (int code = 0; code <= 4; ++code)
        QTest::addRow("code %d", code) << code;
}

// Runs a full pass per device code and checks two things separately: that every id is declared,
// and that the leading ids have the instance count of the profile. An id added to the enumeration
// but not to the pass fails the first check on every code.
void TestSchema::allIdsDeclared()
{
    QFETCH(int, code);
    // The braces matter: with parentheses, fixture(quint8(code)) would parse as the declaration of
    // a function taking a quint8 named code, and no fixture would be built.
    DynoTestFixture fixture{quint8(code)};
    DynoSettings& s = fixture.registry();
    s.slot_initChannelsAndSettings();
    QVERIFY(s.isInitialized());

    for (int id = 0; id < DynoSettingCount; ++id)
        QVERIFY2(s.isDeclared(id), qPrintable(QString::number(id)));

    // deviceProfile is a global, so it is read only after the fixture for this code exists. The
    // expected counts then follow the profile, while fixed numbers such as 5 setups and 2 steppers
    // must hold on every code.
    const DeviceProfile& p = deviceProfile;
    // First id of each page with the count it must have on this profile.
    const QList<QPair<int, int>> counts = {
        {IdFreqInputClockFrequency, 1},
        {IdEngineSpeedSource, 1},
        {IdActiveSetup, 1},
        {IdCanName, p.canInterfaces},
        {IdDynoType, 1},
        {IdSetupName, 5},
        {IdRollerDiameter, p.rollers},
        {IdFreqInputEnabled, p.frequencyInputs},
        {IdLoadCellName, p.loadCells},
        {IdLoadCellA, p.loadCells},
        {IdAinEnabled, p.analogInputs},
        {IdHpAinName, p.hpAnalogInputs},
        {IdAudioRecord, 2},
        {IdTorquePidRelayAmplitude, p.loadCells},
        {IdPidRelayAmplitude, p.rollers},
        {IdAccPidRelayAmplitude, p.rollers},
        {IdAinPidRelayAmplitude, p.analogInControllers},
        {IdStepperSource, 2},
        {IdPwmName, p.pwmOutputs},
        {IdHsOutputInvert, p.pwmOutputs},
        {IdAnalogOutputName, p.analogOutputs},
    };
    for (const auto& [id, count] : counts)
        QVERIFY2(
            s.instanceCount(id) == count,
            qPrintable(QStringLiteral("id %1: %2 instances, expected %3").arg(id).arg(s.instanceCount(id)).arg(count)));
}

// Takes a snapshot after the first pass, runs the pass again and compares. Equal counts alone
// would not show that settings were rebuilt, so the setting pointers are compared too.
void TestSchema::secondCallDeclaresNothing()
{
    DynoTestFixture fixture(1);
    DynoSettings& s = fixture.registry();
    // The spy has to be connected before the first call. Its count is 1 after that call and must
    // still be 1 after the second, which shows that the repeated call does not announce readiness
    // again.
    QSignalSpy ready(&s, &DynoSettings::signal_settingsReady);
    s.slot_initChannelsAndSettings();
    QCOMPARE(ready.count(), 1);

    DynoSetting* dynoType = s.getSetting(IdDynoType, 0);
    // Instance 3 is the last of the four rollers on code 1, so together with the count check below
    // a partly repeated or extended declaration would show.
    DynoSetting* lastRoller = s.getSetting(IdRollerDiameter, 3);
    const int tabs = fixture.tabs()->count();
    const int pending = DynoSettingsTestAccess::pendingIds(s).size();

    // Has to be registered before the call that logs the warning. It also acts as a check, because
    // Qt Test fails the test when the announced message does not arrive with exactly this text.
    QTest::ignoreMessage(QtWarningMsg, "Settings already initialized once");
    s.slot_initChannelsAndSettings();

    QCOMPARE(ready.count(), 1);
    QCOMPARE(s.getSetting(IdDynoType, 0), dynoType);
    QCOMPARE(s.getSetting(IdRollerDiameter, 3), lastRoller);
    QCOMPARE(s.instanceCount(IdRollerDiameter), 4);
    QCOMPARE(fixture.tabs()->count(), tabs);
    QCOMPARE(DynoSettingsTestAccess::pendingIds(s).size(), pending);
}

// Each row names a device code, a combo box and the complete list of option indexes that stay
// visible. The indexes are positions in the unfiltered list, so gaps such as 0, 1, 4 mark hidden
// options.
void TestSchema::optionFilters_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("instance");
    QTest::addColumn<QList<int>>("visible");

    const QList<int> allSources = span(0, 15);
    for (int code = 0; code <= 4; ++code)
        QTest::addRow("code %d engineSpeedSource", code) << code << IdEngineSpeedSource << 0 << QList<int>{0, 1, 4};

    // The support roller list never offers the roller itself.
    QTest::newRow("code 0 roller 1 support") << 0 << IdSupportRoller << 0 << QList<int>{0, 2};
    // A roller's own option is its instance plus 1: instance 1 loses option 2 and keeps 0 and 1.
    // In the same way, instance 2 on code 1 keeps 0, 1, 2 and 4. Option 0 stays in every one of
    // these rows.
    QTest::newRow("code 0 roller 2 support") << 0 << IdSupportRoller << 1 << QList<int>{0, 1};
    QTest::newRow("code 1 roller 1 support") << 1 << IdSupportRoller << 0 << QList<int>{0, 2, 3, 4};
    QTest::newRow("code 1 roller 3 support") << 1 << IdSupportRoller << 2 << QList<int>{0, 1, 2, 4};
    QTest::newRow("code 1 roller 4 support") << 1 << IdSupportRoller << 3 << QList<int>{0, 1, 2, 3};
    QTest::newRow("code 3 roller 2 support") << 3 << IdSupportRoller << 1 << QList<int>{0, 1, 3, 4};
    // On codes 2 and 4 only option 0 is left. reducedModelSupportRoller() checks for code 2 that
    // the combo box is then hidden and set back to that option.
    QTest::newRow("code 2 roller 1 support") << 2 << IdSupportRoller << 0 << QList<int>{0};
    QTest::newRow("code 4 roller 1 support") << 4 << IdSupportRoller << 0 << QList<int>{0};

    // Drops options 13, 14, 17 and 18 of the full range 0 to 18 that codes 1 and 3 show.
    QTest::newRow("code 0 pidDetails") << 0 << IdPidDetails << 0 << (span(0, 12) + QList<int>{15, 16});
    QTest::newRow("code 1 pidDetails") << 1 << IdPidDetails << 0 << span(0, 18);
    QTest::newRow("code 2 pidDetails") << 2 << IdPidDetails << 0 << QList<int>{0, 1, 7, 8, 11, 15};
    QTest::newRow("code 3 pidDetails") << 3 << IdPidDetails << 0 << span(0, 18);
    // Differs from code 2 only in that option 8 is missing. In the source lists below, code 4
    // differs from code 2 by the missing option 9.
    QTest::newRow("code 4 pidDetails") << 4 << IdPidDetails << 0 << QList<int>{0, 1, 7, 11, 15};

    QTest::newRow("code 0 pwm source") << 0 << IdPwmSource << 1 << span(0, 13);
    QTest::newRow("code 1 pwm source") << 1 << IdPwmSource << 3 << allSources;
    QTest::newRow("code 2 pwm source") << 2 << IdPwmSource << 0 << QList<int>{0, 1, 2, 8, 9, 12};
    QTest::newRow("code 4 pwm source") << 4 << IdPwmSource << 1 << QList<int>{0, 1, 2, 8, 12};
    QTest::newRow("code 0 analog out source") << 0 << IdAnalogOutputSource << 0 << span(0, 13);
    QTest::newRow("code 2 analog out source") << 2 << IdAnalogOutputSource << 0 << QList<int>{0, 1, 2, 8, 9, 12};
    QTest::newRow("code 3 analog out source") << 3 << IdAnalogOutputSource << 3 << allSources;
    QTest::newRow("code 4 analog out source") << 4 << IdAnalogOutputSource << 0 << QList<int>{0, 1, 2, 8, 12};
    // On code 0 the stepper keeps all 16 sources, while the PWM and analog outputs of the same
    // code stop at 13. The filter therefore depends on the setting as well as on the device code.
    QTest::newRow("code 0 stepper source") << 0 << IdStepperSource << 1 << allSources;
    QTest::newRow("code 2 stepper source") << 2 << IdStepperSource << 0 << QList<int>{0, 1, 2, 8, 9, 12};
    QTest::newRow("code 4 stepper source") << 4 << IdStepperSource << 1 << QList<int>{0, 1, 2, 8, 12};

    QTest::newRow("code 0 load cell roller") << 0 << IdLoadCellRoller << 0 << QList<int>{0, 1, 2};
    QTest::newRow("code 2 load cell roller") << 2 << IdLoadCellRoller << 0 << QList<int>{0, 1};
    QTest::newRow("code 0 torque setpoint 3") << 0 << IdTorquePidSpSource3 << 0 << QList<int>{0, 1, 2, 3};
    QTest::newRow("code 4 torque setpoint 5") << 4 << IdTorquePidSpSource5 << 0 << QList<int>{0, 1, 2};
    QTest::newRow("code 2 ain setpoint") << 2 << IdAinPidSpSource << 0 << QList<int>{0, 1, 2, 3};
    // Hides an option in the middle: index 2 keeps its number although 1 is gone, so stored
    // indexes keep their meaning.
    QTest::newRow("code 0 freq input mode") << 0 << IdFreqInputMode << 0 << QList<int>{0, 2};
}

// Needs a fresh fixture per row because the filters depend on the device code. Comparing the
// entire list catches an option that is wrongly shown as well as one that is wrongly hidden.
void TestSchema::optionFilters()
{
    QFETCH(int, code);
    QFETCH(int, id);
    QFETCH(int, instance);
    QFETCH(QList<int>, visible);

    DynoTestFixture fixture{quint8(code)};
    DynoSettings& s = fixture.registry();
    s.slot_initChannelsAndSettings();

    QComboBox* combo = comboOf(s, id, instance);
    QVERIFY(combo);
    QCOMPARE(visibleOptions(combo), visible);
}

// Changes three unstored and three stored settings, confirms that the unstored ones left no entry,
// then plants entries for two of them and restarts. After the second pass the unstored settings
// must be at their defaults and the stored ones must have kept their changes.
void TestSchema::unstoredSettingsStartAtDefault()
{
    DynoTestFixture fixture(1);
    fixture.registry().slot_initChannelsAndSettings();
    {
        // The block limits this reference to the first registry. After restart() the registry is
        // fetched again instead of being reached through an old reference.
        DynoSettings& s = fixture.registry();
        // 5 differs from the default 32000000 and from the 16000000 planted later, so the final
        // check tells all three origins apart.
        s.getSetting(IdFreqInputClockFrequency, 0)->setValue(5);
        s.getSetting(IdEngineSpeedCanChannel, 0)->setValue(QStringLiteral("C_engineRpm"));
        s.getSetting(IdInternalLossModel, 0)->setValue(lossModel({1, 2, 3, 4, 5}));
        // Stored neighbours, for contrast.
        s.getSetting(IdActiveSetup, 0)->setValue(3);
        s.getSetting(IdEngineSpeedRatio, 0)->setValue(2.5);
        s.getSetting(IdLossModel, 0)->setValue(lossModel({0.5, 0, 0, 0, 0}));
    }
    QVERIFY(!fixture.storedValue(QStringLiteral("DynoSetting/freqInputClockFrequency")).isValid());
    QVERIFY(!fixture.storedValue(QStringLiteral("DynoSetting/engineSpeedCANChannel")).isValid());
    QVERIFY(!fixture.storedValue(QStringLiteral("DynoSetting/internalLossModel")).isValid());
    // Even a value that an older session left in the file is not taken.
    fixture.storeValue(QStringLiteral("DynoSetting/freqInputClockFrequency"), 16000000);
    fixture.storeValue(QStringLiteral("DynoSetting/engineSpeedCANChannel"), QStringLiteral("C_old"));

    fixture.restart();
    DynoSettings& s = fixture.registry();
    s.slot_initChannelsAndSettings();

    QCOMPARE(s.getSetting(IdFreqInputClockFrequency, 0)->getValue().toInt(), 32000000);
    QCOMPARE(s.getSetting(IdEngineSpeedCanChannel, 0)->getValue().toString(), QString());
    QCOMPARE(s.getSetting(IdInternalLossModel, 0)->getValue().value<QList<double>>(), zeros());
    QCOMPARE(s.getSetting(IdActiveSetup, 0)->getValue().toInt(), 3);
    QCOMPARE(s.getSetting(IdEngineSpeedRatio, 0)->getValue().toDouble(), 2.5);
    // The parentheses around the list keep the preprocessor from splitting it at its commas into
    // extra macro arguments.
    QCOMPARE(s.getSetting(IdLossModel, 0)->getValue().value<QList<double>>(), (QList<double>{0.5, 0, 0, 0, 0}));
}

// Compares the outer tabs with the expected list by position, title and key, then looks into the
// nested tabs. The order of the list is the tab order, so inserting a page shifts the fixed
// indexes 0, 2 and 3 used further down.
void TestSchema::pages()
{
    DynoTestFixture fixture(1);
    DynoSettings& s = fixture.registry();
    s.slot_initChannelsAndSettings();
    ACMTabWidget* tabs = fixture.tabs();

    struct Page
    {
        QString key;
        QString title;
        // Setups, for example, expect 6: five instances and one help tab. The CAN page expects 2
        // for its two interfaces, having no help tab.
        int innerTabs; // -1: single page; else instance tabs (+ help)
    };
    const QList<Page> expected = {
        {"canInterface", QStringLiteral(u"←→| CAN interface"), 2},
        {"general", QStringLiteral(u"<%> General"), -1},
        {"setups", QStringLiteral(u"<%> Setups"), 6},
        {"roller", QStringLiteral(u"<%> Roller"), 5},
        {"frequencyInput", QStringLiteral(u" →| Frequency Input"), 6},
        {"loadCellSetup", QStringLiteral(u" →| Load Cell Setup"), 4},
        {"loadCellCalibration", QStringLiteral(u" →| Load Cell Calib."), 4},
        {"analogInput", QStringLiteral(u" →| Analog Input"), 6},
        {"highPrecisionAnalogInput", QStringLiteral(u" →| High Prec. Analog In"), 8},
        {"audioInput", QStringLiteral(u" →| Audio input"), 2},
        {"torqueControl", QStringLiteral(u"<%> Torque control"), 5},
        {"speedControl", QStringLiteral(u"<%> Speed control"), 5},
        {"accelerationControl", QStringLiteral(u"<%> Acceleration control"), 5},
        {"analogInControl", QStringLiteral(u"<%> Analog in control"), 7},
        {"stepperMotor", QStringLiteral(u" ←| Stepper motor"), 2},
        {"pwm", QStringLiteral(u" ←| PWM output"), 4},
        {"analogOutput", QStringLiteral(u" ←| Analog output"), 2},
    };
    QCOMPARE(tabs->count(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const Page& page = expected.at(i);
        QCOMPARE(tabs->tabText(i), page.title);
        // After the pass every page exists but its tab is still hidden.
        QVERIFY2(!tabs->isTabVisible(i), qPrintable(page.key));
        QCOMPARE(tabs->widget(i)->property("acmKey").toString(), QStringLiteral("dynoSettings_") + page.key);
        auto* inner = qobject_cast<QTabWidget*>(tabs->widget(i));
        if (page.innerTabs < 0) {
            // A single page must not be a QTabWidget at all; the loop then moves on, as there are
            // no nested tabs to count.
            QVERIFY(!inner);
            continue;
        }
        QVERIFY2(inner, qPrintable(page.key));
        QCOMPARE(inner->count(), page.innerTabs);
    }

    // Help tabs of this area's pages carry their text; the CAN page has none.
    for (int i : {2, 3}) {
        // Needs no null check, because the loop above has already verified that both of these
        // pages are tab widgets.
        auto* inner = qobject_cast<QTabWidget*>(tabs->widget(i));
        const int last = inner->count() - 1;
        QCOMPARE(inner->tabText(last), QStringLiteral("Help"));
        // The cast checks that the help tab holds a plain label. Its opening words are compared
        // literally, so a change to the help text has to be made here too.
        auto* help = qobject_cast<QLabel*>(inner->widget(last));
        QVERIFY(help);
        QVERIFY(
            help->text().startsWith(i == 2 ? QStringLiteral("Setups alow you") : QStringLiteral("Roller is a term")));
    }
    auto* can = qobject_cast<QTabWidget*>(tabs->widget(0));
    QCOMPARE(can->tabText(can->count() - 1), QStringLiteral("2"));

    // The page-less settings are on no page.
    for (int id : {0, 43, 44, 45, 46, 48, 49})
        QVERIFY2(formLabelOf(s.getSetting(id, 0)->widget) == nullptr, qPrintable(QString::number(id)));
    // The roller page lays out every roller and marks the page capacity.
    QCOMPARE(s.getSetting(IdRollerDiameter, 0)->maxInstanceCount, 4);
    QCOMPARE(s.getSetting(IdCanName, 1)->maxInstanceCount, 2);
    QCOMPARE(s.getSetting(IdPwmName, 0)->maxInstanceCount, 4);
    // 4 although code 1 has only two analog outputs: maxInstanceCount describes what the page can
    // hold, not how many instances exist. For the CAN, roller, PWM and stepper settings checked
    // here both numbers agree.
    QCOMPARE(s.getSetting(IdAnalogOutputName, 0)->maxInstanceCount, 4);
    QCOMPARE(s.getSetting(IdStepperSource, 1)->maxInstanceCount, 2);
}

// Only code 3 expects the high-side rows to be shown.
void TestSchema::highSideOutputs_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("shown");
    for (int code = 0; code <= 4; ++code)
        QTest::addRow("code %d", code) << code << (code == 3);
}

// Finds the PWM page, counts the section titles on it and then checks the widgets of each output,
// so a title without its rows or rows without their title both fail.
void TestSchema::highSideOutputs()
{
    QFETCH(int, code);
    QFETCH(bool, shown);
    DynoTestFixture fixture{quint8(code)};
    DynoSettings& s = fixture.registry();
    s.slot_initChannelsAndSettings();

    QTabWidget* pwmPage = nullptr;
    for (int i = 0; i < fixture.tabs()->count(); ++i) {
        // Searches by the acmKey property, which does not depend on the tab's position or on its
        // displayed title.
        if (fixture.tabs()->widget(i)->property("acmKey").toString() == QLatin1String("dynoSettings_pwm"))
            pwmPage = qobject_cast<QTabWidget*>(fixture.tabs()->widget(i));
    }
    QVERIFY(pwmPage);
    int titles = 0;
    // findChildren() descends through all nested tabs, so one section title is expected per PWM
    // output and none when the section is absent.
    for (QLabel* label : pwmPage->findChildren<QLabel*>()) {
        if (label->text() == QLatin1String("High side output"))
            ++titles;
    }
    QCOMPARE(titles, shown ? deviceProfile.pwmOutputs : 0);

    for (int p = 0; p < deviceProfile.pwmOutputs; ++p) {
        // The source row is shown on a Vexo2 whatever the reactions do with the others.
        QCOMPARE(s.getSetting(IdHsOutputSource, p)->widget->isHidden(), !shown);
        // The argument and invert widgets are checked only where the section is absent. Where it
        // is shown, the reactions decide about them.
        if (!shown) {
            QVERIFY(s.getSetting(IdHsOutputArgument, p)->widget->isHidden());
            QVERIFY(s.getSetting(IdHsOutputInvert, p)->widget->isHidden());
        }
    }
}

// Stores support roller 1 before the pass on code 2, where only option 0 remains visible. The pass
// must set the combo box to 0, hide it and take the old value out of the store.
void TestSchema::reducedModelSupportRoller()
{
    DynoTestFixture first(2);
    first.storeValue(QStringLiteral("DynoSetting/roller_0_supportRoller"), 1);
    first.restart();
    DynoSettings& s = first.registry();
    s.slot_initChannelsAndSettings();
    QComboBox* combo = comboOf(s, IdSupportRoller, 0);
    QVERIFY(combo);
    QCOMPARE(combo->currentIndex(), 0);
    QVERIFY(combo->isHidden());
    // Accepts a stored 0 as well as a removed entry, because an invalid QVariant also converts to
    // 0.
    QCOMPARE(first.storedValue(QStringLiteral("DynoSetting/roller_0_supportRoller")).toInt(), 0);
}

// The class with Q_OBJECT lives in this source file, so its moc output is included after it, under
// a name that has to follow the file name.
VARNIX_TEST_MAIN(TestSchema)
#include "tst_schema.moc"
