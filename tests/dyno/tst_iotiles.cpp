// The hardware I/O status tiles on the real dyno settings and built-in
// channels, the GPIO object over a recording port, and the test dialog base.

#include "TestMain.h"
#include "DynoTestFixture.h"
#include "RecordingGpioPort.h"
#include "SchemaPagesTestUtil.h"

#include "channels/ChannelSetup.h"
#include "channels/Channels.h"
#include "channels/DeviceProfile.h"
#include "channels/RunChannel.h"
#include "dyno/AbstractTestDialog.h"
#include "dyno/DynoSetting.h"
#include "dyno/DynoSettingId.h"
#include "dyno/io/AmbientIO.h"
#include "dyno/io/AnalogOut.h"
#include "dyno/io/CANBus.h"
#include "dyno/io/HpAin.h"
#include "dyno/io/LowSide.h"
#include "dyno/io/MCULowSide.h"
#include "dyno/io/PILowSide.h"
#include "dyno/io/Pin.h"
#include "dyno/io/Pins.h"
#include "dyno/io/PwmBridge.h"
#include "dyno/io/PwmBridgeSupply.h"
#include "dyno/io/Relay.h"
#include "dyno/io/SwitchInput.h"
#include "dyno/io/SwitchInputVexo2.h"
#include "dyno/rpiGPIO.h"
#include "lib/MessageCapture.h"
#include "lib/ui/AppColors.h"
#include "widgets/buttons/VerticalLabel.h"

#include <QDateTime>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

// Builds a tile from its class name so that data rows can select one by string. The tile has no
// parent, so the returned pointer is its sole owner.
std::unique_ptr<IOItem> makeTile(const QString& kind, int index, bool showIndex = false)
{
    static const QMap<QString, std::function<IOItem*(int, bool)>> makers{
        {"AmbientIO", [](int i, bool s) -> IOItem* { return new AmbientIO(nullptr, i, s); }},
        {"PwmBridge", [](int i, bool s) -> IOItem* { return new PwmBridge(nullptr, i, s); }},
        {"PwmBridgeSupply", [](int i, bool s) -> IOItem* { return new PwmBridgeSupply(nullptr, i, s); }},
        {"SwitchInputVexo2", [](int i, bool s) -> IOItem* { return new SwitchInputVexo2(nullptr, i, s); }},
        {"AnalogOut", [](int i, bool s) -> IOItem* { return new AnalogOut(nullptr, i, s); }},
        {"CANBus", [](int i, bool s) -> IOItem* { return new CANBus(nullptr, i, s); }},
        {"HpAin", [](int i, bool s) -> IOItem* { return new HpAin(nullptr, i, s); }},
        {"LowSide", [](int i, bool s) -> IOItem* { return new LowSide(nullptr, i, s); }},
        {"MCULowSide", [](int i, bool s) -> IOItem* { return new MCULowSide(nullptr, i, s); }},
        {"PILowSide", [](int i, bool s) -> IOItem* { return new PILowSide(nullptr, i, s); }},
        {"Relay", [](int i, bool s) -> IOItem* { return new Relay(nullptr, i, s); }},
        {"SwitchInput", [](int i, bool s) -> IOItem* { return new SwitchInput(nullptr, i, s); }},
    };
    // A kind missing from the map yields an empty std::function, and calling that throws
    // std::bad_function_call, so a new row needs a matching entry above.
    return std::unique_ptr<IOItem>(makers.value(kind)(index, showIndex));
}

// Turns the three colours used in the data tables into words, so failures read easily. Other
// colours come out as hex, for example #20e327 for QColor(32, 227, 39).
QString colourName(const QColor& c)
{
    if (c == QColor(Qt::black))
        return QStringLiteral("black");
    if (c == QColor(Qt::red))
        return QStringLiteral("red");
    if (c == QColor(Qt::white))
        return QStringLiteral("white");
    return c.name();
}

QColor pinColour(IOItem& tile, int i)
{
    return tile.pins->pin(i)->palette().color(QPalette::Window);
}

// Lists the colours in pin order from 0 to pinCount() - 1, so comparing the list checks the number
// of pins as well as their colours.
QStringList pinColours(IOItem& tile)
{
    QStringList names;
    for (int i = 0; i < tile.pinCount(); ++i)
        names << colourName(pinColour(tile, i));
    return names;
}

QColor stateBackground(IOItem& tile)
{
    return tile.stateLabel->palette().color(QPalette::Window);
}

