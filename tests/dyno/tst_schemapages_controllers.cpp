// Controller pages of the dyno settings schema after the full declaration pass:
// every declaration, the page calls with their help pictures and the adjustments.
#include "TestMain.h"
#include "DynoTestFixture.h"
#include "SchemaPagesTestUtil.h"

#include "dyno/DynoSetting.h"
#include "dyno/editors/AbstractPointVectorEditor.h"
#include "dyno/editors/AbstractPointVectorEditorAxis.h"

#include <QComboBox>
#include <QLabel>
#include <QPixmap>
#include <QTabWidget>
#include <QShowEvent>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

using namespace SchemaPagesTestUtil;

namespace {

// Checks the torque, speed, acceleration and analog-in controller pages after a declaration pass.
// controllerRows() is the expected table: declarations() compares each row with one shared fixture
// for device code 1. The other tests build a fixture of their own and call runPass(), then look at
// page tabs, option lists, editors or hidden rows. Where stored values matter, the order is
// storeValue() or setValue(), restart(), runPass() and only then the reading, with the registry
// fetched anew after the restart.
constexpr double inf = std::numeric_limits<double>::infinity();
// Fills the minimum and maximum of rows whose editor has no numeric range: combo boxes, check
// boxes, argument widgets and point vectors. NaN is unequal to everything, itself included, so it
// has to be recognised with a NaN test and cannot be found by comparison.
const double N = std::nan("");
// 100 rpm per second in rad/s²: 100 * 2π / 60 = 10.47198. It is the default deceleration limit of
// both the speed and the acceleration controllers.
constexpr double rpm100PerS = 10.471975511965978;

// The tips are shared by several controller families, so a changed wording in one family shows up
// as a failed row. The acceleration kFF row has its own text, which says that the gain comes from
// the RUN setup.
const char* const ffTip = "Feed forward gain";
const char* const pTip = "Proportional term gain";
const char* const iTip = "Integral term gain";
const char* const dFastTip = "Derivative term gain (after only error filter)";
const char* const dSlowTip = "Derivative term gain filtered (after error derivative filter)";

// Builds the table on the first call and returns the same list afterwards. declarations_data()
// passes only an index to the test, which is valid because both read this one list.
const QList<DeclarationRow>& controllerRows()
{
    // The ids follow the order of the pages and not their numeric order: 157 comes before 156, and
    // 125 before 124. The quantity is -1 in every row whose editor is not a SpinBoxWithUnit. The
    // instance counts hold for device code 1 only: 4 for torque, speed and acceleration, 6 for
    // analog in.
    static const QList<DeclarationRow> rows = {
        // torqueControl: one per load cell (4 on code 1)
        {138, "torquePID_%1_relayAmplitude", "", "", WidgetDoubleSpinBox, 0.0, 0.0, 1.0, -1, true, 4, 4},
        {139, "torquePID_%1_syncSettingsCh", "Copy settings from channel", "", WidgetComboBox, 0, N, N, -1, false, 4,
         4},
        {140, "torquePID_%1_spRange", "Setpoint range", "Set to torque available from the absorber",
         WidgetSpinBoxWithUnit, 1000.0, 0.0, inf, 4, false, 4, 4},
        {141, "torquePID_%1_spSource_1", "Setpoint source in setup 1", "", WidgetComboBox, 0, N, N, -1, false, 4, 4},
        {142, "torquePID_%1_spSource_2", "Setpoint source in setup 2", "", WidgetComboBox, 0, N, N, -1, false, 4, 4},
        {143, "torquePID_%1_spSource_3", "Setpoint source in setup 3", "", WidgetComboBox, 0, N, N, -1, false, 4, 4},
        {144, "torquePID_%1_spSource_4", "Setpoint source in setup 4", "", WidgetComboBox, 0, N, N, -1, false, 4, 4},
        {145, "torquePID_%1_spSource_5", "Setpoint source in setup 5", "", WidgetComboBox, 0, N, N, -1, false, 4, 4},
        {146, "torquePID_%1_spArgument", "Setpoint channel", "", WidgetArgumentWidget, QVariant(), N, N, -1, false, 4,
         4},
        {147, "torquePID_%1_spSubtrahend", "Setpoint subtrahend", "Reduce controller setpoint by this value",
         WidgetComboBox, 0, N, N, -1, false, 4, 4},
        {148, "torquePID_%1_spSubtrahendConstant", "Subtrahend constant", "", WidgetSpinBoxWithUnit, 0.0, 0.0, inf, 4,
         false, 4, 4},
        {149, "torquePID_%1_kFF", "kFF", ffTip, WidgetDoubleSpinBox, 0.0, 0.0, inf, -1, false, 4, 4},
        {150, "torquePID_%1_kP", "kP", pTip, WidgetDoubleSpinBox, 0.0, 0.0, inf, -1, false, 4, 4},
        {151, "torquePID_%1_kI", "kI", iTip, WidgetDoubleSpinBox, 0.0, 0.0, inf, -1, false, 4, 4},
        {152, "torquePID_%1_kDFast", "kD Fast", dFastTip, WidgetDoubleSpinBox, 0.0, 0.0, inf, -1, false, 4, 4},
        {153, "torquePID_%1_kD", "kD Slow", dSlowTip, WidgetDoubleSpinBox, 0.0, 0.0, inf, -1, false, 4, 4},
        {154, "torquePID_%1_kFilter", "Input filter frequency", "Error filter", WidgetSpinBoxWithUnit, 20.0, 1.0,
         1000.0, 8, false, 4, 4},
        {155, "torquePID_%1_kDFilter", "kD filter frequency", "Error derivative filter", WidgetSpinBoxWithUnit, 10.0,
         0.5, 200.0, 8, false, 4, 4},
        {157, "torquePID_%1_disableFBInSpeedAndAcc", "Disable feedback in speed and acc modes", "", WidgetCheckBox,
         false, N, N, -1, false, 4, 4},
        {156, "torquePID_%1_zeroOutputOn0SP", "Zero output when SP==0", "This will speed up total torque removal",
         WidgetCheckBox, true, N, N, -1, false, 4, 4},
        {158, "torquePID_%1_linearization", "Linearization function",
         "Select x^(4/5) for eddy current brakes and Torvi3", WidgetComboBox, 0, N, N, -1, false, 4, 4},
        {159, "torquePID_%1_speedCorrection", "Speed correction", "", WidgetPointVectorEditor, QVariant(), N, N, -1,
         false, 4, 4},
        // speedControl: one per roller
        {107, "pid_%1_relayAmplitude", "", "", WidgetDoubleSpinBox, 0.0, 0.0, 1.0, -1, true, 4, 4},
        {108, "pid_%1_syncSettingsCh", "Copy settings from channel", "", WidgetComboBox, 0, N, N, -1, false, 4, 4},
        {109, "pid_%1_kFF", "kFF", ffTip, WidgetDoubleSpinBox, 1.0, 0.0, inf, -1, false, 4, 4},
        {110, "pid_%1_kP", "kP", pTip, WidgetDoubleSpinBox, 0.0, 0.0, inf, -1, false, 4, 4},
        {111, "pid_%1_kI", "kI", iTip, WidgetDoubleSpinBox, 0.0, 0.0, inf, -1, false, 4, 4},
        {112, "pid_%1_kDFast", "kD Fast", dFastTip, WidgetDoubleSpinBox, 0.0, 0.0, inf, -1, false, 4, 4},
        {113, "pid_%1_kD", "kD Slow", dSlowTip, WidgetDoubleSpinBox, 0.0, 0.0, inf, -1, false, 4, 4},
        {114, "pid_%1_kDD", "kDD", "Second derivative term gain", WidgetDoubleSpinBox, 0.0, 0.0, inf, -1, false, 4, 4},
        {115, "pid_%1_kFilter", "Input filter frequency", "Error filter", WidgetSpinBoxWithUnit, 20.0, 1.0, 1000.0, 8,
         false, 4, 4},
        {116, "pid_%1_kDFilter", "kD filter frequency", "Error derivative filter", WidgetSpinBoxWithUnit, 5.0, 0.5,
         200.0, 8, false, 4, 4},
        {117, "pid_%1_kDDFilter", "kDD filter frequency", "Error second derivative filter", WidgetSpinBoxWithUnit, 5.0,
         0.5, 200.0, 8, false, 4, 4},
        {121, "pid_%1_notchEnable", "Enable adaptive notch filter", "", WidgetCheckBox, true, N, N, -1, false, 4, 4},
        {122, "pid_%1_notchWidth", "Adaptive notch filter width", "", WidgetDoubleSpinBox, 0.2, 0.01, 1.0, -1, false, 4,
         4},
        {123, "pid_%1_fixedNotch1Enable", "Enable fixed notch filter 1", "", WidgetCheckBox, false, N, N, -1, false, 4,
         4},
        {125, "pid_%1_fixedNotch1Width", "Fixed notch filter 1 width", "", WidgetDoubleSpinBox, 0.8, 0.01, 1.0, -1,
         false, 4, 4},
        {124, "pid_%1_fixedNotch1Freq", "Fixed notch filter 1 frequency", "", WidgetSpinBoxWithUnit, 3.0, 0.1, 200.0, 8,
         false, 4, 4},
        {118, "pid_%1_rampLimit", "Deceleration limit",
         "Deceleration ramp limit to reduce mechanical load on drivetrain", WidgetSpinBoxWithUnit, rpm100PerS, 0.0, inf,
         12, false, 4, 4},
        {119, "pid_%1_brakingSlip", "Max roller speed slip", "This controller min target = fastest target * (1 - slip)",
         WidgetSpinBoxWithUnit, 1.0, 0.001, 1.0, 10, false, 4, 4},
        {120, "pid_%1_speedCorrectionSens", "Speed sensitivity correction", "", WidgetPointVectorEditor, QVariant(), N,
         N, -1, false, 4, 4},
        // accelerationControl: one per roller
        {87, "accPID_%1_relayAmplitude", "", "", WidgetDoubleSpinBox, 0.0, 0.0, 1.0, -1, true, 4, 4},
        {88, "accPID_%1_syncSettingsCh", "Copy settings from channel", "", WidgetComboBox, 0, N, N, -1, false, 4, 4},
        {89, "accPID_%1_kFF", "kFF", "Feed forward gain (from RUN setup)", WidgetDoubleSpinBox, 1.0, 0.0, inf, -1,
         false, 4, 4},
        {90, "accPID_%1_kP", "kP", pTip, WidgetDoubleSpinBox, 0.0, 0.0, inf, -1, false, 4, 4},
        {91, "accPID_%1_kI", "kI", iTip, WidgetDoubleSpinBox, 0.0, 0.0, inf, -1, false, 4, 4},
        {92, "accPID_%1_kDFast", "kD Fast", dFastTip, WidgetDoubleSpinBox, 0.0, 0.0, inf, -1, false, 4, 4},
        {93, "accPID_%1_kD", "kD Slow", dSlowTip, WidgetDoubleSpinBox, 0.0, 0.0, inf, -1, false, 4, 4},
        {94, "accPID_%1_kFilter", "Input filter frequency", "Error filter", WidgetSpinBoxWithUnit, 20.0, 1.0, 200.0, 8,
         false, 4, 4},
        {95, "accPID_%1_kDFilter", "kD filter frequency", "Error derivative filter", WidgetSpinBoxWithUnit, 5.0, 0.5,
         200.0, 8, false, 4, 4},
        {96, "accPID_%1_syncGain", "Synchronization gain", "Speed synchronization gain (0.01)", WidgetDoubleSpinBox,
         0.0, 0.0, inf, -1, false, 4, 4},
        {99, "accPID_%1_notchEnable", "Enable adaptive notch filter", "", WidgetCheckBox, true, N, N, -1, false, 4, 4},
        {100, "accPID_%1_notchWidth", "Adaptive notch filter width", "", WidgetDoubleSpinBox, 0.2, 0.01, 1.0, -1, false,
         4, 4},
        {101, "accPID_%1_fixedNotch1Enable", "Enable fixed notch filter 1", "", WidgetCheckBox, false, N, N, -1, false,
         4, 4},
        {103, "accPID_%1_fixedNotch1Width", "Fixed notch filter 1 width", "", WidgetDoubleSpinBox, 0.02, 0.01, 1.0, -1,
         false, 4, 4},
        {102, "accPID_%1_fixedNotch1Freq", "Fixed notch filter 1 frequency", "", WidgetSpinBoxWithUnit, 50.0, 0.1,
         200.0, 8, false, 4, 4},
        {104, "accPID_%1_fixedNotch2Enable", "Enable fixed notch filter 2", "", WidgetCheckBox, false, N, N, -1, false,
         4, 4},
        {106, "accPID_%1_fixedNotch2Width", "Fixed notch filter 2 width", "", WidgetDoubleSpinBox, 0.8, 0.01, 1.0, -1,
         false, 4, 4},
        {105, "accPID_%1_fixedNotch2Freq", "Fixed notch filter 2 frequency", "", WidgetSpinBoxWithUnit, 3.0, 0.1, 200.0,
         8, false, 4, 4},
        {97, "accPID_%1_rampLimit", "Deceleration limit", "Deceleration limit to reduce mechanical load on drivetrain",
         WidgetSpinBoxWithUnit, rpm100PerS, 0.0, inf, 12, false, 4, 4},
        {98, "accPID_%1_speedCorrectionSens", "Speed sensitivity correction", "", WidgetPointVectorEditor, QVariant(),
         N, N, -1, false, 4, 4},
        // analogInControl: 6 on code 1
        {126, "ainPID_%1_relayAmplitude", "", "", WidgetDoubleSpinBox, 0.0, 0.0, 1.0, -1, true, 6, 6},
        {127, "ainPID_%1_spSource", "Setpoint source", "", WidgetComboBox, 0, N, N, -1, false, 6, 6},
        {128, "ainPID_%1_spArgument", "Setpoint channel", "", WidgetArgumentWidget, QVariant(), N, N, -1, false, 6, 6},
        {129, "ainPID_%1_spMin", "Setpoint min voltage", "", WidgetSpinBoxWithUnit, 0.0, 0.0, 5.0, 7, false, 6, 6},
        {130, "ainPID_%1_spMax", "Setpoint max voltage", "", WidgetSpinBoxWithUnit, 5.0, 0.0, 5.0, 7, false, 6, 6},
        {131, "ainPID_%1_kFF", "kFF", ffTip, WidgetDoubleSpinBox, 0.0, 0.0, inf, -1, false, 6, 6},
        {132, "ainPID_%1_kP", "kP", pTip, WidgetDoubleSpinBox, 0.0, 0.0, inf, -1, false, 6, 6},
        {133, "ainPID_%1_kI", "kI", iTip, WidgetDoubleSpinBox, 0.0, 0.0, inf, -1, false, 6, 6},
        {134, "ainPID_%1_kDFast", "kD Fast", dFastTip, WidgetDoubleSpinBox, 0.0, 0.0, inf, -1, false, 6, 6},
        {135, "ainPID_%1_kD", "kD Slow", dSlowTip, WidgetDoubleSpinBox, 0.0, 0.0, inf, -1, false, 6, 6},
        {136, "ainPID_%1_kFilter", "Input filter frequency", "Error filter", WidgetSpinBoxWithUnit, 100.0, 1.0, 1000.0,
         8, false, 6, 6},
        {137, "ainPID_%1_kDFilter", "kD filter frequency", "Error derivative filter", WidgetSpinBoxWithUnit, 10.0, 0.1,
         200.0, 8, false, 6, 6},
    };
    return rows;
}

// Hands on whatever the registry returns, which can be null. The callers dereference the result at
// once, so they may ask only for instances that exist on their device code.
DynoSetting* setting(DynoSettings& registry, DynoSettingId id, int instance)
{
    return registry.getSetting(id, instance);
}

// Returns null for a missing setting instead of dereferencing it. The result goes straight into
// the option helpers, so an instance index has to come from instanceCount().
QComboBox* combo(DynoSettings& registry, DynoSettingId id, int instance)
{
    DynoSetting* s = registry.getSetting(id, instance);
    return s ? s->getWidget<QComboBox>(WidgetComboBox) : nullptr;
}

// Gives the editor behind a speed correction setting, or null if the setting is missing. The test
// verifies the pointer in its loop before reading points and axes.
AbstractPointVectorEditor* pointVector(DynoSettings& registry, DynoSettingId id, int instance)
{
    DynoSetting* s = registry.getSetting(id, instance);
    return s ? s->getWidget<AbstractPointVectorEditor>(WidgetPointVectorEditor) : nullptr;
}

// Default correction curve: factor 1.0 at both ends, so it changes nothing at any speed between
// them. The second point is at 10000 rpm in rad/s: 10000 * 2π / 60 = 1047.19755.
const QList<QPointF> flatCorrection = {{0.0, 1.0}, {1047.1975511965977, 1.0}};

} // namespace

