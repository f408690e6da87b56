// Delayed inputs: one delayed signal per burst of changes, silent setters.

#include "TestMain.h"
#include "TestUtil.h"
#include "widgets/numbers/DelayedCheckBox.h"
#include "widgets/numbers/DelayedComboBox.h"
#include "widgets/numbers/DelayedDoubleSpinBox.h"
#include "widgets/numbers/DelayedLineEdit.h"
#include "widgets/numbers/DelayedSlider.h"
#include "widgets/numbers/DelayedSpinBox.h"
#include "widgets/numbers/DelayedTextEdit.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// One member of the family: how to build it, how the user changes it, how code
// sets it silently, and the value it currently holds.
struct Kind
{
    // Doubles as the data row's name, so a failure report tells which widget it is about.
    const char* name;
    // Builds the widget without a parent; the calling test owns it through a unique_ptr.
    std::function<QWidget*()> create;
    // Kept as the text made by SIGNAL(), because the argument type differs from widget to widget
    // and the spy is given a plain QWidget pointer.
    const char* delayedSignal;
    // Sends a real key press, so the change takes the path of user input rather than that of a
    // setter.
    std::function<void(QWidget*)> userChange;
    std::function<void(QWidget*)> silentSet; // empty: the widget has none
    // The variant must hold the same type as the signal's argument, since the burst test compares
    // the two directly. That is why the check state is converted to int.
    std::function<QVariant(QWidget*)> current;
};

// The list is built on the first call and then lives until the program ends, so tests may keep a
// reference to an entry. No widget exists until create() is called.
const QList<Kind>& kinds()
{
    static const QList<Kind> list = {
        {"DelayedLineEdit", [] { return new DelayedLineEdit(nullptr, 300); },
         SIGNAL(signal_delayedTextChanged(QString)), [](QWidget* w) { QTest::keyClick(w, Qt::Key_A); },
         [](QWidget* w) { static_cast<DelayedLineEdit*>(w)->setTextSilently("xyz"); },
         [](QWidget* w) { return QVariant(static_cast<DelayedLineEdit*>(w)->text()); }},
        {"DelayedTextEdit", [] { return new DelayedTextEdit; }, SIGNAL(signal_delayedTextChanged(QString)),
         [](QWidget* w) { QTest::keyClick(w, Qt::Key_B); },
         [](QWidget* w) { static_cast<DelayedTextEdit*>(w)->setTextSilently("xyz"); },
         [](QWidget* w) { return QVariant(static_cast<DelayedTextEdit*>(w)->toPlainText()); }},
        {"DelayedComboBox",
         [] {
             // Ten entries leave room for three Down presses (0 to 3) and make index 7 valid for
             // the silent set.
             auto* c = new DelayedComboBox;
             for (int i = 0; i < 10; ++i)
                 c->addItem(QString::number(i));
             return c;
         },
         SIGNAL(signal_delayedCurrentIndexChanged(int)), [](QWidget* w) { QTest::keyClick(w, Qt::Key_Down); },
         [](QWidget* w) { static_cast<DelayedComboBox*>(w)->setCurrentIndexSilently(7); },
         [](QWidget* w) { return QVariant(static_cast<DelayedComboBox*>(w)->currentIndex()); }},
        {"DelayedCheckBox", [] { return new DelayedCheckBox; }, SIGNAL(signal_delayedStateChanged(int)),
         [](QWidget* w) { QTest::keyClick(w, Qt::Key_Space); },
         [](QWidget* w) {
             auto* c = static_cast<DelayedCheckBox*>(w);
             // Flips the current state instead of setting a fixed one, so both silent sets in a
             // test really change the box.
             c->setCheckedSilently(!c->isChecked());
         },
         [](QWidget* w) { return QVariant(int(static_cast<DelayedCheckBox*>(w)->checkState())); }},
        {"DelayedSpinBox", [] { return new DelayedSpinBox; }, SIGNAL(signal_delayedValueChanged(int)),
         [](QWidget* w) { QTest::keyClick(w, Qt::Key_Up); },
         [](QWidget* w) { static_cast<DelayedSpinBox*>(w)->setValueSilently(42); },
         [](QWidget* w) { return QVariant(static_cast<DelayedSpinBox*>(w)->value()); }},
        {"DelayedDoubleSpinBox", [] { return new DelayedDoubleSpinBox; }, SIGNAL(signal_delayedValueChanged(double)),
         [](QWidget* w) { QTest::keyClick(w, Qt::Key_Up); },
         [](QWidget* w) { static_cast<DelayedDoubleSpinBox*>(w)->setValueSilently(4.5); },
         [](QWidget* w) { return QVariant(static_cast<DelayedDoubleSpinBox*>(w)->value()); }},
        {"DelayedSlider",
         [] { return new DelayedSlider; },
         SIGNAL(signal_delayedValueChanged(int)),
         [](QWidget* w) { QTest::keyClick(w, Qt::Key_Up); },
         {},
         [](QWidget* w) { return QVariant(static_cast<DelayedSlider*>(w)->value()); }},
    };
    return list;
}

} // namespace

