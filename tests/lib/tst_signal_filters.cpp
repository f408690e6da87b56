// Low-pass, band-pass and variable-sampling filters.

#include "TestMain.h"
#include "TestUtil.h"
#include "lib/signal/BandPassFilter.h"
#include "lib/signal/LowPassFilter.h"
#include "lib/signal/LowPassFilterCascade.h"
#include "lib/signal/VariableSamplingIIR.h"
#include "lib/signal/VariableSamplingIIRN.h"
#include "lib/signal/ZeroPhaseLowPass.h"

#include <QtConcurrent>
#include <QtTest>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// A unit sine around offset plus a repeatable ripple. 7919 % 13 is 2, so the ripple runs 0, 0.2,
// 0.4 up to 1.2, then 0.1, 0.3, and repeats after 13 samples. The product is an int: the longest
// list here, 20000 samples, reaches about 158 million, well inside its range. Equal arguments give
// equal lists, which zeroPhaseCopyMatchesInPlace relies on.
QList<double> sineWithOffset(int n, double fs, double f, double offset = 3.0)
{
    QList<double> d(n);
    for (int i = 0; i < n; ++i)
        d[i] = offset + std::sin(2.0 * std::numbers::pi * f * i / fs) + 0.1 * ((i * 7919) % 13);
    return d;
}

// Length of the NaN run at the front; the whole size if nothing but NaN is there, 0 for an empty
// list.
int leadingNaN(const QList<double>& d)
{
    int k = 0;
    while (k < d.size() && std::isnan(d[k]))
        ++k;
    return k;
}

// The same count taken from the back.
int trailingNaN(const QList<double>& d)
{
    int k = 0;
    while (k < d.size() && std::isnan(d[d.size() - 1 - k]))
        ++k;
    return k;
}

// Picks the function family in the table-driven tests: Single stands for zeroPhaseLowPass, Cascade
// for zeroPhaseLowPass4.
enum Kind {
    Single,
    Cascade
};

void runZeroPhase(Kind kind, QList<double>& data, double fs, double fc)
{
    if (kind == Single)
        zeroPhaseLowPassInPlace(data, fs, fc);
    else
        zeroPhaseLowPass4InPlace(data, fs, fc);
}

} // namespace

// Lets Kind pass through addColumn and QFETCH. The macro specialises a Qt template, so it stands
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Kind)

class TestSignalFilters : public QObject
{
    Q_OBJECT

private slots:
    void lowPassStepResponse();
    void cascadeEqualsFourChainedStages();
    void zeroPhaseWarmUp_data();
    void zeroPhaseWarmUp();
    void zeroPhaseConstant_data();
    void zeroPhaseConstant();
    void zeroPhaseBadSample_data();
    void zeroPhaseBadSample();
    void zeroPhaseEmpty();
    void zeroPhaseCopyMatchesInPlace_data();
    void zeroPhaseCopyMatchesInPlace();
    void zeroPhaseInWorkerTasks();
    void zeroPhaseAttenuates();
    void bandPass();
    void variableSamplingSetup();
    void variableSamplingStep();
    void filterVectorInfiniteCutoff_data();
    void filterVectorInfiniteCutoff();
    void filterVectorShortTime_data();
    void filterVectorShortTime();
    void filterVectorSmooths_data();
    void filterVectorSmooths();
    void filterVectorNaNSample_data();
    void filterVectorNaNSample();
    void filterInTwoStepsKeepsTheBits_data();
    void filterInTwoStepsKeepsTheBits();
};

void TestSignalFilters::lowPassStepResponse()
{
    LowPassFilter f;
    QVERIFY(std::isnan(f.value));
    f.setup(100.0, 1.0);
    // The weight of the old value per sample is exp(-2 pi fc / fs), here about 0.939.
    const double fb = std::exp(-2.0 * std::numbers::pi / 100.0);
    QCOMPARE(f.feedback, fb);
    // The first sample sets the state to 0. After k ones the distance to 1 has shrunk to fb to the
    // power k: 0.939 after one, about 0.018 after 64.
    f.filter(0.0);
    for (int k = 1; k <= 200; ++k) {
        const double y = f.filter(1.0);
        // value follows the recursion from the start, while the returned y is held back as NaN
        // during the warm-up. That is why the two are checked apart.
        VARNIX_FUZZY_COMPARE_D(f.value, 1.0 - std::pow(fb, k), 1e-12);
        QCOMPARE(std::isnan(y), k < 64); // 64 NaN results including the first sample
    }
}