// Only declarations() reuses a fixture between rows. The other tests change values, restart or use
// another device code, so each of their rows starts from its own fixture.
class TestSchemaPagesControllers : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each data row too. qstrcmp() compares the text of the names and
    // returns 0 when they are equal, so the fixture survives from one declarations row to the
    // next.
    void init()
    {
        // The shared pass of the declaration rows is dropped before any other test builds its own.
        if (qstrcmp(QTest::currentTestFunction(), "declarations") != 0)
            shared.reset();
    }
    // Releases the fixture if declarations() was the last test that ran, since init() is not
    // called again after it.
    void cleanupTestCase() { shared.reset(); }

    void declarations_data();
    void declarations();
    void pages_data();
    void pages();
    void relayAmplitudeNotStored_data();
    void relayAmplitudeNotStored();
    void copySettingsRows_data();
    void copySettingsRows();
    void torqueSubtrahendOptions();
    void speedCorrectionCharacteristics_data();
    void speedCorrectionCharacteristics();
    void reducedModels_data();
    void reducedModels();

private:
    // Set only by declarations(), and null while the other tests run.
    std::unique_ptr<DynoTestFixture> shared;
};

// Creates one test row per table row and uses the key pattern as its tag, so a failure names the
// setting. The patterns have to stay distinct for the tags to be useful.
void TestSchemaPagesControllers::declarations_data()
{
    QTest::addColumn<int>("row");
    for (int i = 0; i < controllerRows().size(); ++i)
        QTest::newRow(controllerRows().at(i).keyPattern) << i;
}

