/*
 * Checks how a RunChannel turns incoming values into filtered readings, alarm states, colours and
 * texts, and how it handles locks, operands, keys and ids. Values enter through slot_setData(),
 * which applies the filter, or setValue(), which bypasses it; results are read back from getters
 * and signals. Two process-wide hooks are replaced in initTestCase() and put back in
 * cleanupTestCase(): the argument factory, so that a channel's alarm gate is a TestGate, and the
 * clock, so that alarm delays follow fakeNow instead of real time. Setup fields are mostly written
 * directly, and signal_setupChanged is emitted by hand where the channel has to react.
 */
#include "TestMain.h"
#include "TestUtil.h"
#include "channels/AbstractChannelArgument.h"
#include "channels/ChannelFlag.h"
#include "channels/ChannelSetup.h"
#include "channels/RunChannel.h"
#include "app/access/AccessControlManager.h"
#include "lib/Units.h"
#include "lib/ui/AppColors.h"

#include <QDomElement>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>

// A gate whose value the test sets directly.
class TestGate : public AbstractArgument
{
    Q_OBJECT
public:
    explicit TestGate(QObject* parent)
        : AbstractArgument(parent)
    { }
    // NaN counts as an unset gate, which is open, so tests that leave the gate alone get their
    // alarms.
    double value = std::numeric_limits<double>::quiet_NaN();
    bool isNull() const override { return false; }
    double getValue() const override { return value; }
    void writeDomElement(QDomElement&) const override { }
    void parseDomElement(const QDomElement&) override { }
    void assign(const AbstractArgument&) override { }
};

// Records what a channel does to its operand: `bound` is the channel last handed to setChannel(),
// `cleared` counts the calls of clearChannel().
class TestOperand : public AbstractChannelArgument
{
    Q_OBJECT
public:
    TestOperand() = default;
    RunChannel* bound = nullptr;
    int cleared = 0;
    bool isNull() const override { return false; }
    double getValue() const override { return 0; }
    void writeDomElement(QDomElement&) const override { }
    void parseDomElement(const QDomElement&) override { }
    void clearChannel() override
    {
        bound = nullptr;
        ++cleared;
    }
    void setChannel(RunChannel* channel) override { bound = channel; }
};

namespace {

std::unique_ptr<RunChannel> makeChannel(double filter = 0.0)
{
    auto c = std::make_unique<RunChannel>(0, QString(), 0, QString(), QuantityUnitless);
    c->setup->filter = filter;
    // Assigning the field notifies nobody. The signal makes the channel take up the new filter,
    // and with a nonzero one its value reads as NaN until it has settled.
    emit c->setup->signal_setupChanged();
    return c;
}

// Gives a TestGate only for channels built after initTestCase() has installed the factory; for
// another gate type the cast yields null.
TestGate* gateOf(RunChannel& c)
{
    return qobject_cast<TestGate*>(c.setup->alarmGate);
}

// Clock the alarm delay reads, moved by the tests.
std::atomic<qint64> fakeNow{0};

} // namespace

class TestChannel : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs these slots in the order of their declaration, so the order here counts, not
    // that of the definitions. A slot ending in _data isn't a test of its own; it supplies the
    // rows for the slot of the same name.
    void initTestCase();
    void cleanupTestCase();

    void privateSetupForEmptyPattern();
    void unfilteredChannel();
    void firstValueCountsInFull();
    void settlingAfterSetupChange();
    void setValueIsSettledAtOnce();
    void alarmDelay();
    void jumpHighToLowKeepsViolationStart();
    void gate_data();
    void gate();
    void warningsAndStateColor_data();
    void warningsAndStateColor();
    void rangeMarkedText_data();
    void rangeMarkedText();
    void valueTexts();
    void timestampText();
    void lockCheck_data();
    void lockCheck();
    void operandsSkipDeleted();
    void vectorKey_data();
    void vectorKey();
    void quantityAndUnitSlots();
    void concurrentWriterAndReader();
    void uniqueIdWarning();

