// Input pages of the dyno settings schema after the full declaration pass:
// every declaration, the page calls and the adjustments per device code.
#include "TestMain.h"
#include "DynoTestFixture.h"
#include "SchemaPagesTestUtil.h"

#include "app/MySettings.h"
#include "dyno/DynoSetting.h"
#include "dyno/editors/AbstractPointVectorEditor.h"
#include "dyno/editors/AbstractPointVectorEditorAxis.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTabWidget>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

using namespace SchemaPagesTestUtil;

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
// Stands in the rows for "no numeric limit": line edits, check boxes, combo boxes and curve
// editors have it as both minimum and maximum. NaN is unequal even to itself, so a check of these
// columns has to test for NaN and can't use ==.
const double N = std::nan("");

// Expected declarations, grouped by page and not sorted by id (12 comes before 1, 36 before 35).
// The %1 in a key takes the zero-based instance, so the first analog input's filter is
// ain_0_filter. The last two numbers are the instance count on code 1 and the capacity, which is
// why the declaration test has to run on code 1. The column after the limits is -1 except on
// WidgetSpinBoxWithUnit rows.
const QList<DeclarationRow>& inputRows()
{
    // Built on the first call and kept until the program ends, so the returned reference and the
    // row indexes handed out as test data stay valid.
    static const QList<DeclarationRow> rows = {
        // frequencyInput: 5 inputs on code 1, capacity 6
        {12, "freqInput_%1_sensorName", "Name", "", WidgetLineEdit, QString(), N, N, -1, false, 5, 6},
        {1, "freqInput_%1_enabled", "Enabled", "", WidgetCheckBox, true, N, N, -1, false, 5, 6},
        {2, "freqInput_%1_triggerEdge", "Trigger edge",
         "Use falling for low side switched hall sensors (Snerd2, Snerd3)", WidgetComboBox, 0, N, N, -1, false, 5, 6},
        {3, "freqInput_%1_mode", "Input mode",
         "Use pulse capture for toothed wheel + Snerd2/Snerd3\npulse count needs to be used if your signal will "
         "exceed 15kHz",
         WidgetComboBox, 0, N, N, -1, false, 5, 6},
        {11, "freqInput_%1_cycleLengthRange", "Cycle length range", "Maximum cycle length", WidgetComboBox, 0, N, N, -1,
         false, 5, 6},
        {4, "freqInput_%1_sensor", "Sensor type", "Roller speed sensor or sensor used for something else",
         WidgetComboBox, 0, N, N, -1, false, 5, 6},
        {5, "freqInput_%1_filter", "Low pass filter", "Filters noise from digital signal", WidgetSpinBoxWithUnit, 10.0,
         0.02, 1000.0, 8, false, 5, 6},
        {6, "freqInput_%1_spikeFilter", "Spike filter",
         "You must have a clean signal and use this filter only in emergency!", WidgetCheckBox, false, N, N, -1, false,
         5, 6},
        {10, "freqInput_%1_diffFilter", "Frequency change rate low pass filter",
         "Filters noise from acceleration and in result from power and torque\nTypically, set to the same value as "
         "the load cell filter",
         WidgetSpinBoxWithUnit, 3.0, 0.02, 1000.0, 8, false, 5, 6},
        {7, "freqInput_%1_signalsPerRotation", "Signals per rotation", "Number of signals per one shaft rotation",
         WidgetSpinBox, 36, 1.0, 2147483647.0, -1, false, 5, 6},
        {8, "freqInput_%1_nextEdgeRejectTime", "Next edge rejection time",
         "During this time, subsequent signals on the input will be ignored", WidgetSpinBoxWithUnit, 0.0, 0.0, 0.1, 1,
         false, 5, 6},
        {9, "freqInput_%1_multiplier", "Speed multiplier", "Non integer custom shaft speed multiplier",
         WidgetDoubleSpinBox, 1.0, 1e-10, inf, -1, false, 5, 6},
        {13, "freqInput_%1_sensorVehicleParameter", "Vehicle parameter", "Vehicle Parameter to override",
         WidgetComboBox, 0, N, N, -1, false, 5, 6},
        {14, "freqInput_%1_sensorQuantity", "Quantity", "", WidgetQuantityComboBox, 0, N, N, -1, false, 5, 6},
        {15, "freqInput_%1_sensorCharacteristic", "Characteristic", "", WidgetPointVectorEditor, QVariant(), N, N, -1,
         false, 5, 6},
        // loadCellSetup
        {16, "loadCell_%1_name", "Name", "", WidgetLineEdit, QString(), N, N, -1, false, 4, 4},
        {17, "loadCell_%1_roller", "Measures torque on", "", WidgetComboBox, 0, N, N, -1, false, 4, 4},
        {18, "loadCell_%1_filter", "Low pass filter",
         "Filters noise from load cell.\nTypically, set the same as 'Frequency change rate' filter in frequency input",
         WidgetSpinBoxWithUnit, 3.0, 0.02, 1000.0, 8, false, 4, 4},
        {19, "loadCell_%1_voltageCheckLow", "Low voltage alarm threshold",
         "Checks load cell signal before filter to alarm possible clipping\nTorvi1: 1.2V, Quilm1: 1.2V",
         WidgetSpinBoxWithUnit, 1.2, 0.0, 5.0, 7, false, 4, 4},
        {20, "loadCell_%1_voltageCheckHigh", "High voltage alarm threshold",
         "Checks load cell signal before filter to alarm possible clipping\nTorvi1: 3.8V, Quilm1: 4.9V",
         WidgetSpinBoxWithUnit, 4.9, 0.0, 5.0, 7, false, 4, 4},
        {21, "loadCell_%1_pgaGain", "Internal amplifier gain",
         "Default setting 128 is suitable for cell sensitivity up to 3mV/V", WidgetComboBox, 7, N, N, -1, false, 4, 4},
        {22, "loadCell_%1_direction", "Direction", "", WidgetComboBox, 0, N, N, -1, false, 4, 4},
        // loadCellCalibration
        {23, "loadCell_%1_a", "Gain a", "Torque[Nm] = Input * a + b", WidgetDoubleSpinBox, 0.0, -inf, inf, -1, false, 4,
         4},
        {24, "loadCell_%1_b", "Offset b [Nm]", "Torque[Nm] = Input * a + b", WidgetDoubleSpinBox, 0.0, -inf, inf, -1,
         false, 4, 4},
        {25, "loadCell_%1_automaticOffset", "Automatic offset calibration",
         "Automatically compensate offset drift when roller is stationary", WidgetCheckBox, true, N, N, -1, false, 4,
         4},
        // analogInput: 6 on code 1, capacity 12
        {36, "ain_%1_name", "Name", "", WidgetLineEdit, QString(), N, N, -1, false, 6, 12},
        {35, "ain_%1_enabled", "Enabled", "", WidgetCheckBox, true, N, N, -1, false, 6, 12},
        {37, "ain_%1_vehicleParameter", "Vehicle parameter", "Vehicle Parameter to override", WidgetComboBox, 0, N, N,
         -1, false, 6, 12},
        {38, "ain_%1_unitType", "Quantity", "", WidgetQuantityComboBox, 0, N, N, -1, false, 6, 12},
        {39, "ain_%1_characteristic", "Characteristic", "", WidgetPointVectorEditor, QVariant(), N, N, -1, false, 6,
         12},
        {40, "ain_%1_filter", "Low pass filter", "", WidgetSpinBoxWithUnit, 10.0, 0.02, 1000.0, 8, false, 6, 12},
        {41, "ain_%1_calibration", "Calibration", "Custom offset calibration", WidgetSpinBoxWithUnit, 0.0, -0.5, 0.5, 7,
         false, 6, 12},
        {42, "ain_%1_ratiometric", "Ratiometric (+5V)", "Correction for ratiometric sensor with +5V reference",
         WidgetCheckBox, false, N, N, -1, false, 6, 12},
        // highPrecisionAnalogInput: 8 on code 1
        {26, "hpAin_%1_name", "Name", "", WidgetLineEdit, QString(), N, N, -1, false, 8, 8},
        {27, "hpAin_%1_enabled", "Enabled", "", WidgetCheckBox, true, N, N, -1, false, 8, 8},
        {28, "hpAin_%1_mode", "Input mode", "", WidgetComboBox, 0, N, N, -1, false, 8, 8},
        {29, "hpAin_%1_differential", "Differential mode",
         "If checked, measures between two inputs.\nUnchecked measures between input and ground.\nMeasuring "
         "temperatures below ambient temperatures with K-Type needs this checked.",
         WidgetCheckBox, false, N, N, -1, false, 8, 8},
        {30, "hpAin_%1_vehicleParameter", "Vehicle parameter", "Vehicle Parameter to override", WidgetComboBox, 0, N, N,
         -1, false, 8, 8},
        {31, "hpAin_%1_unitType", "Quantity", "", WidgetQuantityComboBox, 0, N, N, -1, false, 8, 8},
        {32, "hpAin_%1_characteristic", "Characteristic", "", WidgetPointVectorEditor, QVariant(), N, N, -1, false, 8,
         8},
        {33, "hpAin_%1_filter", "Low pass filter", "", WidgetSpinBoxWithUnit, 10.0, 0.02, 1000.0, 8, false, 8, 8},
        {34, "hpAin_%1_calibration", "Calibration", "Custom offset calibration", WidgetSpinBoxWithUnit, 0.0, -0.5, 0.5,
         7, false, 8, 8},
        // audioInput: always 2
        {164, "audio_%1_record", "Record audio stream *", "Requires a lot of disk space and memory to analyze run",
         WidgetCheckBox, false, N, N, -1, false, 2, 2},
        {165, "audio_%1_processLive", "Process audio in real time", "Enable audio processing system", WidgetCheckBox,
         false, N, N, -1, false, 2, 2},
        {166, "audio_%1_playback", "Playback", "Process audio needs to be checked", WidgetComboBox, 0, N, N, -1, false,
         2, 2},
        {167, "audio_%1_knock_frequency", "Input bandpass filter frequency", "", WidgetSpinBoxWithUnit, 6000.0, 1.0,
         23000.0, 8, false, 2, 2},
        {168, "audio_%1_knock_filterShape", "Input bandpass filter shape (Q)",
         "Increase to get narrower pass band (2.3 default)", WidgetDoubleSpinBox, 2.3, 0.1, 1000.0, -1, false, 2, 2},
        {169, "audio_%1_knock_gain", "Signal gain", "Adjust so the signal during no knock operation won't exceed 60%.",
         WidgetDoubleSpinBox, 1.0, 0.01, 100.0, -1, false, 2, 2},
        {170, "audio_%1_knock_levelFilter", "Input filter frequency", "Set lower frequency to filter out noise.",
         WidgetSpinBoxWithUnit, 4000.0, 100.0, 10000.0, 8, false, 2, 2},
        {171, "audio_%1_knock_engineNoise", "Engine noise",
         "Normal engine noise level, that won't be interpreted as knock", WidgetPointVectorEditor, QVariant(), N, N, -1,
         false, 2, 2},
    };
    return rows;
}

