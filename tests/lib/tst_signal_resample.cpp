// Resampling, cursors, interpolation and polyline simplification.

#include "TestMain.h"
#include "TestUtil.h"
#include "lib/signal/AxisCursor.h"
#include "lib/signal/MultiResampler.h"
#include "lib/signal/PointListInterpolator.h"
#include "lib/signal/PolylineSimplifier.h"
#include "lib/signal/Resample.h"
#include "lib/signal/Resampler.h"

#include <QtTest>
#include <cmath>
#include <limits>

namespace {
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();
// Expected from both resample() and Resampler; ignoreMessage compares the whole text, so a changed
// wording must be changed here too.
const char* const EmptyMessage = "Empty vector provided for resampler";

// Largest vertical distance of the input points from the simplified polyline.
double maxDeviation(const QList<QPointF>& in, const QList<QPointF>& out)
{
    // Keeps a pointer to out, which must outlive it. With an empty out the interpolator returns x
    // itself, so the result would mean nothing; simplifyDenseCurve checks the size first.
    PointListInterpolator line(&out);
    double worst = 0.0;
    for (const QPointF& p : in)
        worst = std::max(worst, std::fabs(p.y() - line.valueAt(p.x())));
    return worst;
}
} // namespace

class TestSignalResample : public QObject
{
    Q_OBJECT

private slots:
    void resampleGrid_data();
    void resampleGrid();
    void resampleEmpty();
    void resampleLong();
    void resampler();
    void resamplerEmpty();
    void multiResampler();
    void interpolator_data();
    void interpolator();
    void interpolatorMovesBothWays();
    void axisCursor_data();
    void axisCursor();
    void simplify_data();
    void simplify();
    void simplifyDenseCurve();
    void simplifyBadTolerance();
};

void TestSignalResample::resampleGrid_data()
{
    QTest::addColumn<QList<double>>("time");
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<double>("rate");
    QTest::addColumn<int>("count");
    // 1 interpolates, 0 holds the last value; another mode writes 0 inside the time range.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<double>>("expected");
    const QList<double> t{0, 1, 2}, v{10, 20, 30};
    // The grid times are 0, 0.5, 1, 1.5, 2 and 2.5. The last stamp no longer counts as inside, so
    // the entry at 2 is NaN as well.
    QTest::newRow("interpolate") << t << v << 2.0 << 6 << 1 << QList<double>{10, 15, 20, 25, NaN, NaN};
    QTest::newRow("hold") << t << v << 2.0 << 6 << 0 << QList<double>{10, 10, 20, 20, NaN, NaN};
    QTest::newRow("other mode") << t << v << 2.0 << 6 << 2 << QList<double>{0, 0, 0, 0, NaN, NaN};
    // Time 0 lies before the first stamp and gives NaN; time 1 is halfway from 4 to 6 and gives 5.
    QTest::newRow("late start") << QList<double>{0.5, 1.5} << QList<double>{4, 6} << 1.0 << 4 << 1
                                << QList<double>{NaN, 5, NaN, NaN};
    // One sample spans no interval, so even the grid point right on it is NaN.
    QTest::newRow("one sample") << QList<double>{0} << QList<double>{3} << 1.0 << 3 << 0
                                << QList<double>{NaN, NaN, NaN};
    // Just the first two stamps have values, so the range ends at 1 and the third grid point is
    // NaN.
    QTest::newRow("values shorter") << t << QList<double>{10, 20} << 2.0 << 3 << 1 << QList<double>{10, 15, NaN};
    // At time 1 the later of the two samples wins: 20, not 10.
    QTest::newRow("repeated stamp") << QList<double>{0, 1, 1, 2} << QList<double>{0, 10, 20, 30} << 2.0 << 4 << 1
                                    << QList<double>{0, 5, 20, 25};
    QTest::newRow("no samples") << t << v << 2.0 << 0 << 1 << QList<double>{};
}