private:
    AbstractArgument::Factory previousFactory;
    RunChannel::Clock previousClock;
};

void TestChannel::initTestCase()
{
    Units::init();
    AppColors::init(false);
    // set() hands back the factory it replaces, which is kept for cleanupTestCase(). The same goes
    // for the clock below.
    previousFactory
        = AbstractArgument::factory().set([](QObject* parent) -> AbstractArgument* { return new TestGate(parent); });
    previousClock = RunChannel::setClock([] { return fakeNow.load(); });
}

void TestChannel::cleanupTestCase()
{
    AbstractArgument::factory().set(previousFactory);
    RunChannel::setClock(previousClock);
}

void TestChannel::privateSetupForEmptyPattern()
{
    RunChannel c(FunctionChannel, QString(), 0, QString(), QuantitySpeed);
    QVERIFY(c.setup);
    // The channel is the QObject parent of its private setup, so the setup is deleted along with
    // it.
    QCOMPARE(c.setup->parent(), &c);
    QCOMPARE(c.setup->flags, quint32(FunctionChannel));
    // The quantity argument is not applied to a private setup.
    QCOMPARE(int(c.setup->unitType), 0);
    QVERIFY(c.available);
    QVERIFY(!c.editorDialog());
}

void TestChannel::unfilteredChannel()
{
    auto c = makeChannel(0.0);
    QSignalSpy spy(c.get(), &RunChannel::signal_newData);
    const QList<double> values{1.0, 7.0, -3.5};
    qint64 t = 1000;
    for (double v : values) {
        // With filter 0 each value must come out exactly as it went in, paired with its own time
        // stamp: 1000, 1100 and 1200.
        c->slot_setData(v, t);
        double out = 0;
        qint64 ts = 0;
        c->getTimestampedValue(out, ts);
        QCOMPARE(out, v);
        QCOMPARE(ts, t);
        t += 100;
    }
    QCOMPARE(spy.count(), 3);
    QCOMPARE(spy.at(2).at(0).toDouble(), -3.5);
    QCOMPARE(spy.at(2).at(1).toLongLong(), qint64(1200));
}

void TestChannel::firstValueCountsInFull()
{
    auto c = makeChannel(1.0);
    // A new channel's previous time stamp is 0: the whole gap counts, h is 0.
    c->slot_setData(42.0, 1'700'000'000'000);
    QCOMPARE(c->getValue(), 42.0);
}

void TestChannel::settlingAfterSetupChange()
{
    auto c = makeChannel(0.0);
    qint64 t = 1'700'000'000'000;
    c->slot_setData(10.0, t);

    c->setup->filter = 1.0; // settling time 3.2 s
    emit c->setup->signal_setupChanged();
    // The setup change restarts settling, so the 10.0 already stored is withheld and reads as NaN,
    // shown as "?".
    QVERIFY(std::isnan(c->getValue()));
    QCOMPARE(c->getValueText(), QString("?"));

    QSignalSpy spy(c.get(), &RunChannel::signal_newData);
    double expected = 10.0;
    // Weight of the old value for a step of 0.3 s and a filter of 1 s, about 0.741. The first step
    // gives 20 * 0.259 + 10 * 0.741, about 12.6, so the filter carries on from the 10.0 it had
    // before the setup change.
    const double h = std::exp(-0.3);
    for (int i = 1; i <= 11; ++i) {
        t += 300;
        c->slot_setData(20.0, t);
        expected = 20.0 * (1.0 - h) + expected * h;
    }
    QCOMPARE(spy.count(), 11);
    // Ten steps make 3.0 s, still short of 3.2 s, so the signal is emitted but carries NaN. The
    // eleventh, at 3.3 s, is the first to deliver the filtered value.
    for (int i = 0; i < 10; ++i)
        QVERIFY2(std::isnan(spy.at(i).at(0).toDouble()), qPrintable(QString::number(i)));
    VARNIX_FUZZY_COMPARE_D(spy.at(10).at(0).toDouble(), expected, 1e-12);
    VARNIX_FUZZY_COMPARE_D(c->getValue(), expected, 1e-12);
}