// The first row to run builds the fixture and does the pass, and later rows find it ready. This
// also works when a single row is selected on the command line.
void TestSchemaPagesControllers::declarations()
{
    QFETCH(int, row);
    if (!shared) {
        // Device code 1, because the instance counts in the table are those of this code.
        shared = std::make_unique<DynoTestFixture>(1);
        runPass(*shared);
    }
    checkDeclaration(shared->registry(), controllerRows().at(row));
}

// Each row gives the tab title, a setting that sits on the page, the number of instance tabs
// without the help tab, and the help picture's resource path.
void TestSchemaPagesControllers::pages_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<DynoSettingId>("firstId");
    QTest::addColumn<int>("instanceTabs");
    QTest::addColumn<QString>("picture");

    // The relay amplitude is first in the table for this family, but its row is not shown, so the
    // copy setting is used to locate the page. The speed and acceleration rows do the same.
    QTest::newRow("torqueControl") << QStringLiteral("<%> Torque control") << IdTorquePidSyncSettingsCh << 4
                                   << QStringLiteral(":/resources/help/Vexo1 control systems-Torque controller.png");
    QTest::newRow("speedControl") << QStringLiteral("<%> Speed control") << IdPidSyncSettingsCh << 4
                                  << QStringLiteral(":/resources/help/Vexo1 control systems-Speed controller.png");
    QTest::newRow("accelerationControl") << QStringLiteral("<%> Acceleration control") << IdAccPidSyncSettingsCh << 4
                                         << QStringLiteral(
                                                ":/resources/help/Vexo1 control systems-Acceleration controller.png");
    // This family has no copy setting, so the setpoint source identifies the page. With 6
    // controllers the page must hold 7 tabs.
    QTest::newRow("analogInControl") << QStringLiteral("<%> Analog in control") << IdAinPidSpSource << 6
                                     << QStringLiteral(
                                            ":/resources/help/Vexo1 control systems-Analog in controller.png");
}

