// The output tiles and their container on the built-in channels of a device
// code, with the GPIO object over a recording port: the control logic and its
// colours, the operator's inputs, timers, the gate, sizing and function keys.

#include "TestMain.h"
#include "DynoTestFixture.h"
#include "RecordingGpioPort.h"
#include "SchemaPagesTestUtil.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "channels/Channels.h"
#include "channels/RunChannel.h"
#include "dyno/rpiGPIO.h"
#include "functions/Argument.h"
#include "functions/ArgumentWidget.h"
#include "functions/FunctionsModule.h"
#include "functions/OutputWidget.h"
#include "functions/OutputWidgetContainer.h"
#include "lib/MessageCapture.h"
#include "lib/ui/AppColors.h"
#include "widgets/buttons/ColorButton.h"
#include "widgets/capture/GamepadEvent.h"
#include "widgets/capture/GamepadSource.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace {

// Expected colours: green for an active output, blue for a partly met condition, and grey for the
// text of a tile whose gate is closed. The first two must match the default button colours, which
// configurationRows() compares.
const QColor green(32, 227, 39);
const QColor blue(4, 158, 241);
const QColor grey(128, 128, 128);

// Gives a switch input a value stamped with the current time. The index counts from 0, so index 0
// is the channel "switch_1_state". If the channel is missing, the check records a failure and
// leaves this helper before the pointer is used.
void setSwitch(int index, double value)
{
    RunChannel* c = channels.getChannel(ChannelId::switchState, index);
    QVERIFY(c);
    c->slot_setData(value, QDateTime::currentMSecsSinceEpoch());
}

// The index must be within the controller's count: getChannel() returns null past it, as
// outputPastTheCount() shows, and the result is used here without a check.
double stateOf(ChannelId id, int index)
{
    return channels.getChannel(id, index)->getValue();
}

// Reads the colour from the palette, so it sees what the tile has set without the widget being
// shown or painted.
QColor backgroundOf(QWidget* w)
{
    return w->palette().color(QPalette::Window);
}

QColor textColourOf(QLabel* label)
{
    return label->palette().color(QPalette::WindowText);
}

// Lets the 50 ms evaluation run at least twice more.
void waitForEvaluations(OutputWidget& tile, int count = 2)
{
    // The spy counts from this moment, so ticks that fired before the test changed its inputs do
    // not count. QTRY_VERIFY runs the event loop while it waits; without that the tile's timer
    // could not fire at all.
    QSignalSpy ticks(tile.updateTimer, &QTimer::timeout);
    QTRY_VERIFY(ticks.count() >= count);
}

// Switch input n + 1 ("switch_%1_state") as the operand of an editor.
void useSwitch(ArgumentWidget* editor, int n)
{
    // n counts from 0 like the index of setSwitch(), so useSwitch(editor, 0) and setSwitch(0, 1)
    // address the same channel although its key says switch_1.
    editor->setFromTypeKeyAndSourceString(QStringLiteral("channel:switch_%1_state").arg(n + 1));
}

} // namespace

// Every test gets a new fixture for device code 1 from init(); those that need code 2 call start()
// again. The recording port serves the whole class and is emptied on each start. Tiles are locals
// of the test functions, so they are gone before cleanup() drops the fixture with its channels and
// settings.
class TestOutputTiles : public QObject
{
    Q_OBJECT

    std::unique_ptr<DynoTestFixture> fixture;
    // Notes the calls that would otherwise drive the pins. The gpio object keeps a pointer to it
    // from initTestCase() until cleanupTestCase() puts the previous port back.
    RecordingGpioPort port;
    GpioPort* previousPort = nullptr;

    void start(quint8 code)
    {
        // The old home goes first: each fixture restores the HOME it found.
        fixture.reset();
        fixture = std::make_unique<DynoTestFixture>(code);
        // The pass runs before the calls are cleared, so whatever the start itself sends to the
        // port does not show up in a test's expectations.
        SchemaPagesTestUtil::runPass(*fixture);
        port.calls.clear();
    }

    // Builds a tile without a parent, so the returned pointer is its only owner. Kind and index
    // also select the stored settings: two tiles made with the same pair one after the other read
    // the same values.
    std::unique_ptr<OutputWidget> tile(int kind, int index, const QString& label = QStringLiteral("User label"))
    {
        auto t = std::make_unique<OutputWidget>(nullptr, kind, index, label);
        t->refresh();
        return t;
    }

private slots:
    void initTestCase()
    {
        AppColors::init(false);
        FunctionsModule::install();
        // setPort() returns the port it replaces, which is kept for cleanupTestCase(). This
        // happens before the first init(), so every fixture already starts with the recorder in
        // place.
        previousPort = gpio.setPort(&port);
    }