void TestSignalFilters::cascadeEqualsFourChainedStages()
{
    const QList<double> in = sineWithOffset(500, 200.0, 7.0);
    LowPassFilterCascade cascade;
    cascade.setup(200.0, 5.0);
    LowPassFilter chain[4];
    for (LowPassFilter& f : chain)
        f.setup(200.0, 5.0);
    for (qsizetype i = 0; i < in.size(); ++i) {
        cascade.filter(in[i]);
        double r = in[i];
        for (LowPassFilter& f : chain) {
            // The stages are linked by value, not by the returned result: that is NaN during the
            // warm-up and would reach the next stage as a bad sample.
            f.filter(r);
            r = f.value;
        }
        VARNIX_FUZZY_COMPARE_D(cascade.value, r, 1e-12);
    }
}

void TestSignalFilters::zeroPhaseWarmUp_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<double>("fs");
    QTest::addColumn<double>("fc");
    // Number of NaN expected at each end. In these rows it goes with fs / fc and is the same for
    // both kinds: 100 gives 64, 50 gives 32, 200 gives 128.
    QTest::addColumn<int>("edge");
    QTest::newRow("single 100/1") << Single << 100.0 << 1.0 << 64;
    QTest::newRow("cascade 100/1") << Cascade << 100.0 << 1.0 << 64;
    QTest::newRow("single 1000/20") << Single << 1000.0 << 20.0 << 32;
    QTest::newRow("cascade 1000/5") << Cascade << 1000.0 << 5.0 << 128;
    // An infinite cut-off passes the data through without a warm-up.
    QTest::newRow("single unfiltered") << Single << 100.0 << Inf << 0;
}

void TestSignalFilters::zeroPhaseWarmUp()
{
    QFETCH(Kind, kind);
    QFETCH(double, fs);
    QFETCH(double, fc);
    QFETCH(int, edge);
    // 1000 samples leave a middle part even for the widest edge: 1000 - 2 * 128 = 744.
    QList<double> d = sineWithOffset(1000, fs, 0.3);
    const QList<double> in = d;
    runZeroPhase(kind, d, fs, fc);
    QCOMPARE(d.size(), in.size());
    QCOMPARE(leadingNaN(d), edge);
    // The backward pass warms up from the last sample, so the gap at the end is as long as the one
    // at the front.
    QCOMPARE(trailingNaN(d), edge);
    for (qsizetype i = edge; i < d.size() - edge; ++i)
        QVERIFY2(std::isfinite(d[i]), qPrintable(QString::number(i)));
    // Without filtering the values must come back exactly, not just finite.
    if (edge == 0)
        QCOMPARE(d, in);
}

void TestSignalFilters::zeroPhaseConstant_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("single") << Single;
    QTest::newRow("cascade") << Cascade;
}

void TestSignalFilters::zeroPhaseConstant()
{
    QFETCH(Kind, kind);
    QList<double> d(400, 42.5);
    runZeroPhase(kind, d, 100.0, 3.0);
    int reported = 0;
    for (double v : std::as_const(d)) {
        if (!std::isnan(v)) {
            VARNIX_FUZZY_COMPARE_D(v, 42.5, 1e-12);
            ++reported;
        }
    }
    // Keeps the loop above from passing on a list of nothing but NaN: fewer than 100 of the 400
    // samples may be lost.
    QVERIFY(reported > 300);
}

