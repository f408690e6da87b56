/*
 * Binds a ComparePlotAxis to a QCustomPlot axis and checks that the two agree: settings read from
 * and written to XML, limit lines, tickers, grid, and the alignment of two axes' ticks. The tests
 * build a fresh plot, give the axis a channel setup, and then compare the description's getters
 * with the state of the underlying QCPAxis. Tick positions and labels are computed during a
 * replot, so tests that read them replot first, and again after syncTicks. Units, settings and
 * colours are process-wide and are set up once before the first test.
 */
#include "TestMain.h"
#include "TestUtil.h"

#include "analysis/ComparePlot.h"
#include "analysis/ComparePlotAxis.h"
#include "app/MySettings.h"
#include "channels/ChannelSetup.h"
#include "channels/ChannelSetupModel.h"
#include "channels/ChannelSetupTables.h"
#include "lib/Units.h"
#include "lib/ui/AppColors.h"

#include <QDomDocument>
#include <QLocale>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <limits>
#include <memory>

namespace {

// An infinite limit means the limit is not in use: the limit line for it stays hidden, which
// limitLinesFollowSetup checks for the two low limits.
constexpr double axisInf = std::numeric_limits<double>::infinity();

} // namespace

class TestComparePlotAxis : public QObject
{
    Q_OBJECT

private:
    // Created before the first call to MySettings and held as a member so that it outlasts the
    // tests.
    std::unique_ptr<TestUtil::TemporaryHome> home;
    // Counts up so that no two calls to makeSetup use the same key. A limit, unit or decimals
    // value set by one test therefore cannot reach the setup of another.
    int keyCounter = 0;

    // A plot with the description bound to its left axis.
    struct Plot_t
    {
        ComparePlot plot;
        // Declared after the plot on purpose: members are destroyed in reverse order, so the
        // description goes first, while the plot and its QCPAxis still exist.
        ComparePlotAxis axis;
        Plot_t()
        {
            axis.setAxis(plot.yAxis);
            axis.setPlot(&plot);
        }
    };

    // A 500 x 400 plot with descriptions bound to its left and right axes.
    struct TwoAxes_t
    {
        ComparePlot plot;
        ComparePlotAxis a;
        ComparePlotAxis b;
        TwoAxes_t()
        {
            // A fixed size gives both axes a known pixel length. syncTicksAlignsGrids compares
            // tick positions in pixels, so its half-pixel tolerance depends on a plot of
            // reasonable height.
            plot.resize(500, 400);
            a.setAxis(plot.yAxis);
            b.setAxis(plot.yAxis2);
            a.setPlot(&plot);
            b.setPlot(&plot);
        }
    };

