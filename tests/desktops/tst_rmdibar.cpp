/*
 * The scale arithmetic is checked as plain numbers through the static scaleFor and scaleLabels,
 * while the drawing is checked on a real bar of 200 by 300 pixels that is rendered to an image and
 * sampled. For the pixel cases geometryOf works out the widget's layout a second time, so a change
 * to the bar's margins or font has to be repeated there. Those cases follow one path: set up and
 * bind a channel, set a value, call updateDisplay, render, then look at chosen columns and rows.
 * The local channel is unbound at the end, because it is released before the desktop that holds
 * the bar.
 */
#include "TestMain.h"

// The bar widget on the test desktop: scale, bar rows computed from its own
// font metrics, colours, zones, repaints, autorange and its setup keys.

#include "ResultScreenTestDesktop.h"
#include "ResultScreenTestTools.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "channels/Channels.h"
#include "desktops/resultscreen/RMdiBar.h"
#include "lib/Units.h"
#include "lib/ui/AppColors.h"
#include "widgets/buttons/ColorButton.h"

#include <QDomDocument>
#include <QFontMetrics>
#include <QTest>

#include <limits>

using namespace ResultScreenTest;

namespace {

// Passed to setLimits for the limits a case leaves out.
constexpr double noValue = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// Pixel positions that geometryOf derives from the font height H and the widget size: S is H + 6,
// R is 7 short of the width, T and B are the first and last row of the scale, and A is the number
// of rows from T to B with both ends counted.
struct Geometry_t
{
    int S, R, T, B, A;
};

Geometry_t geometryOf(const QWidget* widget)
{
    // With a font height of 16 and a widget of 200 by 300 this gives S = 22, R = 193, T = 34, B =
    // 285 and A = 252. The cast truncates, so a height of 17 gives T = 35 and not 36.
    const int H = QFontMetrics(widget->font()).height();
    const int T = int(1.5 * H + 10);
    const int B = widget->height() - 15;
    return {H + 6, widget->width() - 7, T, B, B - T + 1};
}

// First and last row of the bar in a column near its right end; -1 when none.
QPair<int, int> barRows(const QImage& image, int x, const QColor& color)
{
    int first = -1;
    int last = -1;
    for (int y = 0; y < image.height(); ++y)
        if (colorDistance(image.pixelColor(x, y), color) <= 2) {
            // The first match is kept and the last one moves on with each match, so a gap between
            // two matching rows does not show in the result.
            if (first < 0)
                first = y;
            last = y;
        }
    return {first, last};
}

QDomElement setupElement(QDomDocument& doc, const QMap<QString, QString>& attributes)
{
    // The document creates the element but it is not inserted there; loadSetup gets it directly.
    QDomElement e = doc.createElement(QStringLiteral("setup"));
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
        e.setAttribute(it.key(), it.value());
    return e;
}

} // namespace

