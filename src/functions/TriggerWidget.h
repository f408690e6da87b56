#pragma once
// Editor of one trigger: mode, repeat interval, shortcut, gamepad button, the
// logic channel that activates it and the manual activation. It edits the
// trigger's settings in place, announces each change with signal_setupChanged
// and flashes green for 50 ms whenever the trigger fires.

#include <QFrame>
#include <QKeySequence>

class AbstractArgumentWidget;
class GamepadWidget;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QSpinBox;
class QTimer;
class ShortcutWidget;
class Trigger;
class TriggerSettings;

class TriggerWidget : public QFrame
{
    Q_OBJECT

public:
    // Without a trigger the widget makes one of its own (a child of the widget).
    TriggerWidget(QWidget* parent, Trigger* trigger);

    // Fixes the operand to a logic channel.
    void restrictArgumentToChannel();
    // Keeps the child editors in the settings store under the widget's object
    // name followed by "-mode", "-interval", "-shortcut", "-gamepad", "-argument", "-active".
    void bindToSettings();

    Trigger* editedTrigger() const { return trigger; }
    QComboBox* modeEditor() const { return modeSelector; }
    QSpinBox* intervalEditor() const { return intervalSpinBox; }
    QCheckBox* activeEditor() const { return activeCheckBox; }
    AbstractArgumentWidget* argumentWidget() const { return argumentEditor; }
    ShortcutWidget* shortcutWidget() const { return shortcutEditor; }
    GamepadWidget* gamepadWidget() const { return gamepadEditor; }
    QFormLayout* formLayout() const { return layout; }

signals:
    void signal_setupChanged();

public slots:
    void slot_triggerModeChanged(int mode);
    void slot_intervalChanged(int interval);
    void slot_keySequenceChanged(QKeySequence sequence);
    void slot_manualActivationChanged(bool active);
    void slot_indicateActivation();
    void slot_indicateActivationTimeout();

private:
    void showArgument();
    void takeArgumentFromEditor();

    Trigger* trigger;
    TriggerSettings* settings;
    QTimer* indicationTimer;
    QComboBox* modeSelector;
    QSpinBox* intervalSpinBox;
    QCheckBox* activeCheckBox;
    AbstractArgumentWidget* argumentEditor;
    ShortcutWidget* shortcutEditor;
    GamepadWidget* gamepadEditor;
    QFormLayout* layout;
};
