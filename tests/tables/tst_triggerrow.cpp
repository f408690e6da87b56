/*
 * Checks the form row that edits a Trigger through ParameterEditorManager. The manager builds a
 * TriggerWidget bound to the trigger and keeps a backup of its settings; edits then reach the
 * trigger directly, and slot_restoreBackups() plays the part of Cancel. The main test follows one
 * trigger from setup through editing and restoring to a gamepad event that must still fire it. The
 * second test shows what is left when the manager has no form layout.
 */
#include "TestMain.h"

#include "functions/Argument.h"
#include "functions/Trigger.h"
#include "functions/TriggerWidget.h"
#include "lib/Units.h"
#include "tables/ParameterEditorManager.h"
#include "tables/ParameterRow.h"
#include "widgets/capture/GamepadEvent.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>
#include <memory>

class TestTriggerRow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Units::init(); }

    void rowEditsTheTriggerAndCancelRestoresIt()
    {
        QWidget dialog;
        auto* manager = new ParameterEditorManager(&dialog);
        manager->formLayout = new QFormLayout(&dialog);
        Trigger trigger;
        trigger.settings.mode = TriggerSettings::Repeat;
        trigger.settings.interval = 300;
        trigger.settings.shortcut = QKeySequence(Qt::CTRL | Qt::Key_F2);
        trigger.settings.gamepad->fromString(QStringLiteral("1:4:+"));
        trigger.settings.argument->setConstant(1.0, false);
        // The addresses are kept to show later that a restore writes into these two objects and
        // does not put new ones in their place, which would leave anyone holding the old pointers
        // with dead objects.
        GamepadEvent* const binding = trigger.settings.gamepad;
        Argument* const operand = trigger.settings.argument;
        const TriggerSettings before = trigger.settings;

        QSignalSpy changed(manager, &ParameterEditorManager::signal_parametersChanged);
        TriggerWidget* widget = manager->addTriggerEditor(&trigger);
        QVERIFY(widget);
        QCOMPARE(widget->editedTrigger(), &trigger);
        // A row of its own without label, spanning the form.
        QCOMPARE(manager->formLayout->rowCount(), 1);
        QCOMPARE(manager->formLayout->itemAt(0, QFormLayout::SpanningRole)->widget(), widget);
        QCOMPARE(manager->backupList().size(), 1);
        QVERIFY(dynamic_cast<ParameterRow<Trigger>*>(manager->backupList().first()));
        changed.clear(); // building may settle the operand to a channel

        // Edits go straight into the trigger and are announced.
        widget->modeEditor()->setCurrentIndex(0);
        widget->intervalEditor()->setValue(1230);
        // Shortcut, gamepad binding and argument are changed on the trigger itself, past the
        // widget, so the backup has to cover them too and not just what the two editors touched.
        trigger.settings.shortcut = QKeySequence();
        trigger.settings.gamepad->fromString(QStringLiteral("2:1:-"));
        trigger.settings.argument->setConstant(0.0, true);
        QCOMPARE(trigger.settings.mode, 0);
        QCOMPARE(trigger.settings.interval, qint64(1230));
        // The mode and the interval each announce their change, hence at least two; more are
        // allowed.
        QVERIFY(changed.count() >= 2);

        // Cancel: the settings as built, into the same owned objects.
        changed.clear();
        manager->slot_restoreBackups();
        QCOMPARE(trigger.settings.mode, before.mode);
        QCOMPARE(trigger.settings.interval, before.interval);
        QCOMPARE(trigger.settings.shortcut, before.shortcut);
        QCOMPARE(trigger.settings.active, before.active);
        QCOMPARE(trigger.settings.gamepad->toString(), QStringLiteral("1:4:+"));
        QCOMPARE(trigger.settings.argument->type, before.argument->type);
        QCOMPARE(trigger.settings.argument->getValue(), before.argument->getValue());
        // Same objects as before the row was built, now with their old contents.
        QCOMPARE(trigger.settings.gamepad, binding);
        QCOMPARE(trigger.settings.argument, operand);
        QVERIFY(changed.count() >= 1);

        // A restored binding still fires the trigger.
        QSignalSpy shots(&trigger, &Trigger::signal_shoot);
        trigger.settings.gamepad->slot_gamepadEventListener(GamepadEventButton, 4, 1.0);
        // Waits with the event loop running, so the shot may come at once or be delivered later.
        QTRY_COMPARE(shots.count(), 1);
    }

    // With formLayout left unset there is no row to insert, yet the widget still gets the
    // manager's parent widget as its own and the backup is still made, so a caller can place the
    // widget itself and Cancel keeps working.
    void withoutFormTheRowIsOnlyBound()
    {
        QWidget owner;
        ParameterEditorManager manager(&owner);
        Trigger trigger;
        TriggerWidget* widget = manager.addTriggerEditor(&trigger);
        QVERIFY(widget);
        QCOMPARE(widget->parentWidget(), &owner);
        QCOMPARE(manager.backupList().size(), 1);
    }
};

VARNIX_TEST_MAIN(TestTriggerRow)
#include "tst_triggerrow.moc"
