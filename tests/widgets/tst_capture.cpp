/*
 * Checks how gamepad input and key presses become stored bindings. A value handed to GamepadSource
 * reaches the connected GamepadEvent objects, which turn it into press, release or value signals,
 * and the GamepadWidget, which records it as a new binding while it is capturing. GamepadWidget
 * and ShortcutWidget are both checkable buttons whose checked state means that a capture is
 * running, so the tests start one with a click or setChecked(true) and read its end from
 * isChecked(). Bindings are mostly compared through their text form, type:number:direction, such
 * as 2:1:- for axis 1 in the negative direction.
 */
#include "TestMain.h"
#include "lib/MessageCapture.h"
#include "widgets/capture/GamepadEvent.h"
#include "widgets/capture/GamepadSource.h"
#include "widgets/capture/GamepadWidget.h"
#include "widgets/capture/ShortcutWidget.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Delivers the event directly and at once, so the widget need be neither visible nor focused for
// its reaction to be tested.
void sendFocusOut(QWidget* w)
{
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    QApplication::sendEvent(w, &out);
}

// These texts are compared word for word with what the widget reports, so a change of wording has
// to be made in both places.
const QString singleKeyText = "Single key is not suitable for a shortcut. Use a key with modifier like Ctrl or Alt.";
const QString shiftText = "Some keys with only Shift modifier are not suitable for a shortcut. Use "
                          "a key with modifier like Ctrl or Alt.";
const QString hardcodedText = "This shortcut is already hardcoded for other use. Please select another one.";
// The button's own text while it waits for a key; outside a capture it shows the current sequence.
const QString prompt = "Press new shortcut sequence. Esc to cancel. Backspace to clear.";

} // namespace

// The private slots share no objects: each test builds its own events and widgets, and reads
// signal counts from its own spies.
class TstCapture : public QObject
{
    Q_OBJECT

private slots:
    // ---- GamepadEvent ------------------------------------------------------

    void gamepadInitialValues()
    {
        GamepadEvent e(nullptr, GamepadEvent::pressMode);
        QCOMPARE(e.mode(), 1);
        QCOMPARE(e.type(), GamepadEventNone);
        QCOMPARE(e.eventId(), 0);
        QCOMPARE(e.direction(), '+');
        QVERIFY(!e.isPressed());
        // An event that was never set still has a complete text form, while its display text is
        // empty so that a button showing it stays blank.
        QCOMPARE(e.toString(), QString("0:0:+"));
        QCOMPARE(e.displayText(), QString());
    }

