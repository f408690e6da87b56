/*
 * Binds an input button, a slider and a spin box to channels and checks both directions: a channel
 * value has to show in the control, and using the control has to write the channel. Signal spies
 * count the writes, so that a widget which sends a shown value straight back is caught. The three
 * input channels are loaded once and shared by the tests, so a test first sets the values and
 * ranges it depends on. Channels of another kind may only be shown, and the last test covers the
 * dialog that offers channels for a new widget.
 */
#include "TestMain.h"

// The input button, slider and spin box on the shown test desktop, bound to
// real input channels of the program-wide table (and a plain live channel for
// "another kind"), driven with the mouse.

#include "ModalAnswerer.h"
#include "ResultScreenTestDesktop.h"
#include "ResultScreenTestTools.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "channels/Channels.h"
#include "desktops/resultscreen/RMdiInputButton.h"
#include "desktops/resultscreen/RMdiInputSlider.h"
#include "desktops/resultscreen/RMdiInputSpinBox.h"
#include "devices/DevicesModule.h"
#include "devices/InputChannel.h"
#include "devices/InputChannelsModel.h"
#include "lib/Units.h"
#include "lib/ui/AppColors.h"
#include "widgets/numbers/SafeSpinBox.h"

#include <QDomDocument>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <limits>

using namespace ResultScreenTest;

namespace {

constexpr double noValue = std::numeric_limits<double>::quiet_NaN();
// Serves as the open upper limit of the spin box and as a slider range with no finite span.
constexpr double infinity = std::numeric_limits<double>::infinity();

// Input channels are found under their name with I_ in front: "fan" in the XML below is looked up
// as I_fan. The result is the shared channel, with whatever value an earlier test left in it.
InputChannel* input(const QString& name)
{
    return InputChannelsModel::programWide()->channelByName(QStringLiteral("I_") + name);
}

QDomElement setupElement(QDomDocument& doc, const QMap<QString, QString>& attributes)
{
    QDomElement e = doc.createElement(QStringLiteral("setup"));
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
        e.setAttribute(it.key(), it.value());
    return e;
}

// The highlight may come from the palette or from a style sheet, and either is accepted. The style
// sheet is searched for the colour's #rrggbb text.
bool buttonColored(QPushButton* button)
{
    return button->palette().color(QPalette::Button) == AppColors::greenBackground
        || button->styleSheet().contains(AppColors::greenBackground.name());
}

} // namespace