class TestDelayed : public QObject
{
    Q_OBJECT

private slots:
    void burstGivesOneSignal_data();
    void burstGivesOneSignal();
    void silentSetterCancelsPending_data();
    void silentSetterCancelsPending();
    void checkBoxToggledTwiceSendsFinalState();
    void sliderSetByCodeIsAnnounced();
    void immediateSignalsStayAvailable();
};

void TestDelayed::burstGivesOneSignal_data()
{
    // The row carries an index into kinds(), so Kind need not be registered as a metatype.
    QTest::addColumn<int>("kind");
    for (int i = 0; i < kinds().size(); ++i)
        QTest::newRow(kinds()[i].name) << i;
}

void TestDelayed::burstGivesOneSignal()
{
    QFETCH(int, kind);
    const Kind& k = kinds()[kind];
    std::unique_ptr<QWidget> w(k.create());
    QSignalSpy spy(w.get(), k.delayedSignal);

    // Three changes 100 ms apart: no signal in between.
    QElapsedTimer clock;
    // It is told of each change, so that the check after the loop can judge whether the burst held
    // together.
    TestUtil::BurstClock burst(300);
    for (int i = 0; i < 3; ++i) {
        k.userChange(w.get());
        burst.changed();
        // Restarted after each change, so once the loop ends the clock counts from the third
        // change.
        clock.start();
        QTest::qWait(100);
        VARNIX_COMPARE_BEFORE(clock, 270, spy.count(), 0);
    }
    // A pause longer than the delay between two changes would rightly give two signals, so this
    // must come before the count is checked.
    VARNIX_SKIP_IF_STALLED(burst);
    // A last wait the machine stretched past the delay may hold the signal already.
    QVERIFY(spy.count() == 1 || spy.wait(int(TestUtil::hangBoundMs(20 * 400))));
    // Qt's coarse timers may fire up to 5 % early.
    const qint64 afterLast = clock.elapsed();
    // With changes at about 0, 100 and 200 ms, a delay counted from the first would end about 100
    // ms after the last and fail here. 5 % early means 285 ms; 270 also allows for the clock
    // starting just after the key press.
    QVERIFY2(afterLast >= 270, qPrintable(QString::number(afterLast)));
    QCOMPARE(spy.count(), 1);
    // It carries the value at the moment it is sent (all three changes).
    QCOMPARE(spy.first().first(), k.current(w.get()));
    // Outlasts another 300 ms delay, so a second signal still on its way would be counted.
    QTest::qWait(400);
    QCOMPARE(spy.count(), 1);
}

