#include "TestMain.h"

#include "analysis/PixelReducedCurve.h"

#include <QtTest>
#include <cmath>
#include <limits>
#include <qcustomplot.h>

namespace {

constexpr int sampleCount = 200000;
constexpr int spikeIndex = 123457;

// A smooth curve over sampleCount samples with one sample far above its
// neighbours; monotonic: the key rises with the sample, otherwise it runs up
// and down like an engine speed over a pull. fromSource: drawn from SI lists
// through display factors (as the main graph does), behind a few samples before
// the first one drawn (t < 0, values far off the curve) that must not show.
void fillCurve(PixelReducedCurve* curve, bool monotonic, int gapIndex = -1, int count = sampleCount,
               bool fromSource = false)
{
    constexpr int lead = 10;
    constexpr double keyFactor = 30.0 / M_PI;
    constexpr double valueFactor = 1e-3;
    constexpr double valueOffset = 2.5;
    QVector<double> t(count), key(count), value(count);
    for (int i = 0; i < count; ++i) {
        const double x = double(i) / count;
        t[i] = i;
        key[i] = monotonic ? 1000.0 + 6000.0 * x : 4000.0 + 3000.0 * std::sin(6.0 * M_PI * x);
        value[i] = 50.0 + 20.0 * std::sin(10.0 * M_PI * x);
    }
    value[spikeIndex] = 500.0;
    if (gapIndex >= 0)
        value[gapIndex] = std::numeric_limits<double>::quiet_NaN();
    if (!fromSource) {
        curve->setData(t, key, value, true);
        return;
    }
    QList<double> ts, keySi, valueSi;
    for (int i = -lead; i < 0; ++i) {
        ts.append(i);
        keySi.append(key[0] / keyFactor);
        valueSi.append(1e9);
    }
    for (int i = 0; i < count; ++i) {
        ts.append(t[i]);
        keySi.append(key[i] / keyFactor);
        valueSi.append((value[i] - valueOffset) / valueFactor);
    }
    curve->setSource(ts, {keySi, keyFactor, 0.0, true}, {valueSi, valueFactor, valueOffset, true}, lead, count);
}

bool containsSample(const QCPCurveDataContainer& data, double t)
{
    auto it = data.findBegin(t, false);
    return it != data.constEnd() && it->t == t;
}

// The curve's full point at sample t (t counts the samples from 0).
QCPCurveData sampleAt(const QCPCurve* curve, double t)
{
    return PixelReducedCurve::Samples(curve).at(int(t));
}

} // namespace

class TestPixelReducedCurve : public QObject
{
    Q_OBJECT

private slots:
    void keepsSpikeAndEnds_data();
    void keepsSpikeAndEnds();
    void reducesAgainOnRangeAndSize();
    void fullDataStaysForReaders_data();
    void fullDataStaysForReaders();
    void zoomReducesInTheBackground_data();
    void zoomReducesInTheBackground();
    void pictureAtPrintSizeKeepsScreenReduction_data();
    void pictureAtPrintSizeKeepsScreenReduction();
    void blocksGiveThePointByPointReduction_data();
    void blocksGiveThePointByPointReduction();
};

void TestPixelReducedCurve::keepsSpikeAndEnds_data()
{
    QTest::addColumn<bool>("monotonic");
    QTest::addColumn<int>("gapIndex");
    QTest::addColumn<bool>("fromSource");
    QTest::newRow("rising key") << true << -1 << false;
    QTest::newRow("key turning back") << false << -1 << false;
    QTest::newRow("rising key with a gap") << true << 777 << false;
    QTest::newRow("key turning back with a gap") << false << 99999 << false;
    QTest::newRow("source, rising key with a gap") << true << 777 << true;
    QTest::newRow("source, key turning back") << false << -1 << true;
}

void TestPixelReducedCurve::keepsSpikeAndEnds()
{
    QFETCH(bool, monotonic);
    QFETCH(int, gapIndex);
    QFETCH(bool, fromSource);
    QCustomPlot plot;
    plot.resize(800, 500);
    auto* curve = new PixelReducedCurve(plot.xAxis, plot.yAxis);
    fillCurve(curve, monotonic, gapIndex, sampleCount, fromSource);
    plot.rescaleAxes();
    plot.replot(QCustomPlot::rpImmediateRefresh);

    const QSharedPointer<QCPCurveDataContainer> drawn = curve->drawnData();
    QVERIFY(drawn != curve->data());
    // A few points per pixel column, not one per sample.
    QVERIFY2(drawn->size() < sampleCount / 10, qPrintable(QString::number(drawn->size())));
    QVERIFY(containsSample(*drawn, 0));
    QVERIFY(containsSample(*drawn, sampleCount - 1));
    QVERIFY(containsSample(*drawn, spikeIndex));
    QCOMPARE(drawn->findBegin(spikeIndex, false)->value, 500.0);
    if (gapIndex >= 0) {
        QVERIFY(containsSample(*drawn, gapIndex));
        QVERIFY(std::isnan(drawn->findBegin(gapIndex, false)->value));
    }
    // Every drawn point is a sample of the curve, in sample order.
    double previous = -1.0;
    for (const QCPCurveData& p : *drawn) {
        QVERIFY(p.t > previous);
        previous = p.t;
        const QCPCurveData full = sampleAt(curve, p.t);
        QCOMPARE(full.t, p.t);
        QCOMPARE(full.key, p.key);
        if (!std::isnan(p.value))
            QCOMPARE(full.value, p.value);
    }
}