    void cleanupTestCase() { gpio.setPort(previousPort); }

    // With device code 1 the container has four low-side tiles on F1 to F4 and four relay tiles on
    // F5 to F8.
    void init() { start(1); }
    void cleanup() { fixture.reset(); }

    void containerOfDeviceCode2()
    {
        start(2);
        // The label must be stored before the tiles are created, because they take their settings
        // from the store at that point.
        fixture->storeValue(QStringLiteral("outputSetup-lowSide-0-userlabel"), QStringLiteral("Pump"));
        OutputWidgetContainer container;
        container.createTiles();
        QCOMPARE(container.tiles.size(), 2);
        QCOMPARE(container.lowSideTiles.size(), 1);
        QCOMPARE(container.relayTiles.size(), 1);
        OutputWidget* lowSide = container.tiles.at(0);
        OutputWidget* relay = container.tiles.at(1);
        QCOMPARE(lowSide->outputName, QStringLiteral("F1 LS"));
        // Relays are numbered from F5 even though this device has a single low-side output: the
        // key belongs to the kind and index, not to the position in the list.
        QCOMPARE(relay->outputName, QStringLiteral("F5 Rel."));
        QCOMPARE(relay->name, QStringLiteral("outputSetup-relay-0-"));
        QCOMPARE(relay->textLabel->text(), QStringLiteral("F5 Rel. - Ignition"));
        QCOMPARE(lowSide->textLabel->text(), QStringLiteral("F1 LS - Pump"));
        QCOMPARE(relay->setupLabel->text(), QStringLiteral("F5 Rel."));
        QCOMPARE(relay->configDialog->windowTitle(), QStringLiteral("F5 Rel."));
        // Editing the label writes it to the store at once, with no dialog to accept first.
        relay->userLabelEdit->setText(QStringLiteral("Ignition 2"));
        QCOMPARE(fixture->storedValue(QStringLiteral("outputSetup-relay-0-userlabel")).toString(),
                 QStringLiteral("Ignition 2"));
        QCOMPARE(container.functionKeyMap.value(Qt::Key_F1), lowSide);
        QCOMPARE(container.functionKeyMap.value(Qt::Key_F5), relay);
    }

    void relayLabels()
    {
        OutputWidgetContainer container;
        container.createTiles();
        QStringList labels;
        for (OutputWidget* t : container.relayTiles)
            labels << t->getLabelText();
        // The relays have default labels of their own, while a low-side output without a stored
        // label falls back to the general text.
        QCOMPARE(labels, QStringList({"Ignition", "Starter", "FAN1", "FAN2"}));
        QCOMPARE(container.lowSideTiles.last()->getLabelText(), QStringLiteral("User label"));
        QCOMPARE(container.lowSideTiles.last()->outputName, QStringLiteral("F4 LS"));
        QCOMPARE(container.relayTiles.last()->outputName, QStringLiteral("F8 Rel."));
    }

