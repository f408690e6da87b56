// Quantity and unit selectors and the unit delegate.

#include "TestMain.h"
#include "lib/Units.h"
#include "widgets/numbers/QuantityComboBox.h"
#include "widgets/numbers/UnitComboBox.h"
#include "widgets/numbers/UnitDelegate.h"

#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

// Checks the quantity and unit combo boxes on their own, then a delegate that uses the unit box as
// its cell editor. Selections are made through setters, the user property and key presses, while
// signal spies count how often a change is announced. Many expected values are looked up in Units,
// so initTestCase() calls Units::init(); Qt Test runs that slot once before the other tests.
class TestNumbersSelectors : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void quantityComboListsSortedNames();
    void quantityComboMapsEveryRow();
    void quantityComboOutOfRangeSelectsNothing_data();
    void quantityComboOutOfRangeSelectsNothing();
    void quantityComboUserChoice();

    void unitComboStartsEmptyForUnitless();
    void unitComboSwitchQuantity();
    void unitComboSetUnitByName();
    void unitComboSetUnit();
    void unitComboUserChoice();
    void unitComboUserProperty();

    void unitDelegateRoundTrip();
};

void TestNumbersSelectors::initTestCase()
{
    Units::init();
}

void TestNumbersSelectors::quantityComboListsSortedNames()
{
    QuantityComboBox box;
    QCOMPARE(box.count(), QuantityCount);
    QCOMPARE(box.itemText(0), QString("-"));
    QCOMPARE(box.itemText(1), QString("acceleration"));
    // The last row: there are 36 quantities, numbered 0 to 35.
    QCOMPARE(box.itemText(35), QString("volume flow"));
}

void TestNumbersSelectors::quantityComboMapsEveryRow()
{
    QuantityComboBox box;
    QSignalSpy spy(&box, &QuantityComboBox::signal_quantityChanged);
    // Goes from number to row and back for each quantity. Comparing the text as well catches a
    // mapping that is consistent with itself but points at the wrong name.
    for (int q = 0; q < QuantityCount; ++q) {
        box.setQuantity(q);
        QCOMPARE(int(box.quantity()), q);
        QCOMPARE(box.currentText(), Units::quantityNames().at(q));
    }
    // Rows are alphabetical, not in number order: "speed" is number 2.
    box.setQuantity(QuantitySpeed);
    QCOMPARE(box.currentText(), QString("speed"));
    QVERIFY(box.currentIndex() != 2);
    // The loop ended on the highest quantity number, so selecting speed is a real change and the
    // newest spy entry belongs to it.
    QCOMPARE(spy.last().first().value<Quantity>(), QuantitySpeed);
    QCOMPARE(box.property("quantity").toInt(), int(QuantitySpeed));
    // setProperty() returns true only for a declared property that accepts the value, so this also
    // proves that a plain int converts to the property's type.
    QVERIFY(box.setProperty("quantity", int(QuantityTemperature)));
    QCOMPARE(box.quantity(), QuantityTemperature);
    // The user property is the one Qt's item delegates read and write by default when a widget
    // serves as an editor.
    QCOMPARE(box.metaObject()->userProperty().name(), "quantity");
}

void TestNumbersSelectors::quantityComboOutOfRangeSelectsNothing_data()
{
    QTest::addColumn<int>("quantity");
    QTest::newRow("-1") << -1;
    // One past the highest valid number, 35, so this row tests the exact upper edge.
    QTest::newRow("36") << 36;
    QTest::newRow("1000") << 1000;
}

void TestNumbersSelectors::quantityComboOutOfRangeSelectsNothing()
{
    QFETCH(int, quantity);
    QuantityComboBox box;
    // Starts from a valid row, so that index -1 afterwards shows the selection was really cleared
    // and not merely left untouched.
    box.setQuantity(QuantityPower);
    QSignalSpy spy(&box, &QuantityComboBox::signal_quantityChanged);
    box.setQuantity(quantity);
    QCOMPARE(box.currentIndex(), -1);
    QCOMPARE(box.quantity(), QuantityNone);
    // Clearing the selection this way is silent: listeners are not told, and quantity() answers
    // QuantityNone.
    QCOMPARE(spy.count(), 0);
}

void TestNumbersSelectors::quantityComboUserChoice()
{
    QuantityComboBox box;
    box.setQuantity(QuantityUnitless);
    // Created after the initial selection, so only the key press is counted.
    QSignalSpy spy(&box, &QuantityComboBox::signal_quantityChanged);
    QTest::keyClick(&box, Qt::Key_Down); // "-" -> "acceleration"
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().first().value<Quantity>(), QuantityAcceleration);
}

void TestNumbersSelectors::unitComboStartsEmptyForUnitless()
{
    UnitComboBox plain;
    QCOMPARE(plain.count(), 0);
    // A box with no rows still answers with the unitless unit, so an empty list and a unit to work
    // with go together.
    QCOMPARE(plain.getUnit(), Units::unitlessUnit());
    UnitComboBox unitless(QuantityUnitless);
    QCOMPARE(unitless.count(), 0);
    UnitComboBox speed(QuantitySpeed);
    QCOMPARE(speed.count(), 4);
    // The preselected unit is the quantity's default, not the first row: "ft/s" sorts ahead of it.
    QCOMPARE(speed.currentText(), QString("km/h"));
    QCOMPARE(speed.sizeAdjustPolicy(), QComboBox::AdjustToContents);
}

