/*
 * A TestAxis is attached to one side of a ComparePlot by the Fixture, given a channel or a setup
 * element, and then judged by what it did to the QCustomPlot objects: the axis, its ticker, the
 * limit lines and the background rectangle. initTestCase runs once before the cases and fills the
 * globals they lean on, such as units, colours and the channel list. The cases share no plot, so
 * they can run in any order after it. Channels made with makeChannel are locals of a case, which
 * is why their lifetime against the fixture matters.
 */
#include "TestMain.h"

// The desktop plot axis on a real plot, bound to live channels with private
// setups: ticks, number format, limit lines, the kept key, the title, the
// background strip beside each axis side and the range.

#include "ResultScreenTestTools.h"
#include "TestUtil.h"

#include "analysis/ComparePlot.h"
#include "app/MySettings.h"
#include "channels/Channels.h"
#include "desktops/AbstractMdiPlotAxis.h"
#include "lib/Units.h"
#include "lib/ui/AppColors.h"

#include <QDomDocument>
#include <QSpinBox>
#include <QTest>

#include <limits>

using namespace ResultScreenTest;

namespace {

// Counts refreshes instead of drawing, so a case can tell that binding a channel reached
// refreshAxis.
class TestAxis : public AbstractMdiPlotAxis
{
public:
    void refreshAxis() override { ++refreshes; }
    int refreshes = 0;
};

// The plot is declared before the axis, so it is built first and destroyed last, and the axis
// object never outlives the plot whose parts it was given.
struct Fixture
{
    explicit Fixture(QCPAxis::AxisType side = QCPAxis::atLeft)
    {
        // The plot is not shown here, so it gets a fixed size by hand; the layout behind the
        // background corners depends on it.
        plot.resize(400, 300);
        axis.setPlot(&plot);
        axis.attachAxis(plot.axisRect()->axis(side));
        axis.createBackground();
    }
    ComparePlot plot;
    TestAxis axis;
};

} // namespace

