/*
 * Checks the numbers that function operators produce along two paths: live, where operands are set
 * and evaluate() is called with a time, and over a run, where RunDriver feeds sampled operands to
 * evaluateOverRun(). Table-driven tests send the same inputs down both paths and expect the same
 * outputs. Operators that remember something depend on the order of calls, so both helpers step
 * forward in time and start from a known previous output. The remaining tests cover equations,
 * their error messages and the launching of shell commands, with message boxes and the launcher
 * replaced by recorders.
 */
#include "TestMain.h"
#include "TestUtil.h"

#include "channels/ChannelFlag.h"
#include "channels/ChannelSetup.h"
#include "channels/RunChannel.h"
#include "functions/Argument.h"
#include "functions/Function.h"
#include "functions/FunctionCatalogueData.h"
#include "functions/FunctionEquation.h"
#include "functions/OperatorMath.h"
#include "functions/ShellCommandApprovals.h"
#include "lib/MessageCapture.h"
#include "lib/Tools.h"
#include "lib/Units.h"
#include "runs/VectorChannel.h"

#include <QtTest>
#include <cmath>
#include <limits>
#include <memory>

namespace {

// NaN is unequal to itself, so rows that expect it cannot be compared with ==. They go through
// TestUtil::fuzzyEqual, which has to accept a pair of NaNs and a pair of equal infinities.
const double opNaN = std::numeric_limits<double>::quiet_NaN();

using Inputs = QList<double>;
using Series = QList<double>;

// Joins a whole series for failure messages, so that a mismatch at one sample shows the samples
// around it. Ten significant digits keep rounding noise such as 0.30000000000000004 out of the
// text.
QString seriesText(const Series& values)
{
    QStringList parts;
    for (double v : values)
        parts.append(QString::number(v, 'g', 10));
    return parts.join(QLatin1Char(' '));
}

// Evaluates a function over a run of `rate` Hz whose operands read the given
// series (sample 0 is not evaluated, as the function list does); returns
// samples 1 .. n-1.
class RunDriver
{
public:
    // Prepares the function first and then attaches one channel to each operand in order, operand
    // 0 to arguments[0] and so on. There may be no more series than the operator has arguments,
    // because the index is not checked here.
    RunDriver(Function& function, const QList<Series>& operands, int rate)
        : function(function)
        , rate(rate)
    {
        function.prepareForRun(nullptr);
        for (int i = 0; i < operands.size(); ++i) {
            auto vector = std::make_unique<VectorChannel>(double(rate), QStringLiteral("in%1").arg(i), QString(),
                                                          QuantityUnitless, 0, nullptr);
            vector->getRawValuesForWrite() = operands.at(i);
            // The argument gets a bare pointer while the channel stays owned by this driver, so
            // the driver has to live as long as the function is evaluated over the run.
            function.arguments[i]->setRunChannel(vector.get());
            // The longest operand sets the number of samples. The tests pass operands of equal
            // length, so that each one has a value at every evaluated index.
            samples = std::max(samples, int(operands.at(i).size()));
            vectors.push_back(std::move(vector));
        }
    }

