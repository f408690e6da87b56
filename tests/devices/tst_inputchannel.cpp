/*
 * Tests InputChannel through its public slots, its tick() and its XML form. Values are changed by
 * step actions, key presses, gamepad reports and the output of shell commands, then read back with
 * valueOf(). Time-dependent parts pass their own timestamps to tick(), so periods and ramps are
 * checked without waiting for the clock; only pulses and running processes need real time. All
 * test functions share one temporary home and one approval store, so a command approved in one
 * function stays approved in the later ones. The custom main sets up that home before the
 * application and the settings.
 */
#include "TestMain.h"
#include "LogCapture.h"
#include "TestUtil.h"

#include "app/DynoApplication.h"
#include "app/MySettings.h"
#include "channels/ChannelSetup.h"
#include "devices/InputChannel.h"
#include "devices/InputChannelsModel.h"
#include "functions/ShellCommandApprovals.h"
#include "lib/ProcessObject.h"
#include "lib/Quantity.h"
#include "lib/Unit.h"
#include "lib/Units.h"
#include "widgets/capture/GamepadEvent.h"
#include "widgets/capture/GamepadSource.h"

#include <QDateTime>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>
#include <cmath>
#include <limits>
#include <memory>

namespace {

// Marks an automatic range side in the step table and an undefined value elsewhere. NaN compares
// unequal even to itself, so results are checked with std::isnan or the fuzzy macro.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Reads the value alone and drops its timestamp.
double valueOf(const InputChannel& channel)
{
    double value = 0.0;
    qint64 timestamp = 0;
    channel.getTimestampedValue(value, timestamp);
    return value;
}

void setValueOf(InputChannel& channel, double value)
{
    channel.setValue(value, QDateTime::currentMSecsSinceEpoch());
}

// Parses a single element from raw attribute text, which must already be valid XML because the
// parse result is not checked. The document belongs to the caller and holds the tree the returned
// element is part of; a second call with the same document replaces its content.
QDomElement inputElement(QDomDocument& document, const QString& attributes)
{
    const QString text = QStringLiteral("<inputChannel %1/>").arg(attributes);
    document.setContent(text);
    return document.documentElement();
}

} // namespace

class TestInputChannel : public QObject
{
    Q_OBJECT

private:
    // Holds the scripts that commands run; the directory goes away with the test object.
    QTemporaryDir scripts;

    // Runs the channel's ticks until the command has finished, at most `ms`.
    static bool runCommand(InputChannel& channel, qint64 now, qint64 ms = TestUtil::hangBoundMs(20 * 350))
    {
        // A single tick starts the command if it is due. False therefore means either that nothing
        // was started or that the command was still running after ms. The wait runs the event
        // loop, through which QProcess reports output and exit.
        channel.tick(now);
        if (!channel.isCommandRunning())
            return false;
        QElapsedTimer timer;
        timer.start();
        while (channel.isCommandRunning() && timer.elapsed() < ms)
            QTest::qWait(10);
        return !channel.isCommandRunning();
    }

private slots:
    void initTestCase()
    {
        Units::init();
        QVERIFY(scripts.isValid());
    }

