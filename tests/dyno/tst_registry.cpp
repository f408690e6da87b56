// The dyno settings registry: declaring settings with their editors, storage in
// the settings file across restarts, ranges, wheel protection, option filters,
// lookups, value texts and the small helpers.
#include "TestMain.h"
#include "DynoTestFixture.h"
#include "app/MySettings.h"
#include "app/access/ACMTabWidget.h"
#include "channels/DeviceProfile.h"
#include "dyno/DynoSettings.h"
#include "lib/Units.h"
#include "widgets/numbers/QuantityComboBox.h"
#include "widgets/numbers/SpinBoxWithUnit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <limits>
#include <memory>

namespace {

// Stands for "no limit" where a test must spell out the range arguments to reach a later
// parameter; an int spin box declared with it gets the full int range.
constexpr double inf = std::numeric_limits<double>::infinity();

// A registry whose extra slot records the calls of connectComboSlot.
class RecordingRegistry : public DynoSettings
{
public:
    using DynoSettings::DynoSettings;
    // Takes the index first and the instance second, the order in which connectComboSlot hands
    // them over, so swapped arguments show up in the record.
    void record(int index, int instance) { calls.append({index, instance}); }
    // Kept in call order, so a test can check the sequence as well as the content. A test clears
    // it itself between two phases.
    QList<QPair<int, int>> calls;
};

// Delivers the event synchronously through sendEvent, which passes it to event filters on the
// widget first, so a caller can read the result right after. One step is an angle delta of 120,
// the usual single wheel notch: steps = -2 sends -240.
void turnWheel(QWidget* w, int steps)
{
    const QPointF pos(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent event(pos, w->mapToGlobal(pos), QPoint(), QPoint(0, 120 * steps), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &event);
}

// Reads the editor directly instead of going through DynoSetting::getValue().
QVariant editorValue(QWidget* w)
{
    // Tested first so that a unit box reports its SI value even if it would also match one of the
    // plain spin box casts below.
    if (auto* b = qobject_cast<SpinBoxWithUnit*>(w))
        return b->getValueSI();
    if (auto* b = qobject_cast<QSpinBox*>(w))
        return b->value();
    if (auto* b = qobject_cast<QDoubleSpinBox*>(w))
        return b->value();
    if (auto* b = qobject_cast<QComboBox*>(w))
        return b->currentIndex();
    if (auto* b = qobject_cast<QCheckBox*>(w))
        return b->isChecked();
    return {};
}

} // namespace

// Qt Test runs these private slots in declaration order. A slot ending in _data fills the table
// for its namesake, which then runs once per row. Tests that need a registry build their own
// DynoTestFixture, so no declarations carry over from one test or row to the next.
class TestRegistry : public QObject
{
    Q_OBJECT

private slots:
    void declaresEveryInstance();
    void lookupOutOfRangeInstance_data();
    void lookupOutOfRangeInstance();
    void declaredWithoutInstances();
    void rejectedDeclarations();

    void spinBoxRange_data();
    void spinBoxRange();
    void doubleAndUnitBoxSetup();

    void defaults_data();
    void defaults();

    void storage_data();
    void storage();
    void unboundStartsFromDefault();
    void storedValueReplacesDefault();
    void unitBoxKeepsUnit();

    void wheelChangesNothing_data();
    void wheelChangesNothing();

    void optionFilterHidesWithoutShifting();
    void comboWithoutOptionList();

    void laterKinds();
    void laterKindsWithBuiltInEditors();
    void unsupportedWidgetType();
    void hiddenSetting();

    void getSettingValue_data();
    void getSettingValue();

    void valueText_data();
    void valueText();

    void slipEstimation_data();
    void slipEstimation();

    void connectComboSlot();

    void freqInputTickPeriod_data();
    void freqInputTickPeriod();