    void configurationRows()
    {
        auto t = tile(OutputWidget::RelayKind, 0);
        auto* form = qobject_cast<QFormLayout*>(t->configDialog->layout());
        QVERIFY(form);
        QStringList rows;
        for (int r = 0; r < form->rowCount(); ++r) {
            auto* label = qobject_cast<QLabel*>(form->itemAt(r, QFormLayout::LabelRole)->widget());
            // A row whose label is no QLabel goes in as empty text, so it fails the comparison
            // below instead of being passed over.
            rows << (label ? label->text() : QString());
        }
        QCOMPARE(rows,
                 QStringList({"Icon", "User label", "Control source", "Bistable", "Require double-click", "Off timeout",
                              "Gamepad", "Control argument", "Off argument", "Toggle argument", "Gate argument",
                              "Gate turns off output", "Inactive bg.", "Active bg.", "Partial cond. bg."}));
        // An off time of 0 is shown as a word, which tells the user that the timer is not in use.
        QCOMPARE(t->offTimeBox->text(), QStringLiteral("Disabled"));
        QCOMPARE(t->argumentWidget->typeSelector->currentIndex(), 2);
        // isHidden() is asked because the dialog is not open yet. isVisible() would be false for
        // every child at this point and would prove nothing.
        QVERIFY(t->argumentWidget->typeSelector->isHidden());
        QCOMPARE(t->gateArgumentWidget->typeSelector->currentIndex(), 2);
        QCOMPARE(t->controlSourceBox->itemText(3), QStringLiteral("Manual AND Channel"));
        QCOMPARE(t->activeColorButton->color(), green);
        QCOMPARE(t->partialColorButton->color(), blue);
        QCOMPARE(t->inactiveColorButton->color(), AppColors::baseColor);
        // Each swatch has a frame of its own, so the inactive colour (the dialog's
        // base colour) still shows as a button.
        for (ColorButton* button : {t->inactiveColorButton, t->activeColorButton, t->partialColorButton}) {
            auto* frame = qobject_cast<QFrame*>(button->parentWidget());
            QVERIFY(frame);
            QVERIFY(frame->frameWidth() > 0);
        }
        t->configDialog->show();
        // The picture may be taken only once the window system has exposed the dialog; before that
        // its contents need not have been laid out or drawn.
        QVERIFY(QTest::qWaitForWindowExposed(t->configDialog));
        VARNIX_VERIFY_SCREENSHOT(QStringLiteral("output_tile_setup"), t->configDialog);
        t->configDialog->hide();
    }

