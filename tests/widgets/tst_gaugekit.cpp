/*
 * Draws the gauge into an image and reads single pixels back, so geometry and colours are checked
 * as painted. render() produces the image, colorAt() uses an item's own angle mapping to find the
 * pixel for a value, and distance() allows for small colour deviations from antialiasing. The
 * remaining checks need no pixels: the angle mapping, the tick list and the count of cache
 * rebuilds. Item settings take effect in the image only after another render().
 */
#include "TestMain.h"

// The dial kit, rendered into images: band spans at the angles of their
// values, needles, the frame at the rim, tick positions and the angle mapping.

#include "widgets/gauge/QcColorBand.h"
#include "widgets/gauge/QcDegreesItem.h"
#include "widgets/gauge/QcGaugeWidget.h"
#include "widgets/gauge/QcLabelItem.h"
#include "widgets/gauge/QcNeedleItem.h"
#include "widgets/gauge/QcValuesItem.h"

#include <QImage>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

// Largest difference over the three colour channels, ignoring alpha. For (255, 0, 0) and (250, 4,
// 0) it is 5, so a limit of 10 bounds each channel separately.
int distance(const QColor& a, const QColor& b)
{
    return qMax(qAbs(a.red() - b.red()), qMax(qAbs(a.green() - b.green()), qAbs(a.blue() - b.blue())));
}

// The image starts grey and DrawWindowBackground is left out of the flags, so pixels the gauge
// does not paint itself stay grey. bandNeedleAndFrame() relies on that for the corner outside the
// dial.
QImage render(QcGaugeWidget& gauge)
{
    QImage image(gauge.size(), QImage::Format_ARGB32);
    image.fill(Qt::gray);
    gauge.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The percentage is taken of the dial's radius: 91.5 on a dial 240 wide is 109.8 pixels from the
// centre. Rounding down picks the pixel that contains the point.
QColor colorAt(const QImage& image, const QcGaugeWidget& gauge, const QcItem& item, qreal value, qreal percent)
{
    const QRectF dial = gauge.dialRect();
    const QPointF p = QcItem::pointAt(dial, item.degreeOf(value), dial.width() / 2.0 * percent / 100.0);
    return image.pixelColor(int(std::floor(p.x())), int(std::floor(p.y())));
}

} // namespace