    void lifetime();
    void getSettingOnUndeclaredIdIsFatal();
    void fatalGuardChild();
};

// Checks the placeholder rules: the key is filled with the zero-based instance, label and tooltip
// with the one-based number. Instance 2 of id 3 has the key roller_2_inertia and the label "Roller
// 3 inertia".
void TestRegistry::declaresEveryInstance()
{
    DynoTestFixture f;
    DynoSettings& reg = f.registry();
    QCOMPARE(dynoSettings, &reg);
    QCOMPARE(reg.parent(), f.tabs());
    QVERIFY(!reg.isDeclared(3));

    reg.addSetting(3, "roller_%1_inertia", "Roller %1 inertia", "Inertia of roller %1", 3, WidgetSpinBox, 7);
    reg.addSetting(4, "dynoName", "Name", "The name", 2, WidgetLineEdit);
    QVERIFY(reg.isDeclared(3));
    QCOMPARE(reg.instanceCount(3), 3);
    QCOMPARE(reg.instanceCount(4), 2);
    // An id that was never declared also counts 0, so instanceCount() alone cannot tell it from
    // one declared with no instances; isDeclared() can.
    QCOMPARE(reg.instanceCount(5), 0);
    // One entry per declared id, not per instance: three and two instances still give just two
    // entries.
    QCOMPARE(DynoSettingsTestAccess::pendingIds(reg), (QList<int>{3, 4}));

    for (int i = 0; i < 3; ++i) {
        DynoSetting* s = reg.getSetting(3, i);
        QVERIFY(s);
        QCOMPARE(s->instance, i);
        QCOMPARE(s->key, QString("roller_%1_inertia").arg(i));
        QCOMPARE(s->label, QString("Roller %1 inertia").arg(i + 1));
        QCOMPARE(s->widget->toolTip(), QString("Inertia of roller %1").arg(i + 1));
        // The object name is the key with the prefix DynoSetting/, the same string under which
        // bound values are found in the settings file.
        QCOMPARE(s->widget->objectName(), QString("DynoSetting/roller_%1_inertia").arg(i));
        QCOMPARE(s->widget->parent(), f.tabs());
        // StrongFocus takes focus by Tab and click but not by the wheel, so scrolling over an
        // editor does not focus it.
        QCOMPARE(s->widget->focusPolicy(), Qt::StrongFocus);
        QCOMPARE(s->widgetType, WidgetSpinBox);
        // This field stays 1 although three instances were declared; the number of instances comes
        // from instanceCount().
        QCOMPARE(s->maxInstanceCount, 1);
    }
    // The same lookup twice gives the same object.
    QCOMPARE(reg.getSetting(3, 1), reg.getSetting(3, 1));
    QVERIFY(reg.getSetting(3, 0) != reg.getSetting(3, 1));
    // A pattern without a placeholder names every instance the same.
    QCOMPARE(reg.getSetting(4, 1)->key, QString("dynoName"));
    // Instances that share a key also share the object name, so only id and instance tell them
    // apart.
    QCOMPARE(reg.getSetting(4, 1)->widget->objectName(), QString("DynoSetting/dynoName"));
}

void TestRegistry::lookupOutOfRangeInstance_data()
{
    QTest::addColumn<int>("instance");
    // The test declares two instances, so 0 and 1 are valid and 2 is the first index past the end.
    QTest::newRow("count") << 2;
    QTest::newRow("far beyond") << 1000;
    QTest::newRow("negative") << -1;
    // The lowest int has no positive counterpart, so bounds arithmetic that negates it would
    // overflow.
    QTest::newRow("most negative") << std::numeric_limits<int>::min();
}

void TestRegistry::lookupOutOfRangeInstance()
{
    QFETCH(int, instance);
    DynoTestFixture f;
    f.registry().addSetting(10, "k_%1", "L", "", 2, WidgetCheckBox);
    // The id itself is declared, so a bad instance is answered with a null pointer and does not
    // end the process as an undeclared id does.
    QCOMPARE(f.registry().getSetting(10, instance), nullptr);
    // NaN marks the miss, because a 0 could not be told from a setting whose value is 0.
    QVERIFY(std::isnan(f.registry().getSettingValue(10, instance)));
}

void TestRegistry::declaredWithoutInstances()
{
    // A device without inputs of a kind declares their settings with no instance;
    // asking for one is an ordinary miss, not the fatal undeclared case.
    DynoTestFixture f;
    f.registry().addSetting(20, "hpAin_%1_gain", "Gain", "", 0, WidgetDoubleSpinBox);
    QVERIFY(f.registry().isDeclared(20));
    QCOMPARE(f.registry().instanceCount(20), 0);
    QCOMPARE(f.registry().getSetting(20, 0), nullptr);
    QVERIFY(std::isnan(f.registry().getSettingValue(20, 0)));
}

void TestRegistry::rejectedDeclarations()
{
    DynoTestFixture f;
    DynoSettings& reg = f.registry();
    // The expectation has to be registered before the call that logs. Qt Test fails the test if
    // the message never arrives, so this also proves that the rejection is reported.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("out of range"));
    // Valid ids run from 0 to DynoSettingCount - 1, so the count itself is the first one refused.
    reg.addSetting(DynoSettingCount, "tooHigh", "L", "", 1, WidgetSpinBox);
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("out of range"));
    reg.addSetting(-1, "negative", "L", "", 1, WidgetSpinBox);
    QVERIFY(DynoSettingsTestAccess::pendingIds(reg).isEmpty());

    reg.addSetting(7, "first", "L", "", 1, WidgetSpinBox, 1);
    DynoSetting* first = reg.getSetting(7, 0);
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("declared more than once"));
    // Key, instance count and default all differ from the first declaration, so any of them
    // leaking through would matter. The first declaration wins: same object, one instance, and the
    // id is listed once.
    reg.addSetting(7, "second", "L", "", 3, WidgetSpinBox, 2);
    QCOMPARE(reg.getSetting(7, 0), first);
    QCOMPARE(reg.instanceCount(7), 1);
    QCOMPARE(DynoSettingsTestAccess::pendingIds(reg), QList<int>{7});
}

void TestRegistry::spinBoxRange_data()
{
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<int>("expectedMin");
    QTest::addColumn<int>("expectedMax");

    constexpr int lo = std::numeric_limits<int>::min();
    constexpr int hi = std::numeric_limits<int>::max();
    QTest::newRow("no range") << -inf << inf << lo << hi;
    // Limits are cut to int, not rounded: 0.9 becomes 0 and 10.7 becomes 10.
    QTest::newRow("truncated toward zero") << 0.9 << 10.7 << 0 << 10;
    // Negative limits separate truncation from rounding down: -3.7 gives -3 and -0.2 gives 0,
    // where a floor would give -4 and -1.
    QTest::newRow("negative truncated toward zero") << -3.7 << -0.2 << -3 << 0;
    // Converting a double outside the int range is undefined in C++, so such limits must be
    // clamped before the conversion. The infinite limits of the first row need the same care.
    QTest::newRow("beyond int") << -1e12 << 1e12 << lo << hi;
    QTest::newRow("exact") << 1.0 << 255.0 << 1 << 255;
}

void TestRegistry::spinBoxRange()
{
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(int, expectedMin);
    QFETCH(int, expectedMax);

    DynoTestFixture f;
    f.registry().addSetting(1, "count", "Count", "", 1, WidgetSpinBox, 5, minimum, maximum);
    // getWidget() is given both the C++ type and the widget kind, and the result is checked before
    // use because it can be null.
    auto* box = f.registry().getSetting(1, 0)->getWidget<QSpinBox>(WidgetSpinBox);
    QVERIFY(box);
    QCOMPARE(box->minimum(), expectedMin);
    QCOMPARE(box->maximum(), expectedMax);
    // With the adaptive step type the step grows with the magnitude of the value, so one arrow
    // click suits small and large numbers alike.
    QCOMPARE(box->stepType(), QAbstractSpinBox::AdaptiveDecimalStepType);
}