void TestSignalFilters::zeroPhaseBadSample_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<double>("bad");
    // True if the bad sample also costs its neighbours their results, because the warm-up starts
    // over.
    QTest::addColumn<bool>("opensGap");
    QTest::newRow("single NaN") << Single << NaN << true;
    QTest::newRow("cascade NaN") << Cascade << NaN << true;
    QTest::newRow("cascade +inf") << Cascade << Inf << true;
    // The single stage keeps its warm-up on +inf and restarts at the next sample.
    QTest::newRow("single +inf") << Single << Inf << false;
}

void TestSignalFilters::zeroPhaseBadSample()
{
    QFETCH(Kind, kind);
    QFETCH(double, bad);
    QFETCH(bool, opensGap);
    // Must match the edge that zeroPhaseWarmUp expects for this rate and cut-off; the gap bounds
    // below are built from it.
    const int w = 64; // fs 100, fc 1
    const int p = 500;
    QList<double> d = sineWithOffset(1000, 100.0, 0.2);
    d[p] = bad;
    runZeroPhase(kind, d, 100.0, 1.0);
    for (int i = w; i < d.size() - w; ++i) {
        // Each direction loses the bad sample and the 63 it meets next: forward 500 to 563,
        // backward 500 down to 437. Together that is a gap of 127 samples. Both ends of the list
        // are left out of the loop, since they hold the ordinary warm-up.
        const bool inGap = opensGap && i >= p - w + 1 && i <= p + w - 1;
        if (inGap)
            QVERIFY2(std::isnan(d[i]), qPrintable(QString::number(i)));
        else if (i == p)
            QCOMPARE(d[i], bad);
        else
            QVERIFY2(std::isfinite(d[i]), qPrintable(QString::number(i)));
    }
}

void TestSignalFilters::zeroPhaseEmpty()
{
    // Old content in out must go, even when there is nothing to filter.
    QList<double> out{1.0, 2.0};
    zeroPhaseLowPass({}, out, 100.0, 1.0);
    QVERIFY(out.isEmpty());
    out = {1.0};
    zeroPhaseLowPass4({}, out, 100.0, 1.0);
    QVERIFY(out.isEmpty());
    QList<double> none;
    zeroPhaseLowPassInPlace(none, 100.0, 1.0);
    zeroPhaseLowPass4InPlace(none, 100.0, 1.0);
    // The cast names the pointer overload. A null list has to be accepted as nothing to do.
    zeroPhaseLowPass4InPlace(static_cast<QList<double>*>(nullptr), 100.0, 1.0);
    QVERIFY(none.isEmpty());
}

void TestSignalFilters::zeroPhaseCopyMatchesInPlace_data()
{
    // Borrows the rows, since both tests need no more than the kind column.
    zeroPhaseConstant_data();
}

void TestSignalFilters::zeroPhaseCopyMatchesInPlace()
{
    QFETCH(Kind, kind);
    const QList<double> in = sineWithOffset(700, 100.0, 2.0);
    // in and inPlace share one buffer until the first write; the filter has to detach before it
    // changes anything.
    QList<double> inPlace = in;
    runZeroPhase(kind, inPlace, 100.0, 4.0);

    QList<double> out{9.0};    // resized to the input
    QList<double> shared = in; // out sharing in's data must not change in
    if (kind == Single)
        zeroPhaseLowPass(in, out, 100.0, 4.0);
    else
        zeroPhaseLowPass4(in, out, 100.0, 4.0);
    // A tolerance of 0.0 asks for the same values, not merely close ones, from the copying and the
    // in-place form.
    VARNIX_FUZZY_COMPARE(out, inPlace, 0.0);

    if (kind == Single)
        zeroPhaseLowPass(in, shared, 100.0, 4.0);
    else
        zeroPhaseLowPass4(in, shared, 100.0, 4.0);
    VARNIX_FUZZY_COMPARE(shared, inPlace, 0.0);
    // The reference is generated anew. A plain copy of in could share its buffer and would then
    // change along with it unnoticed.
    QCOMPARE(in, sineWithOffset(700, 100.0, 2.0));

    // The span form works on memory that no QList owns, so it cannot rely on detaching or
    // resizing.
    std::vector<double> raw(in.begin(), in.end());
    if (kind == Single)
        zeroPhaseLowPassInPlace(std::span<double>(raw), 100.0, 4.0);
    else
        zeroPhaseLowPass4InPlace(std::span<double>(raw), 100.0, 4.0);
    VARNIX_FUZZY_COMPARE(QList<double>(raw.begin(), raw.end()), inPlace, 0.0);
}