    // Fetches a setup under a new key ("axisTest1" on the first call) from analyzeSetupModel and
    // switches its four limits off, the high ones with plus infinity and the low ones with minus
    // infinity. A test then sees just the limits it sets itself. The tests do not delete the
    // returned pointer.
    ChannelSetup* makeSetup(int quantity)
    {
        ChannelSetup* setup
            = analyzeSetupModel->getSetup(QStringLiteral("axisTest%1").arg(++keyCounter), "Axis test", quantity);
        setup->alarmHigh = axisInf;
        setup->warningHigh = axisInf;
        setup->warningLow = -axisInf;
        setup->alarmLow = -axisInf;
        return setup;
    }

private slots:
    // QtTest runs this once, before the other tests. The temporary home has to come first, ahead
    // of the calls that touch settings; the colours are needed because limitLinesFollowSetup
    // compares pens with them.
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        Units::init();
        MySettings::instance();
        AppColors::init(false);
    }

    // Pins the defaults of an axis that has read no XML and has no setup. The grid wish is written
    // as "1" although the grid itself is hidden: the wish and the visible grid are separate
    // states, and the XML stores the wish.
    void freshAxisXml()
    {
        Plot_t p;
        QDomDocument document;
        QDomElement element = document.createElement("left_inner");
        p.axis.writeXml(element);
        QCOMPARE(element.attribute("channelKey"), QString(""));
        QCOMPARE(element.attribute("tickCount"), QString("5"));
        QCOMPARE(element.attribute("showGrid"), QString("1"));
        QCOMPARE(element.attribute("binCount"), QString("100"));
        QVERIFY(!p.plot.yAxis->grid()->visible()); // no setup, no grid
    }

    // The bin count is expected within 1 to 200, so 500 becomes 200 and 0 becomes 1. The tick
    // count falls back to 5 when it is missing or not a number, and any nonzero number switches
    // the grid on, as the "2" shows.
    void readXml_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<int>("binCount");
        QTest::addColumn<bool>("showGrid");
        QTest::addColumn<int>("tickCount");
        QTest::newRow("large bins") << "<a binCount=\"500\" showGrid=\"1\" tickCount=\"7\"/>" << 200 << true << 7;
        QTest::newRow("zero bins") << "<a binCount=\"0\" showGrid=\"2\"/>" << 1 << true << 5;
        QTest::newRow("text bins") << "<a binCount=\"x\" showGrid=\"x\" tickCount=\"abc\"/>" << 1 << false << 5;
        QTest::newRow("missing") << "<a/>" << 1 << false << 5;
        // A hint beyond what the editor offers would build billions of ticks at every paint.
        QTest::newRow("huge ticks") << "<a binCount=\"1\" tickCount=\"2147483647\"/>" << 1 << false << 100;
        // The smallest int still parses as a number, so this row tests the range and not the
        // parsing. A negative count gives the default of 5, while one that is too large is cut to
        // 100.
        QTest::newRow("negative ticks") << "<a binCount=\"1\" tickCount=\"-2147483648\"/>" << 1 << false << 5;
    }

    void readXml()
    {
        QFETCH(QString, xml);
        QFETCH(int, binCount);
        QFETCH(bool, showGrid);
        QFETCH(int, tickCount);
        Plot_t p;
        QDomDocument document;
        QVERIFY(document.setContent(xml));
        // Reading settings must not ask for them to be saved again, so the spy is attached before
        // readXml and has to stay empty.
        QSignalSpy save(&p.axis, &ComparePlotAxis::signal_requestSettingsSave);
        p.axis.readXml(document.documentElement());
        QCOMPARE(p.axis.getBinCount(), binCount);
        QCOMPARE(p.axis.isGridWished(), showGrid);
        QCOMPARE(p.axis.tickCount(), tickCount);
        QCOMPARE(save.size(), 0);
        // The count read from XML must also survive the assignment of a setup and a paint, both of
        // which come after the read in normal use.
        p.axis.setChannelSetup(makeSetup(0));
        p.plot.replot();
        QCOMPARE(p.axis.tickCount(), tickCount);
    }

    // No other test uses the key "axisTestKeyed", so reading the XML alone must produce a setup
    // for it and make the axis and its grid visible. Taking the setup away hides both again.
    void channelKeyRoundTrip()
    {
        Plot_t p;
        QDomDocument document;
        QVERIFY(document.setContent(QString("<a channelKey=\"axisTestKeyed\" showGrid=\"1\"/>")));
        p.axis.readXml(document.documentElement());
        QVERIFY(p.axis.getChannelSetup());
        QCOMPARE(p.axis.channelKey(), QString("axisTestKeyed"));
        QVERIFY(p.plot.yAxis->visible());
        QVERIFY(p.plot.yAxis->grid()->visible());
        p.axis.setChannelSetup(nullptr);
        QVERIFY(!p.plot.yAxis->visible());
        QVERIFY(!p.plot.yAxis->grid()->visible());
        QCOMPARE(p.axis.channelKey(), QString("axisTestKeyed")); // the stored key stays
    }

    // Limits are kept in the base unit and drawn in the setup's display unit. With W the 100 W
    // alarm lies at 100; after the change to kW the same stored limit lies at 0.1.
    void limitLinesFollowSetup()
    {
        Plot_t p;
        ChannelSetup* setup = makeSetup(QuantityPower);
        setup->unit = Units::getUnit(QuantityPower, "W");
        setup->alarmHigh = 100;
        setup->warningHigh = 80;
        p.axis.setChannelSetup(setup);
        QCPItemLine* alarm = p.axis.limitLine(ComparePlotAxis::AlarmHighLine);
        QCPItemLine* warning = p.axis.limitLine(ComparePlotAxis::WarningHighLine);
        QVERIFY(alarm && warning);
        QVERIFY(alarm->visible());
        QVERIFY(warning->visible());
        QVERIFY(!p.axis.limitLine(ComparePlotAxis::WarningLowLine)->visible());
        QVERIFY(!p.axis.limitLine(ComparePlotAxis::AlarmLowLine)->visible());
        QCOMPARE(alarm->start->coords().y(), 100.0);
        QCOMPARE(warning->end->coords().y(), 80.0);
        // The line starts at x = 0 and ends at x = 1. QCPItemLine draws its tail at the start and
        // its head at the end, so the tail checked below is the left end.
        QCOMPARE(alarm->start->coords().x(), 0.0);
        QCOMPARE(alarm->end->coords().x(), 1.0);
        QCOMPARE(alarm->pen().color(), AppColors::alarmHighColor);
        QCOMPARE(warning->pen().color(), AppColors::warningHighColor);
        // The left axis carries its diamond at the left edge.
        QCOMPARE(alarm->tail().style(), QCPLineEnding::esDiamond);
        QCOMPARE(alarm->head().style(), QCPLineEnding::esNone);

        // Attached after the first setChannelSetup so that the count covers the unit change alone.
        QSignalSpy changed(&p.axis, &ComparePlotAxis::signal_channelSetupChanged);
        setup->unit = Units::getUnit(QuantityPower, "kW");
        // The unit is a plain member, and writing it notifies nobody. The axis converts its limits
        // and renames its label when this signal arrives.
        emit setup->signal_setupChanged();
        QCOMPARE(changed.size(), 1);
        // The conversion to kW is done in floating point, hence a tolerance instead of an exact
        // comparison: 100 W gives 0.1 and 80 W gives 0.08.
        QVERIFY(qAbs(alarm->start->coords().y() - 0.1) < 1e-12);
        QVERIFY(qAbs(warning->start->coords().y() - 0.08) < 1e-12);
        QCOMPARE(p.plot.yAxis->label(), setup->getDisplayNameWithUnit());
    }

    // The mirror image of the left axis: on yAxis2 the diamond sits at the head, the end of the
    // line at x = 1. No setup is assigned, so the line items and their endings must exist once the
    // axis and plot are set.
    void rightAxisDiamondAtTheRight()
    {
        ComparePlot plot;
        ComparePlotAxis axis;
        axis.setAxis(plot.yAxis2);
        axis.setPlot(&plot);
        QCOMPARE(axis.limitLine(0)->head().style(), QCPLineEnding::esDiamond);
        QCOMPARE(axis.limitLine(0)->tail().style(), QCPLineEnding::esNone);
    }

    // The sign of the decimals selects the number form. Zero or more gives fixed notation with
    // that precision, so 1 becomes "f" with 1; a negative value gives exponent notation with its
    // absolute value, so -2 becomes "ebc" with 2. Clock time uses a date ticker, and its format
    // and precision columns are not looked at.
    void tickers_data()
    {
        QTest::addColumn<int>("quantity");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("precision");
        QTest::addColumn<bool>("ownTicker");
        QTest::newRow("fixed") << int(QuantityPower) << 1 << "f" << 1 << true;
        QTest::newRow("exponent") << int(QuantityPower) << -2 << "ebc" << 2 << true;
        QTest::newRow("clock time") << int(QuantityClockTime) << 0 << "" << -1 << false;
    }

    void tickers()
    {
        QFETCH(int, quantity);
        QFETCH(int, decimals);
        QFETCH(QString, format);
        QFETCH(int, precision);
        QFETCH(bool, ownTicker);
        Plot_t p;
        ChannelSetup* setup = makeSetup(quantity);
        setup->decimals = decimals;
        p.axis.setChannelSetup(setup);
        QCOMPARE(p.axis.hasOwnTicker(), ownTicker);
        if (ownTicker) {
            QCOMPARE(p.plot.yAxis->numberFormat(), format);
            QCOMPARE(p.plot.yAxis->numberPrecision(), precision);
        } else {
            // The cast yields a null pointer for any other ticker class, so its truth value is the
            // type check.
            QVERIFY(p.plot.yAxis->ticker().dynamicCast<QCPAxisTickerDateTime>());
        }
    }

    // The tick count has to arrive in two places, the description's own getter and the
    // QCPAxisTicker that generates the ticks. Toggling the grid is a user change and requests
    // exactly one save.
    void gridAndTickCount()
    {
        Plot_t p;
        p.axis.setChannelSetup(makeSetup(QuantityPower));
        QVERIFY(p.plot.yAxis->grid()->visible());
        QSignalSpy save(&p.axis, &ComparePlotAxis::signal_requestSettingsSave);
        p.axis.toggleGrid();
        QVERIFY(!p.plot.yAxis->grid()->visible());
        QCOMPARE(save.size(), 1);
        p.axis.setTickCount(8);
        QCOMPARE(p.axis.tickCount(), 8);
        QCOMPARE(p.plot.yAxis->ticker()->tickCount(), 8);
    }
    // Covers ranges where labels cut to the setup's decimals would no longer tell ticks apart. On
    // 0 to 1 with no decimals, ticks at 0 and 0.25 would both read 0; near -1000 in exponent form
    // with two digits, -1002 and -1004 would both read -1.00e3.
    void tickLabelsNameTheirTicks_data()
    {
        QTest::addColumn<QCPRange>("range");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<int>("tickCount");
        QTest::newRow("0..10 s, whole seconds") << QCPRange(0, 10) << 0 << 4;
        QTest::newRow("empty axis") << QCPRange(0, 5) << 0 << 10;
        QTest::newRow("below one unit") << QCPRange(0, 1) << 0 << 4;
        QTest::newRow("tiny") << QCPRange(0, 1e-6) << 2 << 5;
        QTest::newRow("negative, exponent form") << QCPRange(-1005, -995) << -2 << 5;
        QTest::newRow("huge") << QCPRange(0, 1e12) << 1 << 5;
    }

    // As drawn, alone and after its ticks were aligned with another axis.
    void tickLabelsNameTheirTicks()
    {
        QFETCH(QCPRange, range);
        QFETCH(int, decimals);
        QFETCH(int, tickCount);
        TwoAxes_t two;
        ComparePlot& plot = two.plot;
        ComparePlotAxis& a = two.a;
        ComparePlotAxis& b = two.b;
        ChannelSetup* setup = makeSetup(QuantityPower);
        setup->decimals = decimals;
        a.setChannelSetup(setup);
        b.setChannelSetup(makeSetup(QuantityPower));
        a.setTickCount(tickCount);
        plot.yAxis->setRange(range);
        // Differs from every range in the table, so syncTicks always gets two unlike axes.
        plot.yAxis2->setRange(0, 7);
        plot.replot();
        QString why;
        // With fewer than two ticks the label check would have next to nothing to compare and
        // could pass without proving anything.
        QVERIFY(plot.yAxis->tickVector().size() >= 2);
        QVERIFY2(TestUtil::labelsNameValues(plot.yAxis->tickVectorLabels(), plot.yAxis->tickVector(), &why),
                 qPrintable(why));
        // Aligning may move ranges and tick steps, so the labels are drawn again and checked on
        // both axes, not just on the one under test.
        ComparePlotAxis::syncTicks(a, b);
        plot.replot();
        for (QCPAxis* axis : {plot.yAxis, plot.yAxis2})
            QVERIFY2(TestUtil::labelsNameValues(axis->tickVectorLabels(), axis->tickVector(), &why), qPrintable(why));
    }

    // In the last row the grids can match without any change: a step of 20 on 0 to 100 and a step
    // of 10 on 0 to 50 both divide the axis into fifths.
    void syncTicksAlignsGrids_data()
    {
        QTest::addColumn<QCPRange>("rangeA");
        QTest::addColumn<QCPRange>("rangeB");
        QTest::newRow("five and five") << QCPRange(0, 100) << QCPRange(3, 47);
        QTest::newRow("offset ranges") << QCPRange(-13, 87) << QCPRange(2.5, 7.9);
        QTest::newRow("four and two") << QCPRange(0, 8) << QCPRange(0, 100);
        QTest::newRow("already level") << QCPRange(0, 100) << QCPRange(0, 50);
    }

    void syncTicksAlignsGrids()
    {
        QFETCH(QCPRange, rangeA);
        QFETCH(QCPRange, rangeB);
        TwoAxes_t two;
        ComparePlot& plot = two.plot;
        ComparePlotAxis& a = two.a;
        ComparePlotAxis& b = two.b;
        plot.show();
        a.setChannelSetup(makeSetup(QuantityPower));
        b.setChannelSetup(makeSetup(QuantityPower));
        plot.yAxis->setRange(rangeA);
        plot.yAxis2->setRange(rangeB);
        plot.replot();

        ComparePlotAxis::syncTicks(a, b);
        plot.replot();

        // Both old ranges stay visible.
        const QCPRange newA = plot.yAxis->range();
        const QCPRange newB = plot.yAxis2->range();
        // Relative to the size of the range, so rounding is forgiven at any scale. For 0 to 100 it
        // is 1e-7, far too small to hide a lost part of the range.
        const double tolA = 1e-9 * rangeA.size();
        const double tolB = 1e-9 * rangeB.size();
        QVERIFY(newA.lower <= rangeA.lower + tolA && newA.upper >= rangeA.upper - tolA);
        QVERIFY(newB.lower <= rangeB.lower + tolB && newB.upper >= rangeB.upper - tolB);

        // Every tick of the coarser grid lies on a tick of the finer one.
        auto pixels = [](QCPAxis* axis) {
            // A tick on the range's edge counts on both axes, whatever the rounding
            // of the synchronised ranges (0 may come back as 6e-15).
            const QCPRange range = axis->range();
            const double edge = 1e-9 * range.size();
            QVector<double> ticks;
            // The ticker is asked directly, with the range widened by the edge tolerance. Label
            // arguments are null because positions are enough here, so the number format has no
            // effect.
            axis->ticker()->generate(QCPRange(range.lower - edge, range.upper + edge), QLocale::c(), 'f', 0, ticks,
                                     nullptr, nullptr);
            QVector<double> result;
            // A ticker can also return ticks beyond the range it was given. Those are not visible
            // and need no partner on the other axis, so they are dropped.
            for (double tick : ticks)
                if (tick >= range.lower - edge && tick <= range.upper + edge)
                    result.append(axis->coordToPixel(tick));
            return result;
        };
        const QVector<double> pa = pixels(plot.yAxis);
        const QVector<double> pb = pixels(plot.yAxis2);
        QVERIFY(pa.size() >= 2 && pb.size() >= 2);
        // Which axis ends up with fewer ticks depends on the ranges, so it is decided here. The
        // check runs one way: the finer grid may have ticks in between that the coarser one lacks.
        const QVector<double>& coarse = pa.size() <= pb.size() ? pa : pb;
        const QVector<double>& fine = pa.size() <= pb.size() ? pb : pa;
        for (double pixel : coarse) {
            const bool onFine
                = std::any_of(fine.begin(), fine.end(), [pixel](double other) { return qAbs(other - pixel) < 0.5; });
            QVERIFY2(onFine, qPrintable(QString("tick at pixel %1 has no partner").arg(pixel)));
        }
    }

    // Clock time steps do not fit a decimal grid, so syncTicks must do nothing if one axis shows
    // it. The power axis has to keep its 3 to 47 as well, although it could be aligned on its own.
    void syncTicksLeavesClockTimeAlone()
    {
        TwoAxes_t two;
        ComparePlot& plot = two.plot;
        ComparePlotAxis& a = two.a;
        ComparePlotAxis& b = two.b;
        plot.show();
        a.setChannelSetup(makeSetup(QuantityClockTime));
        b.setChannelSetup(makeSetup(QuantityPower));
        plot.yAxis->setRange(1700000000, 1700000600);
        plot.yAxis2->setRange(3, 47);
        plot.replot();
        ComparePlotAxis::syncTicks(a, b);
        QCOMPARE(plot.yAxis->range(), QCPRange(1700000000, 1700000600));
        QCOMPARE(plot.yAxis2->range(), QCPRange(3, 47));
        QVERIFY(plot.yAxis->ticker().dynamicCast<QCPAxisTickerDateTime>());
    }
};

VARNIX_TEST_MAIN(TestComparePlotAxis)
#include "tst_compareplotaxis.moc"
