/*
 * Drives the number and indicator widgets with real channels and compares their text, lamp state,
 * pixels and saved attributes with fixed expectations. A display test builds its own desktop,
 * binds a channel with setChannel, feeds it a value and calls updateDisplay, since the number's
 * text is formed in that call and not when the value arrives. Colours, units, settings and the
 * channel list are set up once, before the first test, and shared by the rest. A channel made
 * inside a test is declared after the desktop and so destroyed before it, which is why the tests
 * end by unbinding it.
 */
#include "TestMain.h"

// The number and the indicator on the test desktop, fed by live channels with
// private setups and updated with chosen times.

#include "ResultScreenTestDesktop.h"
#include "ResultScreenTestTools.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "channels/Channels.h"
#include "desktops/resultscreen/RMdiIndicator.h"
#include "desktops/resultscreen/RMdiNumber.h"
#include "lib/Units.h"
#include "lib/ui/AppColors.h"
#include "widgets/buttons/ColorButton.h"

#include <QComboBox>
#include <QDomDocument>
#include <QSpinBox>
#include <QTest>

#include <limits>

using namespace ResultScreenTest;

namespace {

// Passed to setLimits, it stands for a limit that is not set; in the data rows it is a NaN
// reading. NaN is unequal even to itself, so it can't be looked for with ==.
constexpr double noValue = std::numeric_limits<double>::quiet_NaN();

// The element is created by `doc` but not appended to it, so one document can serve several setups
// in a test without them mixing.
QDomElement setupElement(QDomDocument& doc, const QMap<QString, QString>& attributes)
{
    QDomElement e = doc.createElement(QStringLiteral("setup"));
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
        e.setAttribute(it.key(), it.value());
    return e;
}

// Pixels of a colour close to `color` inside a rectangle of the image.
int pixelsNear(const QImage& image, const QRect& rect, const QColor& color, int tolerance = 60)
{
    // QRect::right() and bottom() are the last pixels inside the rectangle, hence the <= in both
    // loops: QRect(1, 1, 40, 10) covers x 1 to 40 and y 1 to 10, 400 pixels.
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (colorDistance(image.pixelColor(x, y), color) <= tolerance)
                ++n;
    return n;
}

QColor blend(const QColor& under, const QColor& over, double alpha)
{
    return QColor::fromRgbF(under.redF() * (1 - alpha) + over.redF() * alpha,
                            under.greenF() * (1 - alpha) + over.greenF() * alpha,
                            under.blueF() * (1 - alpha) + over.blueF() * alpha);
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills the
// table for the slot of the same name, which then runs once per row.
class TestRMdiNumber : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Made before the settings and channels, and kept in a member so that it lasts for all
        // tests and not just for this function.
        home = std::make_unique<TestUtil::TemporaryHome>();
        Units::init();
        MySettings::instance();
        // The painting tests compare pixels with AppColors members, so these need their values
        // before a widget is drawn.
        AppColors::init(false);
        // Two tests later fetch "engine_speed" from this global list and expect to find it.
        channels.initChannels();
    }

    // Runs after each test, also after one that returned early on a failed check. The delay test
    // installs a clock that refers to one of its local variables, so that clock must not outlive
    // the test.
    void cleanup() { RunChannel::setClock({}); }

    // The times are passed in, so two seconds of updates run without waiting. The loop makes 40
    // updates 50 apart; with a limit of 200 the text may change at offsets 0, 200, 400 and so on
    // up to 1800, which is 10 changes.
    void refreshRateLimitsTextChanges()
    {
        ResultScreenTestDesktop desktop;
        auto* number = static_cast<RMdiNumber*>(desktop.add(1, QRect(0, 0, 250, 70)));
        auto channel = makeChannel(QStringLiteral("speed"));
        number->setChannel(channel.get());
        // No setup has been loaded yet, so this is the built-in default; the count of 10 below
        // rests on it.
        QCOMPARE(number->refreshRateLimit(), 200);
        int changes = 0;
        // The text is still empty here, so the first update, which shows the value 0, already
        // counts as a change.
        QString last = number->getValueText();
        const qint64 start = 1000000;
        for (qint64 t = start; t < start + 2000; t += 50) {
            channel->setValue(double(t - start), t);
            number->updateDisplay(t);
            if (number->getValueText() != last) {
                ++changes;
                last = number->getValueText();
            }
        }
        QCOMPARE(changes, 10);
        // The channel is destroyed before the desktop, so the widget must let go of it first.
        number->setChannel(nullptr);
    }

