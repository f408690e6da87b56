/*
 * Puts gauges on a test desktop, binds them to channels and compares what their ticks, labels,
 * band and needles hold with worked-out numbers. A test makes a desktop, adds a gauge by kind
 * number, prepares the channel's setup and only then calls setChannel, from which the gauge takes
 * range, unit and limits. Values go in through setValue and reach the dial with updateDisplay,
 * whose millisecond argument is the clock the rate limit goes by. Locally made channels are
 * declared after the desktop and so die before it, which is why the tests end with
 * setChannel(nullptr).
 */
#include "TestMain.h"

// The dial gauges on the test desktop, read through the kit items' settings:
// ranges and steps, the zone band, the rate limit, the state colours, the
// indicator needles, the speed presets and the setup keys.

#include "ResultScreenTestDesktop.h"
#include "ResultScreenTestTools.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "channels/ChannelId.h"
#include "channels/Channels.h"
#include "desktops/resultscreen/RMdiGauge.h"
#include "desktops/resultscreen/RMdiGaugeEngineSpeed.h"
#include "desktops/resultscreen/RMdiGaugeRoadSpeed.h"
#include "lib/NumericTools.h"
#include "lib/Unit.h"
#include "lib/Tools.h"
#include "lib/Units.h"
#include "lib/ui/AppColors.h"
#include "widgets/buttons/ColorButton.h"
#include "widgets/gauge/QcColorBand.h"
#include "widgets/gauge/QcDegreesItem.h"
#include "widgets/gauge/QcGaugeWidget.h"
#include "widgets/gauge/QcLabelItem.h"
#include "widgets/gauge/QcNeedleItem.h"
#include "widgets/gauge/QcValuesItem.h"

#include <QCheckBox>
#include <QDomDocument>
#include <QSpinBox>
#include <QTest>

#include <cmath>
#include <limits>

using namespace ResultScreenTest;

namespace {

// Marks a missing value or an unset limit. NaN is unequal to itself under ==, so the needles are
// checked with std::isnan.
constexpr double noValue = std::numeric_limits<double>::quiet_NaN();
// As a limit this means "switched off": minus infinity for the low limits, plus infinity for the
// high ones.
constexpr double infinity = std::numeric_limits<double>::infinity();

// Builds the element a widget's loadSetup reads. It is created by doc but not inserted into its
// tree, so only the returned handle leads to it.
QDomElement setupElement(QDomDocument& doc, const QMap<QString, QString>& attributes)
{
    QDomElement e = doc.createElement(QStringLiteral("setup"));
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
        e.setAttribute(it.key(), it.value());
    return e;
}

// Both autorange flags are off, so the gauge has to use lo..hi whatever data arrives. The caller
// owns the channel and must take it off the gauge before it is destroyed.
std::unique_ptr<RunChannel> fixedChannel(double lo, double hi)
{
    auto channel = makeChannel(QStringLiteral("g"));
    channel->setup->autorangeMin = channel->setup->autorangeMax = false;
    channel->setup->rangeMin = lo;
    channel->setup->rangeMax = hi;
    return channel;
}

} // namespace