    // The new value is a multiple of the step, with halves rounded away from zero. With step 0.5,
    // going up from 1.2 gives 1.7, which is 3.4 steps, rounded to 3 and so 1.5; going down gives
    // 0.7, which is 1.4 steps, rounded to 1 and so 0.5.
    void stepActions_data()
    {
        QTest::addColumn<double>("step");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("action");
        QTest::addColumn<double>("rangeMin"); // NaN: automatic
        QTest::addColumn<double>("rangeMax"); // NaN: automatic
        QTest::addColumn<int>("quantity");
        QTest::addColumn<double>("expected");
        const int u = QuantityUnitless;
        QTest::newRow("up 2.3") << 1.0 << 2.3 << "up" << kNaN << kNaN << u << 3.0;
        QTest::newRow("up 2.6") << 1.0 << 2.6 << "up" << kNaN << kNaN << u << 4.0;
        QTest::newRow("down 2.5 rounds 1.5 away") << 1.0 << 2.5 << "down" << kNaN << kNaN << u << 2.0;
        QTest::newRow("up half step") << 0.5 << 1.2 << "up" << kNaN << kNaN << u << 1.5;
        QTest::newRow("down half step") << 0.5 << 1.2 << "down" << kNaN << kNaN << u << 0.5;
        // 9.7 plus 1 would round to 11, and the fixed maximum holds it at 10. Below, 0.3 minus 1
        // would round to -1 and is held at the minimum 0.
        QTest::newRow("up to fixed max") << 1.0 << 9.7 << "up" << kNaN << 10.0 << u << 10.0;
        QTest::newRow("down to fixed min") << 1.0 << 0.3 << "down" << 0.0 << kNaN << u << 0.0;
        // Going up checks only the maximum: -5 becomes -4 although the minimum is 0.
        QTest::newRow("up ignores min") << 1.0 << -5.0 << "up" << 0.0 << kNaN << u << -4.0;
        QTest::newRow("negative half away") << 1.0 << -1.5 << "down" << kNaN << kNaN << u << -3.0;
        // A logic channel goes straight to 1 or 0 and ignores the step of 5.
        QTest::newRow("logic up") << 5.0 << 0.0 << "up" << kNaN << kNaN << int(QuantityLogic) << 1.0;
        QTest::newRow("logic down") << 5.0 << 1.0 << "down" << kNaN << kNaN << int(QuantityLogic) << 0.0;
        QTest::newRow("toggle 0") << 1.0 << 0.0 << "toggle" << kNaN << kNaN << u << 1.0;
        // Toggling turns any of the tested nonzero values into 0, not just 1. NaN toggles to 0
        // too, while up and down leave it NaN even with a fixed limit.
        QTest::newRow("toggle 2") << 1.0 << 2.0 << "toggle" << kNaN << kNaN << u << 0.0;
        QTest::newRow("NaN up") << 1.0 << kNaN << "up" << kNaN << 10.0 << u << kNaN;
        QTest::newRow("NaN down") << 1.0 << kNaN << "down" << 0.0 << kNaN << u << kNaN;
        QTest::newRow("NaN toggle") << 1.0 << kNaN << "toggle" << kNaN << kNaN << u << 0.0;
    }

    void stepActions()
    {
        QFETCH(double, step);
        QFETCH(double, value);
        QFETCH(QString, action);
        QFETCH(double, rangeMin);
        QFETCH(double, rangeMax);
        QFETCH(int, quantity);
        QFETCH(double, expected);
        InputChannel channel;
        channel.setup->unitType = Quantity(quantity);
        channel.setup->autorangeMin = std::isnan(rangeMin);
        // A NaN limit only switches the automatic flag on; the stored limit gets 0.0, so no NaN
        // reaches the setup.
        channel.setup->rangeMin = std::isnan(rangeMin) ? 0.0 : rangeMin;
        channel.setup->autorangeMax = std::isnan(rangeMax);
        channel.setup->rangeMax = std::isnan(rangeMax) ? 0.0 : rangeMax;
        channel.step = step;
        setValueOf(channel, value);
        if (action == QLatin1String("up"))
            channel.slot_onUp();
        else if (action == QLatin1String("down"))
            channel.slot_offDown();
        else
            channel.slot_toggle();
        VARNIX_FUZZY_COMPARE_D(valueOf(channel), expected, 1e-12);
    }

    // Starts a pulse, starts it again after about 700 ms and looks about 400 ms later. At roughly
    // 1100 ms the first pulse would be over, so a value still at 1 shows that the second call
    // restarted the full second.
    void pulseEndsAfterASecond()
    {
        InputChannel channel;
        channel.slot_pulse();
        QCOMPARE(valueOf(channel), 1.0);
        // The check comes after the first pulse's second and well before the restarted one ends.
        QTest::qWait(700);
        channel.slot_pulse(); // restarts the timer
        QElapsedTimer sinceRestart;
        sinceRestart.start();
        QTest::qWait(400);
        // Unless the machine stalled past the restarted second.
        VARNIX_COMPARE_BEFORE(sinceRestart, 950, valueOf(channel), 1.0);
        // The generous timeout only guards against a hang; the check ends as soon as the value
        // drops to 0.
        QTRY_COMPARE_WITH_TIMEOUT(valueOf(channel), 0.0, TestUtil::hangBoundMs(20 * 1800));
    }