void TestNumbersSelectors::unitComboSwitchQuantity()
{
    UnitComboBox box(QuantitySpeed);
    QSignalSpy spy(&box, &UnitComboBox::signal_unitChanged);
    box.slot_setQuantity(QuantityTemperature);
    QStringList items;
    for (int i = 0; i < box.count(); ++i)
        items << box.itemText(i);
    QCOMPARE(items, Units::unitNames(QuantityTemperature));
    QCOMPARE(box.currentText(), QString("°C"));
    // Refilling the list replaces all the rows, yet listeners must see a single change carrying
    // the new default unit.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().first().value<const Unit*>(), Units::defaultUnit(QuantityTemperature));
    // Setting the same quantity again must not announce anything.
    box.slot_setQuantity(QuantityTemperature);
    QCOMPARE(spy.count(), 1);
}

void TestNumbersSelectors::unitComboSetUnitByName()
{
    UnitComboBox box(QuantitySpeed);
    QSignalSpy spy(&box, &UnitComboBox::signal_unitChanged);
    box.setUnitByName("km/h");
    // "km/h" is already current as the default for speed, so naming it is no change.
    QCOMPARE(spy.count(), 0);
    box.setUnitByName("mph");
    QCOMPARE(box.currentText(), QString("mph"));
    QCOMPARE(box.getUnit(), Units::getUnit(QuantitySpeed, "mph"));
    QCOMPARE(spy.count(), 1);
    // An unknown name falls back to the default unit instead of keeping "mph". That moves the
    // selection, so it counts as the second signal.
    box.setUnitByName("furlong/fortnight");
    QCOMPARE(box.currentText(), QString("km/h"));
    QCOMPARE(spy.count(), 2);
}

void TestNumbersSelectors::unitComboSetUnit()
{
    UnitComboBox box(QuantitySpeed);
    QSignalSpy spy(&box, &UnitComboBox::signal_unitChanged);
    box.setUnit(Units::defaultUnit(QuantitySpeed));
    QCOMPARE(spy.count(), 0);
    box.setUnit(Units::getUnit(QuantitySpeed, "ft/s"));
    QCOMPARE(box.currentText(), QString("ft/s"));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(box.getQuantity(), QuantitySpeed);
}

void TestNumbersSelectors::unitComboUserChoice()
{
    UnitComboBox box(QuantitySpeed); // ft/s, km/h, m/s, mph
    QSignalSpy spy(&box, &UnitComboBox::signal_unitChanged);
    // The box starts on "km/h" in row 1, so one step down lands on "m/s" in row 2.
    QTest::keyClick(&box, Qt::Key_Down);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().first().value<const Unit*>(), Units::getUnit(QuantitySpeed, "m/s"));
    QCOMPARE(box.getUnit()->name, QString("m/s"));
}

void TestNumbersSelectors::unitComboUserProperty()
{
    UnitComboBox box(QuantityPressure);
    QCOMPARE(box.metaObject()->userProperty().name(), "unitName");
    // The property takes the unit's name as text, and the visible row has to follow it.
    QVERIFY(box.setProperty("unitName", "bar"));
    QCOMPARE(box.property("unitName").toString(), QString("bar"));
    QCOMPARE(box.currentText(), QString("bar"));
}

void TestNumbersSelectors::unitDelegateRoundTrip()
{
    QStandardItemModel model(1, 1);
    // The cell starts with a unit name as text. After the first commit it holds a unit pointer
    // instead, so the test covers both forms the editor can be opened from.
    model.setData(model.index(0, 0), "mph", Qt::EditRole);
    QTableView view;
    view.setModel(&model);
    UnitDelegate delegate;
    delegate.setQuantity(QuantitySpeed);
    view.setItemDelegate(&delegate);
    view.show();
    // Waits until the window is on screen before editing, because the key clicks below need a
    // shown editor.
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    QVERIFY(!delegate.isEditorOpen());
    view.edit(model.index(0, 0));
    auto* editor = view.findChild<UnitComboBox*>();
    QVERIFY(editor);
    QVERIFY(delegate.isEditorOpen());
    QCOMPARE(editor->currentText(), QString("mph")); // preselected from the model
    QVERIFY(!editor->hasFrame());

    QTest::keyClick(editor, Qt::Key_Up); // mph -> m/s
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!delegate.isEditorOpen());
    const QVariant stored = model.data(model.index(0, 0), Qt::EditRole);
    // The commit stores a pointer to the unit, not its name. Code that reads the cell afterwards
    // has to ask for exactly this const pointer type.
    QCOMPARE(stored.metaType(), QMetaType::fromType<const Unit*>());
    QCOMPARE(QByteArray(stored.metaType().name()), QByteArray("const Unit*"));
    QCOMPARE(stored.value<const Unit*>(), Units::getUnit(QuantitySpeed, "m/s"));

    // The model now answers with the unit itself: the editor still preselects it.
    view.edit(model.index(0, 0));
    // Looked up again because the earlier pointer belongs to the editor that was closed by Return.
    editor = view.findChild<UnitComboBox*>();
    QVERIFY(editor);
    QCOMPARE(editor->currentText(), QString("m/s"));
    QTest::keyClick(editor, Qt::Key_Escape);
    QTRY_VERIFY(!delegate.isEditorOpen());
}

VARNIX_TEST_MAIN(TestNumbersSelectors)
#include "tst_numbers_selectors.moc"
