/*
 * Drives a trigger editor through its child editors and checks what reaches the edited trigger,
 * which signals go out and how the editors react. A widget built without a trigger makes its own,
 * and one built with a trigger edits that object in place. Changes run from an editor into the
 * trigger's settings and are then announced by signal_setupChanged. Some effects arrive only once
 * the event loop runs, so those checks use the QTRY macros instead of plain comparisons. The
 * operand editor comes from a factory shared by the whole process, which is why it is reset after
 * each test.
 */
#include "TestMain.h"

#include "app/MySettings.h"
#include "dyno/editors/AbstractArgumentWidget.h"
#include "functions/Argument.h"
#include "functions/FunctionsModule.h"
#include "dyno/editors/DynoSettingEditorFactory.h"
#include "functions/Trigger.h"
#include "functions/TriggerWidget.h"
#include "lib/Units.h"
#include "lib/ui/AppColors.h"
#include "widgets/capture/GamepadEvent.h"
#include "widgets/capture/GamepadWidget.h"
#include "widgets/capture/ShortcutWidget.h"
#include "widgets/numbers/QuantityComboBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>
#include <cmath>
#include <memory>

namespace {

// Finds the plain combo box among the direct children. Comparing meta-objects for identity skips
// subclasses of QComboBox, which findChildren would also return. Gives nullptr when there is none,
// so a caller has to check before using the result.
QComboBox* triggerWidgetTypeBox(QWidget* argumentWidget)
{
    for (QComboBox* box : argumentWidget->findChildren<QComboBox*>(Qt::FindDirectChildrenOnly))
        if (box->metaObject() == &QComboBox::staticMetaObject)
            return box;
    return nullptr;
}

} // namespace