    // Real key presses through the application's global key signal.
    void shortcutsFireEveryMatch()
    {
        // The key signal comes from the application object, so this test depends on the custom
        // main having created a DynoApplication.
        QVERIFY(dynoApplication);
        QWidget target;
        target.show();
        InputChannel both;
        both.onUp = QKeySequence(QStringLiteral("Ctrl+U"), QKeySequence::PortableText);
        both.toggle = QKeySequence(QStringLiteral("Ctrl+U"), QKeySequence::PortableText);
        InputChannel other;
        other.onUp = QKeySequence(QStringLiteral("Ctrl+U"), QKeySequence::PortableText);
        InputChannel unbound; // empty shortcuts never match
        setValueOf(both, 4.0);
        setValueOf(other, 4.0);
        setValueOf(unbound, 4.0);
        QTest::keyClick(&target, Qt::Key_U, Qt::ControlModifier);
        // ON/UP first (4 -> 5), then TOGGLE of 5 gives 0.
        QCOMPARE(valueOf(both), 0.0);
        QCOMPARE(valueOf(other), 5.0);
        QCOMPARE(valueOf(unbound), 4.0);
        // U without Ctrl is a different sequence, so the value stays at 5.
        QTest::keyClick(&target, Qt::Key_U);
        QCOMPARE(valueOf(other), 5.0);
    }

    // An axis report sets the value to axis times multiplier plus offset: -0.2 * 10 + 5 = 3. The
    // dead zone only zeroes small readings and does not shift larger ones, so -0.2 counts in full
    // with a dead zone of 0.1.
    void gamepadAxisAndButtons()
    {
        GamepadSource pad;
        InputChannel channel;
        pad.connectEvent(channel.gamepadEvent);
        pad.connectEvent(channel.gamepadOnUp);
        channel.gamepadEvent->set(GamepadEventAxis, 1, '+');
        channel.gamepadOnUp->set(GamepadEventButton, 3, '+');
        channel.gamepadValueDeadzone = 0.1;
        channel.gamepadValueMultiplier = 10.0;
        channel.gamepadValueOffset = 5.0;

        pad.report(GamepadEventAxis, 1, -0.2);
        VARNIX_FUZZY_COMPARE_D(valueOf(channel), 3.0, 1e-12);
        pad.report(GamepadEventAxis, 1, 0.05); // inside the dead zone: counts as 0
        VARNIX_FUZZY_COMPARE_D(valueOf(channel), 5.0, 1e-12);

        // The input unit converts to SI: 3 °C.
        channel.setup->unitType = QuantityTemperature;
        // The calculated number is taken in this unit and stored in SI: 3 °C becomes 276.15 K.
        channel.gamepadValueInputUnit = Units::getUnit(QuantityTemperature, QStringLiteral("°C"));
        QCOMPARE(channel.gamepadValueInputUnit->name, QStringLiteral("°C"));
        pad.report(GamepadEventAxis, 1, -0.2);
        VARNIX_FUZZY_COMPARE_D(valueOf(channel), 276.15, 1e-12);

        // Back to plain numbers, so that the button steps from 1 to 2 without a unit conversion.
        channel.setup->unitType = QuantityUnitless;
        channel.step = 1.0;
        setValueOf(channel, 1.0);
        pad.report(GamepadEventButton, 3, 1.0);
        QCOMPARE(valueOf(channel), 2.0);
        // A release is reported as 0.0 and must not step again.
        pad.report(GamepadEventButton, 3, 0.0);
        pad.report(GamepadEventButton, 4, 1.0); // another button
        QCOMPARE(valueOf(channel), 2.0);
    }