    void unchangedTextDoesNotRepaint()
    {
        ResultScreenTestDesktop desktop;
        auto* number = static_cast<RMdiNumber*>(desktop.add(1, QRect(0, 0, 250, 70)));
        auto channel = makeChannel(QStringLiteral("speed"));
        // The limits are given in the order alarm low, warning low, warning high, alarm high. Here
        // the upper alarm alone is set, at 100, so 50 and 60 both leave the alarm flag down and
        // the text is the one thing that changes.
        setLimits(channel.get(), noValue, noValue, noValue, 100.0);
        number->setChannel(channel.get());
        channel->setValue(50.0, 1);
        number->updateDisplay(1000);
        PaintCounter counter(number);
        // The baseline is taken after the first update, so a later rise in the count comes from
        // the updates that follow.
        const int settled = settledPaints(counter);

        // Same text, same alarm flag, same unit: nothing to paint.
        channel->setValue(50.0, 2);
        // 1000 after the previous update, well past the refresh limit of 200: it is the unchanged
        // text that prevents the paint, not the rate limit.
        number->updateDisplay(2000);
        QCOMPARE(settledPaints(counter), settled);

        // A new text paints.
        channel->setValue(60.0, 3);
        number->updateDisplay(3000);
        QCOMPARE(number->getValueText(), QStringLiteral("60"));
        QVERIFY(settledPaints(counter) > settled);
        number->setChannel(nullptr);
    }

    // With clipping on, values above the range share one text, so a widget that compared texts
    // alone would miss an alarm that starts while the value is out of range.
    void alarmFlagChangeRepaintsTheSameText()
    {
        ResultScreenTestDesktop desktop;
        auto* number = static_cast<RMdiNumber*>(desktop.add(1, QRect(0, 0, 250, 70)));
        auto channel = makeChannel(QStringLiteral("speed"));
        number->setChannel(channel.get());
        number->loadSetup([] {
            QDomDocument doc;
            return setupElement(doc, {{QStringLiteral("clipValuesOutOfRange"), QStringLiteral("1")}});
        }());
        // The setup carries no variableKey, so the channel is bound again after loading instead of
        // relying on the earlier binding.
        number->setChannel(channel.get());
        // Clipping needs a fixed end of the range; with autorange the value would be shown as it
        // is, as a row of valueTexts checks.
        channel->setup->autorangeMax = false;
        channel->setup->rangeMax = 100.0;
        channel->setValue(120.0, 1);
        number->updateDisplay(1000);
        QCOMPARE(number->getValueText(), QStringLiteral("100˄"));
        PaintCounter counter(number);
        const int settled = settledPaints(counter);
        // Above the alarm now: the text stays "100˄", the flag changes.
        setLimits(channel.get(), noValue, noValue, noValue, 110.0);
        // The earlier 120 was shown before an alarm limit existed. 130 is over both the range end
        // of 100 and the new limit of 110, so the text stays the same and the flag goes up.
        channel->setValue(130.0, 2);
        // Checked on the channel itself, so that a missing repaint below can't be blamed on an
        // alarm that was never raised.
        QVERIFY(channel->alarmState().alarmRaised);
        number->updateDisplay(2000);
        QCOMPARE(number->getValueText(), QStringLiteral("100˄"));
        QVERIFY(settledPaints(counter) > settled);
        number->setChannel(nullptr);
    }

    // `fixedRange` turns autorange off at both ends of a range from 0 to 100; `bound` tells
    // whether the widget still has its channel when it updates.
    void valueTexts_data()
    {
        QTest::addColumn<bool>("clip");
        QTest::addColumn<bool>("fixedRange");
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("bound");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << false << true << 42.0 << true << QStringLiteral("42");
        QTest::newRow("above, not clipped") << false << true << 150.0 << true << QStringLiteral("150");
        QTest::newRow("above, clipped") << true << true << 150.0 << true << QStringLiteral("100˄");
        QTest::newRow("below, clipped") << true << true << -5.0 << true << QStringLiteral("0˅");
        // Differs from the clipped row in autorange alone: without fixed ends there is nothing to
        // clip to, and the clip setting has no effect.
        QTest::newRow("above, clipped, autorange") << true << false << 150.0 << true << QStringLiteral("150");
        // NaN is neither above nor below the range, so it gets its own sign and no arrow, even
        // with clipping on.
        QTest::newRow("NaN") << true << true << noValue << true << QStringLiteral("?");
        QTest::newRow("unbound") << true << true << 1.0 << false << QStringLiteral("-");
    }