void TestSignalFilters::zeroPhaseInWorkerTasks()
{
    // The way the run pipeline filters many lists at once: each task must write
    // into the caller's list, not into QtConcurrent's copy of the arguments.
    QList<QList<double>> lists;
    QList<QList<double>> expected;
    for (int c = 0; c < 16; ++c) {
        // Each list has its own frequency, 1 to 16 Hz, so results landing in the wrong list would
        // show.
        lists.append(sineWithOffset(20000, 1000.0, 1.0 + c));
        expected.append(lists.last());
        // Filtered on this thread before any task starts; this is the reference for the parallel
        // run.
        zeroPhaseLowPass4InPlace(expected.last(), 1000.0, 20.0);
    }
    QList<QFuture<void>> futures;
    // Tasks start after lists is complete. A later append could move its elements and leave the
    // running tasks with stale pointers.
    for (int c = 0; c < lists.size(); ++c) {
        // Odd lists go through the pointer overload, even ones through the span. QtConcurrent
        // copies its arguments, but a copied pointer or span still leads to the caller's elements.
        if (c % 2)
            futures.append(QtConcurrent::run(qOverload<QList<double>*, double, double>(&zeroPhaseLowPass4InPlace),
                                             &lists[c], 1000.0, 20.0));
        else
            futures.append(QtConcurrent::run(qOverload<std::span<double>, double, double>(&zeroPhaseLowPass4InPlace),
                                             std::span<double>(lists[c]), 1000.0, 20.0));
    }
    // The lists are read, and later destroyed, by this thread, so each task has to be finished
    // first.
    for (QFuture<void>& f : futures)
        f.waitForFinished();
    for (int c = 0; c < lists.size(); ++c)
        VARNIX_FUZZY_COMPARE(lists[c], expected[c], 0.0);
}

void TestSignalFilters::zeroPhaseAttenuates()
{
    // Well above the cut-off the forward-backward pair removes a sine; well below
    // it keeps the sine in phase.
    const double fs = 1000.0;
    QList<double> fast(4000), slow(4000);
    for (int i = 0; i < 4000; ++i) {
        fast[i] = std::sin(2.0 * std::numbers::pi * 200.0 * i / fs);
        slow[i] = std::sin(2.0 * std::numbers::pi * 0.5 * i / fs);
    }
    const QList<double> slowIn = slow;
    // 200 Hz is 40 times this cut-off; the 0.5 Hz sine below is a hundredth of its own.
    zeroPhaseLowPass4InPlace(fast, fs, 5.0);
    zeroPhaseLowPass4InPlace(slow, fs, 50.0);
    // Skips both ends, where NaN from the warm-up would fail any comparison and the filter has not
    // settled.
    for (int i = 500; i < 3500; ++i) {
        QVERIFY(std::fabs(fast[i]) < 1e-4);
        // Comparing sample by sample also catches a delay. The slow sine climbs by up to 0.0031
        // per sample, so a shift of one sample already breaks the limit of 0.001.
        QVERIFY2(std::fabs(slow[i] - slowIn[i]) < 1e-3, qPrintable(QString::number(i)));
    }
}