// Feeds a channel as if a reading had just arrived, stamped with the current time. A missing
// channel is recorded as a failure, but QVERIFY returns only from this helper and the calling test
// goes on.
void setChannel(ChannelId id, int index, double value)
{
    RunChannel* c = channels.getChannel(id, index);
    QVERIFY(c);
    c->slot_setData(value, QDateTime::currentMSecsSinceEpoch());
}

// Gives the line edit that the settings page itself uses, which lets a test act as the user on the
// other end of a tile's name field.
QLineEdit* settingEdit(DynoSettingId id, int instance)
{
    return dynoSettings->getSetting(id, instance)->getWidget<QLineEdit>(WidgetLineEdit);
}

// Reaches the protected lookup of a setting's line edit.
class ProbeTile : public IOItem
{
public:
    ProbeTile(DynoSettingId id)
        : IOItem(nullptr, 0, false)
    {
        // The lookup runs during construction, so a test can inspect the edit and caption as soon
        // as the tile exists.
        attachFirstEditor(settingEditor(id, 0));
    }
};

} // namespace

// Tests start their own fixture instead of sharing an init slot, because the code passed to it
// decides which tile layout is expected. Data functions run before that, so they may rely only on
// what initTestCase has set up.
class TestIOTiles : public QObject
{
    Q_OBJECT

    std::unique_ptr<DynoTestFixture> fixture;

    void startFixture(quint8 code)
    {
        // The old home goes first: each fixture restores the HOME it found.
        fixture.reset();
        fixture = std::make_unique<DynoTestFixture>(code);
        // The pass works on the fixture just built, so it has to come after the assignment and be
        // repeated for each new fixture.
        SchemaPagesTestUtil::runPass(*fixture);
    }

private slots:
    void initTestCase()
    {
        // Must run before the data functions, since stateColours_data copies
        // AppColors::greenBackground into a row.
        AppColors::init(false);
        // The built-in channels are made once per process: with code 3, every family the tiles read exists.
        startFixture(3);
        // QtTest does not call cleanup after initTestCase, so the fixture is dropped by hand here.
        fixture.reset();
    }
    void cleanup() { fixture.reset(); }