// The tests run in the order written and leave traces in the shared channels; the drag test, for
// example, ends with fan at 1.
class TestRMdiInputs : public QObject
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
        DevicesModule::install();
        // The table is loaded last, once units, settings and the devices module are ready. These
        // three names are also the exact list the last test expects to be offered.
        InputChannelsModel::programWide()->loadFromXml(
            QStringLiteral("<inputChannels><inputChannel name=\"fan\"/><inputChannel name=\"level\"/>"
                           "<inputChannel name=\"spin\"/></inputChannels>"),
            false);
    }

    void buttonFollowsAndWritesTheChannel()
    {
        ResultScreenTestDesktop desktop;
        // Kind 8 is the button, 9 the spin box and 10 the slider. The cast is unchecked, so each
        // number has to go with its class.
        auto* widget = static_cast<RMdiInputButton*>(desktop.add(8, QRect(20, 20, 200, 80)));
        QCOMPARE(widget->minimumSize(), QSize(100, 40));
        InputChannel* fan = input(QStringLiteral("fan"));
        // Set before binding, so the button starts unchecked whatever value the channel held.
        fan->setValue(0.0, 1);
        widget->setChannel(fan);
        QCOMPARE(widget->button()->text(), fan->setup->getDisplayName());
        QVERIFY(!widget->button()->isChecked());
        QVERIFY(!buttonColored(widget->button()));

        // Without "Pulse" a click writes 1, another 0.
        QTest::mouseClick(widget->button(), Qt::LeftButton);
        QCOMPARE(fan->getValue(), 1.0);
        // A click stamps the value with the wall clock; five seconds allow for a slow machine.
        QVERIFY(qAbs(fan->getTimestamp() - QDateTime::currentMSecsSinceEpoch()) < 5000);
        QVERIFY(widget->button()->isChecked());
        QVERIFY(buttonColored(widget->button()));
        QTest::mouseClick(widget->button(), Qt::LeftButton);
        QCOMPARE(fan->getValue(), 0.0);
        QVERIFY(!buttonColored(widget->button()));

        // A value from elsewhere shows at once.
        fan->setValue(1.0, 2);
        QVERIFY(widget->button()->isChecked());
        widget->setChannel(nullptr);
        // Without a channel there is no name to show, so the text falls back to a dash.
        QCOMPARE(widget->button()->text(), QStringLiteral("-"));
    }

    void pulseGoesBackAfterASecond()
    {
        ResultScreenTestDesktop desktop;
        auto* widget = static_cast<RMdiInputButton*>(desktop.add(8, QRect(20, 20, 200, 80)));
        QDomDocument doc;
        // Binds through the saved key instead of setChannel, so finding the channel by name is
        // tested along with the pulse option.
        widget->loadSetup(setupElement(doc,
                                       {{QStringLiteral("pulse"), QStringLiteral("1")},
                                        {QStringLiteral("variableKey"), QStringLiteral("I_level")}}));
        InputChannel* level = input(QStringLiteral("level"));
        QCOMPARE(widget->getChannel(), level);
        level->setValue(0.0, 1);
        // Started before the click, so the measured time can only be longer than the pulse and the
        // lower bound below stays valid.
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(widget->button(), Qt::LeftButton);
        QCOMPARE(level->getValue(), 1.0);
        QVERIFY(widget->button()->isChecked());
        VARNIX_COMPARE_BEFORE(clock, 900, widget->button()->isChecked(), true);
        // The upper bound is very generous because it only has to end a hang; the length of the
        // pulse is checked from below.
        QTRY_VERIFY_WITH_TIMEOUT(!widget->button()->isChecked(), TestUtil::hangBoundMs(20 * 1100));
        QCOMPARE(level->getValue(), 0.0);
        // 1000 ms less 5 % is 950 ms, and 940 leaves another 10 ms of slack.
        QVERIFY(clock.elapsed() >= 940); // a coarse timer may fire up to 5 % early
        QDomElement out = doc.createElement(QStringLiteral("setup"));
        widget->saveSetup(out);
        QCOMPARE(attributesOf(out),
                 (QMap<QString, QString>{{QStringLiteral("pulse"), QStringLiteral("1")},
                                         {QStringLiteral("variableKey"), QStringLiteral("I_level")}}));
        widget->setChannel(nullptr);
    }

    // Pressing and moving on the button drags its window, and the release still lands on the
    // button. A checkable button would normally take that as a click, so the widget has to
    // suppress it.
    void dragEndingOnTheButtonDoesNotToggle()
    {
        ResultScreenTestDesktop desktop;
        auto* widget = static_cast<RMdiInputButton*>(desktop.add(8, QRect(20, 20, 200, 80)));
        InputChannel* fan = input(QStringLiteral("fan"));
        fan->setValue(0.0, 1);
        widget->setChannel(fan);
        const QPoint windowStart = widget->getSubWindow()->pos();
        QPushButton* button = widget->button();
        const QPoint start(100, 40);
        QTest::mousePress(button, Qt::LeftButton, {}, start);
        // Built by hand to describe a move with the left button held: no button changes, but Left
        // is among those pressed.
        QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(40, 30)),
                         QPointF(button->mapToGlobal(start + QPoint(40, 30))), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        // Delivered synchronously, so the window's new position can be checked on the next line.
        QApplication::sendEvent(button, &move);
        QVERIFY(widget->getSubWindow()->pos() != windowStart);
        // The window has moved under the cursor, so the same global point now has other
        // coordinates within the button. Releasing at the old local point would be a different
        // gesture.
        const QPoint end = button->mapFromGlobal(move.globalPosition().toPoint());
        QTest::mouseRelease(button, Qt::LeftButton, {}, end);
        QCOMPARE(fan->getValue(), 0.0);
        QVERIFY(!button->isChecked());
        // The next plain click works again.
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(fan->getValue(), 1.0);
        widget->setChannel(nullptr);
    }

    void otherChannelsAreShownNotWritten()
    {
        ResultScreenTestDesktop desktop;
        auto* button = static_cast<RMdiInputButton*>(desktop.add(8, QRect(20, 20, 200, 80)));
        auto* slider = static_cast<RMdiInputSlider*>(desktop.add(10, QRect(20, 120, 200, 80)));
        auto* spin = static_cast<RMdiInputSpinBox*>(desktop.add(9, QRect(20, 220, 200, 80)));
        // A plain live channel, owned by this test and declared after the desktop, so all three
        // widgets must drop it before the end.
        auto measured = makeChannel(QStringLiteral("measured"));
        measured->setup->autorangeMin = measured->setup->autorangeMax = false;
        measured->setup->rangeMin = 0.0;
        measured->setup->rangeMax = 200.0;
        measured->setup->filter = 5.0; // still settling: not valid
        // The setup fields are written directly, which announces nothing, so the signal is sent by
        // hand.
        emit measured->signal_setupChanged();
        measured->slot_setData(150.0, 1000);
        button->setChannel(measured.get());
        slider->setChannel(measured.get());
        spin->setChannel(measured.get());
        // Settling counts as not 0 for the button.
        QVERIFY(button->button()->isChecked());
        QVERIFY(buttonColored(button->button()));
        // While the filter settles there is no valid value, so the slider rests at 0 although 150
        // has arrived.
        QCOMPARE(slider->scrollBar()->value(), 0);

        measured->setup->filter = 0.0;
        emit measured->signal_setupChanged();
        measured->setValue(150.0, 2);
        // 150 of 0..200 is 75 %.
        QCOMPARE(slider->scrollBar()->value(), 75);
        QCOMPARE(spin->spinBox()->getValueSI(), 150.0);
        QVERIFY(spin->spinBox()->isReadOnly());

        // Created after the test's own setValue, so anything it counts comes from one of the
        // widgets.
        QSignalSpy writes(measured.get(), &RunChannel::signal_newData);
        QTest::mouseClick(button->button(), Qt::LeftButton);
        slider->scrollBar()->setValue(10);
        spin->spinBox()->slot_setValueSI(20.0);
        QCOMPARE(writes.size(), 0);
        QCOMPARE(measured->getValue(), 150.0);
        // The click may not leave the button unchecked, because the channel still holds 150, which
        // is not 0.
        QVERIFY(button->button()->isChecked());
        // The casts to the common base give the list a single element type, which a range-for over
        // a braced list needs.
        for (AbstractRMdiWidget* w : {static_cast<AbstractRMdiWidget*>(button),
                                      static_cast<AbstractRMdiWidget*>(slider), static_cast<AbstractRMdiWidget*>(spin)})
            w->setChannel(nullptr);
    }

    // A position is the value's share of the range in whole percent, held within 0..100. In the
    // offset row, 0 in -50..50 gives 50 / 100, so 50.
    void sliderPositions_data()
    {
        QTest::addColumn<double>("rangeMin");
        QTest::addColumn<double>("rangeMax");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("position");
        QTest::newRow("150 of 0..200") << 0.0 << 200.0 << 150.0 << 75;
        QTest::newRow("below") << 0.0 << 200.0 << -10.0 << 0;
        QTest::newRow("above") << 0.0 << 200.0 << 900.0 << 100;
        // Converting NaN to an int is undefined in C++, so it needs a defined result of its own.
        QTest::newRow("NaN") << 0.0 << 200.0 << noValue << 0;
        // 1 / 3 is 33.3 %, which rounds to 33.
        QTest::newRow("rounded") << 0.0 << 3.0 << 1.0 << 33;
        QTest::newRow("offset range") << -50.0 << 50.0 << 0.0 << 50;
        // A span of 0 would mean dividing 0 by 0, so the position is fixed at 0.
        QTest::newRow("empty span") << 5.0 << 5.0 << 5.0 << 0;
        QTest::newRow("infinite span") << 0.0 << infinity << 5.0 << 0;
    }

    void sliderPositions()
    {
        QFETCH(double, rangeMin);
        QFETCH(double, rangeMax);
        QFETCH(double, value);
        QFETCH(int, position);
        // A static function, so the rows need neither a desktop nor a widget.
        QCOMPARE(RMdiInputSlider::positionOf(value, rangeMin, rangeMax), position);
    }

    // The way back from position to value: 50 % of 0..200 is 100. In the last row both ends are 0,
    // so a position stands for no particular value and nothing may be written.
    void sliderWritesThroughTheFilter_data()
    {
        QTest::addColumn<double>("rangeMax");
        QTest::addColumn<int>("position");
        QTest::addColumn<double>("written");
        QTest::addColumn<bool>("writes");
        QTest::newRow("50 of 0..200") << 200.0 << 50 << 100.0 << true;
        QTest::newRow("100 of 0..200") << 200.0 << 100 << 200.0 << true;
        QTest::newRow("empty span writes nothing") << 0.0 << 50 << 0.0 << false;
    }

    void sliderWritesThroughTheFilter()
    {
        QFETCH(double, rangeMax);
        QFETCH(int, position);
        QFETCH(double, written);
        QFETCH(bool, writes);
        ResultScreenTestDesktop desktop;
        auto* slider = static_cast<RMdiInputSlider*>(desktop.add(10, QRect(20, 20, 200, 80)));
        QCOMPARE(slider->minimumSize(), QSize(100, 70));
        InputChannel* level = input(QStringLiteral("level"));
        // The channel is shared by all rows and with the pulse test, so range, filter and value
        // are set afresh for each row.
        level->setup->autorangeMin = level->setup->autorangeMax = false;
        level->setup->rangeMin = 0.0;
        level->setup->rangeMax = rangeMax;
        level->setup->filter = 0.0;
        level->setValue(0.0, 1);
        slider->setChannel(level);
        QCOMPARE(slider->titleLabel()->text(), level->setup->getDisplayName());
        QSignalSpy writesSpy(level, &RunChannel::signal_newData);
        // The channel's 0 has put the slider at 0, so each row's position is a real change; a
        // scroll bar emits no valueChanged for an unchanged value.
        slider->scrollBar()->setValue(position);
        QCOMPARE(writesSpy.size(), writes ? 1 : 0);
        if (writes)
            QCOMPARE(level->getValue(), written);
        // Showing a value moves the slider without writing it back.
        writesSpy.clear();
        if (writes) {
            // A quarter of the range, 50 of 200, has to move the slider to 25. The single signal
            // counted is this call's own, and a write-back would make it two.
            level->setValue(rangeMax / 4.0, 2);
            QCOMPARE(slider->scrollBar()->value(), 25);
            QCOMPARE(writesSpy.size(), 1);
        }
        // The filter applies: a time constant smooths the written value.
        if (writes) {
            level->setup->filter = 1.0;
            emit level->signal_setupChanged();
            // Gives the filter a recent earlier value of 0, stamped 10 ms ago. The jump to the top
            // is then smoothed, so the channel must not reach rangeMax at once.
            level->setValue(0.0, QDateTime::currentMSecsSinceEpoch() - 10);
            slider->scrollBar()->setValue(100);
            QVERIFY(level->getValue() != rangeMax);
            // Switched off again, because the channel outlives this test.
            level->setup->filter = 0.0;
            emit level->signal_setupChanged();
        }
        slider->setChannel(nullptr);
        QCOMPARE(slider->scrollBar()->value(), 0);
        QCOMPARE(slider->titleLabel()->text(), QStringLiteral("-"));
    }

    void spinBoxTakesTheSetup()
    {
        ResultScreenTestDesktop desktop;
        auto* spin = static_cast<RMdiInputSpinBox*>(desktop.add(9, QRect(20, 20, 200, 80)));
        QCOMPARE(spin->minimumSize(), QSize(100, 60));
        InputChannel* channel = input(QStringLiteral("spin"));
        // The quantity comes first, then a unit looked up for that same quantity.
        channel->setup->slot_setQuantity(QuantitySpeed);
        channel->setup->unit = Units::getUnit(QuantitySpeed, QStringLiteral("km/h"));
        channel->setup->decimals = 2;
        // The lower end is fixed at 0 and the upper one follows the data. The rangeMax of 50 must
        // therefore not limit what can be entered, and the box's maximum is infinite.
        channel->setup->autorangeMin = false;
        channel->setup->autorangeMax = true;
        channel->setup->rangeMin = 0.0;
        channel->setup->rangeMax = 50.0;
        channel->setup->filter = 0.0;
        channel->setValue(10.0, 1);
        spin->setChannel(channel);
        SafeSpinBox* box = spin->spinBox();
        QCOMPARE(box->decimals(), 2);
        QCOMPARE(box->minimumSI(), 0.0);
        QCOMPARE(box->maximumSI(), infinity);
        QVERIFY(!box->isReadOnly());
        QVERIFY(qAbs(box->getValueSI() - 10.0) < 1e-3);
        // 10 m/s times 3.6 is 36 km/h. Together with the 18 km/h for 5 m/s below, it fits two
        // decimals exactly, so rounding in the box does not disturb the comparison.
        QVERIFY(qAbs(box->value() - 36.0) < 1e-6);

        // Showing a value leaves the channel alone; typing a value writes it.
        QSignalSpy writes(channel, &RunChannel::signal_newData);
        channel->setValue(20.0, 2);
        // This one signal is the test's own setValue; a second would mean that the box had written
        // the shown value back.
        QCOMPARE(writes.size(), 1);
        QCOMPARE(channel->getValue(), 20.0);
        box->slot_setValueSI(5.0);
        QCOMPARE(writes.size(), 2);
        QVERIFY(qAbs(channel->getValue() - 5.0) < 1e-3);

        // The digits grow with the widget, 10 ms after the resize.
        spin->getSubWindow()->resize(300, 200);
        // Retried because the font follows with a delay. The height is read anew on each try, and
        // qMax keeps the expected size at 1 or more, as Qt needs a positive pixel size.
        QTRY_COMPARE(box->font().pixelSize(), qMax(1, box->height() - 3));
        // Makes sure the digits have really grown, since the comparison above would also hold for
        // a small box.
        QVERIFY(box->font().pixelSize() > 24);
        spin->setChannel(nullptr);
        QCOMPARE(spin->titleLabel()->text(), QStringLiteral("-"));
    }

    void newInputWidgetOffersInputChannels()
    {
        ResultScreenTestDesktop desktop;
        QStringList rows;
        // Runs while slot_contextMenu is still blocked in the modal dialog, so it must be set up
        // before that call. It collects the first column of the offered rows and then rejects the
        // dialog.
        ModalAnswerer answerer({[&rows](QWidget* dialog) {
            auto* view = dialog->findChild<QTableView*>();
            for (int r = 0; r < view->model()->rowCount(); ++r)
                rows.append(view->model()->index(r, 0).data().toString());
            static_cast<QDialog*>(dialog)->reject();
        }});
        PopupMenuReader reader(QStringLiteral("New input slider"));
        desktop.mdi->slot_contextMenu(QPoint(40, 40));
        // Nothing pending means that the dialog did appear and was answered; otherwise an empty
        // list could be mistaken for a wrong filter.
        QCOMPARE(answerer.pending(), 0);
        QCOMPARE(rows, (QStringList{QStringLiteral("I_fan"), QStringLiteral("I_level"), QStringLiteral("I_spin")}));
        // Rejecting the dialog must not leave a half-made widget on the desktop.
        QTRY_COMPARE(desktop.mdi->getWidgets().size(), 0);
    }

private:
    std::unique_ptr<TestUtil::TemporaryHome> home;
};

VARNIX_TEST_MAIN(TestRMdiInputs)
#include "tst_rmdiinputs.moc"