void TestChannel::setValueIsSettledAtOnce()
{
    auto c = makeChannel(2.0);
    QVERIFY(std::isnan(c->getValue()));
    // Despite the 2 s filter the value is readable at once, without blending or settling.
    // resetValue() likewise gives 0 straight away, with the time stamp passed in.
    c->setValue(5.0, 1000);
    QCOMPARE(c->getValue(), 5.0);
    c->resetValue(2000);
    double v = 1;
    qint64 ts = 0;
    c->getTimestampedValue(v, ts);
    QCOMPARE(v, 0.0);
    QCOMPARE(ts, qint64(2000));
}

void TestChannel::alarmDelay()
{
    auto c = makeChannel();
    c->setup->alarmHigh = 100;
    c->setup->alarmDelay = 2.0;
    QSignalSpy alarms(c.get(), &RunChannel::signal_alarm);

    const qint64 start = 1'000'000;
    for (int i = 0; i <= 6; ++i) {
        fakeNow = start + 500 * i;
        c->slot_setData(120.0, fakeNow);
        const RunChannel::AlarmState_t s = c->alarmState();
        QVERIFY(s.highViolated);
        QVERIFY(!s.lowViolated);
        // Samples are 500 ms apart, so the 2 s delay is over at i = 4. highViolated is set from
        // the first sample on, while alarmRaised waits for the delay. Once raised, the alarm
        // signal comes with every further sample: 1 at i = 4, 2 at i = 5, 3 at i = 6.
        QCOMPARE(s.alarmRaised, i >= 4);
        QCOMPARE(alarms.count(), i >= 4 ? i - 3 : 0);
    }
    QCOMPARE(alarms.first().at(0).value<AlarmType>(), AlarmHigh);
    QCOMPARE(c->getStateColor(), AppColors::alarmHighColor);

    fakeNow = start + 5000;
    // One value back inside the limits clears the whole state, including the running delay.
    c->slot_setData(50.0, fakeNow);
    const RunChannel::AlarmState_t s = c->alarmState();
    QVERIFY(!s.violationTiming && !s.alarmRaised && !s.highViolated && !s.lowViolated);
}

void TestChannel::jumpHighToLowKeepsViolationStart()
{
    auto c = makeChannel();
    c->setup->alarmHigh = 100;
    c->setup->alarmLow = 0;
    c->setup->alarmDelay = 1.0;
    QSignalSpy alarms(c.get(), &RunChannel::signal_alarm);

    fakeNow = 10'000;
    c->slot_setData(150.0, fakeNow);
    // The value jumps from above the high limit to below the low one without a sample in between
    // that is in range. The delay goes on from 10,000, so the alarm is due at 11,000; restarted at
    // 10,600 it would have only 0.4 s by then. The alarm reports the limit violated now, which is
    // the low one.
    fakeNow = 10'600;
    c->slot_setData(-20.0, fakeNow);
    QCOMPARE(alarms.count(), 0);
    fakeNow = 11'000; // 1 s after the high violation began
    c->slot_setData(-20.0, fakeNow);
    QCOMPARE(alarms.count(), 1);
    QCOMPARE(alarms.first().at(0).value<AlarmType>(), AlarmLow);
    QVERIFY(c->alarmState().lowViolated);
    QCOMPARE(c->getStateColor(), AppColors::alarmLowColor);
}

void TestChannel::gate_data()
{
    QTest::addColumn<double>("gateValue");
    QTest::addColumn<bool>("open");
    QTest::newRow("unset") << std::numeric_limits<double>::quiet_NaN() << true;
    QTest::newRow("one") << 1.0 << true;
    QTest::newRow("zero") << 0.0 << false;
    // The gate opens on 1, not on just any nonzero value, so 2 keeps it closed.
    QTest::newRow("two") << 2.0 << false;
}