void TestDelayed::silentSetterCancelsPending_data()
{
    QTest::addColumn<int>("kind");
    // A widget without a silent setter gets no row, because calling an empty std::function throws.
    // The rows still use positions in the full list.
    for (int i = 0; i < kinds().size(); ++i)
        if (kinds()[i].silentSet)
            QTest::newRow(kinds()[i].name) << i;
}

void TestDelayed::silentSetterCancelsPending()
{
    QFETCH(int, kind);
    const Kind& k = kinds()[kind];
    std::unique_ptr<QWidget> w(k.create());
    QSignalSpy spy(w.get(), k.delayedSignal);

    QElapsedTimer clock;
    // Started before the change, so the clock never shows less than the real age of the pending
    // delay, and a reading below 270 proves the set came in time.
    clock.start();
    k.userChange(w.get());
    QTest::qWait(100);
    // Only a set that came before the delay ran out can cancel it.
    const bool setInTime = clock.elapsed() < 270;
    k.silentSet(w.get());
    // A delay left running would end about 200 ms from here, and one restarted by the set after
    // about 300 ms; both would show up.
    QTest::qWait(600);
    if (setInTime)
        QCOMPARE(spy.count(), 0);
    // After a late set the signal may already have been sent, so it is dropped before the second
    // half counts from zero.
    spy.clear();

    // A silent set on an idle widget sends nothing either.
    k.silentSet(w.get());
    QTest::qWait(400);
    QCOMPARE(spy.count(), 0);
}

// Two toggles bring the box back to where it began, yet one signal is still expected: a burst is
// announced even if its net change is nothing.
void TestDelayed::checkBoxToggledTwiceSendsFinalState()
{
    DelayedCheckBox box;
    QSignalSpy spy(&box, &DelayedCheckBox::signal_delayedStateChanged);
    TestUtil::BurstClock burst(300);
    QTest::keyClick(&box, Qt::Key_Space);
    burst.changed();
    QTest::qWait(50);
    QTest::keyClick(&box, Qt::Key_Space);
    burst.changed();
    QCOMPARE(box.checkState(), Qt::Unchecked);
    VARNIX_SKIP_IF_STALLED(burst);
    QVERIFY(spy.wait(int(TestUtil::hangBoundMs(20 * 400))));
    QTest::qWait(400);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().first().toInt(), int(Qt::Unchecked));
}

// Unlike the silent setters, a plain setValue() on the slider has to start the delay and end in a
// signal.
void TestDelayed::sliderSetByCodeIsAnnounced()
{
    DelayedSlider slider;
    QSignalSpy spy(&slider, &DelayedSlider::signal_delayedValueChanged);
    QElapsedTimer clock;
    clock.start();
    slider.setValue(17);
    QTest::qWait(150);
    VARNIX_COMPARE_BEFORE(clock, 270, spy.count(), 0);
    // wait() sees just the signals sent after it starts, so one that has already arrived must be
    // tested for first.
    QVERIFY(spy.count() == 1 || spy.wait(int(TestUtil::hangBoundMs(20 * 400))));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().first().toInt(), 17);
}

void TestDelayed::immediateSignalsStayAvailable()
{
    DelayedLineEdit edit(nullptr, 300);
    QSignalSpy immediate(&edit, &QLineEdit::textChanged);
    QSignalSpy delayed(&edit, &DelayedLineEdit::signal_delayedTextChanged);
    // Two keys give two textChanged signals. Nothing waits afterwards, so the delay has no time to
    // run out before the counts are read.
    QTest::keyClicks(&edit, "ab");
    QCOMPARE(immediate.count(), 2);
    QCOMPARE(delayed.count(), 0);
    // The owner may also send at once.
    edit.slot_sendDelayedTextChanged();
    // Counted without any wait, so the slot has to send the signal before it returns.
    QCOMPARE(delayed.count(), 1);
    QCOMPARE(delayed.first().first().toString(), QString("ab"));
}

VARNIX_TEST_MAIN(TestDelayed)
#include "tst_delayed.moc"