    // In mode 1 the axis sets a target rate and every tick adds the smoothed rate to the value. A
    // tick counts as 10 ms, the first one included. The smoothed rate starts at 1 % of the target
    // and then closes 1 % of the remaining gap per tick.
    void gamepadRateMode()
    {
        GamepadSource pad;
        InputChannel channel;
        pad.connectEvent(channel.gamepadEvent);
        channel.gamepadEvent->set(GamepadEventAxis, 0, '+');
        channel.gamepadValueMode = 1;
        channel.gamepadValueDeadzone = 0.0;
        channel.gamepadValueMultiplier = 10.0;
        pad.report(GamepadEventAxis, 0, 1.0);
        QCOMPARE(valueOf(channel), 0.0); // mode 1 only sets the target
        QCOMPARE(channel.gamepadTarget, 10.0);
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        channel.tick(now);
        // Target 10 gives a starting rate of 0.1, and 0.1 * 0.01 s adds 0.001 to the value.
        VARNIX_FUZZY_COMPARE_D(channel.smoothedRate, 0.1, 1e-12);
        VARNIX_FUZZY_COMPARE_D(valueOf(channel), 0.001, 1e-12);
        channel.tick(now + 10);
        // 0.1 + 0.01 * (10 - 0.1) = 0.199.
        VARNIX_FUZZY_COMPARE_D(channel.smoothedRate, 0.199, 1e-12);
        const double reached = valueOf(channel);
        // A centred stick stops the change at once instead of fading out, so the value stays where
        // it was.
        pad.report(GamepadEventAxis, 0, 0.0);
        channel.tick(now + 20);
        QCOMPARE(channel.smoothedRate, 0.0);
        QCOMPARE(valueOf(channel), reached);

        // The other sign starts again from 1 % of the target; a fixed maximum holds.
        channel.setup->autorangeMax = false;
        channel.setup->rangeMax = reached;
        // A rate of 5 against a target of -2 has the wrong sign, so smoothing starts over at 1 %
        // of -2, which is -0.02.
        channel.smoothedRate = 5.0;
        channel.gamepadTarget = -2.0;
        channel.tick(now + 30);
        VARNIX_FUZZY_COMPARE_D(channel.smoothedRate, -0.02, 1e-12);
        channel.gamepadTarget = 50.0;
        // The rate would become 40.1 and add about 0.4, far above the maximum, so the value ends
        // exactly on the limit.
        channel.smoothedRate = 40.0;
        channel.tick(now + 40);
        QCOMPARE(valueOf(channel), reached);
    }

    // ---- shell commands ----------------------------------------------------------

    void approvedCommandSetsValue()
    {
        InputChannel channel;
        channel.command = QStringLiteral("printf '12.5\\n'");
        ShellCommandApprovals::approve(channel.command);
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        QVERIFY(runCommand(channel, now));
        QCOMPARE(valueOf(channel), 12.5);
        // The start time is the timestamp given to tick(), not the clock, which lets the next
        // lines move through the period by arithmetic.
        QCOMPARE(channel.lastCommandStart, now);
        // Within the period nothing starts; after it the command runs again.
        channel.tick(now + 1000);
        // With the default period of 1 s the command is not yet due at exactly 1000 ms; more than
        // the period has to pass.
        QVERIFY(!channel.isCommandRunning());
        channel.tick(now + 1001);
        QVERIFY(channel.isCommandRunning());
        // Lets the second run finish before the channel is destroyed.
        QTRY_VERIFY_WITH_TIMEOUT(!channel.isCommandRunning(), TestUtil::hangBoundMs(20 * 350));
    }

