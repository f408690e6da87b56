/*
 * Tests when a trigger fires, by operand, schedule, keyboard or gamepad, and how its settings are
 * stored, described and copied. The timing tests pass the clock value into check(), so they run
 * without waiting. The keyboard tests go through the application-wide key signal and therefore
 * need the application object that the custom main function creates. That function also sets up
 * the temporary home before the settings store and takes the store down before the home goes.
 */
#include "TestMain.h"
#include "TestUtil.h"

#include "app/DynoApplication.h"
#include "app/MySettings.h"
#include "functions/Argument.h"
#include "functions/Trigger.h"
#include "lib/Units.h"
#include "widgets/capture/GamepadEvent.h"
#include "widgets/capture/GamepadSource.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>
#include <limits>

namespace {

// Fixed start of the simulated clock; the tests add milliseconds to it, so results do not depend
// on the real time.
const qint64 kTriggerBase = 1700000000000;

// The check times (ms after the base) at which the trigger fired.
QList<qint64> triggerShotTimes(Trigger& trigger, const QList<qint64>& times)
{
    QList<qint64> shots;
    QSignalSpy spy(&trigger, &Trigger::signal_shoot);
    for (const qint64 t : times) {
        // Comparing the count before and after ties a shot to the check that caused it. A time is
        // listed once, however many signals that check emitted.
        const qsizetype before = spy.count();
        trigger.check(kTriggerBase + t);
        if (spy.count() > before)
            shots << t;
    }
    return shots;
}

// Both ends are included when the step hits them. The step has to be positive, or the loop would
// not end.
QList<qint64> triggerTimeRange(qint64 from, qint64 to, qint64 step)
{
    QList<qint64> times;
    for (qint64 t = from; t <= to; t += step)
        times << t;
    return times;
}

// The attributes are pasted into the tag as they are, so the caller supplies valid XML with
// quotes. The document is passed in so that it stays with the caller along with the returned
// element.
QDomElement triggerElement(QDomDocument& doc, const QString& attributes)
{
    [[maybe_unused]] const bool parsed = bool(doc.setContent(QStringLiteral("<trigger %1/>").arg(attributes)));
    return doc.documentElement();
}

} // namespace

