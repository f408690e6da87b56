/*
 * Exercises a plot with two curves on separate value axes: its ranges, point order, channel
 * pairing, labels and exported picture. Each test builds its own plot, feeds it plain lists or a
 * pair of channels, and reads the curves and axes back. Channels are made with raw SI samples, so
 * what the plot holds is compared with the converted display values. The one-time setup prepares
 * home, units, settings and colours before the tests run.
 */
#include "LogCapture.h"
#include "TestMain.h"
#include "TestUtil.h"

#include "analysis/VectorScatterPlot.h"
#include "app/MySettings.h"
#include "channels/ChannelSetup.h"
#include "lib/Units.h"
#include "lib/ui/AppColors.h"
#include "runs/VectorChannel.h"

#include <QImage>
#include <QtTest>

#include <memory>

namespace {

// Scans row by row and stops at the first pixel whose red, green and blue each lie within 24 of
// the wanted colour. For (6, 82, 9) that accepts green from 58 to 106. An empty image gives false.
bool scatterImageHasColor(const QImage& image, const QColor& color)
{
    constexpr int tolerance = 24;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor p = image.pixelColor(x, y);
            if (std::abs(p.red() - color.red()) <= tolerance && std::abs(p.green() - color.green()) <= tolerance
                && std::abs(p.blue() - color.blue()) <= tolerance)
                return true;
        }
    return false;
}

// A channel of raw SI values at 10 Hz on the given time channel.
std::unique_ptr<VectorChannel> scatterChannel(const QString& name, Quantity quantity, const QList<double>& values,
                                              VectorChannel* time)
{
    ChannelSetup setup;
    setup.key = name;
    setup.displayName = name;
    setup.unitType = quantity;
    setup.unit = Units::defaultUnit(quantity);
    auto channel = std::make_unique<VectorChannel>(&setup, 10.0, time);
    // Assigning through the returned reference replaces the whole sample list, so the channel is
    // exactly as long as the given values.
    channel->getRawValuesForWrite() = values;
    return channel;
}

} // namespace

class TestVectorScatterPlot : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestUtil::TemporaryHome> home;