    // Returns one value fewer than there are samples: out[i] belongs to sample i + 1. With one
    // sample or none the result is empty.
    Series run()
    {
        Series out;
        // The samples must be visited in ascending order, since latches, integrals and delays
        // build on the sample before. The time is in milliseconds from the start of the run: at 10
        // Hz, sample 5 is evaluated at 500 ms.
        for (int j = 1; j < samples; ++j)
            out.append(function.evaluateOverRun(qint64(double(j) * (1.0 / rate) * 1000.0), j));
        return out;
    }

private:
    Function& function;
    int rate;
    int samples = 0;
    // Owns the channels that the arguments point to. Each sits behind its own unique_ptr, so
    // growing the vector does not move a channel whose address has already been handed out.
    std::vector<std::unique_ptr<VectorChannel>> vectors;
};

// Live results of a function whose operands are constants set before each cycle.
Series liveSequence(Function& function, const QList<Inputs>& steps, qint64 start)
{
    Series out;
    qint64 now = start;
    for (const Inputs& step : steps) {
        // Only the arguments a step lists are set; later ones keep what they had.
        for (int i = 0; i < step.size(); ++i)
            function.arguments[i]->setConstant(step.at(i), false);
        function.evaluate(now);
        out.append(function.getValue());
        // Cycles are 10 ms apart, so three steps from 2000 run at 2000, 2010 and 2020. A second
        // call on the same function needs a later start to keep time moving forward.
        now += 10;
    }
    return out;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot with a twin ending in _data once per row of
// that table. Every test builds its own Function, so a kept output or a parsed equation cannot
// leak from one to the next. The temporary home, by contrast, is shared by the whole class.
class TestOperators : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestUtil::TemporaryHome> home;

private slots:
    void initTestCase()
    {
        // The temporary home has to exist before the units are initialised and stays until the
        // test object is destroyed, so that lookups below the home directory end up there.
        home = std::make_unique<TestUtil::TemporaryHome>();
        Units::init();
    }

    void catalogueKeys()
    {
        // The fixed numbers pin the numbering itself, which the loop further down cannot do: it
        // would still pass if two operators swapped places.
        QCOMPARE(FunctionCatalogueData::operatorKey(0), QStringLiteral("0 (false)"));
        QCOMPARE(FunctionCatalogueData::operatorKey(1), QStringLiteral("="));
        QCOMPARE(FunctionCatalogueData::operatorKey(29), QStringLiteral("NANto0"));
        QCOMPARE(FunctionCatalogueData::operatorKey(30), QStringLiteral("equation"));
        QCOMPARE(FunctionCatalogueData::operatorKey(32), QStringLiteral("map2D"));
        // The round trip also proves that the keys are unique. If two numbers shared a key,
        // operatorByKey() could return only one of them and the other would fail.
        for (int n = 0; n < FunctionCatalogueData::OperatorCount; ++n)
            QCOMPARE(FunctionCatalogueData::operatorByKey(FunctionCatalogueData::operatorKey(n)), n);
        Function f;
        // An unknown key ends at operator 0, the constant false, so the function still evaluates
        // and gives 0.
        f.setOperatorByKey(QStringLiteral("no such operator"));
        QCOMPARE(f.operatorId, 0);
        f.evaluate(1000);
        QCOMPARE(f.getValue(), 0.0);
    }

    // Stateless operators read the same way live and over a run.
    void stateless_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<Inputs>("in");
        QTest::addColumn<double>("expected");
        QTest::newRow("0") << 0 << Inputs{5} << 0.0;
        QTest::newRow("= ") << 1 << Inputs{5} << 5.0;
        QTest::newRow("+ NaN") << 2 << Inputs{2, opNaN} << opNaN;
        QTest::newRow("-") << 3 << Inputs{2, 5} << -3.0;
        // Division follows floating-point rules: 1 / 0 is infinity, not NaN and not an error.
        QTest::newRow("/ 0") << 5 << Inputs{1, 0} << std::numeric_limits<double>::infinity();
        // The remainder works on operands cut to whole numbers and takes the sign of the dividend.
        // So -7 % 3 is -1, and 7.9 % 3.9 becomes 7 % 3 = 1.
        QTest::newRow("% 7 3") << 6 << Inputs{7, 3} << 1.0;
        QTest::newRow("% -7 3") << 6 << Inputs{-7, 3} << -1.0;
        QTest::newRow("% 7.9 3.9") << 6 << Inputs{7.9, 3.9} << 1.0;
        // 0.5 is cut to 0, and a remainder by 0 has no value, hence NaN.
        QTest::newRow("% by 0.5") << 6 << Inputs{7, 0.5} << opNaN;
        QTest::newRow("% NaN") << 6 << Inputs{opNaN, 3} << opNaN;
        // 3e10 does not fit a 32-bit int, whose largest value is 2147483647. Converting it would
        // be undefined in C++, so NaN is expected for either operand.
        QTest::newRow("% huge A") << 6 << Inputs{3e10, 7} << opNaN;
        QTest::newRow("% huge B") << 6 << Inputs{7, -3e10} << opNaN;
        // The smallest int divided by -1 overflows, which makes the plain C++ remainder undefined.
        // The mathematical answer, 0, is expected.
        QTest::newRow("% int min by -1") << 6 << Inputs{-2147483648.0, -1} << 0.0;
        QTest::newRow("== 3 3") << 7 << Inputs{3, 3} << 1.0;
        // A NaN operand makes a comparison NaN instead of false.
        QTest::newRow("== NaN") << 7 << Inputs{opNaN, 3} << opNaN;
        QTest::newRow("!= ") << 8 << Inputs{3, 4} << 1.0;
        QTest::newRow(">") << 9 << Inputs{3, 4} << 0.0;
        QTest::newRow("<=") << 12 << Inputs{4, 4} << 1.0;
        QTest::newRow("! 0") << 13 << Inputs{0} << 1.0;
        QTest::newRow("! NaN") << 13 << Inputs{opNaN} << opNaN;
        QTest::newRow("&&") << 14 << Inputs{2, 0} << 0.0;
        // There is no short cut: although the first operand is already true, the NaN in the second
        // decides the result.
        QTest::newRow("|| NaN") << 15 << Inputs{1, opNaN} << opNaN;
        // The third operand is the condition: 5 picks the first value, 0 the second, and NaN gives
        // NaN.
        QTest::newRow("choose true") << 18 << Inputs{1, 2, 5} << 1.0;
        QTest::newRow("choose false") << 18 << Inputs{1, 2, 0} << 2.0;
        QTest::newRow("choose NaN") << 18 << Inputs{1, 2, opNaN} << opNaN;
        // Minimum and maximum treat NaN by position, as a comparison that is false for NaN would.
        // For the minimum, "A < B ? A : B" gives B in both rows; for the maximum, "A < B ? B : A"
        // gives A. Swapping operands or using fmin and fmax would change these results.
        QTest::newRow("min NaN A") << 19 << Inputs{opNaN, 4} << 4.0;
        QTest::newRow("min NaN B") << 19 << Inputs{4, opNaN} << opNaN;
        QTest::newRow("max NaN A") << 20 << Inputs{opNaN, 4} << opNaN;
        QTest::newRow("max NaN B") << 20 << Inputs{4, opNaN} << 4.0;
        QTest::newRow("clamp high") << 21 << Inputs{5, 0, 3} << 3.0;
        QTest::newRow("clamp low") << 21 << Inputs{-1, 0, 3} << 0.0;
        // With crossed limits the lower one wins: 5 is first cut to 3 by the maximum and then
        // raised to 4 by the minimum. The other order would give 3.
        QTest::newRow("clamp min above max") << 21 << Inputs{5, 4, 3} << 4.0;
        QTest::newRow("NaN to 0") << 29 << Inputs{opNaN} << 0.0;
        QTest::newRow("NaN to 0 number") << 29 << Inputs{-2} << -2.0;
    }