// Finds the curve editor of one instance. A setting that isn't registered gives null instead of a
// crash, so the caller can report it with QVERIFY.
AbstractPointVectorEditor* pointVector(DynoSettings& registry, DynoSettingId id, int instance)
{
    DynoSetting* s = registry.getSetting(id, instance);
    return s ? s->getWidget<AbstractPointVectorEditor>(WidgetPointVectorEditor) : nullptr;
}

// The same lookup for combo boxes, with null for a setting that isn't registered.
QComboBox* combo(DynoSettings& registry, DynoSettingId id, int instance)
{
    DynoSetting* s = registry.getSetting(id, instance);
    return s ? s->getWidget<QComboBox>(WidgetComboBox) : nullptr;
}

// Default curve expected for both audio inputs. The x values are engine speeds in SI units, rad/s,
// which come from rpm as rpm * 2 * pi / 60: 2000 rpm gives 209.4395 and 10000 rpm gives 1047.1976.
// The y values are fractions between 0 and 1.
const QList<QPointF> engineNoiseDefault = {
    {0.0, 0.3},
    {209.43951023931953, 0.3},
    {418.87902047863906, 0.4},
    {628.3185307179587, 0.6},
    {733.0382858376183, 0.65},
    {1047.1975511965977, 0.7},
};

} // namespace

