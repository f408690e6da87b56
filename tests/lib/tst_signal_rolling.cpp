// Rolling averages and the rolling window.

#include "TestMain.h"
#include "TestUtil.h"
#include "lib/signal/RollingAverage.h"
#include "lib/signal/RollingWindow.h"

#include <QtTest>
#include <cmath>
#include <limits>

namespace {
// Checks running averages in two forms: value by value, through RollingAverage and RollingWindow,
// and over a whole list, through rollingAverage and rollingAverageInPlace. RollingAverage hands
// back the mean from add, while RollingWindow is filled with add and asked for mean separately. A
// test with a _data partner runs once for each row that partner creates. NaN in an expected result
// marks a place where too few usable values were available for a mean.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();
const char* const SizeMessage = "Can't make rolling average with size < 1. Size: 0";
} // namespace

class TestSignalRolling : public QObject
{
    Q_OBJECT

private slots:
    void addSequence_data();
    void addSequence();
    void sizeBelowOne();
    void longRunStaysExact();
    void zeroPhase_data();
    void zeroPhase();
    void zeroPhaseCopy();
    void windowAdd();
    void windowResize_data();
    void windowResize();
};

void TestSignalRolling::addSequence_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QList<double>>("in");
    QTest::addColumn<QList<double>>("expected");
    QTest::newRow("fills, then slides") << 3 << QList<double>{1, 2, 3, 4, 5} << QList<double>{NaN, NaN, 2, 3, 4};
    // The infinity comes back as it is and empties the average. 5 and 6 then only refill it and
    // give NaN, and 7 completes the three values 5, 6, 7 with mean 6.
    QTest::newRow("+inf restarts") << 3 << QList<double>{1, 2, 3, 4, Inf, 5, 6, 7}
                                   << QList<double>{NaN, NaN, 2, 3, Inf, NaN, NaN, 6};
    QTest::newRow("NaN restarts") << 2 << QList<double>{1, 3, NaN, 5, 7} << QList<double>{NaN, 2, NaN, NaN, 6};
    QTest::newRow("-inf restarts") << 1 << QList<double>{1, -Inf, 4} << QList<double>{1, -Inf, 4};
}

void TestSignalRolling::addSequence()
{
    QFETCH(int, size);
    QFETCH(QList<double>, in);
    QFETCH(QList<double>, expected);
    RollingAverage avg(size);
    QList<double> out;
    for (double x : std::as_const(in))
        out.append(avg.add(x));
    VARNIX_FUZZY_COMPARE(out, expected, 1e-12);

    // The same object is fed a second time. A value left over from the first run would turn the
    // leading NaN results into numbers too early.
    avg.reset();
    QCOMPARE(avg.count(), 0);
    QList<double> again;
    for (double x : std::as_const(in))
        again.append(avg.add(x));
    VARNIX_FUZZY_COMPARE(again, expected, 1e-12);
}

void TestSignalRolling::sizeBelowOne()
{
    // The message must be announced before the constructor that logs it. QtTest also fails the
    // test if an announced message never arrives, so this checks the text as well as the fallback
    // to size 1.
    QTest::ignoreMessage(QtDebugMsg, SizeMessage);
    RollingAverage avg(0);
    QCOMPARE(avg.size(), 1);
    QCOMPARE(avg.add(4.0), 4.0);

    QTest::ignoreMessage(QtDebugMsg, "Can't make rolling average with size < 1. Size: -3");
    RollingWindow window(-3);
    QCOMPARE(window.size(), 1);
    window.add(2.5);
    QCOMPARE(window.mean(), 2.5);
}

void TestSignalRolling::longRunStaysExact()
{
    // The sum is kept incrementally; with values of one magnitude it stays exact
    // enough over a long run.
    RollingAverage avg(100);
    double last = NaN;
    for (int i = 0; i < 1000000; ++i)
        last = avg.add(double(i % 1000));
    // The window holds 900..999 after the millionth value (999 at i = 999999).
    VARNIX_FUZZY_COMPARE_D(last, 949.5, 1e-9);
}

void TestSignalRolling::zeroPhase_data()
{
    QTest::addColumn<int>("samples");
    QTest::addColumn<QList<double>>("in");
    QTest::addColumn<QList<double>>("expected");
    const QList<double> ramp{1, 2, 3, 4, 5};
    // The forward pass over two values gives NaN, 1.5, 2.5, 3.5, 4.5. The backward pass averages
    // each result with its right neighbour, so index 1 becomes (1.5 + 2.5) / 2 = 2, and the last
    // place has no neighbour and turns NaN.
    QTest::newRow("3: 2 forward, 2 backward") << 3 << ramp << QList<double>{NaN, 2, 3, 4, NaN};
    // Forward over three values gives NaN, NaN, 2, 3, 4. Backward over two then gives (2 + 3) / 2
    // = 2.5 and (3 + 4) / 2 = 3.5.
    QTest::newRow("4: 3 forward, 2 backward") << 4 << ramp << QList<double>{NaN, NaN, 2.5, 3.5, NaN};
    QTest::newRow("1: unchanged") << 1 << ramp << ramp;
    QTest::newRow("longer than the data") << 20 << ramp << QList<double>(5, NaN);
    QTest::newRow("huge window") << std::numeric_limits<int>::max() << ramp << QList<double>(5, NaN);
    // Forward gives NaN, 1.5, Inf, NaN, 4.5, 5.5, 6.5. Going backward, 6.5 only fills the window,
    // then 6 and 5 follow. The NaN and the infinity each restart it, so the lone 1.5 cannot make a
    // mean.
    QTest::newRow("+inf stays, opens gaps")
        << 3 << QList<double>{1, 2, Inf, 4, 5, 6, 7} << QList<double>{NaN, NaN, Inf, NaN, 5, 6, NaN};
    QTest::newRow("NaN stays, opens gaps")
        << 3 << QList<double>{1, 2, NaN, 4, 5, 6, 7} << QList<double>{NaN, NaN, NaN, NaN, 5, 6, NaN};
}