class TestGaugeKit : public QObject
{
    Q_OBJECT

private slots:
    void angleMapping_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("degree");
        // The mapping is linear and runs clockwise as values rise: 100 units cover 290 degrees, so
        // 50 gives 235 - 145 = 90. Values outside the range stop at its ends.
        QTest::newRow("low end") << 0.0 << 235.0;
        QTest::newRow("middle points up") << 50.0 << 90.0;
        QTest::newRow("high end") << 100.0 << -55.0;
        QTest::newRow("below the range") << -30.0 << 235.0;
        QTest::newRow("above the range") << 130.0 << -55.0;
    }

    void angleMapping()
    {
        QFETCH(double, value);
        QFETCH(double, degree);
        QcGaugeWidget gauge;
        QcNeedleItem* needle = gauge.addNeedle(95);
        needle->setDegreeRange(-55, 235);
        needle->setValueRange(0, 100);
        QCOMPARE(needle->degreeOf(value), degree);
    }

    void tickValues()
    {
        QCOMPARE(QcDegreesItem::tickValues(0, 8000, 2000), (QList<qreal>{0, 2000, 4000, 6000, 8000}));
        QCOMPARE(QcDegreesItem::tickValues(0, 1, 0.25f).size(), 5);
        // Within 1e-5 of a step the high end still gets its tick.
        QCOMPARE(QcDegreesItem::tickValues(0, 0.99999999f, 0.1f).size(), 11);
        // Zero, negative, infinite and NaN steps cannot lead from the low to the high end, so the
        // list must be empty.
        QVERIFY(QcDegreesItem::tickValues(0, 10, 0).isEmpty());
        QVERIFY(QcDegreesItem::tickValues(0, 10, -1).isEmpty());
        QVERIFY(QcDegreesItem::tickValues(0, 10, std::numeric_limits<float>::infinity()).isEmpty());
        QVERIFY(QcDegreesItem::tickValues(0, 10, std::numeric_limits<float>::quiet_NaN()).isEmpty());
    }

    void bandNeedleAndFrame()
    {
        QcGaugeWidget gauge;
        gauge.resize(300, 240);
        gauge.setBackgroundColor(Qt::white);
        gauge.setFrameColor(QColor(0, 0, 200));
        gauge.setFrameWidth(6);
        QcColorBand* band = gauge.addColorBand(94);
        band->setValueRange(0, 100);
        // Each number is the upper bound of its colour, and a span begins where the previous one
        // ended: 0 to 30, 30 to 70, 70 to 100. The samples at 15, 40 and 85 fall into one span
        // each.
        band->setColors({{QColor(255, 0, 0), 30.0f}, {QColor(0, 160, 0), 70.0f}, {QColor(250, 200, 0), 100.0f}});
        QcNeedleItem* needle = gauge.addNeedle(95);
        needle->setValueRange(0, 100);
        needle->setColor(QColor(200, 0, 200));
        needle->setCurrentValue(50);

        QImage image = render(gauge);
        // The dial is the centred square: 240 high, from x = 30.
        QCOMPARE(gauge.dialRect(), QRectF(30, 0, 240, 240));
        QVERIFY(distance(colorAt(image, gauge, *band, 15, 91.5), QColor(255, 0, 0)) <= 10);
        QVERIFY(distance(colorAt(image, gauge, *band, 40, 91.5), QColor(0, 160, 0)) <= 10);
        QVERIFY(distance(colorAt(image, gauge, *band, 85, 91.5), QColor(250, 200, 0)) <= 10);
        // In the gap at the bottom, no band: the background.
        QCOMPARE(image.pixelColor(150, 120 + 110), QColor(Qt::white));
        // The needle straight up from the centre for the middle value.
        for (int y : {110, 80, 60})
            QVERIFY(distance(image.pixelColor(150, y), QColor(200, 0, 200)) <= 10);
        // The frame at the rim, outside the dial the widget's background.
        QVERIFY(distance(image.pixelColor(150, 237), QColor(0, 0, 200)) <= 10);
        // The centre is at (150, 120) and the radius is 120, so a frame 6 wide covers distances
        // 114 to 120. This pixel is about 118 to the left of the centre.
        QVERIFY(distance(image.pixelColor(32, 120), QColor(0, 0, 200)) <= 10);
        QCOMPARE(image.pixelColor(5, 5), QColor(Qt::gray));

        // A transparent or NaN needle leaves the background.
        for (int i = 0; i < 2; ++i) {
            if (i == 0)
                needle->setColor(Qt::transparent);
            else {
                // The visible colour is restored first, so that in the second pass NaN alone has
                // to hide the needle.
                needle->setColor(QColor(200, 0, 200));
                needle->setCurrentValue(std::numeric_limits<float>::quiet_NaN());
            }
            image = render(gauge);
            for (int y : {110, 80, 60})
                QCOMPARE(image.pixelColor(150, y), QColor(Qt::white));
        }
        // A backward span draws nothing; the next span starts at the last bound.
        band->setColors({{QColor(255, 0, 0), 60.0f}, {QColor(0, 160, 0), 40.0f}, {QColor(0, 0, 0), 100.0f}});
        image = render(gauge);
        // Red reaches 60 and green's bound of 40 lies behind that, so black runs from 60 to 100.
        // The sample at 50 must still be red.
        QVERIFY(distance(colorAt(image, gauge, *band, 50, 91.5), QColor(255, 0, 0)) <= 10);
        QVERIFY(distance(colorAt(image, gauge, *band, 80, 91.5), QColor(0, 0, 0)) <= 10);
    }

    void cacheFollowsStaticSettingsOnly()
    {
        QcGaugeWidget gauge;
        gauge.resize(200, 200);
        QcDegreesItem* ticks = gauge.addDegrees(96);
        QcNeedleItem* needle = gauge.addNeedle(95);
        QcLabelItem* label = gauge.addLabel(65);
        render(gauge);
        const int built = gauge.cacheRebuilds();
        QCOMPARE(built, 1);
        // Needle values and label texts change often, so they must be drawn without rebuilding the
        // cache.
        needle->setCurrentValue(20);
        label->setText(QStringLiteral("20"));
        render(gauge);
        QCOMPARE(gauge.cacheRebuilds(), built);
        // A tick setting and, further down, the widget size belong to the cached part. Each change
        // costs one rebuild at the next render.
        ticks->setStep(5);
        render(gauge);
        QCOMPARE(gauge.cacheRebuilds(), built + 1);
        gauge.resize(220, 200);
        render(gauge);
        QCOMPARE(gauge.cacheRebuilds(), built + 2);
    }

    void labelsSitBelowTheCentre()
    {
        QcGaugeWidget gauge;
        gauge.resize(200, 200);
        gauge.setBackgroundColor(Qt::white);
        // Without a frame, the label is the one dark thing in the image. The grey corners are
        // lighter than the limit of 100 used below.
        gauge.setFrameWidth(0);
        QcLabelItem* label = gauge.addLabel(60);
        label->setColor(Qt::black);
        label->setSizeFactor(0.2f);
        label->setText(QStringLiteral("MMM"));
        const QImage image = render(gauge);
        int darkAbove = 0;
        int darkBelow = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                if (image.pixelColor(x, y).lightness() < 100)
                    ++(y < 100 ? darkAbove : darkBelow);
        QCOMPARE(darkAbove, 0);
        QVERIFY(darkBelow > 20);
    }
};

VARNIX_TEST_MAIN(TestGaugeKit)
#include "tst_gaugekit.moc"