// Apart from declarations(), each test builds its own fixture for a device code, runs the
// declaration pass on it and then inspects the resulting registry and widgets. The pass has to
// come first, since it is what fills the registry the checks read. declarations() only compares
// settings with the table, so its rows share one fixture.
class TestSchemaPagesInputs : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this before every data row, not just once per function. The function name stays
    // "declarations" for all of that test's rows, so the shared fixture survives from row to row
    // and goes away at the first row of another test. The string must follow if the slot is
    // renamed; otherwise every row would build its own pass.
    void init()
    {
        // The shared pass of the declaration rows is dropped before any other test builds its own.
        if (qstrcmp(QTest::currentTestFunction(), "declarations") != 0)
            shared.reset();
    }
    // Needed when no other test follows declarations(), for example when it is run alone from the
    // command line. No later init() would then release the fixture.
    void cleanupTestCase() { shared.reset(); }

    void declarations_data();
    void declarations();
    void pages_data();
    void pages();
    void frequencyInputTabs_data();
    void frequencyInputTabs();
    void engineSpeedInputMode_data();
    void engineSpeedInputMode();
    void loadCellRows_data();
    void loadCellRows();
    void engineNoiseCharacteristic();
    void ratiometricRowsOnVexo2_data();
    void ratiometricRowsOnVexo2();