void TestSignalResample::resampleGrid()
{
    QFETCH(QList<double>, time);
    QFETCH(QList<double>, values);
    QFETCH(double, rate);
    QFETCH(int, count);
    QFETCH(int, mode);
    QFETCH(QList<double>, expected);
    // Longer than any count in the table, so out must also shrink and lose its old values.
    QList<double> out{1, 2, 3, 4, 5, 6, 7, 8, 9};
    resample(&time, &values, &out, rate, count, mode);
    VARNIX_FUZZY_COMPARE(out, expected, 1e-12);
}

void TestSignalResample::resampleEmpty()
{
    const QList<double> none, some{1, 2};
    QList<double> out{4, 5};
    QTest::ignoreMessage(QtDebugMsg, EmptyMessage);
    resample(&none, &some, &out, 10.0, 5, 1);
    QTest::ignoreMessage(QtDebugMsg, EmptyMessage);
    resample(&some, &none, &out, 10.0, 5, 0);
    // Empty input leaves out untouched, while a count of 0 clears it.
    QCOMPARE(out, (QList<double>{4, 5}));
}

void TestSignalResample::resampleLong()
{
    // A fine, uneven input onto a coarse grid and back: a straight line stays one.
    QList<double> t, v;
    double x = 0.0;
    for (int i = 0; i < 100000; ++i) {
        t.append(x);
        v.append(3.0 * x - 1.0);
        // Steps of 1 to 4 ms add up to 10 ms per four samples, about 250 s in all. The grid then
        // has some 25000 points, the last few of them past the end.
        x += 0.001 * (1 + i % 4);
    }
    QList<double> out;
    const int count = int(x * 100.0) + 10;
    resample(&t, &v, &out, 100.0, count, 1);
    QCOMPARE(out.size(), qsizetype(count));
    for (int i = 0; i < count; ++i) {
        const double ti = i / 100.0;
        // Strictly below: a grid point on the last stamp counts as outside, as in the table of
        // resampleGrid.
        if (ti < t.last())
            VARNIX_FUZZY_COMPARE_D(out[i], 3.0 * ti - 1.0, 1e-9);
        else
            QVERIFY(std::isnan(out[i]));
    }
}

void TestSignalResample::resampler()
{
    const QList<double> x{0, 1, 1, 3}, y{0, 10, 20, 40};
    Resampler r(&x, &y);
    // Before the first point its value holds, whatever the flag says. The flag matters past the
    // end: true gives 0, false keeps the last value.
    QCOMPARE(r.valueAt(-1, false), 0.0);
    QCOMPARE(r.valueAt(-1, true), 0.0);
    QCOMPARE(r.valueAt(0.5, false), 5.0);
    QCOMPARE(r.valueAt(1.0, false), 20.0); // repeated abscissa: the later point
    QCOMPARE(r.valueAt(2.0, false), 30.0);
    QCOMPARE(r.valueAt(3.0, false), 40.0);
    QCOMPARE(r.valueAt(5.0, true), 0.0);
    // The last abscissa itself still belongs to the range.
    QVERIFY(!r.isPastEnd(3.0));
    QVERIFY(r.isPastEnd(3.5));
    // The query at 5.0 moved the position to the end, so an earlier x gets the last value until
    // reset().
    QCOMPARE(r.valueAt(0.5, false), 40.0); // only moves forward
    r.reset();
    QCOMPARE(r.valueAt(0.5, false), 5.0);

    Resampler fromPoints(QVector<QPointF>{{1, 2}, {2, 4}});
    QCOMPARE(fromPoints.valueAt(0.0, false), 2.0);
    QCOMPARE(fromPoints.valueAt(1.5, false), 3.0);
    QCOMPARE(fromPoints.valueAt(9.0, false), 4.0);
    fromPoints.setPoints({{0, 0}, {10, 100}, {20, 0}});
    // setPoints() also restarts the position, which the query at 9.0 had left at the end. Halfway
    // from (10, 100) to (20, 0) gives 50.
    QCOMPARE(fromPoints.valueAt(15.0, true), 50.0);
}