void TestRegistry::doubleAndUnitBoxSetup()
{
    DynoTestFixture f;
    DynoSettings& reg = f.registry();
    // The default uses exactly seven decimals. QDoubleSpinBox rounds to its decimals(), so with
    // fewer of them the value check below would fail.
    reg.addSetting(1, "ratio", "Ratio", "", 1, WidgetDoubleSpinBox, 0.1234567, 0.0, 2.5);
    auto* box = reg.getSetting(1, 0)->getWidget<QDoubleSpinBox>(WidgetDoubleSpinBox);
    QVERIFY(box);
    QCOMPARE(box->decimals(), 7);
    QCOMPARE(box->minimum(), 0.0);
    QCOMPARE(box->maximum(), 2.5);
    QCOMPARE(box->value(), 0.1234567);
    QCOMPARE(box->stepType(), QAbstractSpinBox::AdaptiveDecimalStepType);

    // For a unit box the default and the limits are SI values, whatever unit the box shows. The
    // last argument selects the quantity.
    reg.addSetting(2, "speed", "Speed", "", 1, WidgetSpinBoxWithUnit, 10.0, 0.0, 50.0, int(QuantitySpeed));
    auto* unit = reg.getSetting(2, 0)->getWidget<SpinBoxWithUnit>(WidgetSpinBoxWithUnit);
    QVERIFY(unit);
    QCOMPARE(unit->getQuantity(), QuantitySpeed);
    QCOMPARE(unit->getUnit(), Units::defaultUnit(QuantitySpeed));
    QCOMPARE(unit->decimals(), 7);
    // Compared with a tolerance, since converting between SI and the shown unit can leave a tiny
    // rounding error.
    VARNIX_FUZZY_COMPARE_D(unit->minimumSI(), 0.0, 1e-9);
    VARNIX_FUZZY_COMPARE_D(unit->maximumSI(), 50.0, 1e-9);
    VARNIX_FUZZY_COMPARE_D(reg.getSettingValue(2, 0), 10.0, 1e-9);
    // The SI range holds against a larger SI value.
    reg.getSetting(2, 0)->setValue(80.0);
    VARNIX_FUZZY_COMPARE_D(reg.getSettingValue(2, 0), 50.0, 1e-9);
}

void TestRegistry::defaults_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("defaultValue");
    QTest::addColumn<int>("instance");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("spin box") << int(WidgetSpinBox) << QVariant(12) << 0 << QVariant(12);
    // A null default must still produce a value of the editor's own type, here int 0. The other
    // null rows expect the matching zero, empty text or false.
    QTest::newRow("spin box null") << int(WidgetSpinBox) << QVariant() << 0 << QVariant(0);
    QTest::newRow("double") << int(WidgetDoubleSpinBox) << QVariant(1.25) << 0 << QVariant(1.25);
    QTest::newRow("double null") << int(WidgetDoubleSpinBox) << QVariant() << 0 << QVariant(0.0);
    QTest::newRow("unit box") << int(WidgetSpinBoxWithUnit) << QVariant(3.5) << 0 << QVariant(3.5);
    // A text default is a pattern as well and counts from 1 like the label: instance 1 turns "CAN
    // %1" into "CAN 2".
    QTest::newRow("line edit fills instance from 1")
        << int(WidgetLineEdit) << QVariant("CAN %1") << 1 << QVariant(QString("CAN 2"));
    QTest::newRow("line edit null") << int(WidgetLineEdit) << QVariant() << 0 << QVariant(QString());
    QTest::newRow("combo") << int(WidgetComboBox) << QVariant(2) << 0 << QVariant(2);
    QTest::newRow("combo null") << int(WidgetComboBox) << QVariant() << 0 << QVariant(0);
    QTest::newRow("check box") << int(WidgetCheckBox) << QVariant(true) << 0 << QVariant(true);
    QTest::newRow("check box null") << int(WidgetCheckBox) << QVariant() << 0 << QVariant(false);
    QTest::newRow("quantity") << int(WidgetQuantityComboBox) << QVariant(int(QuantityPressure)) << 0
                              << QVariant(int(QuantityPressure));
}

void TestRegistry::defaults()
{
    QFETCH(int, type);
    QFETCH(QVariant, defaultValue);
    QFETCH(int, instance);
    QFETCH(QVariant, expected);

    DynoTestFixture f;
    // Set for every row so that one declaration serves all types. The combo row needs three
    // entries for its default index 2 to exist.
    f.setOptionList(5, {"zero", "one", "two"});
    // Two instances are declared because one row looks at instance 1.
    f.registry().addSetting(5, "s_%1", "S %1", "", 2, DynoSettingWidgetType(type), defaultValue, -inf, inf,
                            int(QuantitySpeed));
    const QVariant value = f.registry().getSetting(5, instance)->getValue();
    // The type is compared separately because QVariant converts between numeric types when
    // comparing, so an int 0 would pass for a double 0.0.
    QCOMPARE(value.metaType(), expected.metaType());
    if (expected.metaType() == QMetaType::fromType<double>())
        VARNIX_FUZZY_COMPARE_D(value.toDouble(), expected.toDouble(), 1e-9);
    else
        QCOMPARE(value, expected);
}