private:
    // Empty except while the rows of declarations() run. The first of them fills it, and init() or
    // cleanupTestCase() releases it.
    std::unique_ptr<DynoTestFixture> shared;
};

// Makes one test row per table entry, named by its key pattern so that a failure shows the setting
// at once. Only the index travels through the data table, which spares DeclarationRow from being a
// metatype.
void TestSchemaPagesInputs::declarations_data()
{
    QTest::addColumn<int>("row");
    for (int i = 0; i < inputRows().size(); ++i)
        QTest::newRow(inputRows().at(i).keyPattern) << i;
}

void TestSchemaPagesInputs::declarations()
{
    QFETCH(int, row);
    // Whichever row runs first builds the fixture, so a single row picked on the command line
    // works too. The pass runs in the same branch and therefore once per fixture.
    if (!shared) {
        // One pass serves every row.
        shared = std::make_unique<DynoTestFixture>(1);
        runPass(*shared);
    }
    checkDeclaration(shared->registry(), inputRows().at(row));
}

// instanceTabs is the number of instance pages on code 1 and leaves out the help page. Only the
// frequency input group has that extra page, so it expects 5 + 1 = 6 tabs, while the load cell
// groups expect 4.
void TestSchemaPagesInputs::pages_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<DynoSettingId>("firstId");
    QTest::addColumn<int>("instanceTabs");
    QTest::addColumn<bool>("textHelp");

    QTest::newRow("frequencyInput") << QStringLiteral(" →| Frequency Input") << IdFreqInputSensorName << 5 << true;
    QTest::newRow("loadCellSetup") << QStringLiteral(" →| Load Cell Setup") << IdLoadCellName << 4 << false;
    QTest::newRow("loadCellCalibration") << QStringLiteral(" →| Load Cell Calib.") << IdLoadCellA << 4 << false;
    QTest::newRow("analogInput") << QStringLiteral(" →| Analog Input") << IdAinName << 6 << false;
    QTest::newRow("highPrecisionAnalogInput")
        << QStringLiteral(" →| High Prec. Analog In") << IdHpAinName << 8 << false;
    QTest::newRow("audioInput") << QStringLiteral(" →| Audio input") << IdAudioRecord << 2 << false;
}