// Qt Test runs initTestCase first and then the other private slots in order. A slot whose name
// ends in _data is not a test itself; it supplies the rows that the test of the same name fetches
// with QFETCH.
class TestRMdiGauge : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Created before MySettings is first touched, and kept in a member so that it lasts for
        // all the tests rather than just this function.
        home = std::make_unique<TestUtil::TemporaryHome>();
        Units::init();
        MySettings::instance();
        AppColors::init(false);
        // The presets test looks up its expected channels in this table, so it has to be filled
        // before any test runs.
        channels.initChannels();
    }

    void rangesAndSteps()
    {
        ResultScreenTestDesktop desktop;
        // The kind number decides the class that add creates, 3 being the plain gauge. static_cast
        // checks nothing at run time, so number and type must be changed together.
        auto* gauge = static_cast<RMdiGauge*>(desktop.add(3, QRect(0, 0, 300, 300)));
        QCOMPARE(gauge->minimumSize(), QSize(150, 150));
        // 0..8000 rpm shown in rpm: the SI range is in rad/s.
        auto channel = makeChannel(QStringLiteral("rpm"), QuantityRotationalSpeed);
        channel->setup->unit = Units::getUnit(QuantityRotationalSpeed, QStringLiteral("rpm"));
        QVERIFY(channel->setup->unit->factor > 9.0); // rad/s to rpm
        channel->setup->autorangeMin = channel->setup->autorangeMax = false;
        channel->setup->rangeMin = 0.0;
        // Turns the displayed end back into SI, the inverse of shown = SI * factor + offset. With
        // a factor of about 9.549 and no offset, 8000 rpm is stored as about 837.8 rad/s.
        channel->setup->rangeMax = (8000.0 - channel->setup->unit->offset) / channel->setup->unit->factor;
        gauge->setChannel(channel.get());
        QCOMPARE(gauge->majorTicks()->minValue(), 0.0f);
        // The end has been divided and multiplied by the factor and narrowed to float, so it gets
        // half a revolution of tolerance instead of an exact comparison.
        QVERIFY(qAbs(gauge->majorTicks()->maxValue() - 8000.0f) < 0.5f);
        QCOMPARE(gauge->majorTicks()->step(), 2000.0f);
        // A fifth of the major step: 2000 / 5 = 400.
        QCOMPARE(gauge->minorTicks()->step(), 400.0f);
        QVERIFY(gauge->minorTicks()->subDegree());
        QVERIFY(!gauge->majorTicks()->subDegree());
        QCOMPARE(gauge->tickLabels()->step(), 2000.0f);
        // Both ends of the range get a tick, so four steps of 2000 make five values.
        QCOMPARE(QcDegreesItem::tickValues(gauge->majorTicks()->minValue(), gauge->majorTicks()->maxValue(),
                                           gauge->majorTicks()->step()),
                 (QList<qreal>{0, 2000, 4000, 6000, 8000}));
        // The needle needs the same range as the ticks, or it would point at the wrong number.
        QCOMPARE(gauge->valueNeedle()->maxValue(), gauge->majorTicks()->maxValue());
        QCOMPARE(gauge->unitLabel()->text(), channel->setup->unit->name);
        QCOMPARE(gauge->titleLabel()->text(), QStringLiteral("RPM"));
        QCOMPARE(gauge->titleLabel()->sizeFactor(), 0.1f);
        QCOMPARE(gauge->valueLabel()->text(), QStringLiteral("0"));
        for (QcItem* item : gauge->dial()->items()) {
            QCOMPARE(item->minDegree(), -55.0f);
            QCOMPARE(item->maxDegree(), 235.0f);
        }
        QCOMPARE(gauge->valueNeedle()->color(), AppColors::windowTextColor);
        QCOMPARE(gauge->dial()->frameColor(), AppColors::windowTextColor);

        // A range collapsed to lo: lo .. lo + 0.1 |lo| + 1, then snapped.
        auto collapsed = fixedChannel(-20.0, -20.0);
        gauge->setChannel(collapsed.get());
        QCOMPARE(gauge->majorTicks()->minValue(), -20.0f);
        QVERIFY(gauge->majorTicks()->maxValue() >= -17.0f);
        QCOMPARE(gauge->majorTicks()->step(), float(niceNumber(3.0f / 5.0f)));
        // The channels are destroyed before the desktop, so the gauge must let go of them here or
        // it would be left with a dangling pointer.
        gauge->setChannel(nullptr);
    }

    // The hint is the wanted number of steps and decimals is the channel's own setting. The first
    // two rows ask for fewer decimals than their steps need, so taking the setting as it is would
    // give wrong labels.
    void tickLabelsNameTheirValues_data()
    {
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::addColumn<int>("hint");
        QTest::addColumn<int>("decimals");
        // 10 / 4 gives steps of 2.5. With no decimals the tick at 2.5 would carry a whole number
        // that is not its value.
        QTest::newRow("steps of 2.5, whole numbers") << 0.0 << 10.0 << 4 << 0;
        QTest::newRow("steps of 0.2, whole numbers") << 0.0 << 1.0 << 5 << 0;
        QTest::newRow("whole steps keep 0 decimals") << 0.0 << 100.0 << 5 << 0;
        // 1000 and 1002.5 differ only in the fourth digit, so a short exponent form would give
        // neighbouring ticks the same text.
        QTest::newRow("exponent form") << 1000.0 << 1010.0 << 4 << -1;
    }

    // The dial's labels (its values item writes them with formatNumber) name their values.
    void tickLabelsNameTheirValues()
    {
        QFETCH(double, lo);
        QFETCH(double, hi);
        QFETCH(int, hint);
        QFETCH(int, decimals);
        ResultScreenTestDesktop desktop;
        auto* gauge = static_cast<RMdiGauge*>(desktop.add(3, QRect(0, 0, 300, 300)));
        // Set before the channel arrives, so the step read below has been chosen with this hint.
        gauge->tickCountBox()->setValue(hint);
        auto channel = fixedChannel(lo, hi);
        channel->setup->decimals = decimals;
        gauge->setChannel(channel.get());
        QcValuesItem* labels = gauge->tickLabels();
        const QList<qreal> values = QcDegreesItem::tickValues(labels->minValue(), labels->maxValue(), labels->step());
        // With fewer than two labels the comparison of neighbours below would prove little.
        QVERIFY(values.size() >= 2);
        QStringList texts;
        // Formats with the label item's decimals, not the channel's, because the decimals the
        // gauge settled on are what is being tested.
        for (qreal v : values)
            texts.append(formatNumber(v, labels->decimals()));
        QString why;
        QVERIFY2(TestUtil::labelsNameValues(texts, values, &why), qPrintable(why + " in " + texts.join(' ')));
        // Only the 0..100 row gets here. Its steps are whole, so the gauge must not add decimals
        // it has no need of.
        if (decimals == 0 && hi - lo == 100.0)
            QCOMPARE(labels->decimals(), 0);
        gauge->setChannel(nullptr);
    }

    // The bounds are the upper ends of the five colour zones, in the order of the colour buttons.
    // With limits 10, 20, 80 and 90 the zones end at 10, 20, 80, 90 and at the range end 100. A
    // zone that ends where the one before it ends has no width.
    void zones_data()
    {
        QTest::addColumn<double>("aL");
        QTest::addColumn<double>("wL");
        QTest::addColumn<double>("wH");
        QTest::addColumn<double>("aH");
        QTest::addColumn<QList<float>>("bounds");
        // Infinite limits are cut to the range 0..100, so the third entry, from 0 to 100, is the
        // only one with any width.
        QTest::newRow("all off: whole rim OK")
            << -infinity << -infinity << infinity << infinity << QList<float>{0, 0, 100, 100, 100};
        QTest::newRow("all on") << 10.0 << 20.0 << 80.0 << 90.0 << QList<float>{10, 20, 80, 90, 100};
        // The alarm low of 95 is cut to the alarm high of 90, and the warning low ends up at the
        // warning high of 80. The list is therefore not ascending, and the test expects exactly
        // that.
        QTest::newRow("alarm low above alarm high")
            << 95.0 << 20.0 << 80.0 << 90.0 << QList<float>{90, 80, 80, 90, 100};
        // The warning low of 10 is raised to the alarm low of 30, which leaves the low warning
        // zone empty.
        QTest::newRow("warning low below alarm low")
            << 30.0 << 10.0 << 80.0 << 90.0 << QList<float>{30, 30, 80, 90, 100};
        // The warning high of 95 is cut to the alarm high of 90, so the high warning zone runs
        // from 90 to 90.
        QTest::newRow("warning high above alarm high")
            << 10.0 << 20.0 << 95.0 << 90.0 << QList<float>{10, 20, 90, 90, 100};
        QTest::newRow("limits outside the range")
            << -50.0 << -40.0 << 140.0 << 150.0 << QList<float>{0, 0, 100, 100, 100};
    }

    void zones()
    {
        QFETCH(double, aL);
        QFETCH(double, wL);
        QFETCH(double, wH);
        QFETCH(double, aH);
        QFETCH(QList<float>, bounds);
        ResultScreenTestDesktop desktop;
        auto* gauge = static_cast<RMdiGauge*>(desktop.add(3, QRect(0, 0, 300, 300)));
        auto channel = fixedChannel(0.0, 100.0);
        setLimits(channel.get(), aL, wL, wH, aH);
        gauge->setChannel(channel.get());
        const QList<ColorButton*> b = gauge->colorButtons();
        // The expected list below takes its colours from the gauge's own buttons, so one of them
        // is pinned to a known colour here.
        QCOMPARE(b.at(2)->color(), AppColors::greenBackground);
        const QList<QPair<QColor, float>> expected = {{b.at(0)->color(), bounds.at(0)},
                                                      {b.at(1)->color(), bounds.at(1)},
                                                      {b.at(2)->color(), bounds.at(2)},
                                                      {b.at(3)->color(), bounds.at(3)},
                                                      {b.at(4)->color(), bounds.at(4)}};
        QCOMPARE(gauge->band()->colors(), expected);
        QCOMPARE(gauge->band()->minValue(), 0.0f);
        QCOMPARE(gauge->band()->maxValue(), 100.0f);
        gauge->setChannel(nullptr);
    }

    void updatesAreRateLimitedAndWashTheDial()
    {
        ResultScreenTestDesktop desktop;
        auto* gauge = static_cast<RMdiGauge*>(desktop.add(3, QRect(0, 0, 300, 300)));
        auto channel = fixedChannel(0.0, 100.0);
        // Only the high warning is set, at 80, so 40 is a normal value and 90 can raise just that
        // one state.
        setLimits(channel.get(), noValue, noValue, 80.0, noValue);
        gauge->setChannel(channel.get());
        // The channel's own time stamps are 1, 2 and 3 here, while the rate limit compares the
        // times passed to updateDisplay.
        channel->setValue(40.0, 1);
        gauge->updateDisplay(1000);
        QCOMPARE(gauge->valueNeedle()->currentValue(), 40.0f);
        QCOMPARE(gauge->valueLabel()->text(), QStringLiteral("40"));
        // A thin frame and the plain window colour are the normal look; a state turns them into a
        // frame of 6 and a tinted background.
        QCOMPARE(gauge->dial()->frameWidth(), 1.0);
        QCOMPARE(gauge->dial()->backgroundColor(), AppColors::windowColor);
        QCOMPARE(gauge->majorTicks()->color(), AppColors::textColorFor(AppColors::windowColor));

        // 49 ms later: ignored although the value changed; at 50 ms taken.
        channel->setValue(90.0, 2);
        gauge->updateDisplay(1049);
        QCOMPARE(gauge->valueNeedle()->currentValue(), 40.0f);
        gauge->updateDisplay(1050);
        QCOMPARE(gauge->valueNeedle()->currentValue(), 90.0f);
        QCOMPARE(gauge->valueLabel()->text(), QStringLiteral("90"));
        const QColor state = channel->getStateColor();
        QCOMPARE(state, AppColors::warningHighColor);
        QCOMPARE(gauge->dial()->frameColor(), state);
        QCOMPARE(gauge->dial()->frameWidth(), 6.0);
        // The background is the state colour at 20 % opacity, and the text colour is chosen
        // against this wash, not against the full colour.
        QColor wash = state;
        wash.setAlphaF(0.2);
        QCOMPARE(gauge->dial()->backgroundColor(), wash);
        QCOMPARE(gauge->titleLabel()->color(), AppColors::textColorFor(wash));

        // 1100 is exactly 50 ms after the last accepted update, so it gets through. NaN belongs to
        // no state, so the tint has to go as well.
        channel->setValue(noValue, 3);
        gauge->updateDisplay(1100);
        QVERIFY(std::isnan(gauge->valueNeedle()->currentValue()));
        QCOMPARE(gauge->dial()->backgroundColor(), AppColors::windowColor);
        gauge->setChannel(nullptr);
    }

    void indicatorNeedles()
    {
        ResultScreenTestDesktop desktop;
        auto* gauge = static_cast<RMdiGauge*>(desktop.add(3, QRect(0, 0, 300, 300)));
        auto channel = fixedChannel(0.0, 100.0);
        gauge->setChannel(channel.get());
        // An indicator that is off is drawn fully transparent, so the tests look at the alpha of
        // its colour.
        QCOMPARE(gauge->maxNeedle()->color().alpha(), 0);
        QCOMPARE(gauge->minNeedle()->color().alpha(), 0);

        // One box on tracks both values.
        gauge->maxIndicatorBox()->setChecked(true);
        QCOMPARE(gauge->maxNeedle()->color(), AppColors::redAccent);
        // Steps of 100 ms keep clear of the 50 ms limit, so no value is dropped. After the loop t
        // is 1400, later than every update so far, and the reset part goes on from there.
        qint64 t = 1000;
        for (double v : {30.0, 70.0, 10.0, 50.0}) {
            channel->setValue(v, t);
            gauge->updateDisplay(t);
            t += 100;
        }
        // The data ends at 50, between the extremes, so a needle that merely followed the last
        // value would be noticed. The minimum of 10 is kept although only the maximum box is
        // ticked.
        QCOMPARE(gauge->getMaxIndicatorValue(), 70.0);
        QCOMPARE(gauge->getMinIndicatorValue(), 10.0);
        QCOMPARE(gauge->maxNeedle()->currentValue(), 70.0f);

        // Off hides the needle at once; on again shows the kept maximum.
        gauge->maxIndicatorBox()->setChecked(false);
        QCOMPARE(gauge->maxNeedle()->color().alpha(), 0);
        gauge->maxIndicatorBox()->setChecked(true);
        QCOMPARE(gauge->maxNeedle()->color(), AppColors::redAccent);
        QCOMPARE(gauge->maxNeedle()->currentValue(), 70.0f);
        gauge->minIndicatorBox()->setChecked(true);
        QCOMPARE(gauge->minNeedle()->color(), AppColors::blueAccent);
        QCOMPARE(gauge->minNeedle()->currentValue(), 10.0f);

        // Reset: NaN and recomputed from the next values.
        gauge->resetMaxIndicator();
        QVERIFY(std::isnan(gauge->maxNeedle()->currentValue()));
        channel->setValue(40.0, t);
        gauge->updateDisplay(t);
        // After its reset the maximum starts again from 40 alone. The minimum was not reset and
        // stays at 10, since 40 lies above it.
        QCOMPARE(gauge->maxNeedle()->currentValue(), 40.0f);
        QCOMPARE(gauge->minNeedle()->currentValue(), 10.0f);
        gauge->resetMinIndicator();
        QVERIFY(std::isnan(gauge->minNeedle()->currentValue()));
        gauge->setChannel(nullptr);
    }

    // Both ends follow the data here. The updates are a second apart, so the rate limit plays no
    // part.
    void autorangeFollowsTheData()
    {
        ResultScreenTestDesktop desktop;
        auto* gauge = static_cast<RMdiGauge*>(desktop.add(3, QRect(0, 0, 300, 300)));
        auto channel = makeChannel(QStringLiteral("a"));
        channel->setup->autorangeMin = channel->setup->autorangeMax = true;
        gauge->setChannel(channel.get());
        channel->setValue(100.0, 1);
        gauge->updateDisplay(1000);
        channel->setValue(300.0, 2);
        gauge->updateDisplay(2000);
        QVERIFY(gauge->majorTicks()->maxValue() >= 300.0f);
        const float wide = gauge->majorTicks()->maxValue();
        // Forgets the extremes seen so far. Without it the old 300 would still count, and the dial
        // could not shrink to fit 10..12.
        gauge->resetAutorange();
        QVERIFY(std::isnan(gauge->getDataMax()));
        channel->setValue(10.0, 3);
        gauge->updateDisplay(3000);
        channel->setValue(12.0, 4);
        gauge->updateDisplay(4000);
        QVERIFY(gauge->majorTicks()->maxValue() < wide);
        QCOMPARE(gauge->getDataMin(), 10.0);

        // A fixed range tracks no data.
        auto fixed = fixedChannel(0.0, 10.0);
        // Changes channels directly, without a null in between; what was tracked for the old
        // channel must not show up for the new one.
        gauge->setChannel(fixed.get());
        fixed->setValue(5.0, 5);
        gauge->updateDisplay(5000);
        QVERIFY(std::isnan(gauge->getDataMax()));
        gauge->setChannel(nullptr);
    }

    // The two speed gauges choose their channels themselves from the program-wide table, which is
    // why the test makes no setChannel call.
    void presets()
    {
        ResultScreenTestDesktop desktop;
        auto* engine = static_cast<RMdiGaugeEngineSpeed*>(desktop.add(14, QRect(0, 0, 300, 300)));
        auto* road = static_cast<RMdiGaugeRoadSpeed*>(desktop.add(15, QRect(300, 0, 300, 300)));
        QCOMPARE(engine->getChannel(), channels.getChannel(ChannelId::engineSpeed, 0));
        QCOMPARE(road->getChannel(), channels.getChannel(ChannelId::dynoSpeed, 0));
        // The ids are compared as plain numbers, so that moving an entry of the enumeration shows
        // up here.
        QCOMPARE(int(ChannelId::engineSpeed), 45);
        QCOMPARE(int(ChannelId::dynoSpeed), 25);
        using W = AbstractRMdiWidget;
        const int flags
            = W::MenuConfigureChannel | W::MenuConfigureWidget | W::MenuResetAutorange | W::MenuResetIndicators;
        // Compared for equality, so an extra menu flag fails the test just as a lacking one does.
        QCOMPARE(engine->getMenuFlags(), flags);
        QCOMPARE(road->getMenuFlags(), flags);
        QCOMPARE(engine->firstSpeedNeedle()->color(), AppColors::greenAccent);
        QCOMPARE(engine->secondSpeedNeedle()->color(), AppColors::amberAccent);
        QCOMPARE(engine->firstSpeedNeedle()->maxDegree(), 235.0f);

        // Their updates and selection do nothing: the needles stay unset.
        engine->getChannel()->setValue(300.0, 1);
        engine->updateDisplay(100000);
        QVERIFY(std::isnan(engine->valueNeedle()->currentValue()));
        QVERIFY(std::isnan(engine->firstSpeedNeedle()->currentValue()));
        engine->selectItem();
        // Selecting must neither open another widget nor change the channel.
        QCOMPARE(desktop.mdi->getWidgets().size(), 2);
        QCOMPARE(engine->getChannel(), channels.getChannel(ChannelId::engineSpeed, 0));
    }

    void setupKeys()
    {
        ResultScreenTestDesktop desktop;
        auto* gauge = static_cast<RMdiGauge*>(desktop.add(3, QRect(0, 0, 300, 300)));
        QDomDocument doc;
        // Only three keys are given, so the checks below also show what the gauge assumes for the
        // missing ones, such as a tick count of 1.
        gauge->loadSetup(setupElement(doc,
                                      {{QStringLiteral("colorOK"), QStringLiteral("#00aa00")},
                                       {QStringLiteral("maxIndicator"), QStringLiteral("1")},
                                       {QStringLiteral("variableKey"), QStringLiteral("engine_speed")}}));
        QCOMPARE(gauge->tickCountBox()->value(), 1);
        // Hexadecimal aa is 170. Entry 2 of the band is the OK zone, the same index as its colour
        // button.
        QCOMPARE(gauge->band()->colors().at(2).first, QColor(0, 170, 0));
        QCOMPARE(gauge->maxNeedle()->color(), AppColors::redAccent);
        // Retries because the desktop file may be written some time after loadSetup returns. The
        // whole map is compared, so keys left out on loading must be saved with their defaults and
        // no unknown key may appear.
        QTRY_COMPARE(
            attributesOf(
                desktopFileWidgets(desktop.mdi->getFileName()).value(0).firstChildElement(QStringLiteral("setup"))),
            (QMap<QString, QString>{{QStringLiteral("tickCount"), QStringLiteral("1")},
                                    {QStringLiteral("colorAlarmLow"), AppColors::alarmLowColor.name()},
                                    {QStringLiteral("colorAlarmHigh"), AppColors::alarmHighColor.name()},
                                    {QStringLiteral("colorOK"), QStringLiteral("#00aa00")},
                                    {QStringLiteral("colorWarningLow"), AppColors::warningLowColor.name()},
                                    {QStringLiteral("colorWarningHigh"), AppColors::warningHighColor.name()},
                                    {QStringLiteral("maxIndicator"), QStringLiteral("1")},
                                    {QStringLiteral("minIndicator"), QStringLiteral("0")},
                                    {QStringLiteral("variableKey"), QStringLiteral("engine_speed")}}));
        gauge->setChannel(nullptr);
    }

private:
    std::unique_ptr<TestUtil::TemporaryHome> home;
};

VARNIX_TEST_MAIN(TestRMdiGauge)
#include "tst_rmdigauge.moc"