void TestSignalFilters::bandPass()
{
    BandPassFilter idle;
    // A filter without setup() gives silence, not its input.
    for (float x : {1.0f, -5.0f, 100.0f})
        QCOMPARE(idle.filter(x), 0.0f);

    // Peak gain 0 dB at the centre, strong damping a decade away.
    auto amplitude = [](float f) {
        BandPassFilter bp;
        bp.setup(10000.0f, 500.0f, 2.0f);
        float peak = 0.0f;
        // Two seconds of signal; the peak is taken from the second half, after the switch-on
        // transient has faded.
        for (int i = 0; i < 20000; ++i) {
            const float y = bp.filter(float(std::sin(2.0 * std::numbers::pi * f * i / 10000.0)));
            if (i > 10000)
                peak = std::max(peak, std::fabs(y));
        }
        return peak;
    };
    QVERIFY(std::fabs(amplitude(500.0f) - 1.0f) < 0.01f);
    QVERIFY(amplitude(50.0f) < 0.06f);
    // Nine times the centre and close to 5000 Hz, half the sample rate.
    QVERIFY(amplitude(4500.0f) < 0.1f);

    BandPassFilter bp;
    bp.setup(10000.0f, 500.0f, 2.0f);
    const float first = bp.filter(1.0f);
    bp.filter(0.3f);
    bp.filter(-0.7f);
    // reset() forgets past samples but keeps the setup: with no new setup() call, the same input
    // must give the same first output again.
    bp.reset();
    QCOMPARE(bp.y1, 0.0f);
    QCOMPARE(bp.x2, 0.0f);
    QCOMPARE(bp.filter(1.0f), first);
}

void TestSignalFilters::variableSamplingSetup()
{
    VariableSamplingIIR f;
    // The weight of the old value is exp(factor * dt), as variableSamplingStep shows. With -Inf it
    // is zero for a positive dt, so a fresh filter keeps nothing of the past.
    QCOMPARE(f.exponentFactor, -Inf);
    // This cut-off means a time constant of 0.5 s. The factor is then -1 / 0.5 = -2, and the
    // settling time 1.7 s is 3.4 time constants.
    f.setCutoffFrequency(1.0 / (2.0 * std::numbers::pi * 0.5));
    VARNIX_FUZZY_COMPARE_D(f.settlingTime, 1.7, 1e-12);
    VARNIX_FUZZY_COMPARE_D(f.exponentFactor, -2.0, 1e-12);
    // Set by hand so that the return to zero in the next call can be seen.
    f.elapsed = 1.0;
    f.setCutoffFrequency(Inf);
    QCOMPARE(f.settlingTime, 0.0);
    QCOMPARE(f.elapsed, 0.0);
    VARNIX_FUZZY_COMPARE_D(f.exponentFactor, -2.0, 1e-12); // kept

    VariableSamplingIIR through; // never set up: passes its input
    QCOMPARE(through.filter(3.0, 0.1), 3.0);
    // -Inf * 0.0 is NaN, so a zero time step is a case of its own; the input must still come out.
    QCOMPARE(through.filter(-4.0, 0.0), -4.0); // equal time stamps too
}

void TestSignalFilters::variableSamplingStep()
{
    VariableSamplingIIR f;
    f.setCutoffFrequency(1.0 / (2.0 * std::numbers::pi * 0.5)); // settles after 1.7 s
    const double a = std::exp(-2.0 * 0.25);
    // Sets the state to 0 and already counts 0.25 s towards settling. After step k the elapsed
    // time is 0.25 * (k + 1): 1.5 s at k = 5, still short of 1.7 s, and 1.75 s at k = 6.
    f.filter(0.0, 0.25);
    for (int k = 1; k <= 20; ++k) {
        const double y = f.filter(1.0, 0.25);
        VARNIX_FUZZY_COMPARE_D(f.value, 1.0 - std::pow(a, k), 1e-12);
        // elapsed reaches 1.75 s on the seventh step
        QCOMPARE(std::isnan(y), k < 6);
    }
    f.filter(NaN, 0.25);
    // The value comes out at once; the NaN before it does not bring back a warm-up.
    QCOMPARE(f.filter(5.0, 0.25), 5.0); // restarts at the input
}