void TestSchemaPagesInputs::pages()
{
    QFETCH(QString, title);
    QFETCH(DynoSettingId, firstId);
    QFETCH(int, instanceTabs);
    QFETCH(bool, textHelp);

    DynoTestFixture fixture(1);
    runPass(fixture);
    DynoSettings& registry = fixture.registry();

    // Filled in by groupTabs(). isTabVisible() also returns false for an index outside the tab
    // bar, so the group is verified before the hidden state is checked.
    int index = -1;
    QTabWidget* group = groupTabs(registry, title, &index);
    QVERIFY2(group, qPrintable(title));
    QVERIFY(!registry.getSettingsTabs()->isTabVisible(index));
    QCOMPARE(group->count(), instanceTabs + (textHelp ? 1 : 0));
    // The first setting's editor of the first instance sits in this group.
    QCOMPARE(instanceTabsOf(registry.getSetting(firstId, 0)->widget), group);
    if (textHelp) {
        // Help is the last page, behind all instances. The cast expects the label to be the page
        // itself, so a label nested inside a container widget would give null and fail here.
        auto* help = qobject_cast<QLabel*>(group->widget(group->count() - 1));
        QVERIFY(help);
        QVERIFY(help->text().startsWith(QStringLiteral("Engine speed input is used for an additional")));
        QCOMPARE(group->tabText(group->count() - 1), QStringLiteral("Help"));
    }
}

// Titles are listed in tab order. The numbers count the ordinary inputs and skip the engine speed
// input, so they aren't instance numbers throughout. On code 1 the five instances 0 to 4 appear as
// "1", "2", "Engine speed", "3" and "4", with the engine speed tab moved behind the numbered ones.
void TestSchemaPagesInputs::frequencyInputTabs_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("titles");

    QTest::newRow("code 0") << 0 << QStringList{"1", "2", "Engine speed", "Help"};
    QTest::newRow("code 1") << 1 << QStringList{"1", "2", "3", "4", "Engine speed", "Help"};
    QTest::newRow("code 2 reduced") << 2 << QStringList{"1", "Engine speed", "Help"};
    QTest::newRow("code 3") << 3 << QStringList{"1", "2", "3", "4", "5", "Engine speed", "Help"};
    QTest::newRow("code 4 reduced") << 4 << QStringList{"1", "Engine speed", "Help"};
}

void TestSchemaPagesInputs::frequencyInputTabs()
{
    QFETCH(int, code);
    QFETCH(QStringList, titles);

    DynoTestFixture fixture{quint8(code)};
    runPass(fixture);
    DynoSettings& registry = fixture.registry();

    // Any setting of the group would lead to the same tab widget; the first instance is used
    // because it has a tab on every code tested here.
    QTabWidget* tabs = instanceTabsOf(registry.getSetting(IdFreqInputSignalsPerRotation, 0)->widget);
    QVERIFY(tabs);
    // Compares order as well as content. A mismatch ends the test here, so the index looked up in
    // titles below is also valid for the real tabs.
    QCOMPARE(tabTitles(tabs), titles);

    // The engine-speed tab holds the third input; the input behind it keeps its own page.
    const int engineTab = titles.indexOf(QStringLiteral("Engine speed"));
    // isAncestorOf() accepts any nesting depth, so the layout inside a page can change without
    // breaking this.
    QVERIFY(tabs->widget(engineTab)->isAncestorOf(registry.getSetting(IdFreqInputSignalsPerRotation, 2)->widget));
    QVERIFY(tabs->widget(0)->isAncestorOf(registry.getSetting(IdFreqInputSignalsPerRotation, 0)->widget));
    // With three inputs or fewer nothing lies behind instance 2. Otherwise the last instance must
    // be on the tab just before the engine speed one: on code 1 that tab has index 4, and instance
    // 4 is expected on index 3, titled "4".
    if (registry.instanceCount(IdFreqInputSignalsPerRotation) > 3)
        QVERIFY(tabs->widget(engineTab - 1)
                    ->isAncestorOf(registry
                                       .getSetting(IdFreqInputSignalsPerRotation,
                                                   registry.instanceCount(IdFreqInputSignalsPerRotation) - 1)
                                       ->widget));
    // The setting itself is still registered and has a widget, which is why it can be looked up
    // here. Only its place in the tabs is missing, and the loop covers the engine speed and help
    // tabs too.
    if (code == 2 || code == 4) {
        // The second input of the reduced models is on no tab.
        for (int i = 0; i < tabs->count(); ++i)
            QVERIFY(!tabs->widget(i)->isAncestorOf(registry.getSetting(IdFreqInputSignalsPerRotation, 1)->widget));
    }
}

