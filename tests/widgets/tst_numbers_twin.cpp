// Scientific-notation and twin-unit spin boxes.

#include "TestMain.h"
#include "TestUtil.h"
#include "lib/Units.h"
#include "widgets/numbers/SafeSpinBox.h"
#include "widgets/numbers/SciNotDoubleSpinBox.h"
#include "widgets/numbers/TwinUnitSpinBox.h"

#include <QAction>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <limits>

// Exercises a spin box that shows numbers in exponent form and a widget that shows one SI value in
// two units. Values go in through setters or typed keys and come back as text, numbers and
// signals. In the twin tests the SI value links the two inner boxes: an edit in either one is
// converted to SI, announced once and carried over to the other. The unit lookups follow
// Units::init(), which Qt Test runs first through initTestCase().
class TestNumbersTwin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void sciShowsExponentForm_data();
    void sciShowsExponentForm();
    void sciPrecisionIsClamped_data();
    void sciPrecisionIsClamped();
    void sciTypedExponent();
    void sciRefusesLoneExponentLetter();
    void sciKeepsFullPrecision();

    void twinShowsBothUnits();
    void twinOneSignalPerEdit_data();
    void twinOneSignalPerEdit();
    void twinSameUnitHasOneBox();
    void twinRangeAndActions();
};

void TestNumbersTwin::initTestCase()
{
    Units::init();
}

void TestNumbersTwin::sciShowsExponentForm_data()
{
    QTest::addColumn<int>("precision");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // Precision counts the digits after the point of the mantissa, so four digits pad 1.23 to
    // 1.2300.
    QTest::newRow("0.000123, 4") << 4 << 0.000123 << "1.2300E-04";
    QTest::newRow("123, 2") << 2 << 123.0 << "1.23E+02";
    // With precision 0 the decimal point disappears as well.
    QTest::newRow("-5e10, 0") << 0 << -5e10 << "-5E+10";
    QTest::newRow("0, 2") << 2 << 0.0 << "0.00E+00";
}

void TestNumbersTwin::sciShowsExponentForm()
{
    QFETCH(int, precision);
    QFETCH(double, value);
    QFETCH(QString, text);
    SciNotDoubleSpinBox box;
    // Widened before setValue(), since a spin box clamps values to its range and -5e10 would
    // otherwise be cut off.
    box.setRange(-1e300, 1e300);
    box.setPrecision(precision);
    box.setValue(value);
    QCOMPARE(box.text(), text);
}

void TestNumbersTwin::sciPrecisionIsClamped_data()
{
    QTest::addColumn<int>("given");
    QTest::addColumn<int>("stored");
    // Precision is limited to 0 through 20: values outside move to the nearer end, and 7 passes
    // unchanged.
    QTest::newRow("25") << 25 << 20;
    QTest::newRow("-1") << -1 << 0;
    QTest::newRow("7") << 7 << 7;
}

void TestNumbersTwin::sciPrecisionIsClamped()
{
    QFETCH(int, given);
    QFETCH(int, stored);
    SciNotDoubleSpinBox box;
    QCOMPARE(box.getPrecision(), 2);
    box.setPrecision(given);
    QCOMPARE(box.getPrecision(), stored);
}

void TestNumbersTwin::sciTypedExponent()
{
    SciNotDoubleSpinBox box;
    box.setRange(-1e9, 1e9);
    box.setPrecision(4);
    box.selectAll();
    QTest::keyClicks(&box, "5e3");
    // Typed text stays as entered until Return; only then is it read as 5000 and rewritten with
    // four digits.
    QCOMPARE(box.text(), QString("5e3"));
    QTest::keyClick(&box, Qt::Key_Return);
    QCOMPARE(box.value(), 5000.0);
    QCOMPARE(box.text(), QString("5.0000E+03"));
}

void TestNumbersTwin::sciRefusesLoneExponentLetter()
{
    SciNotDoubleSpinBox box;
    box.setRange(-1e9, 1e9);
    box.setValue(2);
    box.selectAll();
    QTest::keyClicks(&box, "e");
    QVERIFY(box.text() != QString("e"));
    QTest::keyClick(&box, Qt::Key_Return);
    QCOMPARE(box.value(), 2.0);
    int pos = 0;
    QString lone("e");
    QCOMPARE(box.validate(lone, pos), QValidator::Invalid);
    QString partial("1.5e");
    // Intermediate lets typing go on, Invalid blocks the keystroke. "1.5e" has to be let through,
    // or "1.5e3" could never be typed.
    QCOMPARE(box.validate(partial, pos), QValidator::Intermediate);
}

void TestNumbersTwin::sciKeepsFullPrecision()
{
    SciNotDoubleSpinBox box;
    box.setRange(-1, 1);
    box.setValue(1.234567890123e-12);
    // The default precision of 2 shapes only the text. Rounding the value itself to two decimals
    // would turn it into 0.
    QCOMPARE(box.value(), 1.234567890123e-12);
}