void TestSignalResample::resamplerEmpty()
{
    const QList<double> none, some{1, 2};
    QTest::ignoreMessage(QtDebugMsg, EmptyMessage);
    Resampler r(&none, &some);
    // With no points there is no last value to hold, so false gives NaN, while true still gives 0.
    QVERIFY(std::isnan(r.valueAt(1.0, false)));
    QCOMPARE(r.valueAt(1.0, true), 0.0);
    QVERIFY(r.isPastEnd(0.0));

    QTest::ignoreMessage(QtDebugMsg, EmptyMessage);
    Resampler fromPoints{QVector<QPointF>{}};
    QVERIFY(std::isnan(fromPoints.valueAt(1.0, false)));

    // A default-constructed object acts like an empty one, but no message is expected from it.
    Resampler idle;
    QVERIFY(std::isnan(idle.valueAt(1.0, false)));
    QVERIFY(idle.isPastEnd(0.0));
}

void TestSignalResample::multiResampler()
{
    QList<double> x{0, 1, 2, 3};
    const QList<double> a{0, 10, 20, 30}, b{5, 5, 7};
    MultiResampler m(&x, {&a, &b}); // b is shorter: readable up to x = 2
    QCOMPARE(m.valuesAt(-1), (QVector<double>{0, 5}));
    QCOMPARE(m.valuesAt(0.5), (QVector<double>{5, 5}));
    // Both series share x but are read at their own values: 15 is halfway from 10 to 20, 6 halfway
    // from 5 to 7.
    QCOMPARE(m.valuesAt(1.5), (QVector<double>{15, 6}));
    QCOMPARE(m.valuesAt(2.0), (QVector<double>{30, 7})); // last element of each series
    // Needed before asking for a smaller x again.
    m.reset();
    QCOMPARE(m.valuesAt(1.0), (QVector<double>{10, 5}));

    const QList<double> none;
    MultiResampler empty(&x, {&a, &none});
    const QVector<double> v = empty.valuesAt(1.0);
    // One empty series spoils the results of all, yet the vector keeps one entry per series.
    QCOMPARE(v.size(), 2);
    QVERIFY(std::isnan(v[0]) && std::isnan(v[1]));
}

void TestSignalResample::interpolator_data()
{
    QTest::addColumn<QList<QPointF>>("points");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("expected");
    const QList<QPointF> line{{0, 0}, {10, 100}};
    QTest::newRow("inside") << line << 5.0 << 50.0;
    QTest::newRow("below holds") << line << -3.0 << 0.0;
    QTest::newRow("above holds") << line << 12.0 << 100.0;
    QTest::newRow("at the end") << line << 10.0 << 100.0;
    QTest::newRow("NaN") << line << NaN << NaN;
    QTest::newRow("empty returns x") << QList<QPointF>{} << 7.25 << 7.25;
    QTest::newRow("one point") << QList<QPointF>{{3, 9}} << -100.0 << 9.0;
    // Two points at x = 5 form a jump. Below it the first pair counts, 4 / 5 * 10 = 8; above it
    // the second, 20 + 2.5 / 5 * 10 = 25.
    const QList<QPointF> step{{0, 0}, {5, 10}, {5, 20}, {10, 30}};
    QTest::newRow("step: at the repeated x") << step << 5.0 << 20.0;
    QTest::newRow("step: below it") << step << 4.0 << 8.0;
    QTest::newRow("step: above it") << step << 7.5 << 25.0;
}

void TestSignalResample::interpolator()
{
    QFETCH(QList<QPointF>, points);
    QFETCH(double, x);
    QFETCH(double, expected);
    PointListInterpolator fresh(&points);
    VARNIX_FUZZY_COMPARE_D(fresh.valueAt(x), expected, 1e-12);
    // The same answer with the cache sitting at the other end.
    PointListInterpolator moved(&points);
    moved.valueAt(1e9);
    VARNIX_FUZZY_COMPARE_D(moved.valueAt(x), expected, 1e-12);
}