void TestSignalFilters::filterVectorInfiniteCutoff_data()
{
    QTest::addColumn<bool>("cascade");
    QTest::addColumn<QList<double>>("time");
    QTest::newRow("single") << false << QList<double>{0.0, 0.1, 0.25, 0.3, 1.0};
    QTest::newRow("seven stages") << true << QList<double>{0.0, 0.1, 0.25, 0.3, 1.0};
    QTest::newRow("single, repeated stamp") << false << QList<double>{0.0, 0.1, 0.1, 0.3, 1.0};
    // A time list longer than the data is accepted; a shorter one is refused, see
    // filterVectorShortTime.
    QTest::newRow("single, longer time") << false << QList<double>{0, 1, 2, 3, 4, 5, 6};
}

void TestSignalFilters::filterVectorInfiniteCutoff()
{
    QFETCH(bool, cascade);
    QFETCH(QList<double>, time);
    const QList<double> in{1.0, -2.0, 7.5, 3.0, 0.25};
    QList<double> d = in;
    if (cascade)
        VariableSamplingIIRN::filterVector(&d, &time, Inf);
    else
        VariableSamplingIIR::filterVector(&d, &time, Inf);
    QCOMPARE(d, in);
}

void TestSignalFilters::filterVectorShortTime_data()
{
    // True runs VariableSamplingIIRN, false VariableSamplingIIR. Two further tests borrow these
    // rows.
    QTest::addColumn<bool>("cascade");
    QTest::newRow("single") << false;
    QTest::newRow("seven stages") << true;
}

void TestSignalFilters::filterVectorShortTime()
{
    QFETCH(bool, cascade);
    const QList<double> in{1.0, 2.0, 3.0, 4.0};
    QList<double> d = in;
    QList<double> time{0.0, 1.0, 2.0};
    const QByteArray name = cascade ? "VariableSamplingIIRN" : "VariableSamplingIIR";
    // Has to be registered before the call, and the test fails if the message does not come. The
    // text must match exactly: the double spaces arise because qDebug adds one between streamed
    // items that already end in a space.
    QTest::ignoreMessage(QtDebugMsg,
                         "static void " + name
                             + "::filterVector(QVector<double>*, QVector<double>*, double) data "
                               "length bigger than timeVector length. Data length:  4 , time "
                               "length:  3");
    if (cascade)
        VariableSamplingIIRN::filterVector(&d, &time, 1.0);
    else
        VariableSamplingIIR::filterVector(&d, &time, 1.0);
    // On refusal the data stays as it was, with no partly filtered front.
    QCOMPARE(d, in);

    QList<double> empty;
    VariableSamplingIIR::filterVector(&empty, &time, 1.0); // nothing to do, no message
    QVERIFY(empty.isEmpty());
}

void TestSignalFilters::filterVectorSmooths_data()
{
    filterVectorShortTime_data();
}

void TestSignalFilters::filterVectorSmooths()
{
    QFETCH(bool, cascade);
    // Uneven sampling: constants stay constant, noise is damped, and the
    // forward-backward pair leaves a slow ramp where it was.
    QList<double> time(3000), constant(3000, 7.0), noisy(3000), ramp(3000);
    double t = 0.0;
    for (int i = 0; i < 3000; ++i) {
        time[i] = t;
        // Steps of 1, 1.5 and 2 ms in turn, so 3000 samples span about 4.5 s.
        t += 0.001 + 0.0005 * (i % 3);
        // The sign flips at each sample, the fastest change this sampling can carry.
        noisy[i] = (i % 2) ? 1.0 : -1.0;
        ramp[i] = 2.0 * time[i];
    }
    auto run = [&](QList<double>& d, double fc) {
        if (cascade)
            VariableSamplingIIRN::filterVector(&d, &time, fc);
        else
            VariableSamplingIIR::filterVector(&d, &time, fc);
    };
    run(constant, 10.0);
    // The first and last values are checked too: unlike the zeroPhase functions, filterVector
    // leaves no NaN at the ends.
    for (double v : std::as_const(constant))
        VARNIX_FUZZY_COMPARE_D(v, 7.0, 1e-12);
    run(noisy, 5.0);
    for (int i = 500; i < 2500; ++i)
        QVERIFY(std::fabs(noisy[i]) < 0.05);
    const QList<double> rampIn = ramp;
    run(ramp, 20.0);
    // The ramp climbs 2 per second. One forward pass at 20 Hz has a time constant of about 8 ms
    // and would lag by 0.016, above the limit of 0.01; the backward pass has to take that lag out.
    for (int i = 500; i < 2500; ++i)
        QVERIFY2(std::fabs(ramp[i] - rampIn[i]) < 1e-2, qPrintable(QString::number(i)));
}