// The lists hold the item indexes still offered in the mode combo box of the engine speed input.
// Code 0 leaves just the first option, while codes 1 and 3 leave the first two.
void TestSchemaPagesInputs::engineSpeedInputMode_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QList<int>>("engineSpeedOptions");

    QTest::newRow("code 0 device filter") << 0 << QList<int>{0};
    QTest::newRow("code 1") << 1 << QList<int>{0, 1};
    QTest::newRow("code 3") << 3 << QList<int>{0, 1};
}

void TestSchemaPagesInputs::engineSpeedInputMode()
{
    QFETCH(int, code);
    QFETCH(QList<int>, engineSpeedOptions);

    DynoTestFixture fixture{quint8(code)};
    runPass(fixture);
    DynoSettings& registry = fixture.registry();

    // Instance 2 is the engine speed input, as in the tab test. Instance 0 serves as the untouched
    // one to compare with.
    QComboBox* engine = combo(registry, IdFreqInputMode, 2);
    QComboBox* first = combo(registry, IdFreqInputMode, 0);
    QVERIFY(engine && first);
    // The changed text is expected on code 0 as well, where option 1 isn't offered. Options are
    // therefore hidden and not removed, and item indexes keep their meaning on all codes.
    QCOMPARE(engine->itemText(1), QStringLiteral("pulse count 10kHz - 100kHz"));
    QCOMPARE(shownOptions(engine), engineSpeedOptions);
    // Only the engine-speed input is changed.
    QCOMPARE(first->itemText(1), registry.getOptionList(IdFreqInputMode).value(1));
    QCOMPARE(first->count(), registry.getOptionList(IdFreqInputMode).size());
    // On codes 1 and 3 the first input must still offer option 2, which the engine speed input has
    // lost. Code 0 is exempt from this check.
    QVERIFY(code == 0 || optionShown(first, 2));
}

// The flag decides two things at once: true expects the two voltage alarm rows and no amplifier
// gain row, false expects the opposite.
void TestSchemaPagesInputs::loadCellRows_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("voltageChecks");

    QTest::newRow("code 1 generation 1") << 1 << true;
    QTest::newRow("code 2 generation 1") << 2 << true;
    QTest::newRow("code 3 generation 2") << 3 << false;
    QTest::newRow("code 4 generation 2") << 4 << false;
}

void TestSchemaPagesInputs::loadCellRows()
{
    QFETCH(int, code);
    QFETCH(bool, voltageChecks);

    DynoTestFixture fixture{quint8(code)};
    runPass(fixture);
    DynoSettings& registry = fixture.registry();

    // Makes four checks per load cell, so that an adjustment applied to the first instance alone
    // would fail.
    for (int l = 0; l < registry.instanceCount(IdLoadCellPgaGain); ++l) {
        QCOMPARE(rowShown(registry, IdLoadCellVoltageCheckLow, l), voltageChecks);
        QCOMPARE(rowShown(registry, IdLoadCellVoltageCheckHigh, l), voltageChecks);
        QCOMPARE(rowShown(registry, IdLoadCellPgaGain, l), !voltageChecks);
        // The filter row is expected on every code. It shows that the rows missing above were
        // hidden one by one and not along with the rest of the load cell's settings.
        QVERIFY(rowShown(registry, IdLoadCellFilter, l));
    }
}

