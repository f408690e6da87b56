// Value spin boxes: clean stepping, disable markers, SI values with units, the
// context menu, the typed-value indicator and the bins editor seam.

#include "TestMain.h"
#include "NumbersTestUtil.h"
#include "TestUtil.h"

#include "lib/Tools.h"
#include "lib/Units.h"
#include "lib/ui/AppColors.h"
#include "widgets/numbers/BinsEditorHook.h"
#include "widgets/numbers/SafeSpinBox.h"
#include "widgets/numbers/SpinBoxWithUnit.h"

#include <QAction>
#include <QApplication>
#include <QDomDocument>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QDialogButtonBox>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <limits>
#include <memory>

using namespace NumbersTestUtil;

namespace {
// Plays two roles: the open end of a new box's range and, with either sign, the value that marks a
// box as disabled.
constexpr double inf = std::numeric_limits<double>::infinity();

// A shown top-level window holding one box, so real right-clicks reach it.
template<typename Box> struct Shown
{
    // Owns the box through the parent relation, so the box must not be deleted separately and is
    // gone when this object leaves scope.
    QWidget window;
    Box* box;
    template<typename... Args> explicit Shown(Args&&... args)
    {
        // The arguments go to the box's own constructor, where callers pass a null parent. The
        // window becomes the parent in the next step.
        box = new Box(std::forward<Args>(args)...);
        box->setParent(&window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(box);
        window.resize(300, 80);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
};

// Searches the dialog's children recursively. A QInputDialog asking for a double edits it in a
// QDoubleSpinBox; with another input mode there may be none and the result is null.
QDoubleSpinBox* inputSpinBox(QWidget* dialog)
{
    return dialog->findChild<QDoubleSpinBox*>();
}

// Types text into the next QInputDialog's number field and confirms with Return.
void answerNextInputDialog(const QString& text)
{
    // Has to be armed before the action that opens the dialog, since that action does not return
    // until the dialog is closed. The finder yields null as long as the active modal widget is not
    // a QInputDialog.
    onNextWidget([] { return qobject_cast<QInputDialog*>(QApplication::activeModalWidget()); },
                 [text](QWidget* w) {
                     QDoubleSpinBox* box = inputSpinBox(w);
                     // Selecting everything first makes the typed text replace the number offered
                     // by the dialog.
                     box->selectAll();
                     QTest::keyClicks(box, text);
                     QTest::keyClick(box, Qt::Key_Return);
                 });
}
} // namespace

// Drives the boxes through real key presses, right-clicks and dialogs. Whatever blocks, a menu or
// a modal dialog, is answered by a callback armed before the click that opens it. Units and
// colours are set up once for the whole class, while recorded messages and the registered bins
// editor are reset before each test.
class TestNumbers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void stepping_data();
    void stepping();
    void binsWithoutEnoughEntriesAsksForSetup();
    void setStepTypeIgnoresBinsAndUnknown();
    void returnOnErasedFieldSetsZero_data();
    void returnOnErasedFieldSetsZero();
    void displayOnly();

    void disableAndEnable();

    void unitChangeKeepsSIValueAndRange();
    void valueChangesAreAnnouncedInSI();
    void setValueSIWithEqualValueIsSilent();
    void unitlessBoxHasNoSuffix();
    void setQuantity();
    void allowedUnits();
    void unknownUnitNameFallsBackToDefault();
    void elementRoundTrip();
    void linkSpinBoxes();

    void unitMenuFromRightClick();
    void enterValueInAnotherUnit();
    void configMenu();
    void stepBinsThroughRegisteredEditor();
    void userPropertyAndConfigurationProperties();

    void bins_parse_data();
    void bins_parse();
    void binsFallbackKeepsListOnErrorAndCancel();

    void safeSpinBoxColours();
    void safeSpinBoxLeavesShortcutsToWindow();

private:
    // Texts caught by the presenter that initTestCase() installs. Tests compare the whole list, so
    // an unexpected additional message fails them as well.
    QStringList m_messages;
};

void TestNumbers::initTestCase()
{
    // Units and colours must be ready before the first box is built, because the tests look up
    // units by name and compare palette colours.
    Units::init();
    AppColors::init(false);
    // Replaces the message display by recording the text, so a message can be checked without
    // anyone having to close it.
    setMessagePresenter([this](MessageKind, const QString&, const QString& text, QWidget*) { m_messages << text; });
}

void TestNumbers::init()
{
    m_messages.clear();
    // Drops an editor registered by an earlier test. binsFallbackKeepsListOnErrorAndCancel() needs
    // the hook empty to reach the built-in input.
    BinsEditorHook::editor().reset();
}

void TestNumbers::stepping_data()
{
    // 0 steps by the custom step, 1 adapts to the size of the value and 2 moves from bin to bin.
    QTest::addColumn<int>("stepType");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("customStep");
    QTest::addColumn<QList<double>>("bins");
    QTest::addColumn<double>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<double>("expected");

    const QList<double> none;
    const QList<double> bins{0, 10, 20};
    const int up = Qt::Key_Up, down = Qt::Key_Down, pgUp = Qt::Key_PageUp, pgDn = Qt::Key_PageDown;

    // The adaptive step is a tenth of the value's power of ten: 5 lies in the ones and steps by
    // 0.1, 50 lies in the tens and steps by 1.
    QTest::newRow("adaptive 5 up") << 1 << 2 << 1.0 << none << 5.0 << up << false << 5.1;
    QTest::newRow("adaptive 50 up") << 1 << 2 << 1.0 << none << 50.0 << up << false << 51.0;
    QTest::newRow("adaptive 9.9 up") << 1 << 2 << 1.0 << none << 9.9 << up << false << 10.0;
    // The step of 1 belongs to 10 itself, so going down gives 9 and not 9.9.
    QTest::newRow("adaptive 10 down") << 1 << 2 << 1.0 << none << 10.0 << down << false << 9.0;
    QTest::newRow("adaptive 0.1 down") << 1 << 2 << 1.0 << none << 0.1 << down << false << 0.09;
    // Zero has no magnitude to derive a step from, so the smallest amount the decimals can show is
    // used: 0.01 with two decimals, 1 with none.
    QTest::newRow("adaptive 0 up") << 1 << 2 << 1.0 << none << 0.0 << up << false << 0.01;
    QTest::newRow("adaptive 0 up, 0 decimals") << 1 << 0 << 1.0 << none << 0.0 << up << false << 1.0;
    // A page key does not take ten steps of 0.1 here, which would end at 0; the expected result is
    // 0.9.
    QTest::newRow("adaptive 1 page down") << 1 << 2 << 1.0 << none << 1.0 << pgDn << false << 0.9;
    // The magnitude decides the step, so -5 moves by 0.1 just as 5 does.
    QTest::newRow("adaptive -5 down") << 1 << 2 << 1.0 << none << -5.0 << down << false << -5.1;
    // Shift makes the step ten times finer: 0.01 instead of 0.1 here, and 0.05 instead of 0.5 in
    // the custom row.
    QTest::newRow("adaptive 5 shift up") << 1 << 2 << 1.0 << none << 5.0 << up << true << 5.01;
    QTest::newRow("adaptive 0.01 down stops") << 1 << 2 << 1.0 << none << 0.01 << down << false << 0.0;
    // A custom step lands on a multiple of the step: 1.3 + 0.5 = 1.8 goes to 2.0, and 1.3 - 0.5 =
    // 0.8 goes to 1.0.
    QTest::newRow("custom 1.3 up") << 0 << 2 << 0.5 << none << 1.3 << up << false << 2.0;
    QTest::newRow("custom 1.3 down") << 0 << 2 << 0.5 << none << 1.3 << down << false << 1.0;
    // Ten steps of 0.5 from 1: the multiple of 5 nearest to 6.
    QTest::newRow("custom 1 page up") << 0 << 2 << 0.5 << none << 1.0 << pgUp << false << 5.0;
    QTest::newRow("custom shift") << 0 << 2 << 0.5 << none << 1.0 << up << true << 1.05;
    QTest::newRow("bins 10 up") << 2 << 2 << 1.0 << bins << 10.0 << up << false << 20.0;
    QTest::newRow("bins 10 down") << 2 << 2 << 1.0 << bins << 10.0 << down << false << 0.0;
    // A value between two bins moves to the neighbouring bin in the direction of the key, and one
    // outside the list moves to the nearest end.
    QTest::newRow("bins 15 up") << 2 << 2 << 1.0 << bins << 15.0 << up << false << 20.0;
    QTest::newRow("bins 15 down") << 2 << 2 << 1.0 << bins << 15.0 << down << false << 0.0;
    QTest::newRow("bins 25 down") << 2 << 2 << 1.0 << bins << 25.0 << down << false << 20.0;
    QTest::newRow("bins -5 up") << 2 << 2 << 1.0 << bins << -5.0 << up << false << 0.0;
    QTest::newRow("bins 20 up stays") << 2 << 2 << 1.0 << bins << 20.0 << up << false << 20.0;
    // Ten bins up would run past the list, so the last bin is where it stops.
    QTest::newRow("bins 0 page up") << 2 << 2 << 1.0 << bins << 0.0 << pgUp << false << 20.0;
}

void TestNumbers::stepping()
{
    QFETCH(int, stepType);
    QFETCH(int, decimals);
    QFETCH(double, customStep);
    QFETCH(QList<double>, bins);
    QFETCH(double, start);
    QFETCH(int, key);
    QFETCH(bool, shift);
    QFETCH(double, expected);

    SpinBoxWithUnit box;
    // Decimals come before the value, because a QDoubleSpinBox rounds what it is given to its
    // current decimals.
    box.setDecimals(decimals);
    box.setSingleStep(customStep);
    box.setBins(bins);
    // Goes through the property because DoubleSpinBoxWithCleanStep::setStepType() ignores 2, which
    // the bins rows need. setProperty() returns false for a name that is not declared, so a
    // renamed property is noticed here.
    QVERIFY(box.setProperty("stepType", stepType));
    box.setValue(start);
    QTest::keyClick(&box, Qt::Key(key), shift ? Qt::ShiftModifier : Qt::NoModifier);
    QCOMPARE(box.value(), expected);
    QVERIFY(m_messages.isEmpty());
}

void TestNumbers::binsWithoutEnoughEntriesAsksForSetup()
{
    SpinBoxWithUnit box;
    box.setProperty("stepType", 2);
    // A single bin leaves nothing to step between. The key press must keep the value at 3 and ask
    // for a setup instead.
    box.setBins({5});
    box.setValue(3);
    QTest::keyClick(&box, Qt::Key_Up);
    QCOMPARE(box.value(), 3.0);
    QCOMPARE(m_messages, QStringList{"Set up step bins"});
}

void TestNumbers::setStepTypeIgnoresBinsAndUnknown()
{
    DoubleSpinBoxWithCleanStep box;
    QCOMPARE(box.stepType(), 1);
    box.setStepType(0);
    QCOMPARE(box.stepType(), 0);
    box.setStepType(2);
    box.setStepType(7);
    // Neither 2 nor 7 was taken over, so the 0 set earlier is still in force.
    QCOMPARE(box.stepType(), 0);
}

void TestNumbers::returnOnErasedFieldSetsZero_data()
{
    QTest::addColumn<int>("quantity");
    QTest::newRow("no suffix") << int(QuantityUnitless);
    QTest::newRow("with unit suffix") << int(QuantitySpeed);
}

void TestNumbers::returnOnErasedFieldSetsZero()
{
    QFETCH(int, quantity);
    SpinBoxWithUnit box(nullptr, Quantity(quantity));
    box.setValue(42);
    box.selectAll(); // the number, not the suffix
    QTest::keyClick(&box, Qt::Key_Backspace);
    // What remains after erasing is the suffix alone, or an empty text for the unitless box.
    QCOMPARE(box.text(), box.suffix());
    // Return commits the erased field as 0 and does not bring back the 42.
    QTest::keyClick(&box, Qt::Key_Return);
    QCOMPARE(box.value(), 0.0);
}

void TestNumbers::displayOnly()
{
    DoubleSpinBoxWithCleanStep box;
    box.setDisplayOnly(true);
    QVERIFY(box.isReadOnly());
    QCOMPARE(box.buttonSymbols(), QAbstractSpinBox::NoButtons);
    box.setDisplayOnly(false);
    QVERIFY(!box.isReadOnly());
    QCOMPARE(box.buttonSymbols(), QAbstractSpinBox::UpDownArrows);
}

void TestNumbers::disableAndEnable()
{
    Shown<SpinBoxWithUnit> s(nullptr, QuantitySpeed);
    SpinBoxWithUnit* box = s.box;
    box->setValue(120);
    // Moves away from the default type, so that the check after enableDisabling() shows that the
    // call itself switches back to adaptive steps.
    box->setStepType(0);
    box->enableDisabling(inf, 0);
    QCOMPARE(box->stepType(), 1);

    QStringList seen;
    // Armed before rightClick(), since the menu is already open and waiting for an answer while
    // that call runs.
    chooseInNextMenu({"Disable"}, [&](QMenu* m) { seen = actionTexts(m); });
    rightClick(box);
    // Only the Enable/Disable entry: the unit menu is replaced.
    QCOMPARE(seen, QStringList{"Disable"});
    QCOMPARE(box->value(), inf);
    // The box shows the marker, but the value from before is kept, and Enable restores exactly
    // that.
    QCOMPARE(box->getEnabledValue(), 120.0);

    chooseInNextMenu({"Enable"});
    rightClick(box);
    QCOMPARE(box->value(), 120.0);

    // A second call replaces the menu connection rather than adding one.
    box->enableDisabling(-inf, 0);
    chooseInNextMenu({"Disable"});
    rightClick(box);
    QCOMPARE(box->value(), -inf);
    // With two connections left over, a second menu would have opened after the first one was
    // answered.
    QVERIFY(!QApplication::activePopupWidget());
}

void TestNumbers::unitChangeKeepsSIValueAndRange()
{
    SpinBoxWithUnit box(nullptr, QuantitySpeed);
    QCOMPARE(box.unitName(), QString("km/h"));
    QCOMPARE(box.suffix(), QString(" km/h"));
    // The limits are given in m/s while the box shows km/h, so 100 becomes 360.
    box.setRangeSI(0, 100);
    QCOMPARE(box.maximum(), 360.0);
    box.selectAll();
    QTest::keyClicks(&box, "100");
    QTest::keyClick(&box, Qt::Key_Return);
    QCOMPARE(box.value(), 100.0);

    QSignalSpy unitSpy(&box, &SpinBoxWithUnit::signal_unitChanged);
    QSignalSpy valueSpy(&box, &SpinBoxWithUnit::signal_valueChangedSI);
    box.setUnitByName("m/s");
    // 100 km/h are 27.777... m/s. The box rounds this to two decimals, and the SI value follows
    // the rounded 27.78.
    QCOMPARE(box.text(), QString("27.78 m/s"));
    QCOMPARE(box.suffix(), QString(" m/s"));
    VARNIX_FUZZY_COMPARE_D(box.getValueSI(), 27.78, 1e-12);
    // The range is converted along with the unit, so its SI limits are the same as before.
    QCOMPARE(box.minimumSI(), 0.0);
    QCOMPARE(box.maximumSI(), 100.0);
    QCOMPARE(unitSpy.count(), 1);
    QCOMPARE(unitSpy.first().first().value<const Unit*>(), Units::getUnit(QuantitySpeed, "m/s"));
    // The last announcement is the kept SI value.
    QVERIFY(!valueSpy.isEmpty());
    // Only the last signal is checked, because changing range, suffix and value may announce more
    // than one value on the way.
    VARNIX_FUZZY_COMPARE_D(valueSpy.last().first().toDouble(), 27.78, 1e-12);

    // The same unit again changes nothing.
    box.setUnitByName("m/s");
    QCOMPARE(unitSpy.count(), 1);

    // Offsets: 20 °C is 293.15 K.
    SpinBoxWithUnit temp(nullptr, QuantityTemperature);
    temp.slot_setValueSI(293.15);
    QCOMPARE(temp.value(), 20.0);
    temp.setUnitByName("K");
    QCOMPARE(temp.value(), 293.15);
    // 20 * 9 / 5 + 32 = 68, so both a factor and an offset are applied.
    temp.setUnitByName("°F");
    QCOMPARE(temp.value(), 68.0);
}

void TestNumbers::valueChangesAreAnnouncedInSI()
{
    SpinBoxWithUnit box(nullptr, QuantitySpeed); // km/h
    // Set before the spy exists, so this change is not counted.
    box.setValue(36);
    QSignalSpy spy(&box, &SpinBoxWithUnit::signal_valueChangedSI);
    QTest::keyClick(&box, Qt::Key_Up); // 36 -> 37 km/h
    // One key press must give one signal, carrying m/s and not the 37 that is shown.
    QCOMPARE(spy.count(), 1);
    VARNIX_FUZZY_COMPARE_D(spy.first().first().toDouble(), 37 / 3.6, 1e-12);
    VARNIX_FUZZY_COMPARE_D(box.getValueSI(), 37 / 3.6, 1e-12);
}

void TestNumbers::setValueSIWithEqualValueIsSilent()
{
    SpinBoxWithUnit box(nullptr, QuantitySpeed);
    box.slot_setValueSI(10);
    QCOMPARE(box.value(), 36.0);
    QSignalSpy spy(&box, &SpinBoxWithUnit::signal_valueChangedSI);
    box.slot_setValueSI(10);
    // Silence on an equal value matters for linked boxes, which would otherwise keep announcing
    // the same value to each other.
    QCOMPARE(spy.count(), 0);
    // The box rounds: the SI value follows what it shows.
    box.slot_setValueSI(1.0 / 3.0);
    QCOMPARE(box.value(), 1.2);
    VARNIX_FUZZY_COMPARE_D(box.getValueSI(), 1.2 / 3.6, 1e-12);
}

void TestNumbers::unitlessBoxHasNoSuffix()
{
    SpinBoxWithUnit box;
    QCOMPARE(box.getUnit(), Units::unitlessUnit());
    QCOMPARE(box.suffix(), QString());
    QCOMPARE(box.minimum(), -inf);
    QCOMPARE(box.maximum(), inf);
    SafeSpinBox safe;
    QCOMPARE(safe.getQuantity(), QuantityUnitless);
    QCOMPARE(safe.suffix(), QString());
    // Without keyboard tracking, typed digits are not reported as value changes until they are
    // committed. safeSpinBoxColours() builds on this.
    QVERIFY(!safe.keyboardTracking());
}

void TestNumbers::setQuantity()
{
    SpinBoxWithUnit box;
    QSignalSpy spy(&box, &SpinBoxWithUnit::signal_unitChanged);
    box.slot_setQuantity(QuantityPressure);
    QCOMPARE(box.getQuantity(), QuantityPressure);
    QCOMPARE(box.unitName(), QString("kPa"));
    QCOMPARE(spy.count(), 1);
    box.slot_setQuantity(QuantityPressure);
    // Setting the same quantity again must not announce a unit change.
    QCOMPARE(spy.count(), 1);
}

void TestNumbers::allowedUnits()
{
    SpinBoxWithUnit box(nullptr, QuantitySpeed);
    QSignalSpy spy(&box, &SpinBoxWithUnit::signal_unitChanged);
    box.setAllowedUnits({"m/s", "mph"});
    // The default km/h is not in the list, so the box switches to the first allowed unit at once
    // and announces it.
    QCOMPARE(box.unitName(), QString("m/s"));
    QCOMPARE(spy.count(), 1);
    // A unit outside the list gives the list's first one.
    box.setUnitByName("mph");
    box.setUnitByName("ft/s");
    QCOMPARE(box.unitName(), QString("m/s"));
    // Allowed names must match exactly.
    box.setAllowedUnits({"MPH", "mph"});
    // The current m/s is not in the new list, so its first entry is tried. That name is unknown
    // because of its case, and the default is used even though the list does not contain it.
    QCOMPARE(box.unitName(), QString("km/h")); // "MPH" is unknown: the default
}

void TestNumbers::unknownUnitNameFallsBackToDefault()
{
    SpinBoxWithUnit box(nullptr, QuantityTorque);
    // A valid unit other than the default comes first, so that the fallback to Nm is a visible
    // change.
    box.setUnitByName("lb·ft");
    box.setUnitByName("no such unit");
    QCOMPARE(box.unitName(), QString("Nm"));
    QVERIFY(box.getUnit());
}

void TestNumbers::elementRoundTrip()
{
    QDomDocument doc;
    QDomElement e = doc.createElement("setting");
    SpinBoxWithUnit a(nullptr, QuantityDistance);
    a.setDecimals(3);
    a.setUnitByName("mm");
    a.slot_setValueSI(0.125);
    a.saveToElement(e);
    QCOMPARE(e.attribute("unit"), QString("mm"));
    // The box shows 125 mm, but the SI value 0.125 is what gets stored. The unit attribute only
    // restores the display.
    QCOMPARE(e.attribute("value").toDouble(), 0.125);

    SpinBoxWithUnit b(nullptr, QuantityDistance);
    b.setDecimals(3);
    b.loadFromElement(e);
    QCOMPARE(b.unitName(), QString("mm"));
    QCOMPARE(b.getValueSI(), 0.125);

    // Broken attributes: default unit, value 0.
    QDomElement broken = doc.createElement("setting");
    broken.setAttribute("unit", "parsec");
    broken.setAttribute("value", "abc");
    // The box still holds mm and 0.125 from the load before, so broken attributes must overwrite
    // the old state and not leave it standing.
    b.loadFromElement(broken);
    QCOMPARE(b.unitName(), QString("m"));
    QCOMPARE(b.getValueSI(), 0.0);
}

void TestNumbers::linkSpinBoxes()
{
    SpinBoxWithUnit a(nullptr, QuantitySpeed);
    SpinBoxWithUnit b(nullptr, QuantitySpeed);
    a.setUnitByName("m/s");
    a.slot_setValueSI(10);
    QSignalSpy bUnit(&b, &SpinBoxWithUnit::signal_unitChanged);
    QSignalSpy bValue(&b, &SpinBoxWithUnit::signal_valueChangedSI);
    // The second box takes over unit and value of the first while being linked, with one signal
    // for each.
    linkSpinBoxesWithUnit(&a, &b);
    QCOMPARE(b.unitName(), QString("m/s"));
    QCOMPARE(b.getValueSI(), 10.0);
    QCOMPARE(bUnit.count(), 1);
    QCOMPARE(bValue.count(), 1);

    QTest::keyClick(&a, Qt::Key_Up); // 10 -> 11 m/s
    QCOMPARE(b.getValueSI(), 11.0);
    QTest::keyClick(&b, Qt::Key_Down);
    // From here on changes travel both ways: 11, 10, 9 in the second box arrives as 9 in the
    // first.
    QTest::keyClick(&b, Qt::Key_Down);
    QCOMPARE(a.getValueSI(), 9.0);
    b.setUnitByName("mph");
    QCOMPARE(a.unitName(), QString("mph"));
    // Compared with a tolerance, as both values have gone through a unit conversion.
    VARNIX_FUZZY_COMPARE_D(a.getValueSI(), b.getValueSI(), 1e-12);
}

void TestNumbers::unitMenuFromRightClick()
{
    Shown<SpinBoxWithUnit> s(nullptr, QuantitySpeed);
    SpinBoxWithUnit* box = s.box;
    auto* own = new QAction("Own action", box);
    box->addAction(own);
    QSignalSpy ownSpy(own, &QAction::triggered);

    QStringList top, units;
    // The callback runs once for each menu on the path. The list is still empty for the top menu,
    // which tells it apart from the submenu that follows.
    chooseInNextMenu({"Unit", "mph"}, [&](QMenu* m) {
        if (top.isEmpty()) {
            top = actionTexts(m);
        } else {
            units = actionTexts(m);
            for (QAction* a : m->actions())
                if (a->text() == "km/h")
                    QVERIFY(a->isChecked());
        }
    });
    rightClick(box);
    // Actions added to the box by its user stand before the built-in entries.
    QCOMPARE(top, (QStringList{"Own action", "Unit", "Enter value in another unit"}));
    QCOMPARE(units, (QStringList{"ft/s", "km/h", "m/s", "mph"}));
    QCOMPARE(box->unitName(), QString("mph"));

    chooseInNextMenu({"Own action"});
    rightClick(box);
    QCOMPARE(ownSpy.count(), 1);

    // Allowed units limit both submenus; the current one is left out of the second.
    box->setAllowedUnits({"mph", "m/s"});
    QStringList other;
    // Reads the submenus through their actions without opening them, then the menu is closed with
    // nothing chosen.
    closeNextMenu([&](QMenu* m) {
        for (QAction* a : m->actions())
            if (a->menu() && a->text() == "Unit")
                units = actionTexts(a->menu());
            else if (a->menu())
                other = actionTexts(a->menu());
    });
    rightClick(box);
    // The allowed list named mph first, so the menu uses its own order and not that of the list.
    QCOMPARE(units, (QStringList{"m/s", "mph"}));
    QCOMPARE(other, QStringList{"m/s"});

    // Without the unit menu, and for a unitless box, no unit entries.
    box->setUnitMenuEnabled(false);
    closeNextMenu([&](QMenu* m) { top = actionTexts(m); });
    rightClick(box);
    // Switching off the unit menu removes only the entry that changes the unit. Entering a value
    // in another unit is still offered.
    QCOMPARE(top, (QStringList{"Own action", "Enter value in another unit"}));
    box->slot_setQuantity(QuantityUnitless);
    box->setUnitMenuEnabled(true);
    closeNextMenu([&](QMenu* m) { top = actionTexts(m); });
    rightClick(box);
    QCOMPARE(top, QStringList{"Own action"});
}

void TestNumbers::enterValueInAnotherUnit()
{
    Shown<SpinBoxWithUnit> s(nullptr, QuantitySpeed);
    SpinBoxWithUnit* box = s.box;
    QString label;
    double initial = 0;
    // Two answers are pending at once: this one for the dialog and the later one for the menu.
    // Both are used up during the single rightClick() below.
    onNextWidget([] { return qobject_cast<QInputDialog*>(QApplication::activeModalWidget()); },
                 [&](QWidget* w) {
                     auto* dialog = static_cast<QInputDialog*>(w);
                     label = dialog->labelText();
                     initial = dialog->doubleValue();
                     QDoubleSpinBox* field = inputSpinBox(dialog);
                     field->selectAll();
                     QTest::keyClicks(field, "10");
                     QTest::keyClick(field, Qt::Key_Return);
                 });
    box->slot_setValueSI(5);
    chooseInNextMenu({"Enter value in another unit", "m/s"});
    rightClick(box);
    QCOMPARE(label, QString("Set value in m/s"));
    // The dialog offers the current value converted to the chosen unit: 5 in m/s, not the 18 that
    // the box shows in km/h.
    QCOMPARE(initial, 5.0);
    QCOMPARE(box->unitName(), QString("km/h"));
    // 10 m/s are taken over as 36 km/h, and the box keeps its own unit.
    QCOMPARE(box->value(), 36.0);
    QCOMPARE(box->getValueSI(), 10.0);
}

void TestNumbers::configMenu()
{
    Shown<SpinBoxWithUnit> s(nullptr, QuantitySpeed);
    SpinBoxWithUnit* box = s.box;
    QStringList top;
    closeNextMenu([&](QMenu* m) { top = actionTexts(m); });
    rightClick(box);
    // The configuration entries are off until they are enabled explicitly.
    QVERIFY(!top.contains("Font size"));

    box->setConfigMenuEnabled(true);
    // An uncommon step, so that the number in the menu entry can be recognised as coming from the
    // box.
    box->setSingleStep(2.5);
    QSignalSpy config(box, &SpinBoxWithUnit::signal_configurationChanged);
    QStringList fonts, steps;
    closeNextMenu([&](QMenu* m) {
        top = actionTexts(m);
        for (QAction* a : m->actions()) {
            if (a->menu() && a->text() == "Font size")
                fonts = actionTexts(a->menu());
            if (a->menu() && a->text() == "Step type") {
                steps = actionTexts(a->menu());
                QVERIFY(a->menu()->actions().at(0)->isChecked());
            }
        }
    });
    rightClick(box);
    QCOMPARE(top,
             (QStringList{"Unit", "Enter value in another unit", "Font size", "Step type", "Set custom step (2.5)",
                          "Set step bins"}));
    QCOMPARE(fonts, (QStringList{"6", "7", "8", "9", "10", "11", "12", "14", "16", "18", "21", "24", "36"}));
    QCOMPARE(steps, (QStringList{"Adaptive", "Custom", "Bins"}));
    // Opening the menu and closing it again is no change of configuration.
    QCOMPARE(config.count(), 0);

    chooseInNextMenu({"Font size", "21"});
    rightClick(box);
    QCOMPARE(box->font().pointSize(), 21);
    QCOMPARE(config.count(), 1);

    // Bins may be chosen even without bins; stepping then asks for them.
    chooseInNextMenu({"Step type", "Bins"});
    rightClick(box);
    QCOMPARE(box->stepType(), 2);
    QCOMPARE(config.count(), 2);

    answerNextInputDialog("0.5");
    chooseInNextMenu({"Set custom step (2.5)"});
    rightClick(box);
    QCOMPARE(box->singleStep(), 0.5);
    // Entering a custom step also selects the custom type, here coming from bins, and both
    // together give a single signal.
    QCOMPARE(box->stepType(), 0);
    QCOMPARE(config.count(), 3);

    // Cancelling the step dialog changes nothing.
    onNextWidget([] { return qobject_cast<QInputDialog*>(QApplication::activeModalWidget()); },
                 [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
    // The entry's text carries the new step, so it has to be looked up by 0.5 now.
    chooseInNextMenu({"Set custom step (0.5)"});
    rightClick(box);
    QCOMPARE(box->singleStep(), 0.5);
    QCOMPARE(config.count(), 3);
}

void TestNumbers::stepBinsThroughRegisteredEditor()
{
    Shown<SpinBoxWithUnit> s(nullptr, QuantitySpeed);
    SpinBoxWithUnit* box = s.box;
    box->setConfigMenuEnabled(true);
    QSignalSpy config(box, &SpinBoxWithUnit::signal_configurationChanged);

    bool accept = false;
    QWidget* parentSeen = nullptr;
    // The editor captures locals of this test by reference and must not be called after it
    // returns. init() removes it before the next test.
    BinsEditorHook::editor().set([&](QList<double>& bins, QWidget* parent) {
        parentSeen = parent;
        if (!accept)
            return false;
        // The new list is handed back through the reference; the returned bool decides whether the
        // box takes it over.
        bins = {0, 50, 100};
        return true;
    });

    chooseInNextMenu({"Set step bins"});
    rightClick(box);
    QCOMPARE(parentSeen, box);
    // A refused edit leaves the step type alone and sends no signal.
    QCOMPARE(box->stepType(), 1);
    QCOMPARE(config.count(), 0);

    accept = true;
    chooseInNextMenu({"Set step bins"});
    rightClick(box);
    // An accepted edit switches the box to bins by itself, with one signal for list and type
    // together.
    QCOMPARE(box->stepType(), 2);
    QCOMPARE(box->getBins(), (QList<double>{0, 50, 100}));
    QCOMPARE(config.count(), 1);

    box->setValue(60);
    QTest::keyClick(box, Qt::Key_Up);
    QCOMPARE(box->value(), 100.0);
}

void TestNumbers::userPropertyAndConfigurationProperties()
{
    SpinBoxWithUnit box(nullptr, QuantitySpeed);
    const QMetaProperty user = box.metaObject()->userProperty();
    // Qt's item delegates and data mappers read and write the user property, so it has to be the
    // SI value and not the displayed one.
    QCOMPARE(user.name(), "valueSI");
    QVERIFY(user.hasNotifySignal());
    QCOMPARE(user.notifySignal().name(), QByteArray("signal_valueChangedSI"));

    QVERIFY(box.setProperty("unitName", "m/s"));
    QVERIFY(box.setProperty("valueSI", 12.5));
    QVERIFY(box.setProperty("stepType", 2));
    QVERIFY(box.setProperty("stepValue", 0.25));
    QVERIFY(box.setProperty("stepBins", QVariant::fromValue(QList<double>{1, 2})));
    // Outside the permitted font sizes the nearest limit is used: 100 becomes 40, and 2 becomes 6
    // further down.
    QVERIFY(box.setProperty("fontSize", 100));
    QCOMPARE(box.property("unitName").toString(), QString("m/s"));
    QCOMPARE(box.property("valueSI").toDouble(), 12.5);
    QCOMPARE(box.property("stepType").toInt(), 2);
    QCOMPARE(box.property("stepValue").toDouble(), 0.25);
    QCOMPARE(box.property("stepBins").value<QList<double>>(), (QList<double>{1, 2}));
    QCOMPARE(box.property("fontSize").toInt(), 40);
    box.setProperty("fontSize", 2);
    QCOMPARE(box.font().pointSize(), 6);
    // The configuration properties share one notify signal, so a single connection is enough to
    // notice a change in any of these four.
    for (const char* name : {"stepType", "stepValue", "stepBins", "fontSize"}) {
        const QMetaProperty p = box.metaObject()->property(box.metaObject()->indexOfProperty(name));
        QCOMPARE(p.notifySignal().name(), QByteArray("signal_configurationChanged"));
    }
}

void TestNumbers::bins_parse_data()
{
    // An empty error text in a row means that the input is accepted.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QList<double>>("expected");
    QTest::newRow("rising") << "1\n2\n5\n10"
                            << "" << QList<double>{1, 2, 5, 10};
    QTest::newRow("empty lines, trailing break") << "\n1\n\n2.5e1\n"
                                                 << "" << QList<double>{1, 25};
    QTest::newRow("empty") << ""
                           << "" << QList<double>{};
    // An empty line is skipped, but a line of spaces counts as content and fails to convert.
    QTest::newRow("spaces only") << "1\n   \n2"
                                 << "Error converting line to number" << QList<double>{};
    QTest::newRow("text") << "1\nabc"
                          << "Error converting line to number" << QList<double>{};
    // These texts do convert to a double, so they reach a separate check with a message of its
    // own.
    QTest::newRow("infinite") << "1\ninf"
                              << "Only finite numbers can be used" << QList<double>{};
    QTest::newRow("nan") << "nan"
                         << "Only finite numbers can be used" << QList<double>{};
    // Equal neighbours are refused too, so the bins must rise strictly.
    QTest::newRow("equal neighbours") << "1\n1\n2"
                                      << "Bins must be monotonically rising" << QList<double>{};
    QTest::newRow("falling") << "2\n1"
                             << "Bins must be monotonically rising" << QList<double>{};
}

void TestNumbers::bins_parse()
{
    QFETCH(QString, text);
    QFETCH(QString, error);
    QFETCH(QList<double>, expected);
    // The -7 is a marker: on an error the caller's list must come back untouched, neither emptied
    // nor half filled.
    QList<double> values{-7};
    QCOMPARE(BinsEditorHook::parseBins(text, values), error);
    QCOMPARE(values, error.isEmpty() ? expected : QList<double>{-7});
}

void TestNumbers::binsFallbackKeepsListOnErrorAndCancel()
{
    // More digits than the editor shows. The text is 0.123457, so a cancelled edit that went
    // through the text would lose precision.
    QList<double> bins{0.1234567, 2};
    QStringList shownTexts;
    // First answer is refused (falling), the box comes back with the typed text,
    // and Cancel then leaves the list alone.
    auto answer = [&](const QString& typed, bool ok, std::function<void()> next) {
        // The text, the flag and the follow-up are captured by value, since the callback runs
        // after answer() has returned. The lists it fills belong to the test and outlive it.
        onNextWidget([] { return qobject_cast<QInputDialog*>(QApplication::activeModalWidget()); },
                     [&, typed, ok, next](QWidget* w) {
                         auto* edit = w->findChild<QPlainTextEdit*>();
                         // Recorded before typing, so this is what the dialog itself offered.
                         shownTexts << edit->toPlainText();
                         edit->selectAll();
                         const QStringList lines = typed.split('\n');
                         for (int i = 0; i < lines.size(); ++i) {
                             if (i > 0)
                                 QTest::keyClick(edit, Qt::Key_Return);
                             QTest::keyClicks(edit, lines[i]);
                         }
                         // The next answer is armed before the click, because the click on OK is
                         // what makes a refused dialog come back.
                         if (next)
                             next();
                         auto* buttons = w->findChild<QDialogButtonBox*>();
                         QTest::mouseClick(buttons->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel),
                                           Qt::LeftButton);
                     });
    };
    // The first round enters a falling list and is refused. The second sees that text again, types
    // 9 and cancels, which makes the whole edit return false.
    answer("3\n1", true, [&] { answer("9", false, {}); });
    QVERIFY(!BinsEditorHook::editWithFallback(bins, nullptr));
    QCOMPARE(bins, (QList<double>{0.1234567, 2}));
    QCOMPARE(m_messages, QStringList{"Bins must be monotonically rising"});
    QCOMPARE(shownTexts, (QStringList{"0.123457\n2\n", "3\n1"}));

    answer("1\n2\n3", true, {});
    // init() left no editor registered, so edit() ends up in the same input dialog.
    QVERIFY(BinsEditorHook::edit(bins, nullptr));
    QCOMPARE(bins, (QList<double>{1, 2, 3}));
}

void TestNumbers::safeSpinBoxColours()
{
    SafeSpinBox box;
    box.setRange(10, 100);
    box.setValue(20);
    const QColor normal = box.palette().color(QPalette::Base);
    QSignalSpy valueSpy(&box, &SpinBoxWithUnit::signal_valueChangedSI);

    box.selectAll();
    QTest::keyClicks(&box, "5");
    QCOMPARE(box.palette().color(QPalette::Base), AppColors::redBackground); // below 10
    QTest::keyClicks(&box, "0");
    // 50 lies within 10 to 100, so red gives way to amber: valid but not committed.
    QCOMPARE(box.palette().color(QPalette::Base), AppColors::amberBackground);
    QCOMPARE(box.value(), 20.0); // not yet committed
    QCOMPARE(valueSpy.count(), 0);

    QTest::keyClick(&box, Qt::Key_Return);
    QCOMPARE(box.value(), 50.0);
    // The two keystrokes reach listeners as one change, sent when Return is pressed.
    QCOMPARE(valueSpy.count(), 1);
    QCOMPARE(box.palette().color(QPalette::Base), normal);

    // Typing back the committed value clears the colour without committing.
    box.selectAll();
    QTest::keyClicks(&box, "5");
    QCOMPARE(box.palette().color(QPalette::Base), AppColors::redBackground);
    QTest::keyClicks(&box, "0");
    // The text equals the committed 50 again, so nothing is pending and the colour goes away
    // without Return.
    QCOMPARE(box.palette().color(QPalette::Base), normal);

    // Arrow steps apply at once.
    QTest::keyClick(&box, Qt::Key_Up);
    QCOMPARE(box.value(), 51.0);
    QCOMPARE(box.palette().color(QPalette::Base), normal);
}

void TestNumbers::safeSpinBoxLeavesShortcutsToWindow()
{
    QWidget window;
    auto* box = new SafeSpinBox(&window);
    box->setRange(0, 100);
    box->setValue(1);
    // The action belongs to the window, not to the box that has the focus, so the key has to get
    // past the box to trigger it.
    auto* save = new QAction("Save", &window);
    save->setShortcut(QKeySequence("Ctrl+S"));
    window.addAction(save);
    QSignalSpy saved(save, &QAction::triggered);
    window.show();
    // Shortcuts work only in the active window, so being exposed would not be enough here.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    box->setFocus();

    box->selectAll();
    QTest::keyClicks(box, "7");
    QCOMPARE(box->palette().color(QPalette::Base), AppColors::amberBackground);
    QTest::keyClick(box, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(saved.count(), 1);
    QCOMPARE(box->palette().color(QPalette::Base), AppColors::amberBackground);
    // The shortcut neither commits nor discards the typed 7: the value is still 1 and the amber
    // colour stays.
    QCOMPARE(box->value(), 1.0);

    // A Ctrl key that is no shortcut is passed on, not typed.
    QTest::keyClick(box, Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(box->cleanText(), QString("7"));
}

VARNIX_TEST_MAIN(TestNumbers)
#include "tst_numbers.moc"