void TestChannel::gate()
{
    QFETCH(double, gateValue);
    QFETCH(bool, open);
    auto c = makeChannel();
    c->setup->alarmHigh = 100;
    c->setup->warningHigh = 50;
    gateOf(*c)->value = gateValue;
    QCOMPARE(c->isAlarmGateOpen(), open);
    fakeNow = 5000;
    // 500 is beyond both the alarm limit of 100 and the warning limit of 50. A closed gate has to
    // suppress the warning as well as the alarm.
    c->slot_setData(500.0, fakeNow);
    const RunChannel::AlarmState_t s = c->alarmState();
    QCOMPARE(s.highViolated, open);
    QCOMPARE(s.warningHigh, open);
    QCOMPARE(s.alarmRaised, open); // no delay
}

void TestChannel::warningsAndStateColor_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("which"); // 0 normal, 1 warning high, 2 warning low
    QTest::newRow("inside") << 5.0 << 0;
    QTest::newRow("above") << 11.0 << 1;
    QTest::newRow("below") << -1.0 << 2;
    // Limits are exclusive: 10 against a high warning limit of 10 is still normal.
    QTest::newRow("on the limit") << 10.0 << 0;
}

void TestChannel::warningsAndStateColor()
{
    QFETCH(double, value);
    QFETCH(int, which);
    auto c = makeChannel();
    c->setup->warningHigh = 10;
    c->setup->warningLow = 0;
    c->slot_setData(value, 1000);
    // The order must match the numbers in the "which" column, which index this array.
    const QColor colors[] = {AppColors::windowTextColor, AppColors::warningHighColor, AppColors::warningLowColor};
    QCOMPARE(c->getStateColor(), colors[which]);
    QVERIFY(!c->alarmState().alarmRaised);
}

void TestChannel::rangeMarkedText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("autoMax");
    QTest::addColumn<bool>("autoMin");
    QTest::addColumn<QString>("text");
    // A fixed bound replaces the value in the text and adds a mark for the side that was passed:
    // 120 with a maximum of 100 reads "100.0˄". With autorange on that side the value is shown as
    // it is.
    QTest::newRow("above fixed max") << 120.0 << false << false << QString("100.0˄");
    QTest::newRow("above autorange max") << 120.0 << true << false << QString("120.0");
    QTest::newRow("below fixed min") << -5.0 << false << false << QString("0.0˅");
    QTest::newRow("below autorange min") << -5.0 << false << true << QString("-5.0");
    QTest::newRow("inside") << 50.0 << false << false << QString("50.0");
}

void TestChannel::rangeMarkedText()
{
    QFETCH(double, value);
    QFETCH(bool, autoMax);
    QFETCH(bool, autoMin);
    QFETCH(QString, text);
    auto c = makeChannel();
    c->setup->decimals = 1;
    c->setup->rangeMin = 0;
    c->setup->rangeMax = 100;
    c->setup->autorangeMax = autoMax;
    c->setup->autorangeMin = autoMin;
    c->slot_setData(value, 1000);
    QCOMPARE(c->getRangeMarkedValueText(), text);
}

void TestChannel::valueTexts()
{
    auto c = makeChannel(1.0);
    // A new channel with a filter has not settled, so there is no number to show yet.
    QCOMPARE(c->getRangeMarkedValueText(), QString("?"));

    // Speed shown in km/h: 10 m/s is 36 km/h.
    const Unit* kmh = Units::getUnit(QuantitySpeed, "km/h");
    QVERIFY(kmh);
    c->setup->unitType = QuantitySpeed;
    c->setup->unit = kmh;
    c->setup->decimals = 0;
    c->setValue(10.0, 1000);
    VARNIX_FUZZY_COMPARE_D(c->getDisplayValue(), 36.0, 1e-12);
    QCOMPARE(c->getValueText(), QString("36"));
    // The unit follows the number without a space.
    QCOMPARE(c->getValueTextWithUnit(), QString("36km/h"));

    // Enumerated values show the value and its label.
    c->setup->unitType = QuantityEnumerated;
    c->setup->unit = Units::defaultUnit(QuantityEnumerated);
    c->setup->labels = {{0, "off"}, {3, "speed"}};
    c->setValue(3.0, 2000);
    QCOMPARE(c->getValueText(), QString("3 speed"));
    QCOMPARE(c->getRangeMarkedValueText(), QString("3 speed"));
}

