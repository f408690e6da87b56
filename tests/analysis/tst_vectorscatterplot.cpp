#include "TestMain.h"

#include "analysis/RangeSelectionPlot.h"
#include "analysis/VectorScatterPlot.h"

#include <QtTest>

#include <limits>

class TestVectorScatterPlot : public QObject
{
    Q_OBJECT

private slots:
    // Both value axes cover both curves; clearing a curve keeps ranges and labels.
    void unifyAndClear()
    {
        VectorScatterPlot plot;
        plot.setCurveData(0, QStringLiteral("left"), {0, 1, 2}, {1, 2, 3});
        plot.setCurveData(1, QStringLiteral("right"), {0, 1, 2}, {-5, 0, 10});
        plot.unifyYRanges();
        QCOMPARE(plot.yAxis->range().lower, -5.0);
        QCOMPARE(plot.yAxis->range().upper, 10.0);
        QCOMPARE(plot.yAxis2->range(), plot.yAxis->range());
        plot.clearCurve(1);
        QCOMPARE(plot.curve(1)->dataCount(), 0);
        QCOMPARE(plot.yAxis2->range().upper, 10.0);
        QCOMPARE(plot.yAxis2->label(), QStringLiteral("right"));
        QVERIFY(plot.yAxis2->visible());
    }

    void axisRange_data()
    {
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("upper");
        QTest::addColumn<double>("shownLower");
        QTest::addColumn<double>("shownUpper");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("plain") << 0.0 << 250.0 << 0.0 << 250.0;
        QTest::newRow("equal bounds widened") << 5.0 << 5.0 << 4.0 << 6.0;
        QTest::newRow("NaN bound") << nan << 3.0 << -1.0 << 1.0;
    }

    void axisRange()
    {
        QFETCH(double, lower);
        QFETCH(double, upper);
        QFETCH(double, shownLower);
        QFETCH(double, shownUpper);
        RangeSelectionPlot plot;
        plot.setAxisRange(1, lower, upper);
        QCOMPARE(plot.yAxis2->range().lower, shownLower);
        QCOMPARE(plot.yAxis2->range().upper, shownUpper);
    }
};

VARNIX_TEST_MAIN(TestVectorScatterPlot)
#include "tst_vectorscatterplot.moc"