    void gamepadTextForms_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("id");
        QTest::addColumn<char>("direction");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("display");
        QTest::newRow("button") << 1 << 3 << '+' << "1:3:+"
                                << "Button 3 +";
        QTest::newRow("axis negative") << 2 << 0 << '-' << "2:0:-"
                                       << "Axis 0 -";
        // A type without a name is kept as a number, so it survives writing and reading back even
        // though there is nothing to display.
        QTest::newRow("unknown type shows nothing") << 7 << 4 << '+' << "7:4:+"
                                                    << "";
        QTest::newRow("negative id") << 1 << -2 << '+' << "1:-2:+"
                                     << "Button -2 +";
    }
    void gamepadTextForms()
    {
        QFETCH(int, type);
        QFETCH(int, id);
        QFETCH(char, direction);
        QFETCH(QString, text);
        QFETCH(QString, display);
        GamepadEvent e(nullptr, 0);
        e.set(GamepadEventType(type), id, direction);
        QCOMPARE(e.toString(), text);
        QCOMPARE(e.displayText(), display);

        // Reading the text into a second event must give back all three parts, for the unknown
        // type and the negative number as well.
        GamepadEvent back(nullptr, 0);
        back.fromString(text);
        QCOMPARE(int(back.type()), type);
        QCOMPARE(back.eventId(), id);
        QCOMPARE(back.direction(), direction);

        // Clearing keeps number and direction in the text form.
        e.clear();
        QCOMPARE(e.toString(), "0:" + QString::number(id) + ":" + QChar::fromLatin1(direction));
        QCOMPARE(e.displayText(), QString());
    }

    void gamepadFromString_data()
    {
        // In the 1::+ row the empty piece is dropped before the parts are counted. The + then
        // stands second and is read as the number, giving 0, and with no third piece the old
        // direction stays.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("id");
        QTest::addColumn<char>("direction");
        // Starting from 1:9:- every time.
        QTest::newRow("empty piece dropped") << "1::+" << 1 << 0 << '-';
        // With fewer than two pieces only the type is reset to 0; the number 9 and the direction
        // stay from before.
        QTest::newRow("lone type") << "2" << 0 << 9 << '-';
        QTest::newRow("empty") << "" << 0 << 9 << '-';
        // Two pieces are enough for type and number, and the direction keeps its earlier value.
        QTest::newRow("no direction") << "2:5" << 2 << 5 << '-';
        QTest::newRow("non-numbers") << "x:y:+" << 0 << 0 << '+';
        // 4294967296 is 2 to the 32nd and does not fit an int, so the number reads as 0 while the
        // type and direction are still taken.
        QTest::newRow("id beyond 32 bits") << "1:4294967296:+" << 1 << 0 << '+';
        QTest::newRow("extra pieces ignored") << "2:4:+:junk" << 2 << 4 << '+';
        QTest::newRow("first character of direction") << "1:2:-x" << 1 << 2 << '-';
        // The euro sign has no Latin-1 code, so the one-byte direction becomes the null character.
        QTest::newRow("direction beyond Latin-1") << QString("1:2:") + QChar(0x20AC) << 1 << 2 << '\0';
    }
    void gamepadFromString()
    {
        QFETCH(QString, text);
        QFETCH(int, type);
        QFETCH(int, id);
        QFETCH(char, direction);
        GamepadEvent e(nullptr, 1);
        // None of these values is a default, so a result shows whether a part was read, reset or
        // left alone.
        e.set(GamepadEventButton, 9, '-');
        e.fromString(text);
        QCOMPARE(int(e.type()), type);
        QCOMPARE(e.eventId(), id);
        QCOMPARE(e.direction(), direction);
    }

    void gamepadLostDirectionStaysReadable()
    {
        GamepadEvent e(nullptr, 1);
        e.fromString(QString("1:2:") + QChar(0x20AC));
        // The direction is the null character here. Written out as it is, it would put a null into
        // the text, so toString() has to keep it out and still leave type and number readable.
        QVERIFY(!e.toString().contains(QChar(0)));
        GamepadEvent back(nullptr, 1);
        back.fromString(e.toString());
        QCOMPARE(back.type(), GamepadEventButton);
        QCOMPARE(back.eventId(), 2);
    }

    void gamepadPressHysteresis_data()
    {
        QTest::addColumn<QString>("binding");
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<QString>("expected"); // p = pressed, r = released
        // A press needs a value above 0.7 and a release one below 0.3. So 0.8 presses, 0.5 lies
        // between and does nothing, 0.9 finds the event pressed already, and 0.2 releases it.
        QTest::newRow("one press one release") << "1:0:+" << QList<double>{0.8, 0.5, 0.9, 0.2} << "pr";
        // The limits themselves do not count: 0.7 does not press but 0.75 does, and 0.3 does not
        // release but 0.29 does.
        QTest::newRow("thresholds are exclusive") << "1:0:+" << QList<double>{0.7, 0.75, 0.3, 0.29} << "pr";
        // For direction - the sign is turned before the limits apply: -0.71 counts as 0.71 and
        // presses, -0.4 stays between the limits, and -0.29 releases.
        QTest::newRow("negative axis") << "2:1:-" << QList<double>{-0.5, -0.71, -0.4, -0.29} << "pr";
        // Turned round, 0.9 and 1.0 are far below the press limit, so pushing the axis the other
        // way does nothing.
        QTest::newRow("negative axis ignores positive") << "2:1:-" << QList<double>{0.9, 1.0} << "";
        QTest::newRow("twice") << "1:0:+" << QList<double>{1, 0, 1, 0} << "prpr";
        QTest::newRow("release only after press") << "1:0:+" << QList<double>{0.0, 0.1} << "";
    }
    void gamepadPressHysteresis()
    {
        QFETCH(QString, binding);
        QFETCH(QList<double>, values);
        QFETCH(QString, expected);
        GamepadEvent e(nullptr, GamepadEvent::pressMode);
        e.fromString(binding);
        QString seen;
        // Both signals write into one string, so their order is checked as well as their number.
        connect(&e, &GamepadEvent::signal_pressed, this, [&] { seen += 'p'; });
        connect(&e, &GamepadEvent::signal_released, this, [&] { seen += 'r'; });
        QSignalSpy values_(&e, &GamepadEvent::signal_newValue);
        // Calls the slot with the event's own type and number, so none of the values is filtered
        // out as belonging to another control.
        for (double v : values)
            e.slot_gamepadEventListener(e.type(), e.eventId(), v);
        QCOMPARE(seen, expected);
        // In press mode the raw values are not passed on; only the changes of state are.
        QCOMPARE(values_.count(), 0);
    }

    void gamepadValueEventAndFiltering()
    {
        GamepadEvent e(nullptr, GamepadEvent::valueMode);
        e.set(GamepadEventAxis, 4, '-');
        QSignalSpy values(&e, &GamepadEvent::signal_newValue);
        QSignalSpy pressed(&e, &GamepadEvent::signal_pressed);
        // Direction - turns the sign, so 0.9 is passed on as -0.9 and -0.25 as 0.25. Type and
        // number must both match, which is why the two calls after these add nothing.
        e.slot_gamepadEventListener(GamepadEventAxis, 4, 0.9);
        e.slot_gamepadEventListener(GamepadEventAxis, 4, -0.25);
        e.slot_gamepadEventListener(GamepadEventAxis, 3, 0.5);   // other axis
        e.slot_gamepadEventListener(GamepadEventButton, 4, 0.5); // other kind
        QCOMPARE(values.count(), 2);
        QCOMPARE(values.at(0).at(0).toDouble(), -0.9);
        QCOMPARE(values.at(1).at(0).toDouble(), 0.25);
        QCOMPARE(pressed.count(), 0);
    }

    void gamepadAssignmentCopiesBinding()
    {
        GamepadEvent a(nullptr, GamepadEvent::pressMode);
        a.set(GamepadEventAxis, 6, '-');
        // -1.0 on a negative binding counts as a full press, so there is a pressed state for the
        // assignment to copy.
        a.slot_gamepadEventListener(GamepadEventAxis, 6, -1.0);
        QVERIFY(a.isPressed());
        // Declared before b so that it is destroyed after it. In the other order the owner would
        // try to delete its child b, which lives on the stack.
        QObject owner;
        GamepadEvent b(&owner, GamepadEvent::valueMode);
        b = a;
        QCOMPARE(b.mode(), 1);
        QCOMPARE(b.toString(), QString("2:6:-"));
        QVERIFY(b.isPressed());
        // Mode, binding and pressed state are copied, but the parent is not: each object keeps its
        // own place in the ownership tree.
        QCOMPARE(b.parent(), &owner);
    }

    // ---- GamepadWidget -----------------------------------------------------

    void gamepadWidgetConstruction()
    {
        GamepadEvent e(nullptr, 1);
        e.set(GamepadEventButton, 3, '+');
        GamepadWidget w(&e);
        QCOMPARE(w.text(), QString("Button 3 +"));
        QVERIFY(w.isCheckable());
        QVERIFY(!w.isChecked());
        // In a dialog an auto-default button would be pressed by Enter and start a capture
        // unasked.
        QVERIFY(!w.autoDefault());
        QCOMPARE(w.toolTip(),
                 QString("Click to set new gamepad event.\nPress Escape or click again "
                         "to cancel.\nPress Backspace to clear event."));
        QCOMPARE(w.eventString(), QString("1:3:+"));
    }

    void gamepadWidgetSetEvent()
    {
        GamepadEvent e(nullptr, 1);
        e.set(GamepadEventButton, 3, '+');
        GamepadWidget w(&e);
        QSignalSpy changed(&w, &GamepadWidget::signal_eventChanged);
        // The same binding again is no change and is not announced.
        w.slot_setEvent("1:3:+");
        QCOMPARE(changed.count(), 0);
        w.slot_setEvent("2:1:-");
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toString(), QString("2:1:-"));
        QCOMPARE(w.text(), QString("Axis 1 -"));
        // The widget works on the event it was given, not on a copy, so a new binding shows up in
        // e at once. The event therefore has to outlive the widget.
        QCOMPARE(e.toString(), QString("2:1:-"));
    }

    void gamepadCapture_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("id");
        // The column is a float, and 0.2f is slightly more than the double 0.2, so making it a
        // double would change the value tested at the threshold.
        QTest::addColumn<float>("value");
        QTest::addColumn<QString>("expected"); // empty: ignored
        // Sticks rarely rest at exactly 0, so values smaller than 0.2 in size are ignored in
        // either direction: 0.15 and -0.19 do not end the capture, while -0.6 does and its sign
        // gives the direction.
        QTest::newRow("resting axis") << 2 << 4 << 0.15f << "";
        QTest::newRow("negative resting") << 2 << 4 << -0.19f << "";
        QTest::newRow("negative axis") << 2 << 4 << -0.6f << "2:4:-";
        QTest::newRow("button") << 1 << 7 << 1.0f << "1:7:+";
        QTest::newRow("at threshold") << 2 << 0 << 0.2f << "2:0:+";
    }
    void gamepadCapture()
    {
        QFETCH(int, type);
        QFETCH(int, id);
        QFETCH(float, value);
        QFETCH(QString, expected);
        GamepadEvent e(nullptr, 1);
        e.set(GamepadEventButton, 1, '+');
        GamepadWidget w(&e);
        // Starts the capture without a mouse click; the widget does not have to be shown.
        w.setChecked(true);
        QSignalSpy changed(&w, &GamepadWidget::signal_eventChanged);
        w.slot_gamepadEventListener(GamepadEventType(type), id, value);
        if (expected.isEmpty()) {
            // An ignored value must leave everything as it was, the running capture included, so
            // that the user can still move the control that was meant.
            QCOMPARE(changed.count(), 0);
            QVERIFY(w.isChecked());
            QCOMPARE(e.toString(), QString("1:1:+"));
        } else {
            // A value that is taken is announced once, stored in the event and shown, and it ends
            // the capture.
            QCOMPARE(changed.count(), 1);
            QCOMPARE(changed.at(0).at(0).toString(), expected);
            QCOMPARE(e.toString(), expected);
            QVERIFY(!w.isChecked());
            QCOMPARE(w.text(), e.displayText());
        }
    }

    void gamepadWidgetKeys()
    {
        GamepadEvent e(nullptr, 1);
        e.set(GamepadEventButton, 3, '+');
        GamepadWidget w(&e);
        QSignalSpy changed(&w, &GamepadWidget::signal_eventChanged);

        // Idle: Space does not start a capture.
        QTest::keyClick(&w, Qt::Key_Space);
        QVERIFY(!w.isChecked());

        // A click starts it, Escape cancels and keeps the binding.
        QTest::mouseClick(&w, Qt::LeftButton);
        QVERIFY(w.isChecked());
        // Any other key is swallowed during a capture, neither ending it nor changing the binding.
        QTest::keyClick(&w, Qt::Key_A);
        QVERIFY(w.isChecked());
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(!w.isChecked());
        QCOMPARE(e.toString(), QString("1:3:+"));
        // One spy serves the whole test, so the counts add up: none after the cancel, one after
        // Backspace.
        QCOMPARE(changed.count(), 0);

        // Backspace clears the binding and announces it.
        QTest::mouseClick(&w, Qt::LeftButton);
        QTest::keyClick(&w, Qt::Key_Backspace);
        QVERIFY(!w.isChecked());
        QCOMPARE(changed.count(), 1);
        // Only the type is cleared; the number 3 and the direction stay in the text, as with
        // GamepadEvent::clear().
        QCOMPARE(changed.at(0).at(0).toString(), QString("0:3:+"));
        QCOMPARE(w.text(), QString());

        // Losing the focus cancels.
        w.setChecked(true);
        sendFocusOut(&w);
        QVERIFY(!w.isChecked());
    }

    void gamepadSourceFeedsBindingsAndCapture()
    {
        GamepadSource source;
        GamepadEvent bound(nullptr, GamepadEvent::pressMode);
        bound.set(GamepadEventButton, 2, '+');
        // The bound event and the capturing widget hang on the same source, so each report reaches
        // both and each decides for itself whether it matters.
        source.connectEvent(&bound);
        QSignalSpy pressed(&bound, &GamepadEvent::signal_pressed);

        GamepadEvent edited(nullptr, 1);
        GamepadWidget w(&edited);
        source.connectCapture(&w);
        QSignalSpy changed(&w, &GamepadWidget::signal_eventChanged);

        source.report(GamepadEventButton, 2, 1.0);
        QCOMPARE(pressed.count(), 1);
        QCOMPARE(changed.count(), 0); // idle: no capture

        w.setChecked(true);
        // Axis 5 does not match the bound button 2, so only the capture reacts, and the negative
        // value gives direction -.
        source.report(GamepadEventAxis, 5, -0.9);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(edited.toString(), QString("2:5:-"));
        QVERIFY(!w.isChecked());
        source.report(GamepadEventAxis, 6, 0.9);
        QCOMPARE(changed.count(), 1); // the capture ended with the first value
    }

    // ---- ShortcutWidget ----------------------------------------------------

    void shortcutConstruction()
    {
        ShortcutWidget w;
        QVERIFY(w.sequence().isEmpty());
        QVERIFY(w.isCheckable());
        QVERIFY(!w.autoDefault());
        QCOMPARE(w.text(), QString());
        QCOMPARE(w.toolTip(),
                 QString("Click to set new shortcut.\nPress Escape or click again to "
                         "cancel.\nPress Backspace to clear shortcut."));
        w.setChecked(true);
        // The prompt replaces the sequence text only while the button is checked; unchecking
        // brings the sequence back, which is empty here.
        QCOMPARE(w.text(), prompt);
        w.setChecked(false);
        QCOMPARE(w.text(), QString());
    }

    void shortcutRules_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("refusal"); // empty: taken
        // Plain ints, because the columns are ints and some rows combine several modifiers.
        const int none = Qt::NoModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier, alt = Qt::AltModifier;
        // The first four rows hold keys that are accepted without a modifier; F5 and A are not
        // among them.
        QTest::newRow("F12") << none << int(Qt::Key_F12) << "";
        QTest::newRow("F9") << none << int(Qt::Key_F9) << "";
        QTest::newRow("Pause") << none << int(Qt::Key_Pause) << "";
        QTest::newRow("Scroll Lock") << none << int(Qt::Key_ScrollLock) << "";
        QTest::newRow("F5 alone") << none << int(Qt::Key_F5) << singleKeyText;
        QTest::newRow("A alone") << none << int(Qt::Key_A) << singleKeyText;
        // Shift is enough for a function key but not for a letter, where it would only make a
        // capital.
        QTest::newRow("Shift+F5") << shift << int(Qt::Key_F5) << "";
        QTest::newRow("Shift+A") << shift << int(Qt::Key_A) << shiftText;
        QTest::newRow("Alt+S") << alt << int(Qt::Key_S) << hardcodedText;
        QTest::newRow("Alt+V") << alt << int(Qt::Key_V) << hardcodedText;
        QTest::newRow("Ctrl+3") << ctrl << int(Qt::Key_3) << hardcodedText;
        QTest::newRow("Ctrl+6") << ctrl << int(Qt::Key_6) << hardcodedText;
        QTest::newRow("Alt+B") << alt << int(Qt::Key_B) << "";
        QTest::newRow("Ctrl+7") << ctrl << int(Qt::Key_7) << "";
        // The built-in shortcuts are matched with their exact modifiers, so adding Shift to Ctrl
        // and a digit gives a different, free combination.
        QTest::newRow("Ctrl+Shift+1") << (ctrl | shift) << int(Qt::Key_1) << "";
        // The keypad flag counts as a modifier. It makes a lone 5 acceptable, and it keeps Ctrl
        // with keypad 3 apart from the built-in Ctrl+3.
        QTest::newRow("keypad 5") << int(Qt::KeypadModifier) << int(Qt::Key_5) << "";
        QTest::newRow("Ctrl+keypad 3") << (ctrl | int(Qt::KeypadModifier)) << int(Qt::Key_3) << "";
        // This refusal names the combination, so its text cannot be one of the shared constants.
        QTest::newRow("Ctrl+C") << ctrl << int(Qt::Key_C)
                                << "Shortcut Ctrl+C is not suitable for shortcut because it is "
                                   "system shortcut.";
    }
    void shortcutRules()
    {
        QFETCH(int, modifiers);
        QFETCH(int, key);
        QFETCH(QString, refusal);
        ShortcutWidget w;
        w.setChecked(true);
        QSignalSpy changed(&w, &ShortcutWidget::signal_sequenceChanged);
        // Must exist before acceptKey() runs so that it receives the error message, whose parent
        // is then checked to be the widget.
        MessageCapture messages;
        const bool taken = w.acceptKey(Qt::KeyboardModifiers(modifiers), key);
        // The braces matter: with parentheses the line would be read as the declaration of a
        // function taking modifiers and key.
        const QKeySequence expected{QKeyCombination(Qt::KeyboardModifiers(modifiers), Qt::Key(key))};
        if (refusal.isEmpty()) {
            QVERIFY(taken);
            QCOMPARE(messages.count(), 0);
            QCOMPARE(w.sequence(), expected);
            QCOMPARE(changed.count(), 1);
            QVERIFY(!w.isChecked());
            // The portable form does not depend on the language or the platform's key symbols.
            QCOMPARE(w.text(), expected.toString(QKeySequence::PortableText));
        } else {
            QVERIFY(!taken);
            QCOMPARE(messages.errorCount(), 1);
            QCOMPARE(messages.lastText(), refusal);
            QCOMPARE(messages.messages().first().parent.data(), &w);
            QCOMPARE(changed.count(), 0);
            QVERIFY(w.sequence().isEmpty());
            // A refusal leaves the capture running with its prompt, so the user can try another
            // key without clicking again.
            QVERIFY(w.isChecked());
            QCOMPARE(w.text(), prompt);
        }
    }

    void shortcutSetSequence()
    {
        ShortcutWidget w;
        QSignalSpy changed(&w, &ShortcutWidget::signal_sequenceChanged);
        const QKeySequence seq(Qt::CTRL | Qt::Key_F7);
        w.setChecked(true);
        // Setting a sequence from code also ends a running capture. The second, equal call is
        // silent, which is why one signal is expected.
        w.setSequence(seq);
        w.setSequence(seq);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).value<QKeySequence>(), seq);
        QCOMPARE(w.text(), QString("Ctrl+F7"));
        QVERIFY(!w.isChecked());
        w.setSequence(QKeySequence());
        QCOMPARE(changed.count(), 2);
        QCOMPARE(w.text(), QString());
    }

    void shortcutKeys()
    {
        ShortcutWidget w;
        // Set before the spy is created, so the starting sequence is not counted.
        w.setSequence(QKeySequence(Qt::ALT | Qt::Key_B));
        QSignalSpy changed(&w, &ShortcutWidget::signal_sequenceChanged);
        MessageCapture messages;

        // Idle: keys do nothing, Space does not toggle.
        QTest::keyClick(&w, Qt::Key_Space);
        QTest::keyClick(&w, Qt::Key_F12);
        QVERIFY(!w.isChecked());
        QCOMPARE(changed.count(), 0);

        // Modifiers alone wait; Escape cancels.
        QTest::mouseClick(&w, Qt::LeftButton);
        QVERIFY(w.isChecked());
        QCOMPARE(w.text(), prompt);
        // Pressing Ctrl or Shift is only the start of a combination, so it is neither taken nor
        // refused.
        QTest::keyClick(&w, Qt::Key_Control, Qt::ControlModifier);
        QTest::keyClick(&w, Qt::Key_Shift, Qt::ShiftModifier);
        QVERIFY(w.isChecked());
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(!w.isChecked());
        QCOMPARE(w.text(), QString("Alt+B"));
        QCOMPARE(changed.count(), 0);

        // A refused key keeps capturing; the next good key is taken.
        QTest::mouseClick(&w, Qt::LeftButton);
        // A without a modifier is refused with an error message, and the same capture then goes on
        // to take Ctrl+Alt+F8.
        QTest::keyClick(&w, Qt::Key_A);
        QCOMPARE(messages.errorCount(), 1);
        QVERIFY(w.isChecked());
        QTest::keyClick(&w, Qt::Key_F8, Qt::ControlModifier | Qt::AltModifier);
        QVERIFY(!w.isChecked());
        QCOMPARE(w.sequence(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F8));
        QCOMPARE(changed.count(), 1);

        // Backspace clears.
        QTest::mouseClick(&w, Qt::LeftButton);
        QTest::keyClick(&w, Qt::Key_Backspace);
        QVERIFY(!w.isChecked());
        QVERIFY(w.sequence().isEmpty());
        QCOMPARE(changed.count(), 2);
        QCOMPARE(w.text(), QString());
        // ... and clearing an empty shortcut announces nothing.
        QTest::mouseClick(&w, Qt::LeftButton);
        QTest::keyClick(&w, Qt::Key_Backspace);
        QCOMPARE(changed.count(), 2);

        // Losing the focus cancels.
        w.setChecked(true);
        sendFocusOut(&w);
        QVERIFY(!w.isChecked());
    }

    // While capturing, a key bound to an action elsewhere reaches the capture.
    void shortcutCaptureWinsOverActions()
    {
        QWidget window;
        // The window owns the widget and the action and deletes both when it goes out of scope.
        auto* w = new ShortcutWidget(&window);
        auto* action = new QAction(&window);
        action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F10));
        window.addAction(action);
        QSignalSpy triggered(action, &QAction::triggered);
        window.show();
        // An action's shortcut fires only in the active window. Without this wait the action could
        // stay silent for that reason alone and the test would prove nothing.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        w->setFocus();
        QTRY_VERIFY(w->hasFocus());
        w->setChecked(true);
        // Qt first offers a shortcut key to the focused widget, and the action gets it only if the
        // widget does not claim it. The capture has to claim Ctrl+F10, so the widget needs the
        // focus and must be checked before the key is sent.
        QTest::keyClick(w, Qt::Key_F10, Qt::ControlModifier);
        QCOMPARE(triggered.count(), 0);
        QCOMPARE(w->sequence(), QKeySequence(Qt::CTRL | Qt::Key_F10));
    }
};

// The .moc include after this line is needed because the Q_OBJECT class is defined in a source
// file, not in a header.
VARNIX_TEST_MAIN(TstCapture)
#include "tst_capture.moc"