// Checks the picture itself first, then the place of the page among the tabs, and last the help
// label before and after it is shown. A missing resource thus fails with its path, before any
// widget is compared.
void TestSchemaPagesControllers::pages()
{
    QFETCH(QString, title);
    QFETCH(DynoSettingId, firstId);
    QFETCH(int, instanceTabs);
    QFETCH(QString, picture);

    const QPixmap resource(picture);
    // QPixmap is null when the resource is missing or cannot be decoded. The lower bound on the
    // size below also rejects a picture too small to be a readable diagram.
    QVERIFY2(!resource.isNull(), qPrintable(picture));
    QVERIFY(resource.width() >= 400 && resource.height() >= 150);

    DynoTestFixture fixture(1);
    runPass(fixture);
    DynoSettings& registry = fixture.registry();

    // groupTabs() fills in the index of the page. It is used only after group has been verified,
    // so the -1 does not reach isTabVisible().
    int index = -1;
    QTabWidget* group = groupTabs(registry, title, &index);
    QVERIFY2(group, qPrintable(title));
    QVERIFY(!registry.getSettingsTabs()->isTabVisible(index));
    // The extra tab is the help tab, so the torque page for example holds 4 + 1 = 5.
    QCOMPARE(group->count(), instanceTabs + 1);
    // Ties the title to the content: the tab widget found by its title must be the one that
    // contains the controller's first setting.
    QCOMPARE(instanceTabsOf(setting(registry, firstId, 0)->widget), group);
    QCOMPARE(group->tabText(group->count() - 1), QStringLiteral("Help"));
    auto* help = qobject_cast<QLabel*>(group->widget(group->count() - 1));
    QVERIFY(help);
    // Decoded when first shown; until then laid out as a label holding the picture.
    QLabel reference;
    // Word wrap, margin and pixmap all feed into the label's size hints. The reference has to use
    // the same settings as the help label, or the comparison below fails although the picture is
    // right.
    reference.setWordWrap(true);
    reference.setMargin(10);
    reference.setPixmap(resource);
    // Checked before the show event, when the help label has not decoded its picture. The page
    // must already reserve the final space at that point.
    QCOMPARE(help->sizeHint(), reference.sizeHint());
    QCOMPARE(help->minimumSizeHint(), reference.minimumSizeHint());
    // Delivers the event directly and synchronously, so the label reacts at once although its page
    // is still hidden and no window appears.
    QShowEvent shown;
    QCoreApplication::sendEvent(help, &shown);
    // The picture now has to be there at its full size. The hint compared next must be the same as
    // before, which means that showing the page does not shift the layout.
    QCOMPARE(help->pixmap().size(), resource.size());
    QCOMPARE(help->sizeHint(), reference.sizeHint());
}