void TestSignalResample::interpolatorMovesBothWays()
{
    QList<QPointF> pts;
    for (int i = 0; i <= 100; ++i)
        pts.append(QPointF(i, i * i));
    PointListInterpolator p(&pts);
    // The jumps go back and forth, so the cached segment has to move in both directions.
    for (double x : {50.5, 2.5, 99.5, 0.0, 100.0, 37.25}) {
        const int i = int(std::floor(x));
        // The line from i * i to (i + 1) * (i + 1) rises by 2 * i + 1. At 2.5 this gives 4 + 0.5 *
        // 5 = 6.5. No segment starts at 100, so the last value is used there.
        const double expected = i >= 100 ? 10000.0 : i * i + (x - i) * (2 * i + 1);
        VARNIX_FUZZY_COMPARE_D(p.valueAt(x), expected, 1e-12);
    }
    // The interpolator reads the list through its pointer, so it sees the change at once and must
    // check its cached position. (0, 0), (1, 1) and (2, 4) remain.
    pts.resize(3); // the list became shorter than the cached segment
    QCOMPARE(p.valueAt(50.0), 4.0);
    QCOMPARE(p.valueAt(1.5), 2.5);
}

void TestSignalResample::axisCursor_data()
{
    QTest::addColumn<QList<double>>("axis");
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("x");
    QTest::addColumn<float>("expected");
    const QList<double> a{0, 10, 20};
    // The result is the signed distance from the indexed point as a share of the interval on that
    // side: (15 - 10) / 10 = 0.5, and 5 below gives -0.5.
    QTest::newRow("above") << a << 1 << 15.0 << 0.5f;
    QTest::newRow("below") << a << 1 << 5.0 << -0.5f;
    QTest::newRow("on the point") << a << 1 << 10.0 << 0.0f;
    // No interval lies beyond the last point, so the result is infinite; its sign tells the side.
    QTest::newRow("past the last") << a << 2 << 25.0 << std::numeric_limits<float>::infinity();
    QTest::newRow("before the first") << a << 0 << -1.0 << -std::numeric_limits<float>::infinity();
    QTest::newRow("NaN") << a << 1 << NaN << std::numeric_limits<float>::quiet_NaN();
    // At index 0 a NaN is answered like a value before the axis, unlike at an inner index.
    QTest::newRow("NaN at the start") << a << 0 << NaN << -std::numeric_limits<float>::infinity();
    QTest::newRow("empty axis") << QList<double>{} << 0 << 1.0 << -1.0f;
    QTest::newRow("index outside") << a << 3 << 1.0 << std::numeric_limits<float>::quiet_NaN();
}

void TestSignalResample::axisCursor()
{
    QFETCH(QList<double>, axis);
    QFETCH(int, index);
    QFETCH(double, x);
    QFETCH(float, expected);
    AxisCursor c;
    // Without an axis the check fails with -1; setAxis() gives the same code for an empty one.
    QCOMPARE(c.checkAxis(), -1);
    QCOMPARE(c.setAxis(&axis), axis.isEmpty() ? -1 : 0);
    QCOMPARE(c.index, 0);
    // Set after setAxis(), which starts at 0. One row puts it past the end, and fraction() must
    // cope.
    c.index = index;
    const float f = c.fraction(x);
    if (std::isnan(expected))
        QVERIFY(std::isnan(f));
    else
        QCOMPARE(f, expected);
}