void TestSignalRolling::zeroPhase()
{
    QFETCH(int, samples);
    QFETCH(QList<double>, in);
    QFETCH(QList<double>, expected);
    QList<double> d = in;
    rollingAverageInPlace(d, samples);
    VARNIX_FUZZY_COMPARE(d, expected, 1e-12);

    // Each overload works on its own fresh copy, because the call overwrites its data.
    QList<double> viaPointer = in;
    rollingAverageInPlace(&viaPointer, samples);
    VARNIX_FUZZY_COMPARE(viaPointer, expected, 1e-12);

    std::vector<double> raw(in.begin(), in.end());
    rollingAverageInPlace(std::span<double>(raw), samples);
    VARNIX_FUZZY_COMPARE(QList<double>(raw.begin(), raw.end()), expected, 1e-12);
}

void TestSignalRolling::zeroPhaseCopy()
{
    const QList<double> in{1, 2, 3, 4, 5};
    // Starts with one stale element, so the result must replace both the content and the length of
    // the output list.
    QList<double> out{7};
    rollingAverage(in, out, 3);
    VARNIX_FUZZY_COMPARE(out, (QList<double>{NaN, 2, 3, 4, NaN}), 1e-12);
    QCOMPARE(in, (QList<double>{1, 2, 3, 4, 5}));

    // An empty input leaves the output list as it was; it is not cleared.
    QList<double> untouched{7, 8};
    rollingAverage({}, untouched, 3);
    QCOMPARE(untouched, (QList<double>{7, 8}));

    // samples 0: the backward window of 0 falls back to 1, the data come back.
    QTest::ignoreMessage(QtDebugMsg, SizeMessage);
    rollingAverage(in, out, 0);
    QCOMPARE(out, in);
}

void TestSignalRolling::windowAdd()
{
    RollingWindow w(3);
    w.add(1);
    w.add(2);
    QVERIFY(std::isnan(w.mean()));
    w.add(3);
    QCOMPARE(w.mean(), 2.0);
    w.add(NaN); // stored: the mean is NaN while it is in the window
    QVERIFY(std::isnan(w.mean()));
    // The window now runs NaN, 4, 5 after the next two values. Only 6 pushes the NaN out, leaving
    // 4, 5, 6 with mean 5.
    w.add(4);
    w.add(5);
    QVERIFY(std::isnan(w.mean()));
    w.add(6);
    QCOMPARE(w.mean(), 5.0);
    w.add(Inf); // empties the window
    QCOMPARE(w.count(), 0);
    QVERIFY(std::isnan(w.mean()));
    w.add(1);
    w.add(1);
    w.add(4);
    QCOMPARE(w.mean(), 2.0);
    w.reset();
    QCOMPARE(w.count(), 0);
}

void TestSignalRolling::windowResize_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QList<double>>("in");
    QTest::addColumn<int>("newSize");
    QTest::addColumn<QList<double>>("more");
    QTest::addColumn<double>("mean");
    // The ring of four has dropped 1 and holds 2 to 5. Shrinking keeps the newest values, 4 and 5,
    // hence 4.5.
    QTest::newRow("full ring, shrink") << 4 << QList<double>{1, 2, 3, 4, 5} << 2 << QList<double>{} << 4.5;
    QTest::newRow("partly filled, shrink") << 4 << QList<double>{1, 2, 3} << 2 << QList<double>{} << 2.5;
    // The ring of two holds 2 and 3. Growing does not bring back 1, so the mean is (2 + 3 + 10 +
    // 20) / 4 = 8.75.
    QTest::newRow("grow keeps all") << 2 << QList<double>{1, 2, 3} << 4 << QList<double>{10, 20} << 8.75;
    // 2, 3 and 10 fill three of the four places, and a window that is not full has no mean.
    QTest::newRow("grow, not full yet") << 2 << QList<double>{1, 2, 3} << 4 << QList<double>{10} << NaN;
    // The ring keeps going in order after the resize: 3 drops out first.
    QTest::newRow("shrink, then slide") << 5 << QList<double>{1, 2, 3, 4, 5, 6, 7} << 3 << QList<double>{8} << 7.0;
}

void TestSignalRolling::windowResize()
{
    QFETCH(int, size);
    QFETCH(QList<double>, in);
    QFETCH(int, newSize);
    QFETCH(QList<double>, more);
    QFETCH(double, mean);
    RollingWindow w(size);
    for (double x : std::as_const(in))
        w.add(x);
    w.resize(newSize);
    QCOMPARE(w.size(), newSize);
    for (double x : std::as_const(more))
        w.add(x);
    VARNIX_FUZZY_COMPARE_D(w.mean(), mean, 1e-12);
}

VARNIX_TEST_MAIN(TestSignalRolling)
#include "tst_signal_rolling.moc"