void TestChannel::timestampText()
{
    auto c = makeChannel();
    QCOMPARE(c->getTimestampText(), QString("?"));
    // Built as local time and converted to epoch milliseconds, so the expected text holds in every
    // time zone. The 67 ms are padded to three digits.
    const QDateTime local(QDate(2024, 3, 5), QTime(13, 4, 5, 67));
    c->setValue(1.0, local.toMSecsSinceEpoch());
    QCOMPARE(c->getTimestampText(), QString("13:04:05.067"));
}

void TestChannel::lockCheck_data()
{
    QTest::addColumn<bool>("accessLocked");
    QTest::addColumn<bool>("manufacturerLock");
    QTest::addColumn<bool>("locked");
    QTest::newRow("access off") << false << true << false;
    QTest::newRow("channel not locked") << true << false << false;
    QTest::newRow("both") << true << true << true;
}

void TestChannel::lockCheck()
{
    QFETCH(bool, accessLocked);
    QFETCH(bool, manufacturerLock);
    QFETCH(bool, locked);
    auto c = makeChannel();
    c->manufacturerLock = manufacturerLock;
    // accessControlManager is shared by the whole process, so its state is saved here and put back
    // at the end.
    const bool before = accessControlManager.locked;
    accessControlManager.locked = accessLocked;
    QCOMPARE(c->isLocked(false), locked);
    if (!locked)
        QCOMPARE(c->confirmRemoval(), false); // no operands: may go without asking
    accessControlManager.locked = before;
}

void TestChannel::operandsSkipDeleted()
{
    auto c = makeChannel();
    TestOperand kept;
    auto* gone = new TestOperand;
    c->addArgument(&kept);
    c->addArgument(gone);
    // Adding the same operand again doesn't count twice, so the total is 2. After the delete the
    // channel must no longer count or call the destroyed operand.
    c->addArgument(&kept);
    QCOMPARE(c->argumentCount(), 2);
    delete gone;
    QCOMPARE(c->argumentCount(), 1);
    kept.bound = c.get();
    c->clearArguments();
    QCOMPARE(kept.cleared, 1);
    QVERIFY(!kept.bound);
    // clearArguments() unbinds the operands but the channel still remembers them, so this can bind
    // them again through setChannel().
    c->restoreArguments();
    QCOMPARE(kept.bound, c.get());
}

void TestChannel::vectorKey_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("keyPattern");
    QTest::addColumn<int>("unitType");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("quantity");
    QTest::addColumn<QString>("expected");
    const QString omega = Units::quantitySymbols().value(QuantityRotationalSpeed);
    // An index of -1 uses the setup's own key, and a quantity of -1 uses the channel's unitType.
    // In the other row index 2 fills the pattern as 3, since the index counts from 0, the given
    // quantity overrides the channel's speed, and the suffix comes last.
    QTest::newRow("engine speed") << "engine_speed"
                                  << "engine_speed" << int(QuantityRotationalSpeed) << -1 << QString() << -1
                                  << "engine_speed_" + omega;
    QTest::newRow("instance and suffix") << "roller_1_speed"
                                         << "roller_%1_speed" << int(QuantitySpeed) << 2 << "max"
                                         << int(QuantityRotationalSpeed) << "roller_3_speed_" + omega + "_max";
}

void TestChannel::vectorKey()
{
    QFETCH(QString, key);
    QFETCH(QString, keyPattern);
    QFETCH(int, unitType);
    QFETCH(int, index);
    QFETCH(QString, suffix);
    QFETCH(int, quantity);
    QFETCH(QString, expected);
    auto c = makeChannel();
    c->keyPattern = keyPattern;
    c->setup->key = key;
    c->setup->unitType = Quantity(unitType);
    // The expected keys are built from this same lookup, so a missing symbol would vanish from
    // both sides unnoticed. Comparing with the literal rules that out.
    QCOMPARE(Units::quantitySymbols().value(QuantityRotationalSpeed), QString("ω"));
    QCOMPARE(c->getVectorKey(index, suffix, quantity), expected);
}