void TestSignalFilters::filterVectorNaNSample_data()
{
    filterVectorShortTime_data();
}

void TestSignalFilters::filterVectorNaNSample()
{
    // A NaN sample stays a gap of one; the recursion restarts right after it.
    QFETCH(bool, cascade);
    QList<double> time{0, 1, 2, 3, 4, 5, 6};
    // The good samples are all 1, so a recursion restarted at its input gives 1 whatever the
    // weights are. A NaN carried on in either direction would spoil the samples beyond index 3.
    QList<double> d{1, 1, 1, NaN, 1, 1, 1};
    if (cascade)
        VariableSamplingIIRN::filterVector(&d, &time, 0.1);
    else
        VariableSamplingIIR::filterVector(&d, &time, 0.1);
    for (int i = 0; i < d.size(); ++i) {
        if (i == 3)
            QVERIFY(std::isnan(d[i]));
        else
            VARNIX_FUZZY_COMPARE_D(d[i], 1.0, 1e-12);
    }
}

void TestSignalFilters::filterInTwoStepsKeepsTheBits_data()
{
    QTest::addColumn<double>("cutoff");
    QTest::addColumn<bool>("inPlace");
    QTest::newRow("into another list") << 3.0 << false;
    QTest::newRow("in place") << 3.0 << true;
    QTest::newRow("no filtering") << Inf << false;
}

void TestSignalFilters::filterInTwoStepsKeepsTheBits()
{
    // Uneven, repeated and falling time stamps, NaN samples: the weights
    // filled in uneven ranges, then the recursion, give filterSamples' bits.
    QFETCH(double, cutoff);
    QFETCH(bool, inPlace);
    const qsizetype n = 5000;
    QList<double> time(n), in(n);
    double t = 0.0;
    for (qsizetype i = 0; i < n; ++i) {
        // At multiples of 97 time stands still, at multiples of 89 it falls by 2 ms, otherwise it
        // grows by 1 to 3.8 ms. Index 0 fits both conditions and takes the first, so time begins
        // at 0.
        t += i % 97 == 0 ? 0.0 : (i % 89 == 0 ? -0.002 : 0.001 + 0.0007 * double(i % 5));
        time[i] = t;
        in[i] = i % 211 == 5 ? NaN : std::sin(0.01 * double(i)) + 0.3 * double(i % 7);
    }
    QList<double> expected(n);
    VariableSamplingIIR::filterSamples(in.constData(), expected.data(), time.constData(), n, cutoff);
    // -1.0 marks entries not yet filled.
    QList<double> decays(n, -1.0);
    const double exponent = VariableSamplingIIR::exponentFactorOf(cutoff);
    // The half-open ranges cover 0 to n once, but out of order and with one of a single entry. A
    // range can therefore not lean on what an earlier call left behind; it has to take what it
    // needs from time itself.
    for (const auto& [begin, end] : {std::pair<qsizetype, qsizetype>{2000, n}, {0, 1}, {1, 777}, {777, 2000}})
        VariableSamplingIIR::fillDecays(time.constData(), decays.data(), begin, end, exponent);
    QList<double> out = inPlace ? in : QList<double>(n);
    VariableSamplingIIR::filterWithDecays(inPlace ? out.constData() : in.constData(), out.data(), decays.constData(),
                                          n);
    // Compares bytes because == would not do: NaN differs from itself, and 0.0 equals -0.0.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(out.constData()), n * qsizetype(sizeof(double))),
             QByteArray(reinterpret_cast<const char*>(expected.constData()), n * qsizetype(sizeof(double))));
}

VARNIX_TEST_MAIN(TestSignalFilters)
#include "tst_signal_filters.moc"
