// Number delegates: editors, range, rounding and commit of typed text.

#include "TestMain.h"
#include "widgets/numbers/DoubleSpinBoxDelegate.h"
#include "widgets/numbers/SpinBoxDelegate.h"

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include <limits>

namespace {
// Drives the two number delegates through a real table view: each test puts one value into a
// one-cell model, opens the cell's editor, finds the spin box as a child of the view and checks
// its setup or what comes back to the model. This struct bundles model and view, and value() reads
// what a commit stored. The delegate stays with the test, which declares it ahead of the table so
// that it outlives the view using it.
struct Table
{
    // Declared before the view, so it is destroyed after it; the view refers to the model without
    // owning it.
    QStandardItemModel model{1, 1};
    QTableView view;
    explicit Table(QAbstractItemDelegate* delegate, const QVariant& value)
    {
        model.setData(model.index(0, 0), value, Qt::EditRole);
        view.setModel(&model);
        view.setItemDelegate(delegate);
        view.show();
    }
    QModelIndex cell() const { return model.index(0, 0); }
    QVariant value() const { return model.data(cell(), Qt::EditRole); }
};
} // namespace

class TestNumbersDelegates : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the _data slot first, then the test of the same name once per row, with a fresh
    // delegate and table each time.
    void intEditorTruncatesTowardZero_data();
    void intEditorTruncatesTowardZero();
    void intEditorDefaultRangeIsFullInt();
    void intCommitWritesDouble();
    void doubleEditorSetup();
    void doubleCommitClampsTypedValue();
    void doubleCommitTakesUncommittedText();
};

void TestNumbersDelegates::intEditorTruncatesTowardZero_data()
{
    QTest::addColumn<double>("model");
    QTest::addColumn<int>("shown");
    QTest::newRow("2.7") << 2.7 << 2;
    // Separates truncation from the alternatives: floor and rounding would both give -3.
    QTest::newRow("-2.7") << -2.7 << -2;
    QTest::newRow("0.4") << 0.4 << 0;
    // Far outside int, where a plain cast from double is undefined in C++, so the expected value
    // is the top of the range.
    QTest::newRow("huge") << 1e300 << std::numeric_limits<int>::max();
}

void TestNumbersDelegates::intEditorTruncatesTowardZero()
{
    QFETCH(double, model);
    QFETCH(int, shown);
    SpinBoxDelegate delegate;
    Table t(&delegate, model);
    t.view.edit(t.cell());
    auto* editor = t.view.findChild<QSpinBox*>();
    QVERIFY(editor);
    QCOMPARE(editor->value(), shown);
}

void TestNumbersDelegates::intEditorDefaultRangeIsFullInt()
{
    SpinBoxDelegate delegate;
    Table t(&delegate, 0.0);
    QVERIFY(!delegate.isEditorOpen());
    t.view.edit(t.cell());
    auto* editor = t.view.findChild<QSpinBox*>();
    QVERIFY(editor);
    QVERIFY(delegate.isEditorOpen());
    QCOMPARE(editor->minimum(), std::numeric_limits<int>::min());
    QCOMPARE(editor->maximum(), std::numeric_limits<int>::max());
    QVERIFY(!editor->hasFrame());
    QTest::keyClick(editor, Qt::Key_Escape);
    QTRY_VERIFY(!delegate.isEditorOpen());
    // A closed editor may linger until the event loop deletes it. Waiting for zero spin boxes
    // keeps the second lookup below from finding the old one.
    QTRY_COMPARE(t.view.findChildren<QSpinBox*>().size(), 0);

    delegate.setRange(-10, 10);
    t.view.edit(t.cell());
    editor = t.view.findChild<QSpinBox*>();
    QVERIFY(editor);
    QCOMPARE(editor->minimum(), -10);
    QCOMPARE(editor->maximum(), 10);
}

void TestNumbersDelegates::intCommitWritesDouble()
{
    SpinBoxDelegate delegate;
    delegate.setRange(-10, 10);
    Table t(&delegate, 3.0);
    t.view.edit(t.cell());
    auto* editor = t.view.findChild<QSpinBox*>();
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, "-7");
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!delegate.isEditorOpen());
    // The editor works in int, yet the cell must keep holding a double, the type it started with.
    QCOMPARE(t.value().metaType(), QMetaType::fromType<double>());
    QCOMPARE(t.value().toDouble(), -7.0);
}

void TestNumbersDelegates::doubleEditorSetup()
{
    DoubleSpinBoxDelegate delegate;
    Table t(&delegate, 1.26);
    t.view.edit(t.cell());
    auto* editor = t.view.findChild<QDoubleSpinBox*>();
    QVERIFY(editor);
    QVERIFY(delegate.isEditorOpen());
    // lowest() is the most negative double; min() would be the smallest positive normal one.
    QCOMPARE(editor->minimum(), std::numeric_limits<double>::lowest());
    QCOMPARE(editor->maximum(), std::numeric_limits<double>::max());
    QCOMPARE(editor->decimals(), 1);
    QCOMPARE(editor->buttonSymbols(), QAbstractSpinBox::NoButtons);
    QCOMPARE(editor->stepType(), QAbstractSpinBox::AdaptiveDecimalStepType);
    QVERIFY(!editor->hasFrame());
    QCOMPARE(editor->value(), 1.3); // one decimal
    QTest::keyClick(editor, Qt::Key_Escape);
    QTRY_VERIFY(!delegate.isEditorOpen());
    // The editor showed 1.3, but Escape discards it, so the model keeps the unrounded 1.26.
    QCOMPARE(t.value().toDouble(), 1.26);
}

void TestNumbersDelegates::doubleCommitClampsTypedValue()
{
    DoubleSpinBoxDelegate delegate;
    delegate.setRange(0, 10);
    Table t(&delegate, 5.0);
    t.view.edit(t.cell());
    auto* editor = t.view.findChild<QDoubleSpinBox*>();
    QVERIFY(editor);
    // Text set as a whole (not keystroke by keystroke) escapes the box's own check.
    QLineEdit* line = editor->findChild<QLineEdit*>();
    line->setText("12");
    // Tab commits straight from the text.
    QTest::keyClick(editor, Qt::Key_Tab);
    // 12 is above the maximum of 10, so 10 is stored. There is no retry here: the commit has to be
    // finished when the Tab key click returns.
    QCOMPARE(t.value().toDouble(), 10.0);
}

void TestNumbersDelegates::doubleCommitTakesUncommittedText()
{
    DoubleSpinBoxDelegate delegate;
    delegate.setRange(-100, 100);
    // Needed for the typed -3.25, which the default single decimal could not hold.
    delegate.setDecimals(2);
    Table t(&delegate, 5.0);
    t.view.edit(t.cell());
    auto* editor = t.view.findChild<QDoubleSpinBox*>();
    QVERIFY(editor);
    // With tracking off, value() stays at the old number while typing, so a commit that relied on
    // it alone would store 5.
    editor->setKeyboardTracking(false);
    editor->selectAll();
    QTest::keyClicks(editor, "-3.25");
    QCOMPARE(editor->value(), 5.0); // typed, not yet interpreted
    // Leaving the cell with Tab commits what was typed.
    QTest::keyClick(editor, Qt::Key_Tab);
    QCOMPARE(t.value().toDouble(), -3.25);
}

VARNIX_TEST_MAIN(TestNumbersDelegates)
#include "tst_numbers_delegates.moc"