void TestPixelReducedCurve::reducesAgainOnRangeAndSize()
{
    QCustomPlot plot;
    plot.resize(800, 500);
    plot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    auto* curve = new PixelReducedCurve(plot.xAxis, plot.yAxis);
    fillCurve(curve, true);
    plot.rescaleAxes();
    plot.replot(QCustomPlot::rpImmediateRefresh);
    const int wide = curve->drawnData()->size();

    // Zoomed into the spike's neighbourhood: more of the samples there show.
    const double spikeKey = sampleAt(curve, spikeIndex).key;
    plot.xAxis->setRange(spikeKey - 5.0, spikeKey + 5.0);
    plot.replot(QCustomPlot::rpImmediateRefresh);
    const auto zoomed = curve->drawnData();
    QVERIFY(containsSample(*zoomed, spikeIndex));
    QVERIFY(containsSample(*zoomed, spikeIndex - 1));
    QVERIFY(containsSample(*zoomed, spikeIndex + 1));

    // Back to the whole range on a narrower plot: fewer columns, fewer points.
    plot.rescaleAxes();
    plot.resize(300, 500);
    QTRY_COMPARE(plot.viewport().width(), 300);
    plot.replot(QCustomPlot::rpImmediateRefresh);
    QVERIFY(curve->drawnData()->size() < wide);
    QVERIFY(containsSample(*curve->drawnData(), spikeIndex));

    // Switched off, it draws every sample.
    curve->setReductionEnabled(false);
    QCOMPARE(curve->drawnData(), curve->data());
    QCOMPARE(curve->drawnData()->size(), sampleCount);
}

void TestPixelReducedCurve::fullDataStaysForReaders_data()
{
    QTest::addColumn<bool>("fromSource");
    QTest::newRow("own data") << false;
    QTest::newRow("source") << true;
}

void TestPixelReducedCurve::fullDataStaysForReaders()
{
    QFETCH(bool, fromSource);
    QCustomPlot plot;
    plot.resize(800, 500);
    auto* curve = new PixelReducedCurve(plot.xAxis, plot.yAxis);
    fillCurve(curve, true, 777, sampleCount, fromSource);
    plot.rescaleAxes();
    plot.replot(QCustomPlot::rpImmediateRefresh);
    QCOMPARE(PixelReducedCurve::Samples(curve).size(), sampleCount);
    QCOMPARE(curve->dataCount(), sampleCount);
    QCOMPARE(sampleAt(curve, spikeIndex + 1).t, double(spikeIndex + 1));
    // Readers look a sample up by time as in the curve's own data.
    for (double t : {-5.0, 0.0, 0.5, double(spikeIndex), sampleCount + 5.0}) {
        const int index = PixelReducedCurve::Samples(curve).findBegin(t);
        QCOMPARE(curve->findBegin(t, true), index);
        QCOMPARE(index, std::clamp(int(std::ceil(t)) - 1, 0, sampleCount - 1));
    }
    // The library's ranges (rescale) are those of the points drawn.
    auto* reference = new QCPCurve(plot.xAxis, plot.yAxis);
    curve->setReductionEnabled(false);
    reference->setData(curve->drawnData());
    curve->setReductionEnabled(true);
    for (QCP::SignDomain domain : {QCP::sdBoth, QCP::sdPositive, QCP::sdNegative}) {
        bool found = false, expectedFound = false;
        const QCPRange keys = curve->getKeyRange(found, domain);
        const QCPRange expectedKeys = reference->getKeyRange(expectedFound, domain);
        QCOMPARE(found, expectedFound);
        if (found) {
            QCOMPARE(keys.lower, expectedKeys.lower);
            QCOMPARE(keys.upper, expectedKeys.upper);
        }
        const QCPRange values = curve->getValueRange(found, domain, QCPRange(2000.0, 3000.0));
        const QCPRange expectedValues = reference->getValueRange(expectedFound, domain, QCPRange(2000.0, 3000.0));
        QCOMPARE(found, expectedFound);
        if (found) {
            QCOMPARE(values.lower, expectedValues.lower);
            QCOMPARE(values.upper, expectedValues.upper);
        }
    }
    plot.removePlottable(reference);
    if (fromSource) {
        // No copy of the points in the curve itself.
        QVERIFY(curve->data()->isEmpty());
    }

    // New data of the same length: the next draw reduces the new data.
    QVector<double> t(sampleCount), key(sampleCount), value(sampleCount, 1.0);
    for (int i = 0; i < sampleCount; ++i) {
        t[i] = i;
        key[i] = 1000.0 + 6000.0 * i / sampleCount;
    }
    if (fromSource) {
        curve->setSource(t, {key}, {value}, 0, sampleCount);
    } else {
        curve->setData(t, key, value, true);
        curve->invalidateReduction();
    }
    plot.replot(QCustomPlot::rpImmediateRefresh);
    QCOMPARE(curve->drawnData()->findBegin(spikeIndex, false)->value, 1.0);
}