class TestTriggerWidget : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first test function, so units and colours are set up
    // before a widget is built.
    void initTestCase()
    {
        Units::init();
        AppColors::init(false);
    }

    // The operand editor the functions module installs, if a test chose it.
    void cleanup() { DynoSettingEditorFactory::argumentFactory().reset(); }

    // Pins the form's rows, texts, ranges and defaults for a widget that was given no trigger.
    void rows()
    {
        TriggerWidget widget(nullptr, nullptr);
        // A trigger of its own dies with the widget.
        QCOMPARE(widget.editedTrigger()->parent(), &widget);
        QFormLayout* form = widget.formLayout();
        QStringList labels;
        // A hidden row still counts in rowCount(), so "Interval" is among the labels although the
        // last check finds that row hidden.
        for (int row = 0; row < form->rowCount(); ++row)
            labels << qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::LabelRole)->widget())->text();
        QCOMPARE(labels, QStringList({"Mode", "Interval", "Shortcut", "Gamepad", "Channel", "Activate"}));
        QCOMPARE(form->spacing(), 2);
        QCOMPARE(widget.frameShape(), QFrame::StyledPanel);
        QCOMPARE(widget.frameShadow(), QFrame::Sunken);

        QComboBox* mode = widget.modeEditor();
        QCOMPARE(mode->count(), 2);
        QCOMPARE(mode->itemText(0), QStringLiteral("Single"));
        QCOMPARE(mode->itemText(1), QStringLiteral("Repeat"));
        QCOMPARE(mode->toolTip(), QStringLiteral("single - send message once\nrepeat - resend message every interval"));
        QSpinBox* interval = widget.intervalEditor();
        QCOMPARE(interval->minimum(), 10);
        QCOMPARE(interval->maximum(), 10000);
        QCOMPARE(interval->singleStep(), 10);
        QCOMPARE(interval->suffix(), QStringLiteral("ms"));
        QCOMPARE(interval->value(), 1000);
        QCOMPARE(interval->toolTip(),
                 QStringLiteral("Repeat interval for input channel and checkbox.\n"
                                "Interval for shortcut is system defined."));
        QCOMPARE(widget.argumentWidget()->toolTip(), QStringLiteral("Channel that activates sending of the message"));
        QCOMPARE(widget.activeEditor()->toolTip(),
                 QStringLiteral("Manual activation - check to always send the message without any extra conditions"));
        // Single by default: no interval row.
        QVERIFY(!form->isRowVisible(interval));
    }

    // The settings are filled in before the widget exists, so the editors must pick them up during
    // construction.
    void showsGivenTrigger()
    {
        Trigger trigger;
        trigger.settings.mode = TriggerSettings::Repeat;
        trigger.settings.interval = 250;
        trigger.settings.active = true;
        trigger.settings.shortcut = QKeySequence(Qt::CTRL | Qt::Key_F5);
        // The trigger is declared before the widget and therefore outlives it: locals are
        // destroyed in reverse order.
        TriggerWidget widget(nullptr, &trigger);
        QCOMPARE(widget.editedTrigger(), &trigger);
        QCOMPARE(widget.modeEditor()->currentIndex(), 1);
        QCOMPARE(widget.intervalEditor()->value(), 250);
        QVERIFY(widget.activeEditor()->isChecked());
        QCOMPARE(widget.shortcutWidget()->sequence(), trigger.settings.shortcut);
        QVERIFY(widget.formLayout()->isRowVisible(widget.intervalEditor()));
        // Read again at the end, because loading the editors must not write back and drop the
        // activation.
        QVERIFY(trigger.settings.active);
    }

    // Leaving repeat mode must also drop a standing manual activation, in the check box as well as
    // in the stored settings.
    void switchingToSingleClearsActivation()
    {
        Trigger trigger;
        trigger.settings.mode = TriggerSettings::Repeat;
        TriggerWidget widget(nullptr, &trigger);
        QSignalSpy changed(&widget, &TriggerWidget::signal_setupChanged);
        QSignalSpy shots(&trigger, &Trigger::signal_shoot);
        widget.activeEditor()->setChecked(true);
        QVERIFY(trigger.settings.active);
        QCOMPARE(shots.count(), 0); // repeat mode: the check only stores
        // One index change causes two announcements here: the box being unchecked and the mode
        // itself.
        widget.modeEditor()->setCurrentIndex(0);
        QCOMPARE(trigger.settings.mode, 0);
        QVERIFY(!widget.activeEditor()->isChecked());
        QVERIFY(!trigger.settings.active);
        QVERIFY(!widget.formLayout()->isRowVisible(widget.intervalEditor()));
        // Counted before the switch back to Repeat, which would otherwise add to the number.
        QCOMPARE(changed.count(), 3); // active on, active off, mode
        widget.modeEditor()->setCurrentIndex(1);
        QVERIFY(widget.formLayout()->isRowVisible(widget.intervalEditor()));
    }

    // In single mode the check box works like a push button: a click shoots at once, and the box
    // unchecks itself later.
    void singleActivationFiresOnce()
    {
        TriggerWidget widget(nullptr, nullptr);
        Trigger* trigger = widget.editedTrigger();
        QSignalSpy shots(trigger, &Trigger::signal_shoot);
        QSignalSpy changed(&widget, &TriggerWidget::signal_setupChanged);
        widget.show();
        widget.activeEditor()->click();
        QCOMPARE(shots.count(), 1);
        // Nothing is announced while the click is being handled; the one announcement comes with
        // the later uncheck.
        QCOMPARE(changed.count(), 0);
        // Runs the event loop until the box has released itself.
        QTRY_VERIFY(!widget.activeEditor()->isChecked());
        // Still one shot: the uncheck must not fire a second message.
        QCOMPARE(shots.count(), 1);
        QCOMPARE(changed.count(), 1);
        QVERIFY(!trigger->settings.active);
    }

    // Typed values are rounded down to a multiple of 10: 15 becomes 10 and 1234 becomes 1230. Such
    // a correction costs a second announcement, while 500 needs none. 20000 is cut to the maximum
    // of 10000 by the spin box before it reports a change, so it is announced once. The rows avoid
    // the default of 1000, since setting an unchanged value would emit nothing.
    void interval_data()
    {
        QTest::addColumn<int>("typed");
        QTest::addColumn<qint64>("stored");
        QTest::addColumn<int>("announced");
        QTest::newRow("15") << 15 << qint64(10) << 2;
        QTest::newRow("1234") << 1234 << qint64(1230) << 2;
        QTest::newRow("500") << 500 << qint64(500) << 1;
        QTest::newRow("above range") << 20000 << qint64(10000) << 1;
    }
    void interval()
    {
        QFETCH(int, typed);
        QFETCH(qint64, stored);
        QFETCH(int, announced);
        TriggerWidget widget(nullptr, nullptr);
        QSignalSpy changed(&widget, &TriggerWidget::signal_setupChanged);
        widget.intervalEditor()->setValue(typed);
        QCOMPARE(widget.intervalEditor()->value(), int(stored));
        QCOMPARE(widget.editedTrigger()->settings.interval, stored);
        QCOMPARE(changed.count(), announced);
    }

    // Shows the difference between the two capture editors: a new shortcut is announced, a new
    // gamepad binding is not.
    void shortcutAndGamepad()
    {
        TriggerWidget widget(nullptr, nullptr);
        QSignalSpy changed(&widget, &TriggerWidget::signal_setupChanged);
        // Emitting the editor's signal directly replaces a real key press, so the test needs no
        // keyboard focus.
        emit widget.shortcutWidget()->signal_sequenceChanged(QKeySequence(Qt::CTRL | Qt::Key_B));
        QCOMPARE(widget.editedTrigger()->settings.shortcut, QKeySequence(Qt::CTRL | Qt::Key_B));
        QCOMPARE(changed.count(), 1);
        // The gamepad editor edits the binding in place and announces nothing here.
        widget.gamepadWidget()->slot_setEvent(QStringLiteral("1:2:+"));
        QCOMPARE(widget.editedTrigger()->settings.gamepad->toString(), QStringLiteral("1:2:+"));
        QCOMPARE(changed.count(), 1);
    }

    // Runs the same checks with the built-in operand editor and with the one that the functions
    // module installs.
    void operandIsALogicChannel_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::newRow("built-in editor") << false;
        QTest::newRow("installed editor") << true;
    }
    void operandIsALogicChannel()
    {
        QFETCH(bool, installed);
        // Both branches set the factory explicitly, and do so before the widget is built, so the
        // result does not depend on an earlier test.
        if (installed)
            FunctionsModule::install();
        else
            DynoSettingEditorFactory::argumentFactory().reset();
        TriggerWidget widget(nullptr, nullptr);
        QComboBox* type = triggerWidgetTypeBox(widget.argumentWidget());
        QVERIFY(type);
        // Index 2 is the channel entry, as the operand type checked further down confirms.
        QCOMPARE(type->currentIndex(), 2);
        QVERIFY(type->isHidden());
        auto* quantity = widget.argumentWidget()->findChild<QuantityComboBox*>();
        QVERIFY(quantity);
        QCOMPARE(int(quantity->quantity()), int(QuantityLogic));
        // The quantity is fixed to logic, and being disabled keeps the user from choosing another
        // one.
        QVERIFY(!quantity->isEnabled());
        // The operand itself becomes a channel operand (still without a channel).
        QTRY_COMPARE(widget.editedTrigger()->settings.argument->type, int(ArgumentChannel));
        QVERIFY(std::isnan(widget.editedTrigger()->settings.argument->getValue()));
    }

    // Binding names the child editors after the widget and ties their values to the stored user
    // settings.
    void bindToSettings()
    {
        TriggerWidget widget(nullptr, nullptr);
        // The name has to be set before binding, because it becomes the prefix of the children's
        // names: "tstTrigger" gives "tstTrigger-mode".
        widget.setObjectName(QStringLiteral("tstTrigger"));
        widget.bindToSettings();
        QCOMPARE(widget.modeEditor()->objectName(), QStringLiteral("tstTrigger-mode"));
        QCOMPARE(widget.intervalEditor()->objectName(), QStringLiteral("tstTrigger-interval"));
        QCOMPARE(widget.shortcutWidget()->objectName(), QStringLiteral("tstTrigger-shortcut"));
        QCOMPARE(widget.gamepadWidget()->objectName(), QStringLiteral("tstTrigger-gamepad"));
        QCOMPARE(widget.argumentWidget()->objectName(), QStringLiteral("tstTrigger-argument"));
        QCOMPARE(widget.activeEditor()->objectName(), QStringLiteral("tstTrigger-active"));
        // Binding the operand again keeps it a logic channel.
        QVERIFY(triggerWidgetTypeBox(widget.argumentWidget())->isHidden());
        QCOMPARE(triggerWidgetTypeBox(widget.argumentWidget())->currentIndex(), 2);
        // Changes made after binding must reach the settings under "UserSetting/" plus the
        // editor's object name. 300 is a multiple of 10, so it is stored as typed.
        widget.modeEditor()->setCurrentIndex(1);
        widget.intervalEditor()->setValue(300);
        QCOMPARE(MySettings::instance().value(QStringLiteral("UserSetting/tstTrigger-mode")).toInt(), 1);
        QCOMPARE(MySettings::instance().value(QStringLiteral("UserSetting/tstTrigger-interval")).toInt(), 300);
    }

    // A shot colours the widget's background for a moment and then restores it.
    void shotIndication()
    {
        TriggerWidget widget(nullptr, nullptr);
        widget.show();
        // Taken before the shot, as the reference for the restored colour.
        const QColor normal = widget.palette().color(QPalette::Window);
        // Emitting the trigger's signal directly shows the indication without going through an
        // input.
        emit widget.editedTrigger()->signal_shoot();
        QVERIFY(widget.autoFillBackground());
        QCOMPARE(widget.palette().color(QPalette::Window), AppColors::greenBackground);
        QCOMPARE(AppColors::greenBackground, QColor(32, 227, 39));
        // The highlight ends by itself, so the event loop has to run; the test allows it two
        // seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!widget.autoFillBackground(), 2000);
        QCOMPARE(widget.palette().color(QPalette::Window), normal);
    }
};

// The moc include below is needed because the Q_OBJECT class is defined in a .cpp file.
VARNIX_TEST_MAIN(TestTriggerWidget)
#include "tst_triggerwidget.moc"