    void valueTexts()
    {
        QFETCH(bool, clip);
        QFETCH(bool, fixedRange);
        QFETCH(double, value);
        QFETCH(bool, bound);
        QFETCH(QString, text);
        ResultScreenTestDesktop desktop;
        auto* number = static_cast<RMdiNumber*>(desktop.add(1, QRect(0, 0, 250, 70)));
        QDomDocument doc;
        number->loadSetup(setupElement(doc, {{QStringLiteral("clipValuesOutOfRange"), clip ? "1" : "0"}}));
        auto channel = makeChannel(QStringLiteral("x"));
        channel->setup->autorangeMin = channel->setup->autorangeMax = !fixedRange;
        channel->setup->rangeMin = 0.0;
        channel->setup->rangeMax = 100.0;
        channel->setValue(value, 1);
        number->setChannel(channel.get());
        // The channel is bound first and then taken away, so this row covers a widget that has
        // lost its channel, not one that never had any.
        if (!bound)
            number->setChannel(nullptr);
        // Binding a channel that already has a value doesn't fill the text; updateDisplay does.
        QCOMPARE(number->getValueText(), QString());
        number->updateDisplay(1000);
        QCOMPARE(number->getValueText(), text);
        number->setChannel(nullptr);
    }

    // Samples single pixels across the middle row. From the left edge there is a 6-pixel border,
    // then the place of the overflow strip at x 6 to 10, then the free part. So x = 3 tests the
    // border, x = 8 the strip and x = 12 the wash.
    void overflowStripAndStateWash()
    {
        ResultScreenTestDesktop desktop;
        auto* number = static_cast<RMdiNumber*>(desktop.add(1, QRect(0, 0, 300, 80)));
        number->resize(300, 80);
        auto channel = makeChannel(QStringLiteral("x"));
        // Just the upper warning is set, so 12 raises a warning, and the later -1 clears it
        // without meeting a lower limit.
        setLimits(channel.get(), noValue, noValue, 10.0, noValue);
        number->setChannel(channel.get());
        const int h = number->height();

        // A short value: no strip; the warning washes the free part.
        channel->setValue(12.0, 1);
        number->updateDisplay(1000);
        QImage image = renderWidget(number);
        QVERIFY(colorDistance(image.pixelColor(8, h / 2), AppColors::amberAccent) > 40);
        const QColor state = channel->getStateColor();
        QCOMPARE(state, AppColors::warningHighColor);
        // The wash is one fifth state colour over four fifths window colour. The tolerance of 3
        // leaves room for rounding in the mix.
        QVERIFY(colorDistance(image.pixelColor(12, h / 2), blend(AppColors::windowColor, state, 0.2)) <= 3);
        QVERIFY(colorDistance(image.pixelColor(3, h / 2), state) <= 3); // the 6-pixel border

        // A value far wider than the widget: the strip at the left edge.
        channel->setValue(-1.0, 2);
        // The number of decimals makes the text long, not the size of the value. It may be changed
        // after setValue, because the text is formed in the update below.
        channel->setup->decimals = 12;
        number->updateDisplay(2000);
        QVERIFY(number->getValueText().size() > 12);
        image = renderWidget(number);
        // The strip is 5 px wide from the value rectangle's left edge (x = 6).
        QVERIFY(colorDistance(image.pixelColor(8, h / 2), AppColors::amberAccent) <= 3);
        QVERIFY(colorDistance(image.pixelColor(3, h / 2), AppColors::amberAccent) > 40);
        // No warning any more: the free part is the window colour.
        QVERIFY(colorDistance(image.pixelColor(w(number) - 2, h - 2), AppColors::windowColor) <= 3);
        // The outermost column belongs to the frame, which is why the free part is sampled one
        // pixel further in.
        QVERIFY(colorDistance(image.pixelColor(w(number) - 1, h / 2), AppColors::windowTextColor) <= 3); // frame
        number->setChannel(nullptr);
    }