    void outputThatIsNoNumber_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("text") << QStringLiteral("echo abc");
        QTest::newRow("two lines in one chunk") << QStringLiteral("printf '1\\n2\\n'");
    }

    // Output that cannot be converted keeps the previous value, here 4, and logs one message that
    // names the command. Two complete lines arriving together count as one unreadable result:
    // neither 1 nor 2 is taken.
    void outputThatIsNoNumber()
    {
        QFETCH(QString, command);
        InputChannel channel;
        setValueOf(channel, 4.0);
        channel.command = command;
        ShellCommandApprovals::approve(command);
        LogCapture log;
        QVERIFY(runCommand(channel, QDateTime::currentMSecsSinceEpoch()));
        QCOMPARE(valueOf(channel), 4.0);
        QCOMPARE(log.count(QStringLiteral("InputChannel can't parse process result as number")), 1);
        QVERIFY(log.contains({command}));
    }

    // A value written in two parts with a pause between them is one value.
    void outputInTwoParts()
    {
        const QString script = scripts.filePath(QStringLiteral("two_parts.sh"));
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The pause makes the output arrive in two chunks. Converting each chunk by itself would
        // give 12 and then 0.5, so the channel has to hold the text back until the line feed.
        file.write("printf '12'\nsleep 0.3\nprintf '.5\\n'\n");
        file.close();
        InputChannel channel;
        channel.command = QStringLiteral("bash '%1'").arg(script);
        ShellCommandApprovals::approve(channel.command);
        LogCapture log;
        QVERIFY(runCommand(channel, QDateTime::currentMSecsSinceEpoch()));
        QCOMPARE(valueOf(channel), 12.5);
        QCOMPARE(log.count(QStringLiteral("can't parse")), 0);

        // Without a final line feed the rest is converted when the command ends.
        channel.command = QStringLiteral("printf '7.25'");
        ShellCommandApprovals::approve(channel.command);
        // Two seconds after the last start is past the default period of 1 s, so this tick starts
        // the new command.
        QVERIFY(runCommand(channel, channel.lastCommandStart + 2000));
        QCOMPARE(valueOf(channel), 7.25);
    }

    // The shell's read returns only on a line or at the end of its input. With a standard input
    // left open, the command would wait for good and the 2 s limit would fail the test.
    void commandReadingInputDoesNotHang()
    {
        InputChannel channel;
        channel.command = QStringLiteral("read line; echo 7");
        ShellCommandApprovals::approve(channel.command);
        QVERIFY(runCommand(channel, QDateTime::currentMSecsSinceEpoch(), 2000));
        QCOMPARE(valueOf(channel), 7.0);
    }

    void missingCommandIsCleanedUp()
    {
        InputChannel channel;
        channel.command = QStringLiteral("no_such_command_for_input_channels");
        ShellCommandApprovals::approve(channel.command);
        LogCapture log;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        QVERIFY(runCommand(channel, now));
        // One failed command may log more than one error, so only a minimum is checked.
        QVERIFY(log.count(QStringLiteral("InputChannel process error")) >= 1);
        // A failed start must not block the channel: once the period is over, the next tick starts
        // the command again.
        channel.tick(now + 1001);
        QVERIFY(channel.isCommandRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!channel.isCommandRunning(), TestUtil::hangBoundMs(20 * 350));
    }

    void unapprovedOrSuspendedCommandNeverStarts()
    {
        InputChannel channel;
        // This text must not be approved by another test function, since approvals are shared for
        // the whole program run.
        channel.command = QStringLiteral("echo 99 # never approved");
        LogCapture log;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        channel.tick(now);
        channel.tick(now + 5000);
        QVERIFY(!channel.isCommandRunning());
        QVERIFY(channel.commandRefused());
        // Two ticks 5 s apart are both refused, but the refusal is logged only once.
        QCOMPARE(log.count(QStringLiteral("not approved")), 1);

        InputChannel held;
        held.command = QStringLiteral("echo 3");
        ShellCommandApprovals::approve(held.command);
        held.commandsSuspended = true;
        held.tick(now);
        QVERIFY(!held.isCommandRunning());
        held.commandsSuspended = false;
        // The same timestamp as the suspended tick still starts the command, so a suspended tick
        // does not use up the period.
        held.tick(now);
        QVERIFY(held.isCommandRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!held.isCommandRunning(), TestUtil::hangBoundMs(20 * 350));
    }

    // Approvals live in the settings file and survive a restart of the store.
    void approvalsPersistAndMigrateOnce()
    {
        const QString command = QStringLiteral("echo persisted");
        QVERIFY(!ShellCommandApprovals::isApproved(command));
        ShellCommandApprovals::approve(command);
        MySettings::instance().sync();

        const QString own = MySettings::instance().settingsDir.filePath(QStringLiteral("inputChannels.xml"));
        QFile file(own);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<inputChannels><inputChannel name=\"a\" command=\"echo mine\"/>"
                   "<inputChannel name=\"b\" command=\"\"/></inputChannels>");
        file.close();
        // The result counts the approved commands. It is 1 because the second channel has an empty
        // command.
        QCOMPARE(InputChannelsModel::migrateShellCommandApprovals(own), 1);
        QVERIFY(ShellCommandApprovals::isApproved(QStringLiteral("echo mine")));

        // Destroying the store forces the next access to read the approvals back from the file.
        MySettings::destroyInstance();
        QVERIFY(ShellCommandApprovals::isApproved(command));
        QVERIFY(ShellCommandApprovals::isApproved(QStringLiteral("echo mine")));
        // Only the first start takes over the file's commands.
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Opening for writing empties the file, so the table now holds only the command that must
        // stay unapproved.
        file.write("<inputChannels><inputChannel name=\"a\" command=\"echo later\"/></inputChannels>");
        file.close();
        QCOMPARE(InputChannelsModel::migrateShellCommandApprovals(own), 0);
        QVERIFY(!ShellCommandApprovals::isApproved(QStringLiteral("echo later")));

        // An unreadable settings file is set aside and a new one started: a command
        // planted in the table meanwhile is not approved by that.
        const QString ini = MySettings::instance().settingsFilePath();
        // The path is fetched while the store exists, and the store is destroyed before the file
        // is overwritten, so the next instance() meets the broken text.
        MySettings::destroyInstance();
        {
            QFile broken(ini);
            QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
            broken.write("[inputChannels\nshellCommandsMigrated=");
        }
        // The settings no longer say that the takeover happened, yet the next call still takes
        // over nothing. The decision therefore cannot rest on this flag alone.
        QVERIFY(!MySettings::instance().value(QStringLiteral("inputChannels/shellCommandsMigrated")).toBool());
        QCOMPARE(InputChannelsModel::migrateShellCommandApprovals(own), 0);
        QVERIFY(!ShellCommandApprovals::isApproved(QStringLiteral("echo later")));
        // Later test functions use the same home, so the table and its marker are removed.
        QFile::remove(own);
        QFile::remove(ShellCommandApprovals::migrationMarkerPath(own));
    }

    // ---- XML ---------------------------------------------------------------------

    void writeAndReadBack()
    {
        InputChannel written;
        written.setName(QStringLiteral("lever"));
        written.setup->unitType = QuantityTemperature;
        written.setup->unit = Units::getUnit(QuantityTemperature, QStringLiteral("°C"));
        written.step = 0.5;
        written.onUp = QKeySequence(QStringLiteral("Ctrl+U"), QKeySequence::PortableText);
        written.pulse = QKeySequence(QStringLiteral("Shift+F5"), QKeySequence::PortableText);
        written.gamepadToggle->set(GamepadEventButton, 3, '+');
        written.gamepadEvent->set(GamepadEventAxis, 2, '-');
        written.gamepadValueInputUnit = Units::getUnit(QuantityTemperature, QStringLiteral("°F"));
        written.gamepadValueMode = 1;
        written.command = QStringLiteral("echo 1");
        written.commandPeriod = 2.5;
        setValueOf(written, kNaN);

        QDomDocument document;
        QDomElement element = document.createElement(QStringLiteral("inputChannel"));
        written.writeDomElement(element);
        // The dead zone was never set here, so this is the constructor's default. Seventeen
        // significant digits are enough for a double to read back as exactly the same value, which
        // the comparison with 0.1 below relies on.
        QCOMPARE(element.attribute(QStringLiteral("gamepadValueDeadzone")), QStringLiteral("0.10000000000000001"));
        QCOMPARE(element.attribute(QStringLiteral("value")), QStringLiteral("nan"));
        QCOMPARE(element.attribute(QStringLiteral("onUp")), QStringLiteral("Ctrl+U"));
        QCOMPARE(element.attribute(QStringLiteral("uniqueId")), QString::number(written.uniqueNumericId()));
        QVERIFY(!element.firstChildElement(QStringLiteral("variableSetup")).isNull());

        InputChannel live;
        live.setName(element.attribute(QStringLiteral("name")));
        live.parseDomElement(element, false);
        QCOMPARE(live.name(), QStringLiteral("lever"));
        QCOMPARE(live.setup->unitType, QuantityTemperature);
        QCOMPARE(live.gamepadValueInputUnit, written.gamepadValueInputUnit);
        QCOMPARE(live.step, 0.5);
        QCOMPARE(live.onUp, written.onUp);
        QCOMPARE(live.pulse, written.pulse);
        // The text form is kind, number and sign, where 1 stands for a button and 2 for an axis.
        QCOMPARE(live.gamepadToggle->toString(), QStringLiteral("1:3:+"));
        QCOMPARE(live.gamepadEvent->toString(), QStringLiteral("2:2:-"));
        QCOMPARE(live.gamepadValueMode, 1);
        QCOMPARE(live.command, written.command);
        QCOMPARE(live.commandPeriod, 2.5);
        QCOMPARE(live.gamepadValueDeadzone, 0.1);
        QVERIFY(std::isnan(valueOf(live)));
        // Two live channels must not share a number, so the one in the element is not taken over.
        QVERIFY(live.uniqueNumericId() != written.uniqueNumericId());

        // A run's copy keeps the defaults and takes only the value and the number.
        InputChannel recorded;
        recorded.parseDomElement(element, true);
        QCOMPARE(recorded.step, 1.0);
        QVERIFY(recorded.onUp.isEmpty());
        QVERIFY(recorded.command.isEmpty());
        QCOMPARE(recorded.uniqueNumericId(), written.uniqueNumericId());
        // The quantity also reaches the run's copy, so a recorded value keeps its meaning.
        QCOMPARE(recorded.setup->unitType, QuantityTemperature);
    }

    // An absent attribute and an unreadable one differ: a missing step, period or multiplier gives
    // 1, but text that is no number gives 0. An absent dead zone is read as 0, not as the 0.1 of a
    // newly built channel.
    void absentAndBrokenAttributes_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<double>("step");
        QTest::addColumn<double>("period");
        QTest::addColumn<double>("deadzone");
        QTest::addColumn<double>("multiplier");
        QTest::addColumn<double>("value");
        QTest::newRow("absent") << "" << 1.0 << 1.0 << 0.0 << 1.0 << 0.0;
        QTest::newRow("not numbers") << "step=\"x\" commandPeriod=\"\" gamepadValueMultiplier=\"y\" value=\"z\"" << 0.0
                                     << 0.0 << 0.0 << 0.0 << 0.0;
        QTest::newRow("numbers") << "step=\"2\" commandPeriod=\"0.5\" gamepadValueDeadzone=\"0.2\" value=\"3.5\"" << 2.0
                                 << 0.5 << 0.2 << 1.0 << 3.5;
    }

    void absentAndBrokenAttributes()
    {
        QFETCH(QString, attributes);
        QDomDocument document;
        const QDomElement element = inputElement(document, attributes);
        InputChannel channel;
        channel.parseDomElement(element, false);
        QTEST(channel.step, "step");
        QTEST(channel.commandPeriod, "period");
        QTEST(channel.gamepadValueDeadzone, "deadzone");
        QTEST(channel.gamepadValueMultiplier, "multiplier");
        QTEST(valueOf(channel), "value");
        QCOMPARE(channel.gamepadValueInputUnit, Units::defaultUnit(QuantityUnitless));
        QCOMPARE(channel.setup->sampling, 0);

        InputChannel recorded;
        // A negative number is not accepted as an identity and becomes 0.
        recorded.parseDomElement(inputElement(document, QStringLiteral("uniqueId=\"-4\"")), true);
        QCOMPARE(recorded.uniqueNumericId(), 0);
    }

    void copyTakesEverything()
    {
        InputChannel source;
        source.setName(QStringLiteral("src"));
        source.step = 0.25;
        source.toggle = QKeySequence(Qt::Key_F7);
        source.gamepadPulse->set(GamepadEventButton, 9, '+');
        source.gamepadValueMultiplier = 3.0;
        source.command = QStringLiteral("echo 2");
        source.commandPeriod = 4.0;
        setValueOf(source, 8.0);
        InputChannel copy(source);
        QCOMPARE(copy.name(), QStringLiteral("src"));
        QCOMPARE(copy.step, 0.25);
        QCOMPARE(copy.toggle, source.toggle);
        QCOMPARE(copy.gamepadPulse->toString(), source.gamepadPulse->toString());
        QCOMPARE(copy.gamepadValueMultiplier, 3.0);
        QCOMPARE(copy.command, source.command);
        QCOMPARE(copy.commandPeriod, 4.0);
        QCOMPARE(valueOf(copy), 8.0);
        // The copy needs gamepad events of its own, as their parent shows. Sharing the source's
        // objects would leave the copy with dangling pointers once the source is gone.
        QVERIFY(copy.gamepadPulse->parent() == &copy);
    }
};

namespace {
// Sets up and tears down in a fixed order: home, application, tests, then the remaining processes
// and the settings. The home is declared first and so destroyed last, after everything that may
// still write into it.
int inputChannelSuiteMain(int argc, char* argv[])
{
    TestUtil::TemporaryHome home; // before the settings store
    // The application sees only the program name; the test options go to qExec alone. Qt keeps
    // references to these variables, so they are declared before the application and outlive it.
    int appArgc = 1;
    char* appArgv[] = {argv[0], nullptr};
    DynoApplication app(appArgc, appArgv,
                        QStringLiteral("tst_inputchannel_%1").arg(QCoreApplication::applicationPid()));
    int rc = 0;
    {
        // The inner block destroys the test object before the processes and the settings are torn
        // down, while the application still exists.
        TestInputChannel test;
        rc = QTest::qExec(&test, argc, argv);
    }
    ProcessObjects::destroyAll();
    MySettings::destroyInstance();
    return rc;
}
} // namespace

VARNIX_TEST_CUSTOM_MAIN(inputChannelSuiteMain)

#include "tst_inputchannel.moc"