// Pairs each relay amplitude with a stored setting of the same family. The bare numbers are the kP
// ids from the table: 150 for torque, 110 for speed, 90 for acceleration and 132 for analog in.
void TestSchemaPagesControllers::relayAmplitudeNotStored_data()
{
    QTest::addColumn<DynoSettingId>("relayId");
    QTest::addColumn<DynoSettingId>("storedNeighbour");

    QTest::newRow("torque") << IdTorquePidRelayAmplitude << 150;
    QTest::newRow("speed") << IdPidRelayAmplitude << 110;
    QTest::newRow("acceleration") << IdAccPidRelayAmplitude << 90;
    QTest::newRow("analog in") << IdAinPidRelayAmplitude << 132;
}

// Sets two values on the same controller and restarts. Only the neighbour may come back, which
// proves that the restart did reload the store and that the relay amplitude is left out of it on
// purpose.
void TestSchemaPagesControllers::relayAmplitudeNotStored()
{
    QFETCH(DynoSettingId, relayId);
    QFETCH(DynoSettingId, storedNeighbour);

    DynoTestFixture fixture(1);
    runPass(fixture);
    // Both values differ from the default 0.0 of their settings. After the restart 0.0 therefore
    // means "not stored" and 0.25 means "stored". Instance 1 exists in all four families on code
    // 1.
    setting(fixture.registry(), relayId, 1)->setValue(0.5);
    setting(fixture.registry(), storedNeighbour, 1)->setValue(0.25);

    fixture.restart();
    runPass(fixture);
    // The registry is fetched through the fixture again, because the settings read before
    // restart() belong to the previous session.
    QCOMPARE(setting(fixture.registry(), relayId, 1)->getValue().toDouble(), 0.0);
    QCOMPARE(setting(fixture.registry(), storedNeighbour, 1)->getValue().toDouble(), 0.25);
    // The relay amplitude exists as a setting, with widget and value, but its row must not be
    // shown on the page.
    QVERIFY(!rowShown(fixture.registry(), relayId, 1));
}