    void stateless()
    {
        QFETCH(int, op);
        QFETCH(Inputs, in);
        QFETCH(double, expected);
        Function live;
        live.setOperator(op);
        for (int i = 0; i < in.size(); ++i)
            live.arguments[i]->setConstant(in.at(i), false);
        live.evaluate(5000);
        QVERIFY2(TestUtil::fuzzyEqual(live.getValue(), expected), qPrintable(QString::number(live.getValue())));

        Function overRun;
        overRun.setOperator(op);
        QList<Series> operands;
        // Two equal samples, because sample 0 is skipped; that leaves exactly one result to
        // compare.
        for (double v : in)
            operands.append(Series{v, v});
        RunDriver driver(overRun, operands, 10);
        const Series out = driver.run();
        QCOMPARE(out.size(), 1);
        QVERIFY2(TestUtil::fuzzyEqual(out.first(), expected), qPrintable(QString::number(out.first())));
    }

    // Operators that keep their output, live (constants per cycle) and over a run.
    void stateful_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<QList<Inputs>>("steps");
        QTest::addColumn<Series>("expected");
        // Operands are the input, the upper and the lower threshold. 7 lies between 5 and 10 and
        // keeps whatever was there: 0 at the start, 1 after 12 has switched on, 0 after 3 has
        // switched off.
        QTest::newRow("hysteresis") << 16 << QList<Inputs>{{7, 10, 5}, {12, 10, 5}, {7, 10, 5}, {3, 10, 5}, {7, 10, 5}}
                                    << Series{0, 1, 1, 0, 0};
        // The output flips only when the input goes from 0 to 1. The first rise gives 1, holding 1
        // or going back to 0 changes nothing, and the second rise gives 0.
        QTest::newRow("toggle") << 22 << QList<Inputs>{{0}, {1}, {1}, {0}, {1}} << Series{0, 1, 1, 1, 0};
        QTest::newRow("toggle needs exactly 0 then 1") << 22 << QList<Inputs>{{0}, {0.5}, {1}} << Series{0, 0, 0};
        // Operands are set and reset. Neither keeps the state, both together give 0 because reset
        // wins, and a NaN on set counts as true.
        QTest::newRow("latch SR") << 23 << QList<Inputs>{{0, 0}, {1, 0}, {0, 0}, {0, 1}, {1, 1}, {opNaN, 0}}
                                  << Series{0, 1, 1, 0, 0, 1};
    }

    void stateful()
    {
        QFETCH(int, op);
        QFETCH(QList<Inputs>, steps);
        QFETCH(Series, expected);

        // Live: the previous output is the channel's own value, started at 0.
        Function live;
        live.setOperator(op);
        live.slot_setData(0.0, 1000);
        const Series liveOut = liveSequence(live, steps, 2000);
        // The lengths are compared first, since the loop below indexes both series with the
        // expected length.
        QVERIFY2(liveOut.size() == expected.size(), qPrintable(seriesText(liveOut)));
        for (int i = 0; i < expected.size(); ++i)
            QVERIFY2(TestUtil::fuzzyEqual(liveOut.at(i), expected.at(i)), qPrintable(seriesText(liveOut)));

        // Over a run: the previous output starts as the live value (0 here).
        Function overRun;
        overRun.setOperator(op);
        overRun.slot_setData(0.0, 1000);
        // The first step decides the number of operands, so all steps of a row must list equally
        // many inputs.
        QList<Series> operands(steps.first().size());
        for (Series& s : operands)
            s.append(opNaN); // sample 0, not evaluated
        // Turns the steps into one series per operand. Step i becomes sample i + 1, which
        // RunDriver returns at index i, so results and expectations line up without an offset.
        for (const Inputs& step : steps)
            for (int i = 0; i < step.size(); ++i)
                operands[i].append(step.at(i));
        RunDriver driver(overRun, operands, 10);
        const Series runOut = driver.run();
        QVERIFY2(runOut.size() == expected.size(), qPrintable(seriesText(runOut)));
        for (int i = 0; i < expected.size(); ++i)
            QVERIFY2(TestUtil::fuzzyEqual(runOut.at(i), expected.at(i)), qPrintable(seriesText(runOut)));
    }

    void timeHysteresisOverRun()
    {
        // 10 Hz, A switches from 0 to 1 at sample k = 5: 1 from sample k + 11 on.
        Function f;
        f.setOperator(17);
        Series a(40, 0.0);
        for (int j = 5; j < a.size(); ++j)
            a[j] = 1.0;
        RunDriver driver(f, {a, Series(40, 1.0)}, 10);
        const Series out = driver.run(); // out[i] is sample i + 1
        // The delay has to be exceeded, not just reached. From sample 5 to 15 exactly 1.0 s has
        // passed and the output is still 0; sample 16 is the first beyond it.
        for (int j = 1; j < 40; ++j)
            QVERIFY2(out.at(j - 1) == (j >= 16 ? 1.0 : 0.0), qPrintable(seriesText(out)));
    }

    void timeHysteresisTwoWay()
    {
        // on 1 s, off 2 s at 10 Hz: rising at 5 gives 1 from 16, falling at 20 gives 0 from 41.
        Function f;
        f.setOperator(28);
        Series a(60, 0.0);
        for (int j = 5; j < 20; ++j)
            a[j] = 1.0;
        RunDriver driver(f, {a, Series(60, 1.0), Series(60, 2.0)}, 10);
        const Series out = driver.run();
        // The off delay of 2 s follows the same rule: samples 20 to 40 span exactly 2.0 s and
        // still give 1, and sample 41 gives 0.
        for (int j = 1; j < 60; ++j)
            QVERIFY2(out.at(j - 1) == ((j >= 16 && j < 41) ? 1.0 : 0.0), qPrintable(seriesText(out)));

        // Live, the same with cycle times.
        Function live;
        live.setOperator(28);
        live.arguments[1]->setConstant(1.0, false);
        live.arguments[2]->setConstant(2.0, false);
        const qint64 t0 = 1'000'000;
        live.arguments[0]->setConstant(1.0, false);
        live.evaluate(t0);
        // Exactly 1000 ms after the rise is not yet enough; one millisecond more switches on. The
        // fall below mirrors this with 2000 ms: still on at 4000, off at 4001.
        live.evaluate(t0 + 1000);
        QCOMPARE(live.getValue(), 0.0);
        live.evaluate(t0 + 1001);
        QCOMPARE(live.getValue(), 1.0);
        live.arguments[0]->setConstant(0.0, false);
        live.evaluate(t0 + 2000);
        live.evaluate(t0 + 4000);
        QCOMPARE(live.getValue(), 1.0);
        live.evaluate(t0 + 4001);
        QCOMPARE(live.getValue(), 0.0);
    }

    void integrateOverRun()
    {
        // 10 Hz, A = 2, B = 0 from output 0: +0.2 per sample from the second
        // evaluated sample; B = 1 at sample 6 gives 0 there.
        Function f;
        f.setOperator(24);
        Series reset(12, 0.0);
        reset[6] = 1.0;
        RunDriver driver(f, {Series(12, 2.0), reset}, 10);
        const Series out = driver.run();
        // Each step adds 2 * 0.1 s = 0.2. Index 5 is sample 6, where the reset gives 0, and the
        // five samples after it climb back to 5 * 0.2 = 1.0.
        const Series expected{0.0, 0.2, 0.4, 0.6, 0.8, 0.0, 0.2, 0.4, 0.6, 0.8, 1.0};
        for (int i = 0; i < expected.size(); ++i)
            QVERIFY2(TestUtil::fuzzyEqual(out.at(i), expected.at(i)), qPrintable(seriesText(out)));
    }

    void differentiateOverRun()
    {
        Function f;
        f.setOperator(25);
        // The slope is the change divided by 0.1 s: (1 - 0) / 0.1 = 10, then (3 - 1) / 0.1 = 20,
        // then 0. Sample 0 is never evaluated, so it does not serve as the earlier input of sample
        // 1.
        RunDriver driver(f, {Series{0, 0, 1, 3, 3}}, 10);
        const Series out = driver.run();
        QVERIFY(std::isnan(out.at(0))); // no earlier input yet
        QVERIFY(TestUtil::fuzzyEqual(out.at(1), 10.0));
        QVERIFY(TestUtil::fuzzyEqual(out.at(2), 20.0));
        QVERIFY(TestUtil::fuzzyEqual(out.at(3), 0.0));
    }

    void pidOverRun_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<double>("error");
        QTest::addColumn<double>("expected");
        // The error is the first operand minus the second, here with a gain of 1. Operator 26
        // limits the output to -1 .. 1 and operator 27 to 0 .. 1, so an error of -3 ends at -1 or
        // at 0.
        QTest::newRow("bipolar 0.5") << 26 << 0.5 << 0.5;
        QTest::newRow("bipolar 3") << 26 << 3.0 << 1.0;
        QTest::newRow("bipolar -3") << 26 << -3.0 << -1.0;
        QTest::newRow("unipolar -3") << 27 << -3.0 << 0.0;
        QTest::newRow("unipolar 0.5") << 27 << 0.5 << 0.5;
    }

    void pidOverRun()
    {
        QFETCH(int, op);
        QFETCH(double, error);
        QFETCH(double, expected);
        Function f;
        f.setOperator(op);
        const int n = 6;
        // The offset of 10 on both inputs shows that only their difference counts. With the last
        // two operands at 0 and a constant error, every sample must give the same output.
        RunDriver driver(f, {Series(n, 10.0 + error), Series(n, 10.0), Series(n, 1.0), Series(n, 0.0), Series(n, 0.0)},
                         10);
        for (double v : driver.run())
            QVERIFY(TestUtil::fuzzyEqual(v, expected));
    }

    void pidIntegralOverRun()
    {
        // kP 0, kI 1: the output is the integral of e before this sample (e = 0.5, dt = 0.1 s).
        Function f;
        f.setOperator(26);
        RunDriver driver(f, {Series(5, 0.5), Series(5, 0.0), Series(5, 0.0), Series(5, 1.0), Series(5, 0.0)}, 10);
        const Series out = driver.run();
        // Each sample contributes 0.5 * 0.1 = 0.05, visible one sample later: nothing at sample 1,
        // and 3 * 0.05 = 0.15 at sample 4.
        QVERIFY(TestUtil::fuzzyEqual(out.at(0), 0.0));
        QVERIFY(TestUtil::fuzzyEqual(out.at(1), 0.05));
        QVERIFY(TestUtil::fuzzyEqual(out.at(2), 0.1));
        QVERIFY(TestUtil::fuzzyEqual(out.at(3), 0.15));
    }

    void livePidWithoutIntegralHasNoLimits()
    {
        Function f;
        f.setOperator(26);
        f.arguments[0]->setConstant(4.0, false);
        f.arguments[1]->setConstant(1.0, false);
        f.arguments[2]->setConstant(1.0, false);
        f.arguments[3]->setConstant(0.0, false);
        f.arguments[4]->setConstant(0.0, false);
        // Times are taken relative to the function's own live time, so the elapsed time is known.
        // The output is 1 * (4 - 1) = 3, whereas the run path limits the same kind of input to 1
        // even without an integral part.
        f.evaluate(f.liveTimeMs + 1000);
        QCOMPARE(f.getValue(), 3.0);
        f.arguments[3]->setConstant(1.0, false); // with kI the output is limited
        f.evaluate(f.liveTimeMs + 1010);
        QCOMPARE(f.getValue(), 1.0);
    }

    void liveIntegrateAndDifferentiateFollowSourceTimes()
    {
        RunChannel source(0, QString(), 0, QString(), QuantityUnitless);
        Function integrate;
        integrate.setOperator(24);
        integrate.arguments[0]->setChannelSource(&source, false);
        integrate.arguments[1]->setConstant(0.0, false);
        // The source samples get times of their own, counted from the function's live time. The
        // step is the distance between source samples: 2 * 0.1 s = 0.2.
        const qint64 t0 = integrate.liveTimeMs;
        source.slot_setData(2.0, t0 + 100);
        integrate.evaluate(t0 + 100);
        QCOMPARE(integrate.getValue(), 0.0);
        source.slot_setData(2.0, t0 + 200);
        integrate.evaluate(t0 + 200);
        QVERIFY(TestUtil::fuzzyEqual(integrate.getValue(), 0.2));
        integrate.evaluate(t0 + 210); // same source sample: unchanged
        QVERIFY(TestUtil::fuzzyEqual(integrate.getValue(), 0.2));

        Function diff;
        diff.setOperator(25);
        diff.arguments[0]->setChannelSource(&source, false);
        const qint64 d0 = diff.liveTimeMs;
        source.slot_setData(0.0, d0 + 100);
        diff.evaluate(d0 + 100); // within 200 ms: holds its output
        QCOMPARE(diff.getValue(), 0.0);
        source.slot_setData(1.0, d0 + 300);
        diff.evaluate(d0 + 300); // no earlier input yet
        QVERIFY(std::isnan(diff.getValue()));
        // The last used input was 1 at 300 ms, so the slope is (2 - 1) / 0.3 s. The next sample
        // comes too soon to be used and leaves that slope standing.
        source.slot_setData(2.0, d0 + 600);
        diff.evaluate(d0 + 600);
        QVERIFY(TestUtil::fuzzyEqual(diff.getValue(), 1.0 / 0.3));
        source.slot_setData(2.5, d0 + 700);
        diff.evaluate(d0 + 700); // only 100 ms after the last used sample
        QVERIFY(TestUtil::fuzzyEqual(diff.getValue(), 1.0 / 0.3));
        // The last used sample is the one at 600 ms, so 401 ms have passed and the slope falls
        // back to 0.
        diff.evaluate(d0 + 1001); // over 400 ms since the last used sample
        QCOMPARE(diff.getValue(), 0.0);
    }

    void maps()
    {
        Function f;
        f.setOperator(Function::OperatorMap1D);
        // Values between two points are interpolated in a straight line: 2.5 is a quarter of the
        // way from 0 to 10, which gives 25.
        f.map1d.points = {QPointF(0, 0), QPointF(10, 100)};
        f.arguments[0]->setConstant(2.5, false);
        f.evaluate(1000);
        QVERIFY(TestUtil::fuzzyEqual(f.getValue(), 25.0));
    }

    void equation_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Inputs>("in");
        QTest::addColumn<double>("expected");
        const double a = 2, b = 3, c = 4, d = -1, e = 0.5;
        const Inputs abcde{a, b, c, d, e};
        // The caret is a power, not the exclusive or of C++: 2 * 3 + 4 * 4 = 22.
        QTest::newRow("power") << "A*B+C^2" << abcde << a * b + c * c;
        QTest::newRow("logic") << "sin(A) > B || C==3" << abcde << ((std::sin(a) > b || c == 3) ? 1.0 : 0.0);
        QTest::newRow("ternary true") << "(A>5) ? B : C" << Inputs{6, b, c, d, e} << b;
        QTest::newRow("ternary false") << "(A>5) ? B : C" << abcde << c;
        QTest::newRow("all five") << "A+B+C+D+E" << abcde << a + b + c + d + e;
        QTest::newRow("assignment stays local") << "A=5" << abcde << 5.0;
        QTest::newRow("division by 0") << "A/(B-3)" << abcde << std::numeric_limits<double>::infinity();
        // The equation is valid and only its input is NaN, so it must not be reported as an error
        // although its result is NaN.
        QTest::newRow("NaN operand") << "A+1" << Inputs{opNaN} << opNaN;
        QTest::newRow("unknown name") << "A+x" << abcde << opNaN;
        QTest::newRow("syntax error") << "A+*B" << abcde << opNaN;
        QTest::newRow("empty") << "" << abcde << opNaN;
        QTest::newRow("too long") << QString(1001, QLatin1Char('1')) << abcde << opNaN;
        QTest::newRow("not a script") << "system(\"ls\")" << abcde << opNaN;
    }

    void equation()
    {
        QFETCH(QString, text);
        QFETCH(Inputs, in);
        QFETCH(double, expected);
        Function f;
        f.setOperator(Function::OperatorEquation);
        f.equation = text;
        for (int i = 0; i < in.size(); ++i)
            f.arguments[i]->setConstant(in.at(i), false);
        f.evaluate(1000);
        QVERIFY2(TestUtil::fuzzyEqual(f.getValue(), expected), qPrintable(QString::number(f.getValue())));
        // Twice: the parsed text is kept, and an assignment left nothing behind.
        f.evaluate(1010);
        QVERIFY2(TestUtil::fuzzyEqual(f.getValue(), expected), qPrintable(QString::number(f.getValue())));
        // For the row "A=5" this shows that the operand still holds 2 after the equation has
        // assigned to its name.
        QCOMPARE(f.arguments[0]->value, in.value(0));
        // A NaN result means a faulty equation only if the input was a number. Division by 0 gives
        // infinity and therefore counts as valid.
        QCOMPARE(f.equationHasError(false), std::isnan(expected) && !std::isnan(in.value(0)));

        // Over a run, the same value.
        Function overRun;
        overRun.setOperator(Function::OperatorEquation);
        overRun.equation = text;
        QList<Series> operands;
        // Sample 0 holds 0 rather than the operand's value, so that reading the wrong sample would
        // show in most rows.
        for (double v : in)
            operands.append(Series{0.0, v});
        RunDriver driver(overRun, operands, 10);
        QVERIFY(TestUtil::fuzzyEqual(driver.run().value(0), expected));
    }

    void equationChangeIsParsedAgain()
    {
        Function f;
        f.setOperator(Function::OperatorEquation);
        f.arguments[0]->setConstant(3.0, false);
        f.equation = QStringLiteral("A*2");
        f.evaluate(1000);
        QCOMPARE(f.getValue(), 6.0);
        // The text is assigned straight to the field, so the next evaluation has to notice the
        // change by itself. A stale parse would give 3 * 2 = 6 again instead of 3 + 2 = 5.
        f.equation = QStringLiteral("A+2");
        f.evaluate(1010);
        QCOMPARE(f.getValue(), 5.0);
    }

    void equationErrorShowsParserMessage()
    {
        Function f;
        f.setOperator(Function::OperatorEquation);
        // The tag in the equation must not reach the box as it stands, since Qt text widgets can
        // take it for markup and swallow part of the message.
        f.equation = QStringLiteral("A + <b>");
        MessageCapture boxes;
        QVERIFY(f.equationHasError(true));
        QCOMPARE(boxes.count(), 1);
        const QString shown = boxes.lastText();
        QVERIFY2(shown.contains(QStringLiteral("position")), qPrintable(shown));
        QVERIFY2(!shown.contains(QStringLiteral("<b>")), qPrintable(shown));
        QString message;
        int position = -1;
        // check() returns true when the text is faulty, and then fills in the message and the
        // position.
        QVERIFY(FunctionEquation::check(f.equation, &message, &position));
        QVERIFY(!message.isEmpty());
        QVERIFY(position >= 0);
        f.equation = QStringLiteral("A*B+C^2");
        QVERIFY(!f.equationHasError(true));
        // Still one box: a valid equation shows nothing even when messages are asked for.
        QCOMPARE(boxes.count(), 1);
    }

    void liveShellCommandOnlyWhenApproved()
    {
        QStringList launched;
        // The replacement launcher starts no process. It notes the command line and reports
        // success, and it holds launched by reference.
        const ShellLauncher previous = setShellLauncher([&](const QString& program, const QStringList& arguments) {
            launched.append(program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')));
            return true;
        });
        Function f;
        // Operator 1 passes its operand through, so the steps below are directly the output that
        // triggers the command.
        f.setOperator(1);
        f.shellScript = QStringLiteral("echo operators-test");
        f.slot_setData(0.0, 1000);
        liveSequence(f, {{1}, {0}, {1}}, 2000);
        QVERIFY(launched.isEmpty()); // not approved
        ShellCommandApprovals::approve(f.shellScript);
        // Only a rise from 0 to 1 launches. The steps rise twice, at the second and the fifth, and
        // the held 1 in between launches nothing.
        liveSequence(f, {{0}, {1}, {1}, {0}, {1}}, 3000);
        QCOMPARE(launched.size(), 2);
        // Only the end is compared, because the shell program and its options come before the
        // command.
        QVERIFY2(launched.first().endsWith(QStringLiteral("echo operators-test")), qPrintable(launched.first()));
        setShellLauncher(previous);
    }
};

// The Q_OBJECT class is defined in this source file, so its moc output has to be included here,
// after the class.
VARNIX_TEST_MAIN(TestOperators)
#include "tst_operators.moc"