// The table gives this setting an empty default, so the curve and axes that the pass puts into the
// editor are checked here. 171 is the id of the audio_%1_knock_engineNoise row.
void TestSchemaPagesInputs::engineNoiseCharacteristic()
{
    DynoTestFixture fixture(1);
    runPass(fixture);

    // Differs from the default in both the number of points and their values, so the two curves
    // can't be confused after the restart.
    const QList<QPointF> kept = {{0.0, 0.1}, {500.0, 0.5}};
    for (int audio = 0; audio < 2; ++audio) {
        AbstractPointVectorEditor* editor = pointVector(fixture.registry(), 171, audio);
        QVERIFY(editor);
        VARNIX_FUZZY_COMPARE(editor->getVector(), engineNoiseDefault, 1e-12);
        AbstractPointVectorEditorAxis* x = editor->argumentAxis();
        AbstractPointVectorEditorAxis* y = editor->valueAxis();
        QVERIFY(x && y);
        QCOMPARE(x->label(), QStringLiteral("Engine speed"));
        // As ints, both sides have the same type and a mismatch prints readable numbers.
        QCOMPARE(int(x->quantity()), int(QuantityRotationalSpeed));
        QCOMPARE(x->rangeMinSI(), 0.0);
        // Engine speed has no upper bound, whereas the noise level below ends at 1.0 because it is
        // a fraction.
        QCOMPARE(x->rangeMaxSI(), inf);
        QCOMPARE(y->label(), QStringLiteral("Engine noise"));
        QCOMPARE(int(y->quantity()), int(QuantityFraction));
        QCOMPARE(y->rangeMinSI(), 0.0);
        QCOMPARE(y->rangeMaxSI(), 1.0);
    }
    // A characteristic the user changed is kept over a restart; the other input keeps the default.
    pointVector(fixture.registry(), 171, 1)->slot_setVector(kept);

    // Starts a new session on the values stored so far. The pass has to run again before the
    // settings can be read, and the editors are looked up afresh instead of reusing pointers from
    // before the restart.
    fixture.restart();
    runPass(fixture);
    // Checks that the second pass doesn't put the default over a stored curve. Only instance 1 was
    // changed, so a mix-up between the instances would show in one of these two comparisons.
    VARNIX_FUZZY_COMPARE(pointVector(fixture.registry(), 171, 1)->getVector(), kept, 1e-12);
    VARNIX_FUZZY_COMPARE(pointVector(fixture.registry(), 171, 0)->getVector(), engineNoiseDefault, 1e-12);
}

// The second column counts, from the first input on, how many have the ratiometric row: all 6
// inputs on code 1, but only the first 6 of 12 on code 3.
void TestSchemaPagesInputs::ratiometricRowsOnVexo2_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("inputsWithRatiometric");

    QTest::newRow("code 1") << 1 << 6;
    QTest::newRow("code 3") << 3 << 6;
}

// The order matters: the values are stored first, then the restart and the pass let the settings
// pick them up. On code 1 only the value for ain_0 belongs to an existing input, since instances 6
// and 11 are there on code 3 alone.
void TestSchemaPagesInputs::ratiometricRowsOnVexo2()
{
    QFETCH(int, code);
    QFETCH(int, inputsWithRatiometric);

    DynoTestFixture fixture{quint8(code)};
    // Inputs 7 and 12 were checked in an earlier session.
    fixture.storeValue(QStringLiteral("DynoSetting/ain_6_ratiometric"), 2);
    fixture.storeValue(QStringLiteral("DynoSetting/ain_11_ratiometric"), 2);
    // Input 1 does have the row, so its check mark must survive. 2 is the value of Qt::Checked,
    // and toBool() turns any nonzero number into true.
    fixture.storeValue(QStringLiteral("DynoSetting/ain_0_ratiometric"), 2);
    fixture.restart();
    runPass(fixture);
    DynoSettings& registry = fixture.registry();

    QCOMPARE(registry.instanceCount(IdAinRatiometric), code == 3 ? 12 : 6);
    QVERIFY(registry.getSetting(IdAinRatiometric, 0)->getValue().toBool());
    // On code 3 this expects the row for instances 0 to 5 and none for 6 to 11. On code 1 the loop
    // ends at 5, so every row is expected.
    for (int i = 0; i < registry.instanceCount(IdAinRatiometric); ++i)
        QCOMPARE(rowShown(registry, IdAinRatiometric, i), i < inputsWithRatiometric);
    if (code == 3) {
        // Without a visible row the user couldn't clear the option, so it has to read as unchecked
        // even where 2 was stored, as for instances 6 and 11.
        for (int i = 6; i < 12; ++i)
            QVERIFY(!registry.getSetting(IdAinRatiometric, i)->getValue().toBool());
        // The stored 2 must be gone too, not just the value in the running registry; otherwise the
        // next session would load it again.
        QCOMPARE(fixture.storedValue(QStringLiteral("DynoSetting/ain_6_ratiometric")).toInt(), 0);
    }
}

// The .moc include after this is required because a class with Q_OBJECT is defined in a .cpp file.
// Its name has to match this file's name, and it must come after the class definition.
VARNIX_TEST_MAIN(TestSchemaPagesInputs)
#include "tst_schemapages_inputs.moc"