// A curve too large to reduce within a frame: after a zoom the screen draws the
// last reduction while the new one is made on the thread pool; it arrives equal
// to one made at once, and a result for a view already left is dropped.
void TestPixelReducedCurve::zoomReducesInTheBackground_data()
{
    QTest::addColumn<bool>("fromSource");
    QTest::newRow("own data") << false;
    QTest::newRow("source") << true;
}

void TestPixelReducedCurve::zoomReducesInTheBackground()
{
    QFETCH(bool, fromSource);
    QCustomPlot plot;
    plot.resize(800, 500);
    plot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    auto* curve = new PixelReducedCurve(plot.xAxis, plot.yAxis);
    fillCurve(curve, false, -1, 2 * PixelReducedCurve::BackgroundPointCount, fromSource);
    plot.rescaleAxes();
    plot.replot(QCustomPlot::rpImmediateRefresh);
    // New data: nothing to show meanwhile, so reduced at once.
    QVERIFY(curve->reductionIsCurrent());
    QVERIFY(!curve->reductionPending());
    const QSharedPointer<QCPCurveDataContainer> whole = curve->lastReduction();

    const QCPRange all = plot.xAxis->range();
    plot.xAxis->setRange(all.lower, all.center());
    plot.replot(QCustomPlot::rpImmediateRefresh);
    QVERIFY(curve->reductionPending());
    QVERIFY(!curve->reductionIsCurrent());
    QCOMPARE(curve->lastReduction(), whole);
    // A second zoom before the first one's result is in.
    const double spikeKey = sampleAt(curve, spikeIndex).key;
    plot.xAxis->setRange(spikeKey - 20.0, spikeKey + 20.0);
    plot.replot(QCustomPlot::rpImmediateRefresh);
    QTRY_VERIFY(!curve->reductionPending());
    QVERIFY(curve->reductionIsCurrent());

    const auto keyPixel = [&plot](double k) { return plot.xAxis->coordToPixel(k); };
    const auto valuePixel = [&plot](double v) { return plot.yAxis->coordToPixel(v); };
    const QVector<QCPCurveData> expected = fromSource
        ? PixelReducedCurve::reduce(curve->source(), keyPixel, valuePixel, 0.45)
        : PixelReducedCurve::reduce(*curve->data(), keyPixel, valuePixel, 0.45);
    const QSharedPointer<QCPCurveDataContainer> got = curve->lastReduction();
    QCOMPARE(got->size(), int(expected.size()));
    for (int i = 0; i < got->size(); ++i) {
        const QCPCurveData& p = *(got->constBegin() + i);
        QCOMPARE(p.t, expected[i].t);
        QCOMPARE(p.key, expected[i].key);
        QCOMPARE(p.value, expected[i].value);
    }
    QVERIFY(containsSample(*got, spikeIndex));
    QCOMPARE(PixelReducedCurve::Samples(curve).size(), 2 * PixelReducedCurve::BackgroundPointCount);

    // A picture at another size is reduced at once, for its own size, and the
    // screen keeps its reduction.
    const QPixmap picture = plot.toPixmap(400, 250);
    QVERIFY(!picture.isNull());
    QVERIFY(!curve->reductionPending());
    QCOMPARE(curve->lastReduction(), got);
}

void TestPixelReducedCurve::pictureAtPrintSizeKeepsScreenReduction_data()
{
    QTest::addColumn<bool>("fromSource");
    QTest::newRow("own data") << false;
    QTest::newRow("source") << true;
}