    // The same widget gets both channels in turn, so the test also shows that the unit of the
    // first is not left standing when an enumerated quantity follows.
    void labelledQuantityHasNoUnit()
    {
        ResultScreenTestDesktop desktop;
        auto* number = static_cast<RMdiNumber*>(desktop.add(1, QRect(0, 0, 250, 70)));
        auto speed = makeChannel(QStringLiteral("v"), QuantitySpeed);
        number->setChannel(speed.get());
        speed->setValue(10.0, 1);
        number->updateDisplay(1000);
        QCOMPARE(number->getUnitText(), speed->setup->unit->name);
        QVERIFY(!number->getUnitText().isEmpty());
        auto state = makeChannel(QStringLiteral("s"), QuantityEnumerated);
        number->setChannel(state.get());
        state->setValue(1.0, 2);
        number->updateDisplay(2000);
        QVERIFY(number->getUnitText().isEmpty());
        number->setChannel(nullptr);
    }

    // The cases run on one widget in this order, so each loadSetup must replace what the case
    // before left behind: the last case has no clip key and expects false although the third one
    // set it. Its values are also the ones the desktop file must hold at the end.
    void numberSetupKeys()
    {
        ResultScreenTestDesktop desktop;
        auto* number = static_cast<RMdiNumber*>(desktop.add(1, QRect(0, 0, 250, 70)));
        QCOMPARE(number->preferredSize, QSize(250, 70));
        QCOMPARE(number->minimumSize(), QSize(100, 50));
        QDomDocument doc;
        // `in` holds the attributes handed to loadSetup, the other fields the values the widget
        // must report afterwards.
        struct Case_t
        {
            QMap<QString, QString> in;
            bool clip;
            int unit;
            int refresh;
        };
        // A missing key and an unreadable one differ. Without refreshRateLimit the default of 200
        // applies, but "abc" ends at 20; without unitFontSize it is 50, but an empty text gives 0.
        // A limit of 5000 is cut to 1000.
        const QList<Case_t> cases = {
            {{}, false, 50, 200},
            {{{QStringLiteral("refreshRateLimit"), QStringLiteral("abc")}}, false, 50, 20},
            {{{QStringLiteral("clipValuesOutOfRange"), QStringLiteral("1")},
              {QStringLiteral("unitFontSize"), QStringLiteral("70")},
              {QStringLiteral("refreshRateLimit"), QStringLiteral("500")}},
             true,
             70,
             500},
            {{{QStringLiteral("unitFontSize"), QStringLiteral("")}, {QStringLiteral("refreshRateLimit"), "5000"}},
             false,
             0,
             1000},
        };
        for (const Case_t& c : cases) {
            number->loadSetup(setupElement(doc, c.in));
            QCOMPARE(number->clipsValues(), c.clip);
            QCOMPARE(number->unitFontSize(), c.unit);
            QCOMPARE(number->refreshRateLimit(), c.refresh);
        }
        // Written keys, read back from the desktop file after its save.
        auto* channel = channels.getChannelByKey(QStringLiteral("engine_speed"));
        number->setChannel(channel);
        // No save is called here; the check is repeated until the desktop's own save has reached
        // the file. Waiting for one widget first matters, as at(0) below must not meet an empty
        // list.
        QTRY_COMPARE(desktopFileWidgets(desktop.mdi->getFileName()).size(), 1);
        // The whole attribute map is compared, so an additional key in the file fails the test as
        // well as a missing one.
        QTRY_COMPARE(
            attributesOf(
                desktopFileWidgets(desktop.mdi->getFileName()).at(0).firstChildElement(QStringLiteral("setup"))),
            (QMap<QString, QString>{{QStringLiteral("clipValuesOutOfRange"), QStringLiteral("0")},
                                    {QStringLiteral("unitFontSize"), QStringLiteral("0")},
                                    {QStringLiteral("refreshRateLimit"), QStringLiteral("1000")},
                                    {QStringLiteral("variableKey"), QStringLiteral("engine_speed")}}));
        number->setChannel(nullptr);
    }