    // Each row gives the look of a tile that has just been built and not yet updated. The pin
    // words must match those colourName produces, and a row's code selects the fixture the tile is
    // built on.
    void kinds_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("pins");
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("edits"); // shown edits
        QTest::addColumn<QString>("className");
        const QString noPrev = QStringLiteral("no\nprev.");
        const QString w = "white", b = "black", r = "red";
        QTest::newRow("AmbientIO") << "AmbientIO" << 1 << 0 << "Ambient\nsensor" << QStringList{w, w, w, w} << QString()
                                   << 0 << "AmbientIO";
        QTest::newRow("PwmBridge") << "PwmBridge" << 1 << 1 << "PWM bridge" << QStringList{w, w} << noPrev << 1
                                   << "PwmBridge";
        QTest::newRow("PwmBridgeSupply") << "PwmBridgeSupply" << 1 << 0 << "Bridge Supply" << QStringList{b, r}
                                         << QString() << 0 << "PwmBridgeSupply";
        // The last column holds what the meta-object reports, which is IOItem for tiles that have
        // no meta-object of their own.
        QTest::newRow("SwitchInputVexo2")
            << "SwitchInputVexo2" << 3 << 1 << "Switch\nInput" << QStringList{b, w, w} << QString() << 2 << "IOItem";
        QTest::newRow("AnalogOut") << "AnalogOut" << 1 << 0 << "Analog\nOutput" << QStringList{b, w} << noPrev << 1
                                   << "AnalogOut";
        QTest::newRow("CANBus gen 1") << "CANBus" << 1 << 0 << "CAN\nBus" << QStringList{w, w} << noPrev << 1
                                      << "CANBus";
        // The same tile gains a third, black pin when the fixture is started with code 3 instead
        // of 1.
        QTest::newRow("CANBus gen 2") << "CANBus" << 3 << 0 << "CAN\nBus" << QStringList{w, w, b} << noPrev << 1
                                      << "CANBus";
        QTest::newRow("HpAin code 1") << "HpAin" << 1 << 0 << "High prec.\nanalog in." << QStringList{w, b, w}
                                      << QString() << 2 << "IOItem";
        // Code 3 puts an extra black pin in front of the three that code 1 shows; the other pins
        // keep their order.
        QTest::newRow("HpAin code 3") << "HpAin" << 3 << 0 << "High prec.\nanalog in." << QStringList{b, w, b, w}
                                      << QString() << 2 << "IOItem";
        QTest::newRow("LowSide") << "LowSide" << 1 << 0 << QString() << QStringList{b, w} << QString() << 0
                                 << "LowSide";
        QTest::newRow("MCULowSide") << "MCULowSide" << 1 << 2 << "Low\nSide\nPWM" << QStringList{b, w} << noPrev << 1
                                    << "MCULowSide";
        QTest::newRow("PILowSide") << "PILowSide" << 1 << 0 << "Low\nSide" << QStringList{b, w} << QString() << 0
                                   << "PILowSide";
        QTest::newRow("Relay") << "Relay" << 1 << 0 << "Relay" << QStringList{w, w} << QString() << 0 << "Relay";
        QTest::newRow("SwitchInput") << "SwitchInput" << 1 << 0 << "Switch\nInput" << QStringList{w, b} << QString()
                                     << 1 << "IOItem";
    }

    void kinds()
    {
        QFETCH(QString, kind);
        QFETCH(int, code);
        QFETCH(int, index);
        QFETCH(QString, title);
        QFETCH(QStringList, pins);
        QFETCH(QString, state);
        QFETCH(int, edits);
        QFETCH(QString, className);
        startFixture(quint8(code));
        // The tile must be built after startFixture, because its pins and editors depend on the
        // settings and code in force at construction.
        std::unique_ptr<IOItem> tile = makeTile(kind, index);
        QCOMPARE(tile->titleLabel->text(), title);
        QCOMPARE(pinColours(*tile), pins);
        QCOMPARE(tile->stateLabel->text(), state);
        // isHidden reports the explicit hidden flag, so it works on a tile that was never shown,
        // where isVisible would be false for every child. The two flags add up to 0, 1 or 2 shown
        // edits.
        QCOMPARE(int(!tile->firstEdit->isHidden()) + int(!tile->secondEdit->isHidden()), edits);
        // Edit and caption take each other's place: exactly one of the two is shown in each
        // position.
        QCOMPARE(tile->firstCaption->isHidden(), !tile->firstEdit->isHidden());
        QCOMPARE(tile->secondCaption->isHidden(), !tile->secondEdit->isHidden());
        // className names the nearest class that declares Q_OBJECT, so a subclass without the
        // macro reports its base.
        QCOMPARE(QString::fromLatin1(tile->metaObject()->className()), className);
        QCOMPARE(tile->stateLabel->minimumHeight(), 140);
        QCOMPARE(tile->minimumHeight(), 290);
        QCOMPARE(tile->pins->pin(0)->size(), QSize(10, 10));
    }

    // firstInstance is the setting instance behind the tile's first edit, and second tells whether
    // the next instance feeds a second edit.
    void settingNamesFollowBothWays_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("firstInstance");
        QTest::addColumn<bool>("second");
        QTest::newRow("PwmBridge") << "PwmBridge" << 1 << int(IdPwmName) << 1 << false;
        QTest::newRow("AnalogOut") << "AnalogOut" << 1 << int(IdAnalogOutputName) << 1 << false;
        QTest::newRow("CANBus") << "CANBus" << 0 << int(IdCanName) << 0 << false;
        QTest::newRow("MCULowSide") << "MCULowSide" << 0 << int(IdPwmName) << 0 << false;
        QTest::newRow("HpAin 0") << "HpAin" << 0 << int(IdHpAinName) << 0 << true;
        // This tile covers two inputs, so tile 1 starts at instance 2 and its second edit belongs
        // to instance 3.
        QTest::newRow("HpAin 1") << "HpAin" << 1 << int(IdHpAinName) << 2 << true;
    }

    void settingNamesFollowBothWays()
    {
        QFETCH(QString, kind);
        QFETCH(int, index);
        QFETCH(int, id);
        QFETCH(int, firstInstance);
        QFETCH(bool, second);
        startFixture(3);
        QLineEdit* first = settingEdit(DynoSettingId(id), firstInstance);
        // Set before the tile exists, to show that it picks up the current name on construction
        // and not just later changes.
        first->setText(QStringLiteral("before"));
        std::unique_ptr<IOItem> tile = makeTile(kind, index);
        QCOMPARE(tile->firstEdit->text(), QStringLiteral("before"));
        first->setText(QStringLiteral("from settings"));
        QCOMPARE(tile->firstEdit->text(), QStringLiteral("from settings"));
        // The opposite direction: text entered in the tile has to reach the settings editor and,
        // as checked below, the stored value under the setting's key.
        tile->firstEdit->setText(QStringLiteral("from tile"));
        QCOMPARE(first->text(), QStringLiteral("from tile"));
        const QString key = dynoSettings->getSetting(DynoSettingId(id), firstInstance)->key;
        QCOMPARE(fixture->storedValue(QStringLiteral("DynoSetting/") + key).toString(), QStringLiteral("from tile"));
        // Repeats both directions for the second edit. The final check on the first editor shows
        // that the two names do not cross over.
        if (second) {
            QLineEdit* other = settingEdit(DynoSettingId(id), firstInstance + 1);
            other->setText(QStringLiteral("second"));
            QCOMPARE(tile->secondEdit->text(), QStringLiteral("second"));
            tile->secondEdit->setText(QStringLiteral("second from tile"));
            QCOMPARE(other->text(), QStringLiteral("second from tile"));
            QCOMPARE(first->text(), QStringLiteral("from tile"));
        }
    }

    // When the lookup finds no usable line edit, the tile keeps its plain caption visible and its
    // edit hidden. This is checked for a setting with a different widget type and for an instance
    // that does not exist.
    void editorOfAnotherKindLeavesCaption()
    {
        startFixture(1);
        MessageCapture capture;
        ProbeTile tile(IdPwmMode); // a combo box
        QVERIFY(tile.firstEdit->isHidden());
        QVERIFY(!tile.firstCaption->isHidden());
        // An instance past the count has no editor either.
        PwmBridge beyond(nullptr, 99, false);
        QVERIFY(beyond.firstEdit->isHidden());
        QVERIFY(!beyond.firstCaption->isHidden());
    }

    void switchNamesFollowTheChannel()
    {
        startFixture(3);
        // Pair tile 1 covers switch channels 2 and 3, while single tile 2 covers channel 2. The
        // two tiles therefore share one input, and a rename in one must show up in the other.
        SwitchInputVexo2 pair(nullptr, 1, false);
        SwitchInput single(nullptr, 2, false);
        ChannelSetup* third = channels.getChannel(ChannelId::switchState, 2)->setup;
        ChannelSetup* fourth = channels.getChannel(ChannelId::switchState, 3)->setup;
        QCOMPARE(pair.firstEdit->text(), third->displayName);
        pair.firstEdit->setText(QStringLiteral("Brake pedal"));
        QCOMPARE(third->displayName, QStringLiteral("Brake pedal"));
        // The single tile of the same input sees it too.
        QCOMPARE(single.firstEdit->text(), QStringLiteral("Brake pedal"));
        // The rename goes through the slot and not by assigning displayName, as a bare assignment
        // to the field would give the tile nothing to react to.
        fourth->slot_customDisplayNameChanged(QStringLiteral("Clutch"));
        QCOMPARE(pair.secondEdit->text(), QStringLiteral("Clutch"));
        QCOMPARE(pair.firstEdit->text(), QStringLiteral("Brake pedal"));
    }

    void indexLabel_data()
    {
        QTest::addColumn<bool>("showIndex");
        QTest::addColumn<QString>("text");
        QTest::newRow("hidden") << false << QString();
        QTest::newRow("shown") << true << QStringLiteral("3");
    }

    void indexLabel()
    {
        QFETCH(bool, showIndex);
        QFETCH(QString, text);
        startFixture(1);
        // Indices count from 0 but the label counts from 1, so index 2 reads 3. Without showIndex
        // the label stays empty.
        Relay tile(nullptr, 2, showIndex);
        QCOMPARE(tile.indexLabel->text(), text);
    }

    // Gives the two switches opposite states and then swaps them, so a tile that mixed up its
    // channels or pins would fail one half of the test.
    void switchPairStatus()
    {
        startFixture(3);
        SwitchInputVexo2 tile(nullptr, 1, false);
        setChannel(ChannelId::switchState, 2, 1);
        setChannel(ChannelId::switchState, 3, 0);
        // The readings are pulled in by this call, so it has to follow setChannel each time.
        tile.updateStatus();
        // The label numbers switches from 1, which makes channels 2 and 3 appear as sw3 and sw4.
        QCOMPARE(tile.stateLabel->text(), QStringLiteral("sw3:1\nsw4:0"));
        // The pins run against the channel order: pin 2 lights for the first switch of the pair
        // and pin 1 for the second.
        QCOMPARE(pinColour(tile, 2), QColor(32, 227, 39));
        QCOMPARE(pinColour(tile, 1), AppColors::baseColor);
        setChannel(ChannelId::switchState, 2, 0);
        setChannel(ChannelId::switchState, 3, 1);
        tile.updateStatus();
        QCOMPARE(tile.stateLabel->text(), QStringLiteral("sw3:0\nsw4:1"));
        QCOMPARE(pinColour(tile, 2), AppColors::baseColor);
        QCOMPARE(pinColour(tile, 1), QColor(32, 227, 39));
    }

    // The channel family travels as an int and is cast back in the test, which spares registering
    // the enum as a column type.
    void stateColours_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("family");
        QTest::addColumn<QColor>("on");
        QTest::newRow("Relay") << "Relay" << int(ChannelId::relayOutputState) << QColor(32, 227, 39);
        QTest::newRow("PILowSide") << "PILowSide" << int(ChannelId::lowSideOutputState) << AppColors::greenBackground;
        QTest::newRow("SwitchInput") << "SwitchInput" << int(ChannelId::switchState) << QColor(32, 227, 39);
    }

    void stateColours()
    {
        QFETCH(QString, kind);
        QFETCH(int, family);
        QFETCH(QColor, on);
        startFixture(1);
        std::unique_ptr<IOItem> tile = makeTile(kind, 1);
        // Taken before any update, as the reference for tiles that should return to their original
        // background when switched off.
        const QColor plain = stateBackground(*tile);
        // These tiles map one to one onto channels, so tile 1 reads channel 1 of its family.
        setChannel(ChannelId(family), 1, 1);
        tile->updateStatus();
        QCOMPARE(stateBackground(*tile), on);
        setChannel(ChannelId(family), 1, 0);
        tile->updateStatus();
        // A switch input that is off is painted in the base colour explicitly, while the relay and
        // low side tiles go back to the background they started with.
        if (kind == QLatin1String("SwitchInput"))
            QCOMPARE(stateBackground(*tile), AppColors::baseColor);
        else
            QCOMPARE(stateBackground(*tile), plain);
    }

    void bridgeCurrent()
    {
        startFixture(3);
        PwmBridgeSupply tile(nullptr, 1, false);
        // Still settling: no number yet, shown as such.
        tile.updateStatus();
        QCOMPARE(tile.stateLabel->text(), QStringLiteral("nan\nA"));
        // The current is shown with one decimal, so 2.46 reads 2.5.
        setChannel(ChannelId::bridgeCurrent, 1, 2.46);
        tile.updateStatus();
        QCOMPARE(tile.stateLabel->text(), QStringLiteral("2.5\nA"));
        // Past the bridge count there is no current channel.
        PwmBridgeSupply without(nullptr, 9, false);
        without.updateStatus();
        // Without a channel the update must leave the text empty, which keeps it distinct from the
        // nan of a channel that has no reading yet.
        QCOMPARE(without.stateLabel->text(), QString());
    }

    // Swaps in a port that records calls, then checks the polling timer and the output calls
    // without touching real pins.
    void gpioPollsAndCleansUp()
    {
        RecordingGpioPort port;
        // The port must be set before init so that the calls go to the recorder. The previous one
        // is kept because port is a local object and has to be replaced before it goes out of
        // scope.
        GpioPort* previous = gpio.setPort(&port);
        gpio.init();
        QVERIFY(gpio.updateTimer());
        QCOMPARE(gpio.updateTimer()->interval(), 10);
        QVERIFY(gpio.updateTimer()->isActive());
        // QTRY_VERIFY runs the event loop while it waits, which is what lets the 10 ms timer fire.
        // Three polls show that it repeats and is not a single shot.
        QTRY_VERIFY(port.count(QStringLiteral("poll")) >= 3);
        gpio.setRelay(2, true);
        gpio.setLowSide(0, false);
        gpio.cleanup();
        // Polls are left out of this list, so their varying number does not matter. Each entry
        // holds the index and the state as 0 or 1, and the order shows that cleanup comes after
        // the writes.
        QCOMPARE(port.outputCalls(), QStringList({"setRelay 2 1", "setLowSide 0 0", "cleanup"}));
        // setPort hands back the port it replaces, so this line restores the old one and also
        // confirms that the recorder was still installed.
        QCOMPARE(gpio.setPort(previous), &port);
        // The gpio object outlives this test, and a running timer would go on polling the restored
        // port during later event loops.
        gpio.updateTimer()->stop();
    }

    void testDialogClosesWithoutReject()
    {
        AbstractTestDialog dialog;
        // Both spies have to be connected before the dialog closes, or the signals would go
        // uncounted.
        QSignalSpy closed(&dialog, &AbstractTestDialog::signal_windowClosed);
        QSignalSpy rejected(&dialog, &QDialog::rejected);
        dialog.show();
        // The dialog must really be on screen first, because closing a hidden dialog would not
        // exercise the same path.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(dialog.close());
        QCOMPARE(closed.count(), 1);
        // A plain QDialog turns a window close into reject(). This base class must instead report
        // the close once through its own signal, so code connected to rejected is not triggered.
        QCOMPARE(rejected.count(), 0);
        QVERIFY(!dialog.isVisible());
    }
};

VARNIX_TEST_MAIN(TestIOTiles)
#include "tst_iotiles.moc"