void TestChannel::quantityAndUnitSlots()
{
    auto c = makeChannel();
    QSignalSpy spy(c.get(), &AbstractChannel::signal_setupChanged);
    c->slot_setQuantity(QuantityPower);
    QCOMPARE(int(c->setup->unitType), int(QuantityPower));
    QCOMPARE(c->setup->unit, Units::defaultUnit(QuantityPower));
    QCOMPARE(spy.count(), 1);
    // Setting the quantity or unit that is already in place must not emit signal_setupChanged; the
    // count stays at 1 until the unit really changes.
    c->slot_setQuantity(QuantityPower);
    QCOMPARE(spy.count(), 1);
    c->slot_setUnit(c->setup->unit);
    QCOMPARE(spy.count(), 1);
    const QStringList names = Units::unitNames(QuantityPower);
    QVERIFY(names.size() > 1);
    const Unit* other = Units::getUnit(QuantityPower, names.last());
    QVERIFY(other != c->setup->unit || names.size() > 2);
    // The last unit may be the one in use. The first is taken then, so that the call below is a
    // real change.
    if (other == c->setup->unit)
        other = Units::getUnit(QuantityPower, names.first());
    c->slot_setUnit(other);
    QCOMPARE(c->setup->unit, other);
    QCOMPARE(spy.count(), 2);
}

// A producer thread writes while this thread reads value, time and texts. Every
// pair read must belong together: the producer writes value == timestamp.
void TestChannel::concurrentWriterAndReader()
{
    auto c = makeChannel();
    c->setup->warningHigh = 1e12;
    c->setup->decimals = 0;
    // Seeds a matching pair, so that a read before the producer's first write doesn't count as
    // torn.
    c->setValue(1.0, 1);
    std::atomic<bool> stop{false};
    QThread* producer = QThread::create([&] {
        for (qint64 t = 2; !stop.load(); ++t) {
            // Odd numbers go through slot_setData() and even ones through setValue(), so both
            // write paths compete with the reader. The filter is 0, so slot_setData() keeps the
            // value equal to its time stamp.
            if (t % 2)
                c->slot_setData(double(t), t);
            else
                c->setValue(double(t), t);
        }
    });
    producer->start();
    // Mismatches are counted and checked only after the producer has ended. A failing QCOMPARE
    // inside the loop would return while the thread still uses `c` and `stop`.
    int torn = 0;
    for (int i = 0; i < 20000; ++i) {
        double v = 0;
        qint64 ts = 0;
        c->getTimestampedValue(v, ts);
        if (v != double(ts))
            ++torn;
        (void)c->getDisplayValue();
        (void)c->getValueText();
        (void)c->getRangeMarkedValueText();
        (void)c->getTimestampText();
        (void)c->getStateColor();
    }
    stop = true;
    producer->wait();
    delete producer;
    QCOMPARE(torn, 0);
}

// Must stay last: it moves the process-wide counter near its warning limit.
void TestChannel::uniqueIdWarning()
{
    const qint32 a = RunChannel::nextUniqueNumericId();
    QVERIFY(RunChannel::nextUniqueNumericId() == a + 1);
    QVERIFY(a < 65533);
    // Uses up numbers until 65533 has been handed out, so the next channel gets 65534. The check
    // above makes sure that the counter has not already passed this point.
    while (RunChannel::nextUniqueNumericId() < 65533) { }
    {
        auto c = makeChannel(); // number 65534: no warning
        QCOMPARE(c->uniqueNumericId(), 65534);
    }
    // Must precede the construction that logs the message. Qt Test also fails the test if the
    // announced message never appears.
    QTest::ignoreMessage(QtWarningMsg, "High _uniqueNumericId number 65535");
    auto c = makeChannel();
    QCOMPARE(c->uniqueNumericId(), 65535);
}

VARNIX_TEST_MAIN(TestChannel)
#include "tst_channel.moc"