// The keys are written out in full so that the test writes to the store without asking the
// registry, which has no settings before the pass.
void TestSchemaPagesControllers::copySettingsRows_data()
{
    QTest::addColumn<DynoSettingId>("id");
    QTest::addColumn<QString>("firstKey");
    QTest::newRow("torque") << IdTorquePidSyncSettingsCh << QStringLiteral("torquePID_0_syncSettingsCh");
    QTest::newRow("speed") << IdPidSyncSettingsCh << QStringLiteral("pid_0_syncSettingsCh");
    QTest::newRow("acceleration") << IdAccPidSyncSettingsCh << QStringLiteral("accPID_0_syncSettingsCh");
}

// Checks two rules of the copy setting. The first controller gets no choice: its value returns to
// 0, its row is hidden and the store is corrected. Each later controller is offered a limited
// range of options that grows with its number.
void TestSchemaPagesControllers::copySettingsRows()
{
    QFETCH(DynoSettingId, id);
    QFETCH(QString, firstKey);

    DynoTestFixture fixture(1);
    // The first controller copied from controller 3 in an earlier session.
    fixture.storeValue(QStringLiteral("DynoSetting/") + firstKey, 2);
    // The value must be in the store before the pass that reads it, hence store, restart and then
    // pass.
    fixture.restart();
    runPass(fixture);
    DynoSettings& registry = fixture.registry();
    const QString key0 = firstKey;

    QCOMPARE(setting(registry, id, 0)->getValue().toInt(), 0);
    QVERIFY(!rowShown(registry, id, 0));
    // Reads the store and not the widget, to make sure that the old choice is overwritten and
    // cannot come back in the next session.
    QCOMPARE(fixture.storedValue(QStringLiteral("DynoSetting/") + key0).toInt(), 0);

    // Upper limit for the expected indexes, in case there are more controllers than options.
    const int lastOption = registry.getOptionList(id).size() - 1;
    // Starts at 1 because the row of the first controller is hidden and was checked above.
    // Controller c must show options 0 to c: c = 1 gives 0 and 1, c = 3 gives 0 to 3, provided
    // that the list is that long.
    for (int c = 1; c < registry.instanceCount(id); ++c) {
        QList<int> expected;
        for (int option = 0; option <= qMin(c, lastOption); ++option)
            expected << option;
        QCOMPARE(shownOptions(combo(registry, id, c)), expected);
    }
}