void TestRegistry::storage_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("edited");
    QTest::addColumn<QVariant>("inFile"); // what the file keeps, compared as text

    QTest::newRow("spin box") << int(WidgetSpinBox) << QVariant(17) << QVariant("17");
    QTest::newRow("double") << int(WidgetDoubleSpinBox) << QVariant(2.5) << QVariant("2.5");
    // The file keeps the SI number, so its meaning does not depend on the unit shown.
    QTest::newRow("unit box in SI") << int(WidgetSpinBoxWithUnit) << QVariant(27.5) << QVariant("27.5");
    QTest::newRow("line edit") << int(WidgetLineEdit) << QVariant(QString("front")) << QVariant("front");
    QTest::newRow("combo stores the index") << int(WidgetComboBox) << QVariant(2) << QVariant("2");
    // 2 is the value of Qt::Checked: the check state goes into the file, while getValue() still
    // returns a bool.
    QTest::newRow("check box stores 2") << int(WidgetCheckBox) << QVariant(true) << QVariant("2");
    QTest::newRow("quantity number") << int(WidgetQuantityComboBox) << QVariant(int(QuantityTorque))
                                     << QVariant(QString::number(int(QuantityTorque)));
}

// Edits one of two instances, checks the text in the file, then restarts and declares again to see
// the value return. The two halves show separately whether writing or reading is at fault.
void TestRegistry::storage()
{
    QFETCH(int, type);
    QFETCH(QVariant, edited);
    QFETCH(QVariant, inFile);

    DynoTestFixture f;
    // Needed once per session, because a restart leaves a registry with no declarations and the
    // option list has to be in place before a combo box is declared.
    const auto declare = [&] {
        f.setOptionList(9, {"zero", "one", "two"});
        // The default is null, so a restored value has to come from the file: the spin box, for
        // example, would otherwise start at 0 and not at 17.
        f.registry().addSetting(9, "store_%1", "S", "", 2, DynoSettingWidgetType(type), QVariant(), -inf, inf,
                                int(QuantitySpeed));
    };
    declare();
    // Read before the edit, as the reference for instance 0 after the restart.
    const QVariant untouched = f.registry().getSetting(9, 0)->getValue();
    // Setting the value is enough to store it; there is no separate save step before the file is
    // checked.
    f.registry().getSetting(9, 1)->setValue(edited);
    const bool isDouble = type == WidgetDoubleSpinBox || type == WidgetSpinBoxWithUnit;
    if (isDouble)
        VARNIX_FUZZY_COMPARE_D(f.storedValue("DynoSetting/store_1").toDouble(), inFile.toDouble(), 1e-9);
    else
        QCOMPARE(f.storedValue("DynoSetting/store_1").toString(), inFile.toString());

    f.restart();
    declare();
    const QVariant restored = f.registry().getSetting(9, 1)->getValue();
    if (isDouble)
        VARNIX_FUZZY_COMPARE_D(restored.toDouble(), edited.toDouble(), 1e-9);
    else
        QCOMPARE(restored, edited);
    // The other instance keeps its own key.
    QCOMPARE(f.registry().getSetting(9, 0)->getValue(), untouched);
}

void TestRegistry::unboundStartsFromDefault()
{
    DynoTestFixture f;
    // The last argument leaves the setting unbound: its edits are not written and a stored value
    // is not read. The false before it is the hidden flag.
    f.registry().addSetting(11, "volatile", "V", "", 1, WidgetSpinBox, 3, -inf, inf, 0, false, true);
    f.registry().getSetting(11, 0)->setValue(99);
    QVERIFY(!f.storedValue("DynoSetting/volatile").isValid());

    // Even a value that a former session left in the file does not apply.
    f.storeValue("DynoSetting/volatile", 55);
    // The restart comes after the value is put in the file and before the declaration, so the new
    // session has every chance to pick up 55 and must still start from 3.
    f.restart();
    f.registry().addSetting(11, "volatile", "V", "", 1, WidgetSpinBox, 3, -inf, inf, 0, false, true);
    // getSettingValue() returns a double for every widget type, hence 3.0 for an int spin box.
    QCOMPARE(f.registry().getSettingValue(11, 0), 3.0);
}

void TestRegistry::storedValueReplacesDefault()
{
    DynoTestFixture f;
    // Written under the full name, prefix included, before the setting is declared, since a stored
    // value is applied when the declaration builds its editor.
    f.storeValue("DynoSetting/kept", 41);
    f.restart();
    f.registry().addSetting(12, "kept", "K", "", 1, WidgetSpinBox, 3);
    // Same type and default as the setting above but with nothing stored, so the file alone
    // explains 41 against 3.
    f.registry().addSetting(13, "fresh", "F", "", 1, WidgetSpinBox, 3);
    QCOMPARE(f.registry().getSettingValue(12, 0), 41.0);
    QCOMPARE(f.registry().getSettingValue(13, 0), 3.0);
}

void TestRegistry::unitBoxKeepsUnit()
{
    DynoTestFixture f;
    f.registry().addSetting(14, "maxSpeed", "Max", "", 1, WidgetSpinBoxWithUnit, 10.0, -inf, inf, int(QuantitySpeed));
    auto* box = f.registry().getSetting(14, 0)->getWidget<SpinBoxWithUnit>(WidgetSpinBoxWithUnit);
    // The unit has to be chosen before the number: the box's own setValue() works in the shown
    // unit, unlike DynoSetting::setValue(), so 100 now means 100 km/h, or about 27.78 in SI.
    box->setUnitByName("km/h");
    box->setValue(100.0);
    VARNIX_FUZZY_COMPARE_D(f.storedValue("DynoSetting/maxSpeed").toDouble(), 100.0 / 3.6, 1e-6);
    // The unit is stored beside the value under the same name plus /unit, so value and display
    // unit survive independently.
    QCOMPARE(f.storedValue("DynoSetting/maxSpeed/unit").toString(), QString("km/h"));

    f.restart();
    f.registry().addSetting(14, "maxSpeed", "Max", "", 1, WidgetSpinBoxWithUnit, 10.0, -inf, inf, int(QuantitySpeed));
    // Fetched again because the restarted session has built a new editor; the old pointer must not
    // be used any more.
    box = f.registry().getSetting(14, 0)->getWidget<SpinBoxWithUnit>(WidgetSpinBoxWithUnit);
    QCOMPARE(box->unitName(), QString("km/h"));
    VARNIX_FUZZY_COMPARE_D(f.registry().getSettingValue(14, 0), 100.0 / 3.6, 1e-6);
}