    // Type 0 lights on the value, 1 on a warning and 2 on an alarm. The test sets the warnings at
    // -10 and 10 and the alarms at -20 and 20, so 15 is a warning without an alarm and 25 is both.
    void indicatorLights_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("filter");
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("lit");
        QTest::newRow("value 0") << 0 << 0.0 << 0.0 << false;
        QTest::newRow("value 3") << 0 << 0.0 << 3.0 << true;
        // NaN counts as not zero, so the lamp is lit and not dark.
        QTest::newRow("value NaN") << 0 << 0.0 << noValue << true;
        // Differs from the first row in the filter alone: with it, a single 0 is not enough to put
        // the lamp out.
        QTest::newRow("value settling") << 0 << 5.0 << 0.0 << true;
        QTest::newRow("warning high") << 1 << 0.0 << 15.0 << true;
        QTest::newRow("warning low") << 1 << 0.0 << -15.0 << true;
        QTest::newRow("no warning") << 1 << 0.0 << 5.0 << false;
        QTest::newRow("alarm, no delay") << 2 << 0.0 << 25.0 << true;
        QTest::newRow("alarm, only warning") << 2 << 0.0 << 15.0 << false;
        // A type without a meaning leaves the lamp dark even at an alarm value, and the test
        // expects the number to be saved back unchanged.
        QTest::newRow("other index") << 7 << 0.0 << 25.0 << false;
    }

    void indicatorLights()
    {
        QFETCH(int, type);
        QFETCH(double, filter);
        QFETCH(double, value);
        QFETCH(bool, lit);
        ResultScreenTestDesktop desktop;
        auto* lamp = static_cast<RMdiIndicator*>(desktop.add(0, QRect(0, 0, -1, -1)));
        QDomDocument doc;
        lamp->loadSetup(setupElement(doc, {{QStringLiteral("type"), QString::number(type)}}));
        QCOMPARE(lamp->indicateType(), type);
        auto channel = makeChannel(QStringLiteral("x"));
        setLimits(channel.get(), -20.0, -10.0, 10.0, 20.0);
        channel->setup->filter = filter;
        // The filter was written straight into the setup, so the change has to be announced by
        // hand, before the value is fed.
        emit channel->signal_setupChanged();
        lamp->setChannel(channel.get());
        channel->slot_setData(value, 1000);
        lamp->updateDisplay(0);
        QCOMPARE(lamp->isActive(), lit);
        QDomElement out = doc.createElement(QStringLiteral("setup"));
        lamp->saveSetup(out);
        QCOMPARE(out.attribute(QStringLiteral("type")), QString::number(type));
        lamp->setChannel(nullptr);
    }

    // Two lamps share one channel: the warning lamp must light at once, while the alarm lamp waits
    // for the delay of 2 seconds. The value 25 arrives at 10000, so 11900 is still too early, at
    // 1.9 seconds, and 12100 is late enough, at 2.1.
    void indicatorAlarmWaitsForTheDelay()
    {
        ResultScreenTestDesktop desktop;
        auto* lamp = static_cast<RMdiIndicator*>(desktop.add(0, QRect(0, 0, -1, -1)));
        auto* warningLamp = static_cast<RMdiIndicator*>(desktop.add(0, QRect(200, 0, -1, -1)));
        QDomDocument doc;
        lamp->loadSetup(setupElement(doc, {{QStringLiteral("type"), QStringLiteral("2")}}));
        warningLamp->loadSetup(setupElement(doc, {{QStringLiteral("type"), QStringLiteral("1")}}));
        qint64 now = 10000;
        // The clock reads `now` by reference, so each later += moves the time the channel sees.
        RunChannel::setClock([&now] { return now; });
        auto channel = makeChannel(QStringLiteral("x"));
        setLimits(channel.get(), noValue, noValue, 10.0, 20.0, 2.0);
        lamp->setChannel(channel.get());
        warningLamp->setChannel(channel.get());
        channel->setValue(25.0, now);
        lamp->updateDisplay(now);
        warningLamp->updateDisplay(now);
        QVERIFY(!lamp->isActive());
        QVERIFY(warningLamp->isActive());
        now += 1900;
        channel->setValue(25.0, now);
        lamp->updateDisplay(now);
        QVERIFY(!lamp->isActive());
        now += 200;
        channel->setValue(25.0, now);
        lamp->updateDisplay(now);
        QVERIFY(lamp->isActive());
        // The time doesn't move here: falling below the limits puts both lamps out at once,
        // without a delay.
        channel->setValue(5.0, now);
        lamp->updateDisplay(now);
        warningLamp->updateDisplay(now);
        QVERIFY(!lamp->isActive());
        QVERIFY(!warningLamp->isActive());
        lamp->setChannel(nullptr);
        warningLamp->setChannel(nullptr);
    }

    void indicatorPaintsTitleInContrast()
    {
        ResultScreenTestDesktop desktop;
        auto* lamp = static_cast<RMdiIndicator*>(desktop.add(0, QRect(0, 0, -1, -1)));
        QCOMPARE(lamp->size(), QSize(100, 50));
        QCOMPARE(lamp->minimumSize(), QSize(50, 20));
        QCOMPARE(lamp->inactiveColor(), QColor(239, 239, 239));
        QCOMPARE(lamp->activeColor(), QColor(0, 255, 0));
        auto channel = makeChannel(QStringLiteral("wmwmwm"));
        lamp->setChannel(channel.get());
        channel->setValue(1.0, 1);
        lamp->updateDisplay(0);
        QVERIFY(lamp->isActive());
        // The pixel at (50, 40) sampled below lies well outside this area, so it shows the lamp's
        // own colour and not a letter.
        const QRect titleArea(1, 1, 40, 10);

        QImage image = renderWidget(lamp);
        QCOMPARE(image.pixelColor(50, 40), QColor(0, 255, 0));
        QVERIFY(pixelsNear(image, titleArea, Qt::black) > 3);
        // The unwanted colour is searched with half the usual tolerance, so that blended pixels at
        // the letter edges are less likely to count.
        QCOMPARE(pixelsNear(image, titleArea, Qt::white, 30), 0);

        QDomDocument doc;
        // The bad inactive colour must fall back to the default instead of becoming an invalid
        // one. The dark blue is there to turn the title from black to white.
        lamp->loadSetup(setupElement(doc,
                                     {{QStringLiteral("type"), QStringLiteral("0")},
                                      {QStringLiteral("color"), QStringLiteral("#000080")},
                                      {QStringLiteral("inactiveColor"), QStringLiteral("not a colour")},
                                      {QStringLiteral("variableKey"), QStringLiteral("engine_speed")}}));
        QCOMPARE(lamp->activeColor(), QColor(0, 0, 128));
        QCOMPARE(lamp->inactiveColor(), QColor(239, 239, 239));
        // The setup names another channel, so the test's own one is bound again; it holds the
        // value 1 that keeps the lamp lit.
        lamp->setChannel(channel.get());
        lamp->updateDisplay(0);
        image = renderWidget(lamp);
        QCOMPARE(image.pixelColor(50, 40), QColor(0, 0, 128));
        QVERIFY(pixelsNear(image, titleArea, Qt::white) > 3);
        QCOMPARE(pixelsNear(image, titleArea, Qt::black, 30), 0);

        // Keys read back from the desktop file.
        lamp->setChannel(channels.getChannelByKey(QStringLiteral("engine_speed")));
        // value(0) gives a null element while the file has no widget yet, so the check can simply
        // be tried again. The bad colour text is not kept: the default 239, 239, 239 is written,
        // which is #efefef.
        QTRY_COMPARE(
            attributesOf(
                desktopFileWidgets(desktop.mdi->getFileName()).value(0).firstChildElement(QStringLiteral("setup"))),
            (QMap<QString, QString>{{QStringLiteral("type"), QStringLiteral("0")},
                                    {QStringLiteral("color"), QStringLiteral("#000080")},
                                    {QStringLiteral("inactiveColor"), QStringLiteral("#efefef")},
                                    {QStringLiteral("variableKey"), QStringLiteral("engine_speed")}}));
        lamp->setChannel(nullptr);
    }

private:
    static int w(QWidget* widget) { return widget->width(); }
    std::unique_ptr<TestUtil::TemporaryHome> home;
};

// The .moc file is included below because a class with Q_OBJECT is defined in this source file and
// not in a header.
VARNIX_TEST_MAIN(TestRMdiNumber)
#include "tst_rmdinumber.moc"