void TestPixelReducedCurve::pictureAtPrintSizeKeepsScreenReduction()
{
    QFETCH(bool, fromSource);
    QCustomPlot plot;
    plot.resize(800, 500);
    auto* curve = new PixelReducedCurve(plot.xAxis, plot.yAxis);
    curve->setPen(QPen(Qt::red, 1));
    fillCurve(curve, true, -1, sampleCount, fromSource);
    plot.rescaleAxes();
    plot.replot(QCustomPlot::rpImmediateRefresh);
    const auto screen = curve->drawnData();

    // A report picture: another size, drawn at five device pixels per plot pixel.
    const QPixmap picture = plot.toPixmap(900, 470, 5.0);
    QCOMPARE(picture.size(), QSize(4500, 2350));
    // The one-sample spike (the only sample above 100, the top of the value
    // range) is drawn in the upper third of the picture.
    const QImage image = picture.toImage();
    int spikePixels = 0;
    for (int y = 0; y < image.height() / 3; ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            spikePixels += c.red() > 150 && c.green() < 100 && c.blue() < 100 ? 1 : 0;
        }
    QVERIFY(spikePixels > 0);
    // Back on the screen, the next replot draws the reduction it had.
    plot.replot(QCustomPlot::rpImmediateRefresh);
    QCOMPARE(curve->drawnData(), screen);
}

void TestPixelReducedCurve::blocksGiveThePointByPointReduction_data()
{
    // Keys: 0 rising, 1 falling, 2 up and down with plateaus, 3 a few samples
    // per column with steps back, 4 rising with a jitter over column bounds. Maps with linear roundings: lower, size, width,
    // left, reversed.
    QTest::addColumn<int>("keys");
    QTest::addColumn<QList<double>>("map");
    QTest::addColumn<bool>("gaps");
    const QList<double> whole{0.0, 1000.0, 997.0, 51.0, 0.0};
    QTest::newRow("rising") << 0 << whole << false;
    QTest::newRow("rising, NaN keys and values") << 0 << whole << true;
    QTest::newRow("falling, reversed axis") << 1 << whole << true;
    QTest::newRow("up and down, plateaus") << 2 << whole << true;
    QTest::newRow("few per column, steps back") << 3 << QList<double>{0.0, 1000.0, 1933.0, 0.5, 0.0} << false;
    QTest::newRow("jitter over column bounds") << 4 << whole << false;
    QTest::newRow("zoomed far in, most off the plot") << 0 << QList<double>{401.3, 0.37, 800.0, 10.0, 0.0} << true;
    QTest::newRow("empty range") << 0 << QList<double>{500.0, 0.0, 800.0, 10.0, 0.0} << false;
}

void TestPixelReducedCurve::blocksGiveThePointByPointReduction()
{
    QFETCH(int, keys);
    QFETCH(QList<double>, map);
    QFETCH(bool, gaps);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr int count = 50000;
    QVector<double> t(count), key(count), value(count);
    for (int i = 0; i < count; ++i) {
        const double x = double(i) / count;
        t[i] = i;
        switch (keys) {
        case 0:
            key[i] = 1000.0 * x;
            break;
        case 1:
            key[i] = 1000.0 * (1.0 - x);
            break;
        case 2:
            key[i] = std::round(500.0 + 450.0 * std::sin(5.0 * M_PI * x));
            break;
        case 3:
            key[i] = 1000.0 * x - (i % 7 == 3 ? 0.04 : 0.0);
            break;
        default:
            key[i] = 1000.0 * x + (i % 2 ? 0.3 : -0.3);
            break;
        }
        value[i] = 50.0 + 20.0 * std::sin(40.0 * M_PI * x) + (i % 13) * 0.1;
        if (gaps && i % 4999 == 17)
            value[i] = nan;
        if (gaps && i % 7919 == 5)
            key[i] = nan;
    }
    QCPCurveDataContainer data;
    QVector<QCPCurveData> points;
    for (int i = 0; i < count; ++i)
        points.append(QCPCurveData(t[i], key[i], value[i]));
    data.set(points, true);
    const double lower = map[0], size = map[1], width = map[2], left = map[3];
    const bool reversed = map[4] != 0.0 || keys == 1;
    const auto keyPixel = [=](double k) { return (reversed ? lower + size - k : k - lower) / size * width + left; };
    const auto valuePixel = [](double v) { return 300.0 - v * 2.0; };
    const QVector<QCPCurveData> expected = PixelReducedCurve::reduce(data, keyPixel, valuePixel, 0.45);
    const QVector<QCPCurveData> got = PixelReducedCurve::reduce(data, keyPixel, valuePixel, 0.45, true);
    QVERIFY(expected.size() > 8);
    QCOMPARE(got.size(), expected.size());
    for (qsizetype i = 0; i < got.size(); ++i)
        QVERIFY2(got[i].t == expected[i].t, qPrintable(QString::number(i)));
}

VARNIX_TEST_MAIN(TestPixelReducedCurve)
#include "tst_pixelreducedcurve.moc"