// Lists the kinds whose widgets react to the wheel. Check boxes and line edits do not change their
// value on it, so the second half of the test could not work for them.
void TestRegistry::wheelChangesNothing_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("spin box") << int(WidgetSpinBox);
    QTest::newRow("double spin box") << int(WidgetDoubleSpinBox);
    QTest::newRow("unit box") << int(WidgetSpinBoxWithUnit);
    QTest::newRow("combo box") << int(WidgetComboBox);
    QTest::newRow("quantity combo box") << int(WidgetQuantityComboBox);
}

void TestRegistry::wheelChangesNothing()
{
    QFETCH(int, type);
    DynoTestFixture f;
    f.setOptionList(15, {"a", "b", "c", "d"});
    // The start value 1 leaves room in both directions: the range reaches from -100 to 100 and the
    // combo box has four options.
    f.registry().addSetting(15, "wheel", "W", "", 1, DynoSettingWidgetType(type), 1, -100.0, 100.0, int(QuantitySpeed));
    QWidget* editor = f.registry().getSetting(15, 0)->widget;
    // The editor has to sit in a visible window before it can take focus.
    f.tabs()->addTab(editor, "page");
    f.tabs()->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.tabs()));
    // Focus is the harder case: even an editor the user is working in must ignore the wheel.
    editor->setFocus();
    const QVariant before = f.registry().getSetting(15, 0)->getValue();

    turnWheel(editor, 1);
    // One step up and two down do not cancel out in the int spin box: unfiltered it would go from
    // 1 to 2 and end at 0.
    turnWheel(editor, -2);
    QCOMPARE(f.registry().getSetting(15, 0)->getValue(), before);

    // Without the registry's filter the same turn does change such an editor.
    editor->removeEventFilter(&f.registry());
    turnWheel(editor, 1);
    QVERIFY(editorValue(editor) != before);
}

void TestRegistry::optionFilterHidesWithoutShifting()
{
    DynoTestFixture f;
    // The stored choice is deliberately the option that the filter will hide.
    f.storeValue("DynoSetting/mode", 1);
    f.restart();
    f.setOptionList(16, {"zero", "one", "two"});
    // The filter lists the indices that stay visible, so option 1 is the hidden one.
    f.setOptionFilter(16, {0, 2});
    f.setOptionList(17, {"zero", "one", "two"});
    f.setOptionFilter(17, {});
    f.registry().addSetting(16, "mode", "Mode", "", 1, WidgetComboBox, 0);
    f.registry().addSetting(17, "free", "Free", "", 1, WidgetComboBox, 0);

    auto* combo = f.registry().getSetting(16, 0)->getWidget<QComboBox>(WidgetComboBox);
    QVERIFY(combo);
    // The row is hidden in the popup view and not removed. Removing it would move "two" from index
    // 2 to 1, and stored numbers would change their meaning.
    QCOMPARE(combo->count(), 3);
    QCOMPARE(combo->itemText(1), QString("one"));
    auto* view = qobject_cast<QListView*>(combo->view());
    QVERIFY(view);
    QVERIFY(!view->isRowHidden(0));
    QVERIFY(view->isRowHidden(1));
    QVERIFY(!view->isRowHidden(2));
    // The stored index still means option 1.
    QCOMPARE(combo->currentIndex(), 1);
    QCOMPARE(f.registry().getSettingValue(16, 0), 1.0);
    // Applying the filter must not write a different choice back to the file either.
    QCOMPARE(f.storedValue("DynoSetting/mode").toInt(), 1);

    // An empty filter leaves every option visible.
    auto* free = f.registry().getSetting(17, 0)->getWidget<QComboBox>(WidgetComboBox);
    auto* freeView = qobject_cast<QListView*>(free->view());
    for (int n = 0; n < 3; ++n)
        QVERIFY(!freeView->isRowHidden(n));
}

void TestRegistry::comboWithoutOptionList()
{
    DynoTestFixture f;
    // Removed explicitly, so the outcome does not depend on what the fixture prepared for this id.
    DynoSettingsTestAccess::optionLists(f.registry()).remove(18);
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("no option list"));
    f.registry().addSetting(18, "orphan", "O", "", 1, WidgetComboBox, 0);
    auto* combo = f.registry().getSetting(18, 0)->getWidget<QComboBox>(WidgetComboBox);
    QVERIFY(combo);
    QCOMPARE(combo->count(), 0);
    // Without a list there is no option text, so the value falls back to its own text.
    QCOMPARE(f.registry().getValueText("orphan", 3), QString("3"));
    QVERIFY(f.registry().getOptionList(18).isEmpty());
}

