/*
 * Checks how pairs of speed and power samples are sorted into a grid of cells, and how a dialog
 * shows that grid. The binning rows feed one sample each and look for it in its cell, or for its
 * absence from the grid. The dialog tests fill a profile first and then hand it over with the
 * duration of one sample, which turns counts into seconds in the colour map and the two plots.
 */
#include "TestMain.h"

#include "projects/UsageProfile.h"
#include "projects/UsageProfileDialog.h"

#include <QtTest>
#include <cmath>
#include <qcustomplot.h>

class TestUsageProfile : public QObject
{
    Q_OBJECT

private slots:
    // Bands are 2 m/s and 10 kW wide and include their lower edge: 25.3 m/s gives 25.3 / 2 = band
    // 12, and 123456 W also gives band 12. The upper limits, 100 m/s and 1500 kW, are already
    // outside, and so is a speed of 0.
    void binning_data()
    {
        QTest::addColumn<double>("speed");  // m/s
        QTest::addColumn<double>("power");  // W
        QTest::addColumn<int>("speedBand"); // -1: not counted
        QTest::addColumn<int>("powerBand");
        QTest::newRow("last cell") << 99.9 << 1499000.0 << 49 << 149;
        QTest::newRow("first cell") << 0.001 << 1.0 << 0 << 0;
        QTest::newRow("band edges") << 2.0 << 10000.0 << 1 << 1;
        QTest::newRow("middle") << 25.3 << 123456.0 << 12 << 12;
        QTest::newRow("speed 100") << 100.0 << 50000.0 << -1 << -1;
        QTest::newRow("power 1500 kW") << 50.0 << 1500000.0 << -1 << -1;
        QTest::newRow("zero speed") << 0.0 << 50000.0 << -1 << -1;
        QTest::newRow("negative power") << 30.0 << -5.0 << -1 << -1;
        QTest::newRow("NaN") << qQNaN() << 50000.0 << -1 << -1;
    }
    void binning()
    {
        QFETCH(double, speed);
        QFETCH(double, power);
        QFETCH(int, speedBand);
        QFETCH(int, powerBand);
        UsageProfile profile;
        profile.addSamples({speed}, {power});
        qint64 total = 0;
        // The sum over all speed bands shows that a rejected sample landed nowhere and an accepted
        // one was counted once.
        for (int a = 0; a < UsageProfile::SpeedBands; ++a)
            total += profile.speedBandCount(a);
        QCOMPARE(total, speedBand < 0 ? 0 : 1);
        if (speedBand >= 0) {
            QCOMPARE(profile.count(speedBand, powerBand), 1);
            QCOMPARE(profile.powerBandCount(powerBand), 1);
        }
    }

    void unequalLengthsUseCommonSamples()
    {
        UsageProfile profile;
        // Only the first pair is present in both lists; 10 / 2 and 50000 / 10000 put it in cell
        // (5, 5).
        profile.addSamples({10, 10, 10}, {50000});
        QCOMPARE(profile.count(5, 5), 1);
    }

    void dialogShowsSeconds()
    {
        UsageProfile profile;
        // 600 samples at 10 Hz in one cell: 60 s.
        profile.addSamples(QList<double>(600, 30.5), QList<double>(600, 205000.0));
        profile.addSamples({3.0}, {15000.0});
        UsageProfileDialog dialog(profile, 1.0 / 10);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Dyno Usage Profile"));
        QCPColorMapData* data = dialog.getColorMap()->data();
        QCOMPARE(data->keySize(), 50);
        QCOMPARE(data->valueSize(), 150);
        // The axes run between band centres: 0 * 2 + 1 = 1 to 49 * 2 + 1 = 99 m/s, and 5 to 1495
        // kW.
        QCOMPARE(data->keyRange(), QCPRange(1, 99));
        QCOMPARE(data->valueRange(), QCPRange(5, 1495));
        QCOMPARE(data->cell(15, 20), 60.0);
        QCOMPARE(data->cell(1, 1), 0.1);
        // A cell without samples holds NaN, not 0, which has no place on a logarithmic scale.
        QVERIFY(std::isnan(data->cell(0, 0)));
        // The logarithmic colour range stays positive.
        QVERIFY(dialog.getColorMap()->dataRange().lower > 0);
        QCOMPARE(dialog.getColorMap()->dataRange().upper, 60.0);

        QCPGraph* speed = dialog.getSpeedPlot()->graph(0);
        QCOMPARE(speed->dataCount(), 50);
        QCOMPARE(speed->data()->at(15)->key, 31.0);
        QCOMPARE(speed->data()->at(15)->value, 60.0);
        QCPGraph* power = dialog.getPowerPlot()->graph(0);
        QCOMPARE(power->dataCount(), 150);
        QCOMPARE(power->data()->at(20)->key, 205.0);
        QCOMPARE(power->data()->at(20)->value, 60.0);
        QCOMPARE(dialog.getPowerPlot()->yAxis->scaleType(), QCPAxis::stLogarithmic);
        QCOMPARE(dialog.getPowerPlot()->xAxis->label(), QStringLiteral("Power on wheels [kW]"));
    }

    void emptyProfile()
    {
        UsageProfile profile;
        UsageProfileDialog dialog(profile, 0.002);
        // Without samples there are no times to derive a range from, yet it must stay positive and
        // must not shrink to a point.
        QVERIFY(dialog.getColorMap()->dataRange().lower > 0);
        QVERIFY(dialog.getColorMap()->dataRange().upper > dialog.getColorMap()->dataRange().lower);
    }
};

VARNIX_TEST_MAIN(TestUsageProfile)
#include "tst_usageprofile.moc"