private slots:
    void initTestCase()
    {
        // The temporary home has to exist before the settings instance is requested, so that
        // settings are not set up against the real home directory.
        home = std::make_unique<TestUtil::TemporaryHome>();
        Units::init();
        MySettings::instance();
        AppColors::init(false);
    }

    // Both value axes cover both curves; clearing a curve keeps ranges and labels.
    void unifyAndClear()
    {
        VectorScatterPlot plot;
        plot.setCurveData(0, QStringLiteral("left"), {0, 1, 2}, {1, 2, 3});
        plot.setCurveData(1, QStringLiteral("right"), {0, 1, 2}, {-5, 0, 10});
        // The left axis still fits its own values 1 to 3 here, which proves that the -5 below
        // comes from unifyYRanges() and not from setCurveData().
        QVERIFY(plot.yAxis->range().lower > 0);
        plot.unifyYRanges();
        // The union of 1..3 and -5..10 is -5..10, and both value axes must carry it.
        QCOMPARE(plot.yAxis->range().lower, -5.0);
        QCOMPARE(plot.yAxis->range().upper, 10.0);
        QCOMPARE(plot.yAxis2->range(), plot.yAxis->range());
        const QCPRange x = plot.xAxis->range();
        // The replot after clearing gives the plot a chance to rescale; the checks below would
        // then see ranges that shrank to the remaining curve.
        plot.clearCurve(1);
        plot.replot();
        QCOMPARE(plot.curve(1)->dataCount(), 0);
        QCOMPARE(plot.curve(0)->dataCount(), 3);
        QCOMPARE(plot.yAxis2->range().upper, 10.0);
        QCOMPARE(plot.xAxis->range(), x);
        QCOMPARE(plot.yAxis2->label(), QStringLiteral("right"));
        QVERIFY(plot.yAxis2->visible());
    }

    // Points keep their given order (a curve, not a graph); the shorter list sets the count.
    void pointsByPosition()
    {
        VectorScatterPlot plot;
        plot.setCurveData(0, QStringLiteral("y"), {3, 1, 2, 0}, {10, 20, 30});
        // Four keys meet three values, so the last key, 0, is dropped.
        QCOMPARE(plot.curve(0)->dataCount(), 3);
        QList<double> keys;
        for (auto it = plot.curve(0)->data()->constBegin(); it != plot.curve(0)->data()->constEnd(); ++it)
            keys << it->key;
        // A container sorted by key would return 1, 2, 3 here.
        QCOMPARE(keys, QList<double>({3, 1, 2}));
        // The dropped key must not count for the range either: with it the lower bound would be 0
        // instead of 1.
        QCOMPARE(plot.xAxis->range(), QCPRange(1, 3));
    }

    void setChannels_data()
    {
        // Both time channels hold the same numbers, so the two rows differ only in whether the
        // channels share one time object. The warning therefore depends on identity, not on
        // content.
        QTest::addColumn<bool>("sameTime");
        QTest::newRow("one time vector") << true;
        QTest::newRow("different time vectors") << false;
    }

    // Curve 0 pairs the values in display units; labels are the channels' names with units.
    void setChannels()
    {
        QFETCH(bool, sameTime);
        auto time = scatterChannel(QStringLiteral("time"), QuantityTime, {0, 0.1, 0.2, 0.3}, nullptr);
        auto otherTime = scatterChannel(QStringLiteral("time2"), QuantityTime, {0, 0.1, 0.2, 0.3}, nullptr);
        auto speed = scatterChannel(QStringLiteral("speed"), QuantitySpeed, {10, 20, 30, 25}, time.get());
        auto power = scatterChannel(QStringLiteral("power"), QuantityPower, {1000, 4000, 9000, 6000},
                                    sameTime ? time.get() : otherTime.get());
        VectorScatterPlot plot;
        // Curve 1 is filled beforehand so that the last checks can show that setChannels() leaves
        // its points and its axis label alone.
        plot.setCurveData(1, QStringLiteral("kept"), {0, 1}, {0, 1});
        LogCapture log;
        plot.setChannels(speed.get(), power.get());
        QCOMPARE(log.count(QStringLiteral("scatter plot different time vectors")), sameTime ? 0 : 1);
        QCOMPARE(plot.curve(0)->dataCount(), 4);
        const QList<double> xs = speed->getValues();
        const QList<double> ys = power->getValues();
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(plot.curve(0)->data()->at(i)->key, xs.at(i));
            QCOMPARE(plot.curve(0)->data()->at(i)->value, ys.at(i));
        }
        QCOMPARE(plot.yAxis->label(), power->getDisplayNameWithUnit());
        QCOMPARE(plot.xAxis->label(), speed->getDisplayNameWithUnit());
        QVERIFY(plot.yAxis->label().startsWith(QStringLiteral("power [")));
        // Power is smallest at sample 0 (1000) and largest at sample 2 (9000), so these two
        // converted values are the bounds of the axis.
        QCOMPARE(plot.yAxis->range(), QCPRange(ys.at(0), ys.at(2)));
        QCOMPARE(plot.curve(1)->dataCount(), 2);
        QCOMPARE(plot.yAxis2->label(), QStringLiteral("kept"));
    }

    // The picture export of the plot base draws both curves in the two scatter colours.
    void pictureShowsBothColours()
    {
        VectorScatterPlot plot;
        plot.resize(400, 300);
        QList<double> x, up, down;
        // Two crossing lines of 21 points, one rising from 0 to 20 and one falling from 20 to 0,
        // so neither curve can hide the other.
        for (int i = 0; i <= 20; ++i) {
            x << i;
            up << i;
            down << 20 - i;
        }
        plot.setCurveData(0, QStringLiteral("up"), x, up);
        plot.setCurveData(1, QStringLiteral("down"), x, down);
        QList<QColor> colours;
        for (int i = 0; i < 2; ++i) {
            // A thick line keeps its pen colour inside whatever the rasteriser does at its edges.
            QPen pen = plot.curve(i)->pen();
            // The colours are read from the pens before the width changes and serve three checks:
            // the fixed values, the axis labels and the exported pixels.
            colours << pen.color();
            pen.setWidth(6);
            plot.curve(i)->setPen(pen);
        }
        QCOMPARE(colours.at(0), QColor(6, 82, 9));
        QCOMPARE(colours.at(1), QColor(172, 21, 31));
        QCOMPARE(plot.yAxis->labelColor(), colours.at(0));
        QCOMPARE(plot.yAxis2->labelColor(), colours.at(1));
        const QImage image = plot.toPixmapEnhanced(400, 300, 1.0).toImage();
        QCOMPARE(image.size(), QSize(400, 300));
        for (const QColor& colour : std::as_const(colours))
            QVERIFY2(scatterImageHasColor(image, colour), qPrintable(colour.name()));
    }
};

VARNIX_TEST_MAIN(TestVectorScatterPlot)
#include "tst_vectorscatterplot.moc"