class TestRMdiBar : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        Units::init();
        MySettings::instance();
        AppColors::init(false);
        channels.initChannels();
    }

    void scales_data()
    {
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::addColumn<int>("hint");
        QTest::addColumn<float>("loOut");
        QTest::addColumn<float>("hiOut");
        QTest::addColumn<float>("step");
        QTest::addColumn<int>("intervals");
        QTest::newRow("0..100 by 5") << 0.0 << 100.0 << 5 << 0.0f << 100.0f << 20.0f << 5;
        // Both ends move outwards to multiples of the step: with steps of 20, -3 goes down to -20
        // and 97 up to 100, which makes 6 intervals. The hint of 5 is therefore a wish and not a
        // promise.
        QTest::newRow("snapped outwards") << -3.0 << 97.0 << 5 << -20.0f << 100.0f << 20.0f << 6;
        // One interval has to hold 8000, so the step itself grows to 10000 and becomes the upper
        // end.
        QTest::newRow("hint 1") << 0.0 << 8000.0 << 1 << 0.0f << 10000.0f << 10000.0f << 1;
        // A range without width keeps its lower end and gets an upper end above it, so the step
        // stays positive: 10..12 in steps of 0.5 makes 4 intervals.
        QTest::newRow("collapsed at 10") << 10.0 << 10.0 << 5 << 10.0f << 12.0f << 0.5f << 4;
        QTest::newRow("collapsed at 0") << 0.0 << 0.0 << 5 << 0.0f << 1.0f << 0.2f << 5;
        // When the upper end is below the lower one, the lower end 5 is kept and the 1 is dropped,
        // giving 5..6.5 in steps of 0.25.
        QTest::newRow("backward") << 5.0 << 1.0 << 5 << 5.0f << 6.5f << 0.25f << 6;
        // An infinite end gives the same scale as the empty range at 0, namely 0..1 in steps of
        // 0.2.
        QTest::newRow("not finite") << 0.0 << infinity << 5 << 0.0f << 1.0f << 0.2f << 5;
    }

    void scales()
    {
        QFETCH(double, lo);
        QFETCH(double, hi);
        QFETCH(int, hint);
        QFETCH(float, loOut);
        QFETCH(float, hiOut);
        QFETCH(float, step);
        QFETCH(int, intervals);
        const RMdiBar::Scale_t s = RMdiBar::scaleFor(lo, hi, hint);
        QCOMPARE(s.lo, loOut);
        // The tolerance grows with the value: 0.0001 for ends up to 1, and 1.0 for the end at
        // 10000.
        QVERIFY(qAbs(s.hi - hiOut) < 1e-4f * qMax(1.0f, hiOut));
        QCOMPARE(s.step, step);
        QCOMPARE(s.intervals, intervals);
    }

    void scaleLabels_data()
    {
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::addColumn<int>("hint");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("labels");
        QTest::newRow("whole steps keep 0 decimals") << 0.0 << 100.0 << 5 << 0 << "100 80 60 40 20 0";
        // The setup asks for 0 decimals, but 7.5 and 2.5 need one, and then all labels get it so
        // that they line up as 10.0, 7.5, 5.0.
        QTest::newRow("steps of 2.5") << 0.0 << 10.0 << 4 << 0 << "10.0 7.5 5.0 2.5 0.0";
        QTest::newRow("steps of 0.2") << 0.0 << 1.0 << 5 << 0 << "1.0 0.8 0.6 0.4 0.2 0.0";
        QTest::newRow("more decimals than needed stay")
            << 0.0 << 1.0 << 5 << 3 << "1.000 0.800 0.600 0.400 0.200 0.000";
        // A step of 2.5 at 1000 is 0.0025e+03, so the mantissa needs four decimals although -1
        // asks for one.
        QTest::newRow("exponent form") << 1000.0 << 1010.0 << 4 << -1
                                       << "1.0100e+03 1.0075e+03 1.0050e+03 1.0025e+03 1.0000e+03";
    }

    // The scale's labels from the top name their values: the setup's
    // decimals, or as many as the step needs.
    void scaleLabels()
    {
        QFETCH(double, lo);
        QFETCH(double, hi);
        QFETCH(int, hint);
        QFETCH(int, decimals);
        QFETCH(QString, labels);
        const RMdiBar::Scale_t s = RMdiBar::scaleFor(lo, hi, hint);
        // Joining the labels checks their number, order and text at once; there is one more label
        // than intervals, so 5 intervals give 6.
        QCOMPARE(RMdiBar::scaleLabels(s, decimals).join(' '), labels);
    }

    void barRowsFollowTheValue_data()
    {
        QTest::addColumn<double>("rangeMin");
        QTest::addColumn<double>("rangeMax");
        QTest::addColumn<double>("value");
        // Expected rows as fractions of the scale: top = T + int(A * topF), bottom likewise.
        QTest::addColumn<double>("topF");
        QTest::addColumn<double>("bottomF");
        QTest::newRow("half") << 0.0 << 100.0 << 50.0 << 0.5 << 1.0;
        QTest::newRow("full") << 0.0 << 100.0 << 100.0 << 0.0 << 1.0;
        QTest::newRow("above: cut at the top") << 0.0 << 100.0 << 250.0 << 0.0 << 1.0;
        // A fraction is (hi - v) / span. On -40..40 the zero line is at 40 / 80 = 0.5 and the
        // value -20 at 60 / 80 = 0.75, so the bar covers the rows between them.
        QTest::newRow("negative, lo < 0: hangs from zero") << -40.0 << 40.0 << -20.0 << 0.5 << 0.75;
        QTest::newRow("positive, lo < 0: up from zero") << -40.0 << 40.0 << 20.0 << 0.25 << 0.5;
        // There is no zero line inside the scale to hang from, so the bar shrinks to the lowest
        // row instead of vanishing.
        QTest::newRow("negative, lo >= 0: the bottom row") << 0.0 << 100.0 << -20.0 << 1.0 << 1.0;
    }

    void barRowsFollowTheValue()
    {
        QFETCH(double, rangeMin);
        QFETCH(double, rangeMax);
        QFETCH(double, value);
        QFETCH(double, topF);
        QFETCH(double, bottomF);
        ResultScreenTestDesktop desktop;
        // The cast is unchecked, so type 2 must stay the bar's number on the desktop.
        auto* bar = static_cast<RMdiBar*>(desktop.add(2, QRect(0, 0, 200, 300)));
        auto channel = makeChannel(QStringLiteral("x"));
        // Autorange has to be off, or the scale would follow the value and the fixed fractions
        // would mean nothing.
        channel->setup->autorangeMin = channel->setup->autorangeMax = false;
        channel->setup->rangeMin = rangeMin;
        channel->setup->rangeMax = rangeMax;
        bar->setChannel(channel.get());
        channel->setValue(value, 1);
        bar->updateDisplay(0);
        const Geometry_t g = geometryOf(bar);
        const RMdiBar::Scale_t s = bar->currentScale();
        // The fractions hold only if the scale was not widened by snapping, so the ends are
        // confirmed before pixels are read.
        QCOMPARE(s.lo, float(rangeMin));
        QCOMPARE(s.span, float(rangeMax - rangeMin));
        const QImage image = renderWidget(bar);
        const QPair<int, int> rows = barRows(image, g.R - 1, QColor(190, 190, 190));
        // The zero line and the value line use the widget's own rule (truncation).
        const int top = g.T + int(g.A * topF);
        // The fraction 1.0 would give T + A, which is B + 1 and one row too low, so B is taken
        // directly. The top has no such case; the tolerance of one row below absorbs it.
        const int bottom = bottomF == 1.0 ? g.B : g.T + int(g.A * bottomF);
        QVERIFY2(qAbs(rows.first - top) <= 1,
                 qPrintable(QStringLiteral("top %1, expected %2").arg(rows.first).arg(top)));
        QVERIFY2(qAbs(rows.second - bottom) <= 1,
                 qPrintable(QStringLiteral("bottom %1, expected %2").arg(rows.second).arg(bottom)));
        // The desktop was declared before the channel and outlives it, so the bar must let go of
        // the channel here.
        bar->setChannel(nullptr);
    }

    void colorsZonesAndBorder()
    {
        ResultScreenTestDesktop desktop;
        auto* bar = static_cast<RMdiBar*>(desktop.add(2, QRect(0, 0, 200, 300)));
        auto channel = makeChannel(QStringLiteral("x"));
        channel->setup->autorangeMin = channel->setup->autorangeMax = false;
        channel->setup->rangeMin = 0.0;
        channel->setup->rangeMax = 100.0;
        bar->setChannel(channel.get());
        const Geometry_t g = geometryOf(bar);
        const QList<ColorButton*> buttons = bar->colorButtons();
        const QColor ok = buttons.at(3)->color();
        QCOMPARE(ok, AppColors::windowColor);
        // The OK colour starts out equal to the window colour; a distinct green makes the strip
        // recognisable in the image.
        buttons.at(3)->setColor(QColor(0, 200, 0));

        // All limits off: the whole strip in the OK colour.
        channel->setValue(50.0, 1);
        bar->updateDisplay(0);
        QImage image = renderWidget(bar);
        for (int y : {2, g.T, g.B, bar->height() - 3})
            QCOMPARE(image.pixelColor(1, y), QColor(0, 200, 0));

        // Warning high at 80, alarm high at 90, warning low at 20, alarm low at 10.
        setLimits(channel.get(), 10.0, 20.0, 80.0, 90.0);
        channel->setValue(85.0, 2);
        bar->updateDisplay(0);
        image = renderWidget(bar);
        // Maps a value on the fixed scale 0..100 to its row. With T = 34 and A = 252, the value 85
        // gives 34 + int(252 * 0.15) = 71.
        auto level = [&](double v) { return g.T + int(g.A * (1.0 - v / 100.0)); };
        // Inside the strip but right of the 6-pixel state border.
        const int x = g.S - 1;
        // The samples lie between the limits, not on them: 95, 85, 35, 15 and 5 each fall in a
        // different zone. The strip shows all five zones at once, whatever the current value is.
        QCOMPARE(image.pixelColor(x, level(95)), AppColors::alarmHighColor);
        QCOMPARE(image.pixelColor(x, level(85)), AppColors::warningHighColor);
        QCOMPARE(image.pixelColor(x, level(35)), QColor(0, 200, 0));
        QCOMPARE(image.pixelColor(x, level(15)), AppColors::warningLowColor);
        QCOMPARE(image.pixelColor(x, level(5)), AppColors::alarmLowColor);
        // Automatic colour off: the bar keeps its colour, the state border shows the state.
        QCOMPARE(image.pixelColor(g.R - 1, level(50)), QColor(190, 190, 190));
        QCOMPARE(image.pixelColor(bar->width() - 3, bar->height() / 2), AppColors::warningHighColor);

        QDomDocument doc;
        bar->loadSetup(setupElement(doc, {{QStringLiteral("autoBarColor"), QStringLiteral("1")}}));
        // The loaded element names no channel, so the channel is bound again instead of counting
        // on the old binding.
        bar->setChannel(channel.get());
        QVERIFY(bar->autoBarColor());
        // Without a tickCount attribute loading gives 1, not the 5 of a new bar.
        QCOMPARE(bar->tickCountHint(), 1);
        channel->setValue(85.0, 3);
        bar->updateDisplay(0);
        image = renderWidget(bar);
        // With automatic colour on, the bar itself takes the state's colour: warning high at 85,
        // then alarm high at 95, read at the same pixel.
        QCOMPARE(image.pixelColor(g.R - 1, level(50)), AppColors::warningHighColor);
        channel->setValue(95.0, 4);
        bar->updateDisplay(0);
        image = renderWidget(bar);
        QCOMPARE(image.pixelColor(g.R - 1, level(50)), AppColors::alarmHighColor);
        bar->setChannel(nullptr);
    }

    void repaintsAndAutorange()
    {
        ResultScreenTestDesktop desktop;
        auto* bar = static_cast<RMdiBar*>(desktop.add(2, QRect(0, 0, 200, 300)));
        auto channel = makeChannel(QStringLiteral("x"));
        // Alarm high at 60 is the one limit in use, so the first value of 50 raises no alarm.
        setLimits(channel.get(), noValue, noValue, noValue, 60.0);
        channel->setup->autorangeMin = channel->setup->autorangeMax = true;
        bar->setChannel(channel.get());
        channel->setValue(50.0, 1);
        bar->updateDisplay(0);
        PaintCounter counter(bar);
        // Taken after the first display has been painted, this is the count that a repeated value
        // must not raise.
        const int settled = settledPaints(counter);
        channel->setValue(50.0, 2);
        bar->updateDisplay(0);
        QCOMPARE(settledPaints(counter), settled);

        // The same value with the alarm raised (a lower limit now) repaints.
        channel->setup->alarmHigh = 40.0;
        channel->setValue(50.0, 3);
        // Confirms the alarm before looking at the paints, so a missing repaint cannot be blamed
        // on a missing alarm.
        QVERIFY(channel->alarmState().alarmRaised);
        bar->updateDisplay(0);
        QVERIFY(settledPaints(counter) > settled);

        channel->setValue(500.0, 4);
        bar->updateDisplay(0);
        // The extremes gather over the updates: 50 remains the minimum while 500 becomes the
        // maximum.
        QCOMPARE(bar->getDataMin(), 50.0);
        QCOMPARE(bar->getDataMax(), 500.0);
        const float wideHi = bar->currentScale().hi;
        bar->resetAutorange();
        // The reset forgets the extremes rather than setting them to the current value; the next
        // two updates build them anew as 20 and 30.
        QVERIFY(std::isnan(bar->getDataMax()));
        channel->setValue(20.0, 5);
        bar->updateDisplay(0);
        channel->setValue(30.0, 6);
        bar->updateDisplay(0);
        QCOMPARE(bar->getDataMin(), 20.0);
        QCOMPARE(bar->getDataMax(), 30.0);
        // The scale can shrink after a reset; if 500 were still remembered, the upper end would
        // have stayed wide.
        QVERIFY(bar->currentScale().hi < wideHi);
        bar->setChannel(nullptr);
    }

    void setupKeys()
    {
        ResultScreenTestDesktop desktop;
        auto* bar = static_cast<RMdiBar*>(desktop.add(2, QRect(0, 0, 200, 300)));
        QCOMPARE(bar->tickCountHint(), 5);
        QCOMPARE(bar->minimumSize(), QSize(60, 100));
        QDomDocument doc;
        // The input mixes valid colours, the unreadable colour "bad" and missing keys. The saved
        // file must hold a complete set: "bad" falls back to the default alarm colour, and keys
        // that were absent are written with their defaults.
        bar->loadSetup(setupElement(doc,
                                    {{QStringLiteral("tickCount"), QStringLiteral("7")},
                                     {QStringLiteral("barColor"), QStringLiteral("#102030")},
                                     {QStringLiteral("colorOK"), QStringLiteral("#00aa00")},
                                     {QStringLiteral("colorAlarmHigh"), QStringLiteral("bad")},
                                     {QStringLiteral("variableKey"), QStringLiteral("engine_speed")}}));
        // The file is written some time after loading, so the comparison is retried. While the
        // file has no widget yet, value(0) yields a null element without attributes, where at(0)
        // would assert.
        QTRY_COMPARE(
            attributesOf(
                desktopFileWidgets(desktop.mdi->getFileName()).value(0).firstChildElement(QStringLiteral("setup"))),
            (QMap<QString, QString>{{QStringLiteral("tickCount"), QStringLiteral("7")},
                                    {QStringLiteral("autoBarColor"), QStringLiteral("0")},
                                    {QStringLiteral("barColor"), QStringLiteral("#102030")},
                                    {QStringLiteral("colorAlarmLow"), AppColors::alarmLowColor.name()},
                                    {QStringLiteral("colorAlarmHigh"), AppColors::alarmHighColor.name()},
                                    {QStringLiteral("colorOK"), QStringLiteral("#00aa00")},
                                    {QStringLiteral("colorWarningLow"), AppColors::warningLowColor.name()},
                                    {QStringLiteral("colorWarningHigh"), AppColors::warningHighColor.name()},
                                    {QStringLiteral("variableKey"), QStringLiteral("engine_speed")}}));
        bar->setChannel(nullptr);
    }

private:
    std::unique_ptr<TestUtil::TemporaryHome> home;
};

VARNIX_TEST_MAIN(TestRMdiBar)
#include "tst_rmdibar.moc"