    void controlSources_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<bool>("manual");
        QTest::addColumn<bool>("channel");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("colour");
        // Source 0 follows the manual state, 1 the channel, 2 either of them and 3 both together.
        // The colour column names the background expected for that combination.
        QTest::newRow("manual, pressed") << 0 << true << false << true << "active";
        // A channel that is on does not count as a partly met condition here, because the manual
        // source does not look at it.
        QTest::newRow("manual, channel only") << 0 << false << true << false << "inactive";
        QTest::newRow("channel, on") << 1 << false << true << true << "active";
        // The manual state is on but cannot switch the output by itself, which gives the partial
        // colour. The row with both conditions and only the manual one met behaves the same way.
        QTest::newRow("channel, manual only") << 1 << true << false << false << "partial";
        QTest::newRow("or, channel") << 2 << false << true << true << "active";
        QTest::newRow("or, neither") << 2 << false << false << false << "inactive";
        QTest::newRow("and, manual only") << 3 << true << false << false << "partial";
        QTest::newRow("and, both") << 3 << true << true << true << "active";
    }

    void controlSources()
    {
        QFETCH(int, source);
        QFETCH(bool, manual);
        QFETCH(bool, channel);
        QFETCH(bool, on);
        QFETCH(QString, colour);
        auto t = tile(OutputWidget::LowSideKind, 1);
        useSwitch(t->argumentWidget, 0);
        t->controlSourceBox->setCurrentIndex(source);
        // Both inputs are in place before the wait, so the evaluations that follow see the final
        // combination. Manual input is accepted even when the source is the channel alone.
        setSwitch(0, channel ? 1 : 0);
        t->manualInput(manual);
        waitForEvaluations(*t);
        QCOMPARE(t->channelState, channel);
        QCOMPARE(t->outputState, on);
        QCOMPARE(stateOf(ChannelId::lowSideOutputState, 1), on ? 1.0 : 0.0);
        // The rows that stay off expect no call whatsoever: the output starts off, and the first
        // evaluation must not write that state again. The recorded text holds the index and then
        // the state.
        QCOMPARE(port.outputCalls(), on ? QStringList({"setLowSide 1 1"}) : QStringList());
        const QColor expected = colour == "active" ? green : colour == "partial" ? blue : AppColors::baseColor;
        QCOMPARE(backgroundOf(t.get()), expected);
        // The text colour follows the background, so changing the one without the other would fail
        // here.
        QCOMPARE(textColourOf(t->textLabel), AppColors::textColorFor(expected));
    }

    // The output and its channel are written once per change of the wanted state.
    void writesOnlyOnChange()
    {
        auto t = tile(OutputWidget::RelayKind, 2);
        t->manualInput(true);
        // Four evaluations with an unchanged wanted state must still leave a single call in the
        // record.
        waitForEvaluations(*t, 4);
        QCOMPARE(port.outputCalls(), QStringList({"setRelay 2 1"}));
        QCOMPARE(stateOf(ChannelId::relayOutputState, 2), 1.0);
        t->manualInput(false);
        waitForEvaluations(*t, 3);
        QCOMPARE(port.outputCalls(), QStringList({"setRelay 2 1", "setRelay 2 0"}));
        QCOMPARE(stateOf(ChannelId::relayOutputState, 2), 0.0);
    }

    // A relay past the controller's count has no state channel to write.
    void outputPastTheCount()
    {
        start(2);
        auto t = tile(OutputWidget::RelayKind, 4);
        // setOutput() is called directly, without waiting for an evaluation. The port call is
        // still made for index 4; only the write to the channel is left out.
        t->setOutput(true);
        QCOMPARE(port.outputCalls(), QStringList({"setRelay 4 1"}));
        QVERIFY(!channels.getChannel(ChannelId::relayOutputState, 4));
    }

    void bistableWithOffTime()
    {
        auto t = tile(OutputWidget::LowSideKind, 0);
        t->bistableBox->setChecked(true);
        t->offTimeBox->setValue(2.5);
        QTest::mouseClick(t.get(), Qt::LeftButton);
        QVERIFY(t->manualState);
        QVERIFY(t->autoOffTimer->isActive());
        // The box holds seconds and the timer milliseconds: 2.5 becomes 2500.
        QCOMPARE(t->autoOffTimer->interval(), 2500);
        QVERIFY(t->autoOffTimer->isSingleShot());
        // The click changes the manual state at once, but the output follows only at the next
        // evaluation, so this has to be waited for.
        QTRY_VERIFY(t->outputState);
        // The timer runs in real time, so this takes about 2.5 s. The limit of 10 s leaves room
        // for a slow machine.
        QTRY_VERIFY_WITH_TIMEOUT(!t->manualState, 10000);
        QTRY_VERIFY(!t->outputState);
        // A second click before the time is up switches off and stops the timer.
        QTest::mouseClick(t.get(), Qt::LeftButton);
        QVERIFY(t->manualState);
        QTest::mouseClick(t.get(), Qt::LeftButton);
        QVERIFY(!t->manualState);
        QVERIFY(!t->autoOffTimer->isActive());
    }

    void offTimeZeroStartsNoTimer()
    {
        auto t = tile(OutputWidget::LowSideKind, 0);
        t->bistableBox->setChecked(true);
        QCOMPARE(t->offTimeBox->text(), QStringLiteral("Disabled"));
        QTest::mouseClick(t.get(), Qt::LeftButton);
        QVERIFY(t->manualState);
        // A QTimer with an interval of 0 fires as soon as the event loop runs, so starting it
        // would switch the output off again right after the click.
        QVERIFY(!t->autoOffTimer->isActive());
    }

    void momentaryMouse()
    {
        auto t = tile(OutputWidget::LowSideKind, 0);
        // Without the bistable setting the output is on only while the button is held. Qt Test
        // delivers the mouse events directly, so the state can be checked without waiting.
        QTest::mousePress(t.get(), Qt::LeftButton);
        QVERIFY(t->manualState);
        QTest::mouseRelease(t.get(), Qt::LeftButton);
        QVERIFY(!t->manualState);
    }

    void requireDoubleClick()
    {
        auto t = tile(OutputWidget::LowSideKind, 0);
        t->doubleClickBox->setChecked(true);
        QTest::mousePress(t.get(), Qt::LeftButton);
        QVERIFY(!t->manualState);
        QTest::mouseRelease(t.get(), Qt::LeftButton);
        // Only the double-click switches on, and the release after it switches off as for a plain
        // press. The setting changes how a press begins, not how it ends.
        QTest::mouseDClick(t.get(), Qt::LeftButton);
        QVERIFY(t->manualState);
        QTest::mouseRelease(t.get(), Qt::LeftButton);
        QVERIFY(!t->manualState);
    }

    void gate_data()
    {
        QTest::addColumn<bool>("gateTurnsOff");
        QTest::newRow("holds") << false;
        QTest::newRow("turns off") << true;
    }

    void gate()
    {
        QFETCH(bool, gateTurnsOff);
        auto t = tile(OutputWidget::LowSideKind, 0);
        useSwitch(t->gateArgumentWidget, 1);
        t->gateOffBox->setChecked(gateTurnsOff);
        setSwitch(1, 1);
        // The manual input comes while the gate switch is at 1, since a closed gate would refuse
        // it.
        t->manualInput(true);
        QTRY_VERIFY(t->outputState);
        // Half is enough to close the gate, so a value that is merely not zero does not keep it
        // open.
        setSwitch(1, 0.5);
        QTRY_VERIFY(!t->gateOpen);
        QCOMPARE(textColourOf(t->textLabel), grey);
        // The gate is already closed, and further evaluations now show whether the output is held
        // or dropped. If the gate turns off the output, it clears the manual state as well, so
        // reopening does not switch on by itself.
        waitForEvaluations(*t);
        QCOMPARE(t->outputState, !gateTurnsOff);
        QCOMPARE(t->manualState, !gateTurnsOff);
        // A closed gate takes no input.
        t->manualInput(!t->manualState);
        QCOMPARE(t->manualState, !gateTurnsOff);
        setSwitch(1, 1);
        QTRY_VERIFY(t->gateOpen);
        QVERIFY(textColourOf(t->textLabel) != grey);
    }

    void toggleAndOffOperands()
    {
        auto t = tile(OutputWidget::LowSideKind, 0);
        t->bistableBox->setChecked(true);
        useSwitch(t->toggleArgumentWidget, 2);
        useSwitch(t->offArgumentWidget, 3);
        setSwitch(2, 0);
        setSwitch(3, 0);
        // The tile has to see the toggle at 0 first. The rise to 1 is what it acts on, and without
        // this wait there might be no earlier value to rise from.
        waitForEvaluations(*t);
        setSwitch(2, 1);
        QTRY_VERIFY(t->manualState);
        waitForEvaluations(*t);
        QVERIFY(t->manualState); // a held toggle acts once
        // The toggle switch is still at 1 here. The off operand switches off all the same, and the
        // held toggle does not switch back on.
        setSwitch(3, 1);
        QTRY_VERIFY(!t->manualState);
    }

    void gamepad()
    {
        auto t = tile(OutputWidget::RelayKind, 0);
        GamepadSource source;
        source.connectEvent(t->gamepadEvent);
        // Binds the tile to button 3 in the positive direction. A report of 0.8 counts as pressed
        // and 0.2 as released, so the threshold lies somewhere between the two.
        t->gamepadEvent->set(GamepadEventButton, 3, '+');
        source.report(GamepadEventButton, 3, 0.8);
        QTRY_VERIFY(t->manualState);
        source.report(GamepadEventButton, 3, 0.2);
        QTRY_VERIFY(!t->manualState);
    }

    void unknownControlChannelFallsBackToManual()
    {
        // The capture has to be in place before the bad key is set, so that the error is recorded
        // instead of opening a box that would wait for a click.
        MessageCapture capture;
        auto t = tile(OutputWidget::LowSideKind, 0);
        t->controlSourceBox->setCurrentIndex(1);
        t->argumentWidget->setFromTypeKeyAndSourceString(QStringLiteral("channel:no_such_channel"));
        t->validateArguments();
        // The source falls back to manual, index 0, so the tile stays usable without the missing
        // channel.
        QCOMPARE(t->controlSourceBox->currentIndex(), 0);
        QVERIFY(capture.errorCount() >= 1);
    }

    void sourceEnablesItsEditors()
    {
        auto t = tile(OutputWidget::LowSideKind, 0);
        t->controlSourceBox->setCurrentIndex(1);
        // With the channel as the source the settings for manual operation have no effect and are
        // disabled. With the manual source it is the control argument that is disabled.
        QVERIFY(!t->bistableBox->isEnabled());
        QVERIFY(!t->offArgumentWidget->isEnabled());
        QVERIFY(t->argumentWidget->isEnabled());
        t->controlSourceBox->setCurrentIndex(0);
        QVERIFY(t->bistableBox->isEnabled());
        QVERIFY(!t->argumentWidget->isEnabled());
    }

    void sizing_data()
    {
        QTest::addColumn<int>("inUse");
        QTest::addColumn<int>("icon");
        QTest::addColumn<bool>("twoLines");
        // Few tiles in use get larger icons and a label on two lines. Two and none give the same
        // 60 pixels; four give 36 and a single line.
        QTest::newRow("four") << 4 << 36 << false;
        QTest::newRow("two") << 2 << 60 << true;
        QTest::newRow("none") << 0 << 60 << true;
    }

    void sizing()
    {
        QFETCH(int, inUse);
        QFETCH(int, icon);
        QFETCH(bool, twoLines);
        OutputWidgetContainer container;
        container.createTiles();
        for (int i = 0; i < inUse; ++i)
            container.tiles.at(i)->showCheckBox->setChecked(true);
        // The event is sent by hand because Qt holds back resize events for a hidden widget until
        // it is shown, and this container never is.
        QResizeEvent resize(QSize(300, 200), QSize(300, 100));
        QApplication::sendEvent(&container, &resize);
        // The loop covers every tile, not just those in use, so a tile shown later already has the
        // right size.
        for (OutputWidget* t : container.tiles) {
            QCOMPARE(t->iconLabel->size(), QSize(icon, icon));
            QCOMPARE(t->twoLineLabel, twoLines);
        }
        QCOMPARE(container.twoLineState, twoLines ? 1 : 0);
        QCOMPARE(container.tiles.first()->textLabel->text().contains('\n'), twoLines);
    }

    void functionKeys()
    {
        OutputWidgetContainer container;
        container.createTiles();
        container.show();
        OutputWidget* f1 = container.functionKeyMap.value(Qt::Key_F1);
        OutputWidget* f6 = container.functionKeyMap.value(Qt::Key_F6);
        // F6 is the second relay, index 1, because the relay keys start at F5.
        QCOMPARE(f6, container.relayTiles.at(1));
        container.handleFunctionKey(Qt::Key_F1, true);
        QVERIFY(f1->manualState);
        container.handleFunctionKey(Qt::Key_F1, false);
        QVERIFY(!f1->manualState);
        // A tile taken out of view ignores its key.
        f6->showCheckBox->setChecked(true);
        f6->showCheckBox->setChecked(false);
        QVERIFY(f6->isHidden());
        container.handleFunctionKey(Qt::Key_F6, true);
        QVERIFY(!f6->manualState);
        // F12 has no entry in the map, so the lookup yields no tile and the call just has to
        // return.
        container.handleFunctionKey(Qt::Key_F12, true); // no tile
    }

    void protectedTileOnRightRelease()
    {
        MessageCapture capture;
        auto t = tile(OutputWidget::LowSideKind, 0);
        t->protectCheckBox->setChecked(true);
        // A right-button release on a protected tile shows one message, and it names the reason.
        QTest::mouseRelease(t.get(), Qt::RightButton);
        QCOMPARE(capture.count(), 1);
        QCOMPARE(capture.lastText(), QStringLiteral("Configuration protected"));
    }

    void storedSettingsComeBack()
    {
        {
            // The inner block destroys the first tile before the second one is built, so the
            // values checked below can only come from the store.
            auto t = tile(OutputWidget::LowSideKind, 0);
            t->controlSourceBox->setCurrentIndex(3);
            t->bistableBox->setChecked(true);
            t->offTimeBox->setValue(1.5);
            // Index 1 is the second switch, which is why the key read back says switch_2.
            useSwitch(t->argumentWidget, 1);
        }
        auto again = tile(OutputWidget::LowSideKind, 0);
        QCOMPARE(again->controlSourceBox->currentIndex(), 3);
        QVERIFY(again->bistableBox->isChecked());
        QCOMPARE(again->offTimeBox->value(), 1.5);
        QCOMPARE(again->argumentWidget->getTypeKeyAndSourceString(), QStringLiteral("channel:switch_2_state"));
    }

    void themeColours()
    {
        OutputWidgetContainer container;
        container.createTiles();
        OutputWidget* t = container.tiles.first();
        t->activeColorButton->setColor(QColor(250, 250, 250));
        // The flag is static and shared by all colour code, so it is on only while the colours are
        // applied and is set back before anything is compared.
        AppColors::adaptForDarkTheme = true;
        container.applyTileColors();
        AppColors::adaptForDarkTheme = false;
        // The expected colour is worked out under the same flag, since adaptBackground() depends
        // on it. This checks that the container applies the adaptation without fixing the exact
        // shade.
        QCOMPARE(t->activeColorButton->color(), [] {
            AppColors::adaptForDarkTheme = true;
            const QColor c = AppColors::adaptBackground(QColor(250, 250, 250));
            AppColors::adaptForDarkTheme = false;
            return c;
        }());
    }
};

// As the class with Q_OBJECT is defined here and not in a header, the moc output is included below
// it.
VARNIX_TEST_MAIN(TestOutputTiles)
#include "tst_outputtiles.moc"