class TestTrigger : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Units::init(); }

    // A shot needs a change from zero to non-zero. In 0, 1, 1, 0, 2 that happens at the first 1
    // and at the 2, so two shots; the time is the same throughout because it plays no part here.
    void singleModeFiresOnRisingOperand()
    {
        Trigger trigger;
        QSignalSpy spy(&trigger, &Trigger::signal_shoot);
        for (const double v : {0.0, 1.0, 1.0, 0.0, 2.0}) {
            trigger.settings.argument->setConstant(v, false);
            trigger.check(kTriggerBase);
        }
        QCOMPARE(spy.count(), 2);

        // Non-zero from the first check: no shot until it was 0 or NaN once.
        Trigger fresh;
        QSignalSpy freshSpy(&fresh, &Trigger::signal_shoot);
        fresh.settings.argument->setConstant(5.0, false);
        fresh.check(kTriggerBase);
        QCOMPARE(freshSpy.count(), 0);
        // NaN counts as zero, so it re-arms the trigger, and the 5 that follows fires.
        fresh.settings.argument->setNull(false); // NaN
        fresh.check(kTriggerBase + 10);
        QVERIFY(!fresh.lastState);
        fresh.settings.argument->setConstant(5.0, false);
        fresh.check(kTriggerBase + 20);
        QCOMPARE(freshSpy.count(), 1);
        // Manual activation plays no part in single mode.
        fresh.settings.active = true;
        fresh.settings.argument->setConstant(0.0, false);
        fresh.check(kTriggerBase + 30);
        fresh.check(kTriggerBase + 2000);
        QCOMPARE(freshSpy.count(), 1);
    }

    // In repeat mode lastShotTime is the base of a grid of intervals. The test sets it directly
    // and then continues with whatever value the previous step left.
    void repeatSchedule()
    {
        Trigger trigger;
        trigger.settings.mode = TriggerSettings::Repeat;
        trigger.settings.interval = 100;
        trigger.settings.argument->setConstant(1.0, false);
        // At 550 the grid points 100 to 500 are overdue. The checks from 550 to 590 make up these
        // five, the check at 600 serves its own point, and the next one is due at 700.
        trigger.lastShotTime = kTriggerBase;
        // Resuming after a pause: the missed grid points are made up one per check.
        QCOMPARE(triggerShotTimes(trigger, triggerTimeRange(550, 700, 10)),
                 QList<qint64>({550, 560, 570, 580, 590, 600, 700}));
        QVERIFY(trigger.lastState);

        // After more than nine missed intervals the grid jumps and one shot is made.
        trigger.lastShotTime = kTriggerBase;
        // Here 15 intervals were missed. Instead of 15 shots there is one, and the base moves to
        // 1500, so nothing is due at 1510.
        QCOMPARE(triggerShotTimes(trigger, {1500, 1510}), QList<qint64>({1500}));
        QCOMPARE(trigger.lastShotTime, kTriggerBase + 1500);

        // Back to 0: the time base follows the clock; the next shot is one interval after holding again.
        trigger.settings.argument->setConstant(0.0, false);
        QCOMPARE(triggerShotTimes(trigger, triggerTimeRange(2000, 2300, 10)), QList<qint64>());
        // The last check with operand 0 was at 2300, so the first shot comes at 2400 and not right
        // at 2310.
        trigger.settings.argument->setConstant(3.0, false);
        QCOMPARE(triggerShotTimes(trigger, triggerTimeRange(2310, 2600, 10)), QList<qint64>({2400, 2500, 2600}));

        // Operand 0 with the manual activation: every interval, lastState false.
        trigger.settings.argument->setConstant(0.0, false);
        trigger.settings.active = true;
        QCOMPARE(triggerShotTimes(trigger, triggerTimeRange(2610, 2800, 10)), QList<qint64>({2700, 2800}));
        // lastState records the operand alone; firing through the manual activation does not set
        // it.
        QVERIFY(!trigger.lastState);
    }

    void intervalBelowMinimumInCheck()
    {
        // Settings written directly or restored as they are never divide by zero.
        Trigger trigger;
        trigger.settings.mode = TriggerSettings::Repeat;
        trigger.settings.interval = 0;
        trigger.settings.active = true;
        trigger.lastShotTime = kTriggerBase;
        // An interval of 0 is treated as 10: the checks at 5 and 15 come too early, those at 10
        // and 20 fire.
        QCOMPARE(triggerShotTimes(trigger, {5, 10, 15, 20}), QList<qint64>({10, 20}));
    }

    // Read intervals are brought to steps of 10 with a minimum of 10: 5 becomes 10, 1234 becomes
    // 1230. Text that is not a number counts as 0, which also turns a mode of "x" into single. Any
    // non-zero active value, such as 2, means true.
    void readXml_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<int>("mode");
        QTest::addColumn<qint64>("interval");
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("shortcut");
        QTest::newRow("interval 5") << R"(mode="1" interval="5")" << 1 << qint64(10) << false << "";
        QTest::newRow("interval 1234") << R"(interval="1234")" << 0 << qint64(1230) << false << "";
        QTest::newRow("missing") << "" << 0 << qint64(10) << false << "";
        QTest::newRow("negative, not numbers")
            << R"(mode="x" interval="-30" active="y")" << 0 << qint64(10) << false << "";
        QTest::newRow("active 2") << R"(active="2" interval="500")" << 0 << qint64(500) << true << "";
        QTest::newRow("portable shortcut")
            << R"(shortcut="Ctrl+Shift+F5")" << 0 << qint64(10) << false << "Ctrl+Shift+F5";
    }
    void readXml()
    {
        QFETCH(QString, attributes);
        QFETCH(int, mode);
        QFETCH(qint64, interval);
        QFETCH(bool, active);
        QFETCH(QString, shortcut);
        QDomDocument doc;
        Trigger trigger;
        trigger.readXml(triggerElement(doc, attributes));
        QCOMPARE(trigger.settings.mode, mode);
        QCOMPARE(trigger.settings.interval, interval);
        QCOMPARE(trigger.settings.active, active);
        // The portable form does not depend on the platform or the language, so the comparison
        // holds everywhere.
        QCOMPARE(trigger.settings.shortcut.toString(QKeySequence::PortableText), shortcut);
    }

    // Checks the written attributes first and then reads them back, so an error made the same way
    // in writing and reading is still noticed.
    void xmlRoundTrip()
    {
        Trigger trigger;
        trigger.settings.mode = TriggerSettings::Repeat;
        trigger.settings.interval = 250;
        trigger.settings.shortcut = QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F5);
        trigger.settings.active = true;
        trigger.settings.gamepad->fromString(QStringLiteral("1:3:-"));
        trigger.settings.argument->setConstant(2.5, false);
        QDomDocument doc;
        QDomElement element = doc.createElement(QStringLiteral("trigger"));
        doc.appendChild(element);
        trigger.writeXml(element);
        QCOMPARE(element.attribute(QStringLiteral("mode")), QStringLiteral("1"));
        QCOMPARE(element.attribute(QStringLiteral("interval")), QStringLiteral("250"));
        QCOMPARE(element.attribute(QStringLiteral("shortcut")), QStringLiteral("Ctrl+Shift+F5"));
        QCOMPARE(element.attribute(QStringLiteral("active")), QStringLiteral("1"));
        QCOMPARE(element.attribute(QStringLiteral("gamepad")), QStringLiteral("1:3:-"));
        QCOMPARE(element.elementsByTagName(QStringLiteral("argument")).size(), 1);

        // Going through the text form, not the same document tree, shows that everything survives
        // being saved as a string.
        QDomDocument reread;
        QVERIFY(bool(reread.setContent(doc.toString())));
        Trigger copy;
        copy.readXml(reread.documentElement());
        QCOMPARE(copy.settings.mode, 1);
        QCOMPARE(copy.settings.interval, qint64(250));
        QCOMPARE(copy.settings.shortcut, trigger.settings.shortcut);
        QVERIFY(copy.settings.active);
        QCOMPARE(copy.settings.gamepad->toString(), QStringLiteral("1:3:-"));
        QCOMPARE(copy.settings.argument->type, int(ArgumentConstant));
        QCOMPARE(copy.settings.argument->getValue(), 2.5);
    }

    // The interval appears in repeat mode only, and the bracketed shortcut is left out with its
    // brackets when there is none. The operand's own description is appended, so it is taken from
    // the argument and not spelled out here.
    void description()
    {
        Trigger trigger;
        trigger.settings.mode = TriggerSettings::Repeat;
        trigger.settings.interval = 500;
        trigger.settings.shortcut = QKeySequence(Qt::CTRL | Qt::Key_A);
        QCOMPARE(trigger.getDescription(),
                 QStringLiteral("R:500 ( Ctrl+A ) ") + trigger.settings.argument->getDescription());
        trigger.settings.mode = TriggerSettings::Single;
        trigger.settings.shortcut = QKeySequence();
        QCOMPARE(trigger.getDescription(), QStringLiteral("S ") + trigger.settings.argument->getDescription());
    }

    // The modifiers have to match exactly, so an additional Shift prevents the shot. Auto-repeated
    // key presses are ignored in single mode but count in repeat mode, where holding the key keeps
    // firing.
    void globalShortcut_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("autoRepeat");
        QTest::addColumn<bool>("fires");
        QTest::newRow("ctrl+a") << 0 << int(Qt::ControlModifier) << false << true;
        QTest::newRow("ctrl+shift+a") << 0 << int(Qt::ControlModifier | Qt::ShiftModifier) << false << false;
        QTest::newRow("plain a") << 1 << int(Qt::NoModifier) << false << false;
        QTest::newRow("repeated, single") << 0 << int(Qt::ControlModifier) << true << false;
        QTest::newRow("repeated, repeat") << 1 << int(Qt::ControlModifier) << true << true;
    }
    void globalShortcut()
    {
        QFETCH(int, mode);
        QFETCH(int, modifiers);
        QFETCH(bool, autoRepeat);
        QFETCH(bool, fires);
        // The global application pointer is set only under the custom main function; without it
        // the emit below would go through a null pointer.
        QVERIFY(dynoApplication);
        Trigger trigger;
        trigger.settings.mode = mode;
        trigger.settings.shortcut = QKeySequence(Qt::CTRL | Qt::Key_A);
        QSignalSpy spy(&trigger, &Trigger::signal_shoot);
        QKeyEvent event(QEvent::KeyPress, Qt::Key_A, Qt::KeyboardModifiers(modifiers), QString(), autoRepeat);
        // The trigger has connected itself to this signal, so nothing has to be wired up here. The
        // event lives on the stack and is valid only during the call.
        emit dynoApplication->signal_globalKeyPress(&event);
        QCOMPARE(spy.count(), fires ? 1 : 0);
        // No shortcut never fires.
        trigger.settings.shortcut = QKeySequence();
        emit dynoApplication->signal_globalKeyPress(&event);
        QCOMPARE(spy.count(), fires ? 1 : 0);
    }

    // Covers the whole way from a key event to the shot. The line edit knows nothing of the
    // trigger and has its own use for Ctrl+A, yet the press is seen once.
    void keyPressAnywhereFires()
    {
        Trigger trigger;
        trigger.settings.shortcut = QKeySequence(Qt::CTRL | Qt::Key_A);
        QSignalSpy spy(&trigger, &Trigger::signal_shoot);
        QLineEdit edit;
        edit.show();
        QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(spy.count(), 1);
    }

    // Assigning settings must not break the connections already made to the gamepad binding.
    void gamepadAfterAssignment()
    {
        Trigger trigger;
        TriggerSettings other;
        other.gamepad->fromString(QStringLiteral("1:3:+"));
        other.mode = TriggerSettings::Repeat;
        other.interval = 40;
        other.argument->setConstant(4.0, false);
        // The pointers are taken before the assignment: the trigger and the gamepad source hold on
        // to these objects, so replacing them would leave the holders with the old ones.
        GamepadEvent* const binding = trigger.settings.gamepad;
        Argument* const operand = trigger.settings.argument;
        trigger.setSettings(other);
        // The owned objects keep their identity; their content is copied.
        QCOMPARE(trigger.settings.gamepad, binding);
        QCOMPARE(trigger.settings.argument, operand);
        QCOMPARE(trigger.settings.argument->getValue(), 4.0);
        QCOMPARE(trigger.settings.interval, qint64(40));

        GamepadSource source;
        source.connectEvent(trigger.settings.gamepad);
        QSignalSpy spy(&trigger, &Trigger::signal_shoot);
        source.report(GamepadEventButton, 3, 1.0);
        QCOMPARE(spy.count(), 0); // delivered from the event loop
        QTRY_COMPARE(spy.count(), 1);
        // Neither releasing button 3 nor pressing button 4 matches the binding. The events are
        // processed before counting, since a wrong shot would otherwise still be waiting in the
        // queue.
        source.report(GamepadEventButton, 3, 0.0);
        source.report(GamepadEventButton, 4, 1.0);
        QCoreApplication::processEvents();
        QCOMPARE(spy.count(), 1);

        // A copy is independent of its source.
        TriggerSettings copy(trigger.settings);
        copy.argument->setConstant(9.0, false);
        QCOMPARE(trigger.settings.argument->getValue(), 4.0);
        QCOMPARE(copy.gamepad->toString(), QStringLiteral("1:3:+"));
    }
};

namespace {
// The locals are destroyed in reverse order, so the test object goes before the application and
// the home goes last.
int triggerSuiteMain(int argc, char* argv[])
{
    TestUtil::TemporaryHome home; // before the settings store
    // The application gets just the program name; the real arguments belong to Qt Test and are
    // passed to qExec below.
    int appArgc = 1;
    char* appArgv[] = {argv[0], nullptr};
    // The process id makes the application name different for each running test process, so
    // parallel runs do not share it.
    DynoApplication app(appArgc, appArgv,
                        QStringLiteral("varnix-tst-trigger-%1").arg(QCoreApplication::applicationPid()));
    TestTrigger test;
    const int rc = QTest::qExec(&test, argc, argv);
    // Done by hand while the application and the home still exist, because the store would
    // otherwise outlive both.
    MySettings::destroyInstance();
    return rc;
}
} // namespace

VARNIX_TEST_CUSTOM_MAIN(triggerSuiteMain)
#include "tst_trigger.moc"