class TestMdiPlotAxis : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The temporary home comes first and is kept as a member, so the settings singleton below
        // is first asked for while that home is in place.
        home = std::make_unique<TestUtil::TemporaryHome>();
        Units::init();
        MySettings::instance();
        AppColors::init(false);
        channels.initChannels();
    }

    void ticksAndFormat()
    {
        Fixture f;
        QCPAxis* axis = f.axis.getAxis();
        QVERIFY(!axis->visible());
        QCOMPARE(f.axis.axisTitle(), QStringLiteral("-"));
        auto channel = makeChannel(QStringLiteral("p"));
        // Negative decimals select the exponent form and their magnitude is the precision: -3
        // gives the format "ebc" with precision 3, while 2 further down gives "f" with precision
        // 2.
        channel->setup->decimals = -3;
        f.axis.setChannel(channel.get());
        QVERIFY(axis->visible());
        QVERIFY(f.axis.refreshes > 0);
        QCOMPARE(axis->numberFormat(), QStringLiteral("ebc"));
        QCOMPARE(axis->numberPrecision(), 3);
        // The axis label takes its text from the channel and the title from the setup, so the two
        // are compared with different sources.
        QCOMPARE(axis->label(), channel->getDisplayNameWithUnit());
        QCOMPARE(f.axis.axisTitle(), channel->setup->getDisplayNameWithUnit());
        QCOMPARE(axis->tickLabelPadding(), 5);
        QVERIFY(!axis->subTicks());

        // A count of 0 switches off tick marks, tick labels and grid together, and a count above 0
        // has to bring all three back.
        f.axis.tickCountBox()->setValue(0);
        QVERIFY(!axis->ticks());
        QVERIFY(!axis->tickLabels());
        QVERIFY(!axis->grid()->visible());
        f.axis.tickCountBox()->setValue(5);
        QVERIFY(axis->ticks());
        QVERIFY(axis->tickLabels());
        QVERIFY(axis->grid()->visible());
        QCOMPARE(f.axis.getTicker()->tickCount(), 5);
        // The count must sit in the ticker the plot really uses, so the axis has to hold the same
        // ticker object.
        QCOMPARE(axis->ticker(), f.axis.getTicker());

        channel->setup->decimals = 2;
        // Writing the plain field tells nobody; the signal is what makes the bound axis read the
        // decimals again.
        emit channel->setup->signal_setupChanged();
        QCOMPARE(axis->numberFormat(), QStringLiteral("f"));
        QCOMPARE(axis->numberPrecision(), 2);
        // The channel is declared after the fixture and is therefore released before it; unbinding
        // leaves the axis without a pointer to it.
        f.axis.setChannel(nullptr);
        QVERIFY(!axis->visible());
    }

    void tickLabelsNameTheirTicks_data()
    {
        QTest::addColumn<double>("upper");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<int>("tickCount");
        QTest::newRow("0..10, whole numbers, 4 ticks") << 10.0 << 0 << 4;
        // Ticks less than 1 apart printed with 0 decimals would all read 0 or 1, so this row needs
        // more decimals than the setup gives.
        QTest::newRow("0..1, whole numbers") << 1.0 << 0 << 5;
        QTest::newRow("0..5, whole numbers, 10 ticks") << 5.0 << 0 << 10;
        QTest::newRow("exponent form") << 0.002 << -1 << 5;
    }

    // Labels in the setup's decimals, or as many as the step needs.
    void tickLabelsNameTheirTicks()
    {
        QFETCH(double, upper);
        QFETCH(int, decimals);
        QFETCH(int, tickCount);
        Fixture f;
        auto channel = makeChannel(QStringLiteral("p"));
        channel->setup->decimals = decimals;
        f.axis.setChannel(channel.get());
        f.axis.tickCountBox()->setValue(tickCount);
        QCPAxis* axis = f.axis.getAxis();
        axis->setRange(0, upper);
        // QCustomPlot works out the tick positions and label texts during a replot, so the vectors
        // read below are current after this call.
        f.plot.replot();
        // An empty or single tick would give the label check almost nothing to compare.
        QVERIFY(axis->tickVector().size() >= 2);
        QString why;
        QVERIFY2(TestUtil::labelsNameValues(axis->tickVectorLabels(), axis->tickVector(), &why), qPrintable(why));
    }

    void limitLines()
    {
        Fixture f;
        auto channel = makeChannel(QStringLiteral("t"), QuantityTemperature);
        // The limits go in as alarm low, warning low, warning high, alarm high. NaN in third place
        // means there is no warning high, so that line stays hidden while the other three show.
        setLimits(channel.get(), 280.0, 290.0, std::numeric_limits<double>::quiet_NaN(), 400.0);
        f.axis.setChannel(channel.get());
        const double offset = channel->setup->unit->offset;
        const double factor = channel->setup->unit->factor;
        QVERIFY(f.axis.limitLine(AbstractPlotAxis::AlarmHighLine)->visible());
        QVERIFY(!f.axis.limitLine(AbstractPlotAxis::WarningHighLine)->visible());
        QVERIFY(f.axis.limitLine(AbstractPlotAxis::WarningLowLine)->visible());
        QVERIFY(f.axis.limitLine(AbstractPlotAxis::AlarmLowLine)->visible());
        // Placed in display units along the vertical axis.
        QCPItemLine* alarmLow = f.axis.limitLine(AbstractPlotAxis::AlarmLowLine);
        // The limit is stored in the base unit: 280 must appear on the axis as 280 * factor +
        // offset, here within 1e-9.
        QVERIFY(qAbs(alarmLow->start->value() - (280.0 * factor + offset)) < 1e-9);
        f.axis.setChannel(nullptr);
        for (int i = 0; i < 4; ++i)
            QVERIFY(!f.axis.limitLine(i)->visible());
    }

    void setupKeys()
    {
        Fixture f;
        QDomDocument doc;
        QDomElement out = doc.createElement(QStringLiteral("setup"));
        // With no channel bound, variableKey is left out and the default count of 5 is the sole
        // attribute.
        f.axis.saveSetup(out);
        QCOMPARE(attributesOf(out), (QMap<QString, QString>{{QStringLiteral("tickCount"), QStringLiteral("5")}}));

        // A key not loaded yet: hidden, "-", written back.
        QDomElement in = doc.createElement(QStringLiteral("setup"));
        in.setAttribute(QStringLiteral("variableKey"), QStringLiteral("F_not_yet"));
        f.axis.loadSetup(in);
        // The element has no tickCount attribute, and loading it gives 0 rather than keeping the 5
        // a new axis starts with.
        QCOMPARE(f.axis.tickCountBox()->value(), 0);
        QVERIFY(!f.axis.getAxis()->visible());
        QCOMPARE(f.axis.axisTitle(), QStringLiteral("-"));
        out = doc.createElement(QStringLiteral("setup"));
        f.axis.saveSetup(out);
        QCOMPARE(attributesOf(out),
                 (QMap<QString, QString>{{QStringLiteral("variableKey"), QStringLiteral("F_not_yet")},
                                         {QStringLiteral("tickCount"), QStringLiteral("0")}}));
        // The same element is reused with both attributes set, so the second load must replace the
        // kept key and the count of 0.
        in.setAttribute(QStringLiteral("variableKey"), QStringLiteral("engine_speed"));
        in.setAttribute(QStringLiteral("tickCount"), QStringLiteral("7"));
        f.axis.loadSetup(in);
        QCOMPARE(f.axis.getChannel(), channels.getChannelByKey(QStringLiteral("engine_speed")));
        QCOMPARE(f.axis.tickCountBox()->value(), 7);
        f.axis.setChannel(nullptr);
    }

    void backgroundCorners_data()
    {
        // The side travels as an int, which QTest can store and print without a metatype for the
        // enum; the case casts it back.
        QTest::addColumn<int>("side");
        QTest::newRow("left") << int(QCPAxis::atLeft);
        QTest::newRow("right") << int(QCPAxis::atRight);
        QTest::newRow("top") << int(QCPAxis::atTop);
        QTest::newRow("bottom") << int(QCPAxis::atBottom);
    }

    void backgroundCorners()
    {
        QFETCH(int, side);
        Fixture f{static_cast<QCPAxis::AxisType>(side)};
        auto channel = makeChannel(QStringLiteral("b"));
        f.axis.setChannel(channel.get());
        // The replot settles the margins with the axis visible. placeBackground comes after it, so
        // the strip is placed from the same rectangles that are read below.
        f.plot.replot();
        f.axis.placeBackground();
        QCPItemRect* rect = f.axis.getBackground();
        QVERIFY(rect);
        QVERIFY(!rect->visible());
        QCOMPARE(rect->layer()->name(), QStringLiteral("background"));
        // The strip lies between the inner and the outer rectangle, so clipping to the axis
        // rectangle would cut it away.
        QVERIFY(!rect->clipToAxisRect());
        QCOMPARE(rect->brush().color(), AppColors::alarmHighColor);
        // The expected strip covers the margin on the axis's own side and the full inner length
        // along it: for the left axis, x runs from outer.left to inner.left and y from inner.top
        // to inner.bottom.
        const QRect inner = f.plot.axisRect()->rect();
        const QRect outer = f.plot.axisRect()->outerRect();
        QPointF tl;
        QPointF br;
        switch (side) {
        case QCPAxis::atLeft:
            tl = QPointF(outer.left(), inner.top());
            br = QPointF(inner.left(), inner.bottom());
            break;
        case QCPAxis::atRight:
            tl = QPointF(inner.right(), inner.top());
            br = QPointF(outer.right(), inner.bottom());
            break;
        case QCPAxis::atTop:
            tl = QPointF(inner.left(), outer.top());
            br = QPointF(inner.right(), inner.top());
            break;
        default:
            tl = QPointF(inner.left(), inner.bottom());
            br = QPointF(inner.right(), outer.bottom());
            break;
        }
        QCOMPARE(rect->topLeft->coords(), tl);
        QCOMPARE(rect->bottomRight->coords(), br);
        // Guards against a layout without size, where both corners could fall on one point and the
        // comparisons above would still hold.
        QVERIFY(tl != br);
        f.axis.setChannel(nullptr);
    }

    void rangeFollowsTheData()
    {
        Fixture f;
        f.axis.updateRange(); // no channel: nothing
        const QCPRange before = f.axis.getAxis()->range();
        auto channel = makeChannel(QStringLiteral("r"));
        // Both ends must follow the data here; with a fixed end the range would not depend on
        // dataMin and dataMax alone.
        channel->setup->autorangeMin = channel->setup->autorangeMax = true;
        f.axis.setChannel(channel.get());
        // Binding leaves the extremes at NaN, meaning no data yet. The case then writes them
        // directly instead of sending values through the channel.
        QVERIFY(std::isnan(f.axis.dataMin));
        f.axis.dataMin = 10.0;
        f.axis.dataMax = 20.0;
        f.axis.updateRange();
        const QCPRange range = f.axis.getAxis()->range();
        QVERIFY(range.lower <= 10.0 && range.upper >= 20.0);
        QVERIFY(range != before);
        // The axis may extend beyond 10..20, but by the setup's own rule: getAxisRange decides the
        // exact ends.
        QCOMPARE(range, channel->setup->getAxisRange(10.0, 20.0));
        f.axis.setChannel(nullptr);
    }

private:
    std::unique_ptr<TestUtil::TemporaryHome> home;
};

// The test class is declared in a .cpp file, so the moc output has to be included by hand after
// it.
VARNIX_TEST_MAIN(TestMdiPlotAxis)
#include "tst_mdiplotaxis.moc"