// Every load cell has one hidden option in its subtrahend list, at its instance plus 2. Instance 0
// hides option 2 and instance 3 hides option 5, while all other options stay visible.
void TestSchemaPagesControllers::torqueSubtrahendOptions()
{
    DynoTestFixture fixture(1);
    runPass(fixture);
    DynoSettings& registry = fixture.registry();

    const int options = registry.getOptionList(IdTorquePidSpSubtrahend).size();
    // With four load cells the highest hidden index is 3 + 2 = 5, so at least six options are
    // needed. With a shorter list the loop would end before reaching that option and check nothing
    // for it.
    QVERIFY(options >= 6);
    for (int l = 0; l < registry.instanceCount(IdTorquePidSpSubtrahend); ++l) {
        for (int option = 0; option < options; ++option)
            QCOMPARE(optionShown(combo(registry, IdTorquePidSpSubtrahend, l), option), option != l + 2);
    }
}

// The three families share curve and axes and differ only in the label of the value axis: "Output
// correction" for torque, "Sensitivity correction" for the other two.
void TestSchemaPagesControllers::speedCorrectionCharacteristics_data()
{
    QTest::addColumn<DynoSettingId>("id");
    QTest::addColumn<QString>("yLabel");

    QTest::newRow("speed") << IdPidSpeedCorrectionSens << QStringLiteral("Sensitivity correction");
    QTest::newRow("acceleration") << IdAccPidSpeedCorrectionSens << QStringLiteral("Sensitivity correction");
    QTest::newRow("torque") << IdTorquePidSpeedCorrection << QStringLiteral("Output correction");
}

// Checks the default curve and both axes on all four controllers, then changes the curve of one
// controller and restarts. The instances have to be stored independently of each other.
void TestSchemaPagesControllers::speedCorrectionCharacteristics()
{
    QFETCH(DynoSettingId, id);
    QFETCH(QString, yLabel);

    DynoTestFixture fixture(1);
    runPass(fixture);
    DynoSettings& registry = fixture.registry();

    QCOMPARE(registry.instanceCount(id), 4);
    for (int i = 0; i < 4; ++i) {
        AbstractPointVectorEditor* editor = pointVector(registry, id, i);
        QVERIFY(editor);
        // Compared with a tolerance, since the points are floating-point values and the end of the
        // curve is a converted speed.
        VARNIX_FUZZY_COMPARE(editor->getVector(), flatCorrection, 1e-12);
        AbstractPointVectorEditorAxis* x = editor->argumentAxis();
        AbstractPointVectorEditorAxis* y = editor->valueAxis();
        QVERIFY(x && y);
        QCOMPARE(x->label(), QStringLiteral("Absorber speed"));
        // The casts bring both sides to int, so QCOMPARE compares the same type on each side and
        // prints numbers on failure.
        QCOMPARE(int(x->quantity()), int(QuantityRotationalSpeed));
        QCOMPARE(x->rangeMinSI(), 0.0);
        // The speed axis has no upper limit, so a curve may extend past the last default point at
        // 1047.2 rad/s.
        QCOMPARE(x->rangeMaxSI(), inf);
        QCOMPARE(y->label(), yLabel);
        QCOMPARE(int(y->quantity()), int(QuantityFraction));
        QCOMPARE(y->rangeMinSI(), 0.0);
        // The correction is a ratio, so 100.0 allows a factor of one hundred and not 100 %.
        QCOMPARE(y->rangeMaxSI(), 100.0);
    }

    // A stored characteristic is kept over a restart.
    const QList<QPointF> kept = {{0.0, 0.9}, {300.0, 1.1}, {900.0, 1.2}};
    // Three points with rising speed, all inside the axis ranges. Their number and values differ
    // from the default curve, so a reset to the default cannot pass for a kept value.
    pointVector(registry, id, 2)->slot_setVector(kept);
    fixture.restart();
    runPass(fixture);
    // Uses fixture.registry() and not the registry reference above, which was taken before the
    // restart. Editors obtained earlier must not be used here either.
    VARNIX_FUZZY_COMPARE(pointVector(fixture.registry(), id, 2)->getVector(), kept, 1e-12);
    // Controller 3 was left alone, so it must still show the default. This would fail if the curve
    // of controller 2 were stored under a key shared by the family.
    VARNIX_FUZZY_COMPARE(pointVector(fixture.registry(), id, 3)->getVector(), flatCorrection, 1e-12);
}

