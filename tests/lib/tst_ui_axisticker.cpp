#include "TestMain.h"
#include "TestUtil.h"

// The number ticker of channel-bound axes and its rule for scales drawn
// without the plot library: every label, read back, is its tick.

#include "lib/NumericTools.h"
#include "lib/Tools.h"
#include "lib/ui/PrecisionAxisTicker.h"

#include <QtTest>

#include <cmath>

namespace {

struct AxisRange_t
{
    const char* name;
    double lower;
    double upper;
};

// The format an axis gets from a setup's decimals.
QChar formatOf(int decimals)
{
    return decimals >= 0 ? QLatin1Char('f') : QLatin1Char('e');
}

} // namespace

class TestUiAxisTicker : public QObject
{
    Q_OBJECT

    static void rangeTable()
    {
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("upper");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<int>("tickCount");
        const AxisRange_t ranges[] = {
            {"empty axis 0..5", 0, 5},
            {"0..10", 0, 10},
            {"0..1", 0, 1},
            {"0..2.4", 0, 2.4},
            {"-3..7", -3, 7},
            {"-1005..-995", -1005, -995},
            {"99.5..100.5", 99.5, 100.5},
            {"-0.5..0.5", -0.5, 0.5},
            {"0.001..0.0012", 0.001, 0.0012},
            {"tiny 0..1e-6", 0, 1e-6},
            {"tinier 0..1e-20", 0, 1e-20},
            {"1e9..1e9+10", 1e9, 1e9 + 10},
            {"huge 0..1e12", 0, 1e12},
            {"huge negative", -3e15, -1e15},
        };
        for (const AxisRange_t& r : ranges)
            for (int decimals : {0, 1, 3, -1, -3})
                for (int count : {4, 5, 10, 100})
                    QTest::addRow("%s, %d decimals, %d ticks", r.name, decimals, count)
                        << r.lower << r.upper << decimals << count;
    }

private slots:
    void labelsNameTheirTicks_data() { rangeTable(); }

    // Each label is its tick; where the range holds two steps of the setup's
    // last digit, the labels keep exactly the setup's decimals.
    void labelsNameTheirTicks()
    {
        QFETCH(double, lower);
        QFETCH(double, upper);
        QFETCH(int, decimals);
        QFETCH(int, tickCount);
        PrecisionAxisTicker ticker;
        ticker.setTickCount(tickCount);
        QVector<double> ticks;
        QVector<double> subTicks;
        QVector<QString> labels;
        ticker.generate(QCPRange(lower, upper), QLocale::c(), formatOf(decimals), std::abs(decimals), ticks, &subTicks,
                        &labels);
        QVERIFY2(ticks.size() >= 2, qPrintable(QString::number(ticks.size())));
        QString why;
        QVERIFY2(TestUtil::labelsNameValues(labels, ticks, &why), qPrintable(why + " in " + labels.join(' ')));
        if (decimals >= 0 && upper - lower >= 2 * std::pow(10.0, -decimals))
            for (qsizetype i = 0; i < ticks.size(); ++i)
                QCOMPARE(labels.at(i), QString::number(ticks.at(i), 'f', decimals));
    }

    void fixedStep_data()
    {
        QTest::addColumn<double>("step");
        QTest::addColumn<double>("upper");
        QTest::addColumn<QString>("labels");
        QTest::newRow("quarter at 0 decimals") << 0.25 << 1.0 << "0.00 0.25 0.50 0.75 1.00";
        QTest::newRow("tenth off by rounding") << (0.30000000000000004 - 0.2) << 0.3 << "0.0 0.1 0.2 0.3";
        QTest::newRow("whole steps") << 2.0 << 6.0 << "0 2 4 6";
    }

    // A step given from outside (the aligned ticks of two axes) is kept; its
    // labels get the decimals it needs.
    void fixedStep()
    {
        QFETCH(double, step);
        QFETCH(double, upper);
        QFETCH(QString, labels);
        PrecisionAxisTicker ticker;
        ticker.setTickStep(step);
        QVector<double> ticks;
        QVector<QString> texts;
        ticker.generate(QCPRange(0, upper + 1e-9), QLocale::c(), QLatin1Char('f'), 0, ticks, nullptr, &texts);
        QCOMPARE(QStringList(texts).join(' '), labels);
    }

    // The steps the issue of whole-number axes showed: 2.5 and 0.5 at 0 decimals
    // become whole steps; a range of less than two units gets decimals instead.
    void wholeNumberAxes_data()
    {
        QTest::addColumn<double>("upper");
        QTest::addColumn<int>("tickCount");
        QTest::addColumn<QString>("labels");
        QTest::newRow("0..10 s, step 2.5") << 10.0 << 4 << "0 2 4 6 8 10";
        QTest::newRow("empty axis, step 0.5") << 5.0 << 10 << "0 1 2 3 4 5";
        QTest::newRow("colour scale 0..1") << 1.0 << 4 << "0.00 0.25 0.50 0.75 1.00";
    }

    void wholeNumberAxes()
    {
        QFETCH(double, upper);
        QFETCH(int, tickCount);
        QFETCH(QString, labels);
        PrecisionAxisTicker ticker;
        ticker.setTickCount(tickCount);
        QVector<double> ticks;
        QVector<QString> texts;
        ticker.generate(QCPRange(0, upper), QLocale::c(), QLatin1Char('f'), 0, ticks, nullptr, &texts);
        QCOMPARE(QStringList(texts).join(' '), labels);
    }

    void scaleLabels_data() { rangeTable(); }

    // Scales drawn by hand keep their own round step (single precision) and
    // write their values with formatNumber in the decimals the rule gives.
    void scaleLabels()
    {
        QFETCH(double, lower);
        QFETCH(double, upper);
        QFETCH(int, decimals);
        QFETCH(int, tickCount);
        float lo = float(lower);
        float hi = float(upper);
        if (!(hi > lo))
            QSKIP("a range single precision cannot tell apart");
        const float step = float(niceNumber((hi - lo) / float(tickCount)));
        QVERIFY(step > 0.0f);
        snapRangeToStep(lo, hi, step);
        QList<double> values;
        for (int i = 0; double(lo) + i * double(step) <= double(hi) + 1e-5 * double(step); ++i)
            values.append(double(lo) + i * double(step));
        const int shown = PrecisionAxisTicker::labelDecimals(values, step, decimals);
        if (decimals >= 0)
            QVERIFY(shown >= decimals || shown < 0);
        else
            QVERIFY(shown <= decimals);
        QStringList labels;
        for (double v : values)
            labels.append(formatNumber(v, shown));
        QString why;
        QVERIFY2(TestUtil::labelsNameValues(labels, values, &why), qPrintable(why + " in " + labels.join(' ')));
    }
};

VARNIX_TEST_MAIN(TestUiAxisTicker)
#include "tst_ui_axisticker.moc"