void TestSignalResample::simplify_data()
{
    QTest::addColumn<QList<QPointF>>("points");
    QTest::addColumn<double>("tolerance");
    // Vertices need not be input points. In "offset shared" the chord misses the middle by 0.1 and
    // moves up by 0.1 / 4 = 0.025, which cuts the largest error to 0.075.
    QTest::addColumn<QList<QPointF>>("expected");
    QTest::newRow("straight line") << QList<QPointF>{{0, 1}, {1, 3}, {2, 5}, {3, 7}, {4, 9}} << 0.01
                                   << QList<QPointF>{{0, 1}, {4, 9}};
    // Fewer than two points make no line, so the result is empty.
    QTest::newRow("single point") << QList<QPointF>{{1, 1}} << 0.1 << QList<QPointF>{};
    QTest::newRow("none") << QList<QPointF>{} << 0.1 << QList<QPointF>{};
    QTest::newRow("peak kept") << QList<QPointF>{{0, 0}, {1, 1}, {2, 0}} << 0.1
                               << QList<QPointF>{{0, 0}, {1, 1}, {2, 0}};
    // One chord within tolerance: both ends move up by half the peak residual / 2.
    QTest::newRow("offset shared") << QList<QPointF>{{0, 0}, {1, 0.1}, {2, 0}} << 0.2
                                   << QList<QPointF>{{0, 0.025}, {2, 0.025}};
    // Split at the worst point; the kept middle vertex averages both offsets.
    QTest::newRow("two chords") << QList<QPointF>{{0, 0}, {1, 0.1}, {2, 0}, {3, 5}, {4, 10}} << 0.2
                                << QList<QPointF>{{0, 0.025}, {2, 0.025}, {4, 10}};
    // Both points have the same x, so the chord has no slope to compute; the two come back
    // unchanged.
    QTest::newRow("vertical chord") << QList<QPointF>{{0, 0}, {0, 1}} << 0.1 << QList<QPointF>{{0, 0}, {0, 1}};
}

void TestSignalResample::simplify()
{
    QFETCH(QList<QPointF>, points);
    QFETCH(double, tolerance);
    QFETCH(QList<QPointF>, expected);
    VARNIX_FUZZY_COMPARE(simplifyPolyline(points, tolerance), expected, 1e-9);
}

void TestSignalResample::simplifyDenseCurve()
{
    // A sensor characteristic at 1 mV steps from 0 V to 4.9 V.
    QList<QPointF> curve;
    for (int mv = 0; mv <= 4900; ++mv) {
        const double u = mv / 1000.0;
        // The exponential term bends the curve sharply near 0 V and fades soon after, so the
        // vertices cannot be spread evenly.
        curve.append(QPointF(u, 150.0 - 60.0 * u + 8.0 * u * u - 40.0 * std::exp(-3.0 * u)));
    }
    const QList<QPointF> out = simplifyPolyline(curve, 0.2);
    QVERIFY(out.size() > 3);
    // The upper limit shows that 4901 points really shrink; the lower one rules out a bare chord.
    QVERIFY(out.size() < 60);
    // The ends keep their x, so the range stays covered. Their y may move with the chord's offset
    // and is not compared.
    QCOMPARE(out.first().x(), 0.0);
    QCOMPARE(out.last().x(), 4.9);
    // Rising x is also what maxDeviation needs to look up values on the result.
    for (qsizetype i = 1; i < out.size(); ++i)
        QVERIFY(out[i].x() > out[i - 1].x());
    // Though vertices move, the tolerance still has to hold at each input point.
    QVERIFY2(maxDeviation(curve, out) <= 0.2, qPrintable(QString::number(maxDeviation(curve, out))));

    // Sharp teeth need a vertex at every point.
    QList<QPointF> teeth;
    for (int i = 0; i < 2001; ++i)
        teeth.append(QPointF(i, (i % 2) ? 1.0 : 0.0));
    QCOMPARE(simplifyPolyline(teeth, 0.1).size(), teeth.size());
}

void TestSignalResample::simplifyBadTolerance()
{
    const QList<QPointF> pts{{0, 0}, {1, 1}, {2, 0}};
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("tolerance must be positive"));
    // A bad tolerance returns the input unchanged.
    QCOMPARE(simplifyPolyline(pts, 0.0), pts);
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("tolerance must be positive"));
    // NaN is neither above nor below zero, so a plain test for <= 0 would let it through.
    QCOMPARE(simplifyPolyline(pts, NaN), pts);
}

VARNIX_TEST_MAIN(TestSignalResample)
#include "tst_signal_resample.moc"