// Codes 2 and 4 are the reduced models, codes 1 and 3 the full ones used for contrast.
void TestSchemaPagesControllers::reducedModels_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("reduced");

    QTest::newRow("code 1") << 1 << false;
    QTest::newRow("code 2 reduced") << 2 << true;
    QTest::newRow("code 3") << 3 << false;
    QTest::newRow("code 4 reduced") << 4 << true;
}

// Stores the same three values for every code and compares what the pass makes of them. Full
// models must keep them and show the rows; reduced models must fall back and hide the rows, with
// the subtrahend following a rule of its own.
void TestSchemaPagesControllers::reducedModels()
{
    QFETCH(int, code);
    QFETCH(bool, reduced);

    // Braces, because fixture(quint8(code)) with parentheses would declare a function and not an
    // object.
    DynoTestFixture fixture{quint8(code)};
    // Values of an earlier session that the reduced models must not keep.
    fixture.storeValue(QStringLiteral("DynoSetting/accPID_0_syncGain"), 0.5);
    // 0.3 lies inside the allowed range of 0.001 to 1 and differs from the default 1.0, so a full
    // model has no reason to alter it.
    fixture.storeValue(QStringLiteral("DynoSetting/pid_0_brakingSlip"), 0.3);
    fixture.storeValue(QStringLiteral("DynoSetting/torquePID_0_spSubtrahend"), 1);
    // The values were written after the fixture was created, so a restart is needed before the
    // pass to have them read as those of an earlier session.
    fixture.restart();
    runPass(fixture);
    DynoSettings& registry = fixture.registry();

    // Reduced models return to 0.0, which is also the default of this gain, and hide the row. The
    // stored 0.5 remains in force on the full models.
    QCOMPARE(setting(registry, IdAccPidSyncGain, 0)->getValue().toDouble(), reduced ? 0.0 : 0.5);
    QCOMPARE(rowShown(registry, IdAccPidSyncGain, 0), !reduced);
    // On reduced models the slip limit is forced to 1.0. Its rule is target * (1 - slip), so 1.0
    // lowers the minimum target to zero and 0.3 would keep it at 70 % of the fastest target. The
    // tolerance absorbs rounding in the unit box.
    VARNIX_FUZZY_COMPARE_D(setting(registry, IdPidBrakingSlip, 0)->getValue().toDouble(), reduced ? 1.0 : 0.3, 1e-9);
    QCOMPARE(rowShown(registry, IdPidBrakingSlip, 0), !reduced);

    // Only the Vexo2L has its first torque controller without a subtrahend.
    QCOMPARE(setting(registry, IdTorquePidSpSubtrahend, 0)->getValue().toInt(), code == 4 ? 0 : 1);
    // Code 2 counts as reduced above but keeps its subtrahend of 1 and shows the row. This check
    // therefore goes by the code and cannot use the reduced flag.
    if (code == 4)
        QVERIFY(!rowShown(registry, IdTorquePidSpSubtrahend, 0));
    else
        QVERIFY(rowShown(registry, IdTorquePidSpSubtrahend, 0));
}

// The moc include after this line is tied to the file name, as the test class is declared in this
// source file and has no header.
VARNIX_TEST_MAIN(TestSchemaPagesControllers)
#include "tst_schemapages_controllers.moc"