void TestRegistry::laterKinds()
{
    DynoTestFixture f;
    // Has to run before the declarations, since the factory decides at construction which editor
    // it builds.
    f.useFakeEditors();
    {
        // The factory must build the registered editor, not its built-in stand-in.
        std::unique_ptr<QWidget> probe(DynoSettingEditorFactory::createLossModelEditor(nullptr));
        // The probe was created without a parent, so the unique_ptr owns it and deletes it at the
        // end of this block.
        QVERIFY(dynamic_cast<FakeLossModelEditor*>(probe.get()));
    }
    DynoSettings& reg = f.registry();
    reg.addSetting(30, "curve_%1", "Curve", "", 1, WidgetPointVectorEditor, QVariant());
    // The default is a list of ints, yet getValue() has to deliver a QList<double>.
    reg.addSetting(31, "lossModel", "Loss", "", 1, WidgetLossModelEditor, QVariant(QVariantList{1, 2, 3}));
    reg.addSetting(32, "arg_%1", "Arg", "", 2, WidgetArgumentWidget, QVariant(), -inf, inf, int(QuantityTorque));

    auto* curve = dynamic_cast<FakePointVectorEditor*>(reg.getSetting(30, 0)->widget);
    QVERIFY(curve);
    QVERIFY(curve->trackerEnabled);
    QCOMPARE(curve->objectName(), QString("DynoSetting/curve_0"));
    // Not bound here: the declaring code binds it once the axes are set.
    reg.getSetting(30, 0)->setValue(QVariant::fromValue(QList<QPointF>{{0, 0}, {1, 1}}));
    QVERIFY(!f.storedValue("DynoSetting/curve_0").isValid());

    auto* loss = dynamic_cast<FakeLossModelEditor*>(reg.getSetting(31, 0)->widget);
    QVERIFY(loss);
    QCOMPARE(reg.getSetting(31, 0)->getValue().value<QList<double>>(), (QList<double>{1, 2, 3}));
    // Edited through the editor itself and not through the setting, which shows that this kind,
    // unlike the curve, is bound on declaration and writes its own changes.
    loss->setLossModel({4, 5, 6, 7, 8});
    QVERIFY(f.storedValue("DynoSetting/lossModel").isValid());

    auto* arg = dynamic_cast<FakeArgumentWidget*>(reg.getSetting(32, 1)->widget);
    QVERIFY(arg);
    // The quantity argument reaches this editor as its unit type.
    QCOMPARE(arg->unitType, int(QuantityTorque));
    QCOMPARE(reg.getSetting(32, 1)->getValue().toString(), QString("null:"));
}

void TestRegistry::laterKindsWithBuiltInEditors()
{
    // Without registered editors the built-in ones stand in, reachable by kind.
    DynoTestFixture f;
    DynoSettings& reg = f.registry();
    reg.addSetting(46, "later_curve", "L", "", 1, WidgetPointVectorEditor);
    reg.addSetting(47, "later_loss", "L", "", 1, WidgetLossModelEditor, QVariant(QVariantList{1.5, 2.5}));
    reg.addSetting(49, "later_arg", "L", "", 1, WidgetArgumentWidget);
    // Asked for by the abstract interface, so callers work the same with a registered editor and a
    // built-in one.
    QVERIFY(reg.getSetting(46, 0)->getWidget<AbstractPointVectorEditor>(WidgetPointVectorEditor));
    QVERIFY(reg.getSetting(47, 0)->getWidget<AbstractLossModelEditor>(WidgetLossModelEditor));
    QVERIFY(reg.getSetting(49, 0)->getWidget<AbstractArgumentWidget>(WidgetArgumentWidget));
    const QList<double> loss = reg.getSetting(47, 0)->getValue().value<QList<double>>();
    // The editor may hold more coefficients than the default supplies, so only the leading two are
    // compared.
    QVERIFY(loss.size() >= 2);
    QCOMPARE(loss.mid(0, 2), (QList<double>{1.5, 2.5}));
    for (DynoSettingId id : {46, 47, 49})
        QCOMPARE(reg.getSetting(id, 0)->widget->parent(), f.tabs());
}

void TestRegistry::unsupportedWidgetType()
{
    DynoTestFixture f;
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("not supported widgetType"));
    // The cast forces a number that has no editor kind into the enum.
    f.registry().addSetting(60, "odd", "Odd", "", 1, DynoSettingWidgetType(10), 5);
    DynoSetting* s = f.registry().getSetting(60, 0);
    // Even then the setting exists and its widget is not null, so code that walks over editors
    // needs no special case.
    QVERIFY(s && s->widget);
    // Comparing meta objects demands a plain QWidget; a qobject_cast would accept every subclass
    // as well.
    QCOMPARE(s->widget->metaObject(), &QWidget::staticMetaObject);
    QCOMPARE(s->widget->objectName(), QString("DynoSetting/odd"));
    QVERIFY(!f.storedValue("DynoSetting/odd").isValid());
}

void TestRegistry::hiddenSetting()
{
    DynoTestFixture f;
    // The final true is the hidden flag; it applies to each instance of the declaration.
    f.registry().addSetting(61, "secret", "S", "", 2, WidgetCheckBox, false, -inf, inf, 0, true);
    // isHidden() reports an explicit hide. isVisible() would be false for the plain setting too,
    // because the tab widget has not been shown.
    QVERIFY(f.registry().getSetting(61, 0)->widget->isHidden());
    QVERIFY(f.registry().getSetting(61, 1)->widget->isHidden());
    f.registry().addSetting(63, "plain", "P", "", 1, WidgetCheckBox, false);
    QVERIFY(!f.registry().getSetting(63, 0)->widget->isHidden());
}