void TestNumbersTwin::twinShowsBothUnits()
{
    TwinUnitSpinBox twin(Units::getUnit(QuantityDistance, "mm"), Units::getUnit(QuantityDistance, "in"));
    twin.setRangeSI(0, 10);
    twin.setDecimals(1, 0);
    // 0.0254 m is 25.4 mm or exactly 1 inch, so both texts are exact even with one and zero
    // decimals.
    twin.slot_setValueSI(0.0254);
    QCOMPARE(twin.firstBox()->text(), QString("25.4 mm"));
    QCOMPARE(twin.secondBox()->text(), QString("1 in"));
    QCOMPARE(twin.valueSI(), 0.0254);
    QVERIFY(!twin.firstBox()->isUnitMenuEnabled());
    QVERIFY(!twin.secondBox()->isUnitMenuEnabled());
    QCOMPARE(twin.metaObject()->userProperty().name(), "valueSI");
}

void TestNumbersTwin::twinOneSignalPerEdit_data()
{
    QTest::addColumn<bool>("editSecond");
    QTest::newRow("first box") << false;
    QTest::newRow("second box") << true;
}

void TestNumbersTwin::twinOneSignalPerEdit()
{
    QFETCH(bool, editSecond);
    TwinUnitSpinBox twin(Units::getUnit(QuantityDistance, "mm"), Units::getUnit(QuantityDistance, "in"));
    twin.setRangeSI(0, 10);
    // The inch box needs the four decimals: 0.002 m is about 0.07874 in, kept as 0.0787, which
    // converts back to 0.00199898 m and stays within the looser tolerance used for the other box.
    twin.setDecimals(2, 4);
    twin.slot_setValueSI(0.0254);
    QSignalSpy spy(&twin, &TwinUnitSpinBox::signal_valueChangedSI);
    SafeSpinBox* edited = editSecond ? twin.secondBox() : twin.firstBox();
    SafeSpinBox* other = editSecond ? twin.firstBox() : twin.secondBox();

    edited->selectAll();
    QTest::keyClicks(edited, "2");
    QCOMPARE(spy.count(), 0); // not committed yet
    QTest::keyClick(edited, Qt::Key_Return);
    QCOMPARE(spy.count(), 1);
    // The typed 2 means 2 inches in the second box, 0.0508 m, but 2 mm in the first, 0.002 m.
    const double si = editSecond ? 0.0508 : 0.002;
    VARNIX_FUZZY_COMPARE_D(spy.first().first().toDouble(), si, 1e-9);
    // The other box rounds to its own decimals.
    VARNIX_FUZZY_COMPARE_D(other->getValueSI(), si, 1e-3);

    QTest::keyClick(edited, Qt::Key_Up);
    // One step adds one signal, although the other box is updated too; that update must not be
    // announced as an edit of its own.
    QCOMPARE(spy.count(), 2);
}

void TestNumbersTwin::twinSameUnitHasOneBox()
{
    const Unit* mm = Units::getUnit(QuantityDistance, "mm");
    TwinUnitSpinBox twin(mm, mm);
    // With equal units the second box is null, so callers have to check secondBox() before using
    // it.
    QVERIFY(!twin.secondBox());
    QCOMPARE(twin.findChildren<SafeSpinBox*>().size(), 1);
    QSignalSpy spy(&twin, &TwinUnitSpinBox::signal_valueChangedSI);
    twin.slot_setValueSI(0.003);
    // Setting the value from code is announced too, and just once.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(twin.firstBox()->value(), 3.0);
}

void TestNumbersTwin::twinRangeAndActions()
{
    TwinUnitSpinBox twin(Units::getUnit(QuantityDistance, "mm"), Units::getUnit(QuantityDistance, "in"));
    twin.setRangeSI(0, 0.0254);
    // The one SI limit of 0.0254 m is converted for each box: 25.4 mm and 1 inch.
    QCOMPARE(twin.firstBox()->maximum(), 25.4);
    QCOMPARE(twin.secondBox()->maximum(), 1.0);
    // Actions the owner adds after construction reach both boxes' menus.
    auto* action = new QAction("Reset", &twin);
    twin.addAction(action);
    // The retry lets the event loop run in case the action is passed on with a delay.
    QTRY_VERIFY(twin.firstBox()->actions().contains(action));
    QVERIFY(twin.secondBox()->actions().contains(action));
    twin.installWheelGuard();
    // StrongFocus accepts focus by Tab and click but not by the wheel, so scrolling over a box
    // does not give it focus.
    QCOMPARE(twin.firstBox()->focusPolicy(), Qt::StrongFocus);
    QCOMPARE(twin.secondBox()->focusPolicy(), Qt::StrongFocus);
}

VARNIX_TEST_MAIN(TestNumbersTwin)
#include "tst_numbers_twin.moc"