void TestRegistry::getSettingValue_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<double>("expected");

    QTest::newRow("spin box") << int(WidgetSpinBox) << QVariant(-4) << -4.0;
    QTest::newRow("unit box in SI") << int(WidgetSpinBoxWithUnit) << QVariant(12.5) << 12.5;
    QTest::newRow("combo index") << int(WidgetComboBox) << QVariant(2) << 2.0;
    QTest::newRow("check box on") << int(WidgetCheckBox) << QVariant(true) << 1.0;
    QTest::newRow("check box off") << int(WidgetCheckBox) << QVariant(false) << 0.0;
    QTest::newRow("numeric text") << int(WidgetLineEdit) << QVariant(QString("2.5")) << 2.5;
    // Text that is not a number reads as 0, not NaN; NaN is what a missing instance returns.
    QTest::newRow("other text") << int(WidgetLineEdit) << QVariant(QString("front")) << 0.0;
}

void TestRegistry::getSettingValue()
{
    QFETCH(int, type);
    QFETCH(QVariant, value);
    QFETCH(double, expected);
    DynoTestFixture f;
    f.setOptionList(70, {"a", "b", "c"});
    f.registry().addSetting(70, "v", "V", "", 1, DynoSettingWidgetType(type), QVariant(), -inf, inf,
                            int(QuantitySpeed));
    // The declaration gives no default, so the number read back stems from this call.
    f.registry().getSetting(70, 0)->setValue(value);
    VARNIX_FUZZY_COMPARE_D(f.registry().getSettingValue(70, 0), expected, 1e-9);
}

void TestRegistry::valueText_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("option text") << "dynoType" << QVariant(1) << "roller";
    QTest::newRow("option 0") << "dynoType" << QVariant(0) << "engine";
    // An index without an option, too high or negative, is shown as the plain number.
    QTest::newRow("index beyond the list") << "dynoType" << QVariant(7) << "7";
    QTest::newRow("negative index") << "dynoType" << QVariant(-1) << "-1";
    // A number held as text, as an ini file delivers it, is still taken as an index: "2" gives
    // option 2, "hub".
    QTest::newRow("index as text") << "dynoType" << QVariant(QString("2")) << "hub";
    // The key is known but does not belong to a combo box, so the value is just turned into text.
    QTest::newRow("spin-box setting") << "roller_0_inertia" << QVariant(2.5) << "2.5";
    QTest::newRow("unknown key") << "noSuchKey" << QVariant(3) << "3";
    QTest::newRow("unknown key, bool") << "noSuchKey" << QVariant(true) << "true";
    // The key carries the instance, while the option list belongs to the id, so sensor_1_kind uses
    // the list of id 80.
    QTest::newRow("later instance") << "sensor_1_kind" << QVariant(1) << "hall";
    QTest::newRow("shared key finds the first instance") << "canBaud" << QVariant(0) << "125k";
    QTest::newRow("key is matched exactly") << "DynoType" << QVariant(1) << "1";
}

void TestRegistry::valueText()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(QString, expected);

    DynoTestFixture f;
    DynoSettings& reg = f.registry();
    f.setOptionList(IdDynoType, {"engine", "roller", "hub"});
    f.setOptionList(80, {"inductive", "hall"});
    f.setOptionList(81, {"125k", "250k"});
    reg.addSetting(3, "roller_%1_inertia", "Inertia", "", 2, WidgetDoubleSpinBox);
    reg.addSetting(IdDynoType, "dynoType", "Type", "", 1, WidgetComboBox);
    reg.addSetting(80, "sensor_%1_kind", "Kind", "", 3, WidgetComboBox);
    reg.addSetting(81, "canBaud", "Baud", "", 2, WidgetComboBox);
    // The lookup works from the key and the given value alone; the editor's current value plays no
    // part.
    QCOMPARE(reg.getValueText(key, value), expected);
}

void TestRegistry::slipEstimation_data()
{
    QTest::addColumn<int>("dynoType");
    QTest::addColumn<int>("supportRoller"); // roller with a support roller, -1 none
    QTest::addColumn<bool>("expected");

    QTest::newRow("roller dyno, no support roller") << 1 << -1 << true;
    // The flag needs both a roller dyno and no support roller anywhere, so the first and the last
    // roller are each tried alone.
    QTest::newRow("roller dyno, first roller supported") << 1 << 0 << false;
    QTest::newRow("roller dyno, last roller supported") << 1 << 3 << false;
    QTest::newRow("engine dyno") << 0 << -1 << false;
    QTest::newRow("other dyno") << 2 << -1 << false;
}

void TestRegistry::slipEstimation()
{
    QFETCH(int, dynoType);
    QFETCH(int, supportRoller);
    QFETCH(bool, expected);

    DynoTestFixture f(1);
    // Guards the table: the row for roller 3 only makes sense if the profile really has four
    // rollers.
    QCOMPARE(deviceProfile.rollers, 4);
    DynoSettings& reg = f.registry();
    // The position in this list is what counts: index 1 is "roller", the one type for which a row
    // expects true.
    f.setOptionList(IdDynoType, {"engine", "roller", "hub"});
    f.setOptionList(IdSupportRoller, {"-", "1", "2", "3", "4"});
    reg.addSetting(IdDynoType, "dynoType", "Type", "", 1, WidgetComboBox, dynoType);
    // Index 0, shown as "-", means no support roller, so by default no roller has one.
    reg.addSetting(IdSupportRoller, "roller_%1_supportRoller", "Support", "", deviceProfile.rollers, WidgetComboBox, 0);
    if (supportRoller >= 0)
        reg.getSetting(IdSupportRoller, supportRoller)->setValue(2);
    // Computes the flag from the current settings and returns it.
    QCOMPARE(reg.updateSlipEstimationFlag(), expected);
    // Returns the result kept by the last update, so after a change of settings
    // updateSlipEstimationFlag() has to run first.
    QCOMPARE(reg.getSlipEstimationFlag(), expected);
}

void TestRegistry::connectComboSlot()
{
    // The factory makes the fixture build a RecordingRegistry, which is what makes the downcast
    // below valid.
    DynoTestFixture f(1, [](ACMTabWidget* tabs) { return new RecordingRegistry(tabs); });
    auto& reg = static_cast<RecordingRegistry&>(f.registry());
    // connectComboSlot takes a member pointer of the base class. The cast from the derived class
    // is legal C++, but calling through it is defined only because the object really is a
    // RecordingRegistry.
    const auto slot = static_cast<void (DynoSettings::*)(int, int)>(&RecordingRegistry::record);
    f.setOptionList(90, {"a", "b", "c"});
    reg.addSetting(90, "mode_%1", "Mode", "", 3, WidgetComboBox, 0);
    // Changed before connecting, so these edits are not recorded as calls but show up as the
    // current indices.
    reg.getSetting(90, 1)->setValue(2);
    reg.getSetting(90, 2)->setValue(1);

    // Connecting also calls the slot at once for each instance with its current index, so the
    // receiver starts in step: index 0 for instance 0, 2 for instance 1, 1 for instance 2.
    reg.connectComboSlot(90, slot);
    QCOMPARE(reg.calls, (QList<QPair<int, int>>{{0, 0}, {2, 1}, {1, 2}}));
    reg.calls.clear();
    reg.getSetting(90, 1)->setValue(0);
    // One change gives exactly one call, for the changed instance only.
    QCOMPARE(reg.calls, (QList<QPair<int, int>>{{0, 1}}));

    // A setting that is not a combo box is left alone.
    reg.calls.clear();
    reg.addSetting(91, "count", "Count", "", 1, WidgetSpinBox, 0);
    // Two messages are expected from the single call below, and each needs its own entry.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("different widget type"));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("not a combo box"));
    reg.connectComboSlot(91, slot);
    QVERIFY(reg.calls.isEmpty());
}

// Each range makes the tick four times as long as the one before: 3.125e-8, 1.25e-7, 5e-7, 2e-6
// seconds.
void TestRegistry::freqInputTickPeriod_data()
{
    QTest::addColumn<int>("range");
    QTest::addColumn<double>("expected");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("2ms") << 0 << 3.125e-8;
    QTest::newRow("8ms") << 1 << 1.25e-7;
    QTest::newRow("32ms") << 2 << 5e-7;
    QTest::newRow("128ms") << 3 << 2e-6;
    // 4 is the first number past the known ranges and 255 the largest a uint8_t can hold; both
    // must give NaN and not a plausible period.
    QTest::newRow("4") << 4 << nan;
    QTest::newRow("255") << 255 << nan;
}

void TestRegistry::freqInputTickPeriod()
{
    QFETCH(int, range);
    QFETCH(double, expected);
    VARNIX_FUZZY_COMPARE_D(getFreqInputTickPeriod(uint8_t(range)), expected, 1e-12);
}

void TestRegistry::lifetime()
{
    DynoTestFixture f;
    f.registry().addSetting(1, "a_%1", "A", "", 2, WidgetSpinBox);
    // A QPointer turns null when its object is destroyed, so both can be checked after the
    // registry is gone.
    QPointer<DynoSetting> setting = f.registry().getSetting(1, 1);
    QPointer<QWidget> editor = setting->widget;

    // A second registry is reported, and takes over the global.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Dyno settings constructed more than once"));
    auto* second = new DynoSettings(f.tabs());
    QCOMPARE(dynoSettings, second);
    // The global is cleared and does not fall back to the first registry, which is still alive and
    // from here on is reached through the fixture.
    delete second;
    QCOMPARE(dynoSettings, nullptr);

    // Ending the registry ends its settings, never the editors.
    delete &f.registry();
    QVERIFY(setting.isNull());
    QVERIFY(!editor.isNull());
    // The tab widget is the parent and thus the owner of the editors, so they live as long as it
    // does.
    QCOMPARE(editor->parent(), f.tabs());
}

// A fatal message ends the process, so the call is made in a child process and judged by its exit
// and its output.
void TestRegistry::getSettingOnUndeclaredIdIsFatal()
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VARNIX_DYNO_FATAL_CHILD", "1");
    // Lets the child run on a machine without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(env);
    // Starts this same test program with a single function name, so Qt Test runs nothing else in
    // the child.
    child.start(QCoreApplication::applicationFilePath(), {"fatalGuardChild"});
    QVERIFY(child.waitForFinished(60000));
    // Both channels are joined, so the checks do not depend on which one the messages went to.
    const QString out = QString::fromLocal8Bit(child.readAllStandardOutput() + child.readAllStandardError());
    // Depending on the platform an abort shows up as a crash or as a non-zero exit code; either is
    // accepted.
    QVERIFY2(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0, qPrintable(out));
    // A bad exit alone could have another cause, so the guard's own words are required as well.
    QVERIFY2(out.contains("Trying to getSetting before a setting is initialized."), qPrintable(out));
    QVERIFY2(out.contains("not initialize"), qPrintable(out));
    QVERIFY2(!out.contains("returned after the fatal guard"), qPrintable(out));
}

void TestRegistry::fatalGuardChild()
{
    // In a normal run this slot is skipped; without that the fatal call would end the whole test
    // program.
    if (qEnvironmentVariable("VARNIX_DYNO_FATAL_CHILD") != "1")
        QSKIP("runs only as the child of getSettingOnUndeclaredIdIsFatal");
    DynoTestFixture f;
    // One setting is declared, so the failure concerns the undeclared id 5 and not an empty
    // registry.
    f.registry().addSetting(1, "declared", "D", "", 1, WidgetSpinBox);
    f.registry().getSetting(5, 0);
    // Reached only if getSetting() came back; the parent test fails when it finds this text.
    qWarning("returned after the fatal guard");
}

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
VARNIX_TEST_MAIN(TestRegistry)
#include "tst_registry.moc"
