/*
 * Shows a trigger's settings in child editors and writes edits straight back into the trigger's
 * own settings object. The operand takes one of two paths: an ArgumentWidget works on the Argument
 * itself, while another editor exchanges a text form with it through showArgument() and
 * takeArgumentFromEditor(). The constructor fills the mode, interval, shortcut and activation
 * editors before connecting them, so filling them runs no slot; the mode slot is then called once
 * by hand. bindToSettings() is a separate, later step because it needs the object name.
 */
#include "functions/TriggerWidget.h"

#include "app/MySettings.h"
#include "dyno/editors/AbstractArgumentWidget.h"
#include "dyno/editors/BasicArgumentWidget.h"
#include "dyno/editors/DynoSettingEditorFactory.h"
#include "functions/Argument.h"
#include "functions/ArgumentWidget.h"
#include "functions/Trigger.h"
#include "lib/ui/AppColors.h"
#include "lib/ui/StyleSheetHelpers.h"
#include "widgets/capture/GamepadWidget.h"
#include "widgets/capture/ShortcutWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QSpinBox>
#include <QTimer>

namespace {

// Has to yield the same form as the editor's getTypeKeyAndSourceString(), since the two texts are
// compared to detect changes. A null operand is the empty text.
QString triggerArgumentText(const Argument* argument)
{
    if (argument->type == ArgumentNull)
        return QString();
    return argument->getTypeKey() + QLatin1Char(':') + argument->getSourceString();
}

} // namespace

// Members are initialised in the order of their declaration, so trigger has to stay ahead of
// settings, and settings ahead of gamepadEditor, in the class. The parameter hides the member of
// the same name and may be null, which is why the later uses say this->trigger.
TriggerWidget::TriggerWidget(QWidget* parent, Trigger* trigger)
    : QFrame(parent)
    , trigger(trigger ? trigger : new Trigger(this))
    , settings(&this->trigger->settings)
    , indicationTimer(new QTimer(this))
    , modeSelector(new QComboBox(this))
    , intervalSpinBox(new QSpinBox(this))
    , activeCheckBox(new QCheckBox(this))
    , argumentEditor(DynoSettingEditorFactory::createArgumentWidget(this))
    , shortcutEditor(new ShortcutWidget(this))
    , gamepadEditor(new GamepadWidget(settings->gamepad, this))
    , layout(new QFormLayout(this))
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    layout->setSpacing(2);
    indicationTimer->setSingleShot(true);

    modeSelector->addItems({tr("Single"), tr("Repeat")});
    modeSelector->setCurrentIndex(settings->mode == TriggerSettings::Repeat ? 1 : 0);
    modeSelector->setToolTip(tr("single - send message once\nrepeat - resend message every interval"));
    layout->addRow(tr("Mode"), modeSelector);

    intervalSpinBox->setRange(10, 10000);
    intervalSpinBox->setSingleStep(10);
    intervalSpinBox->setSuffix(QStringLiteral("ms"));
    // Bounding before the cast keeps a large 64-bit value from being cut off. It changes only the
    // display: a stored 15000 shows as 10000 and stays 15000 until the spin box changes.
    intervalSpinBox->setValue(int(qBound(qint64(10), settings->interval, qint64(10000))));
    intervalSpinBox->setToolTip(
        tr("Repeat interval for input channel and checkbox.\nInterval for shortcut is system defined."));
    layout->addRow(tr("Interval"), intervalSpinBox);

    shortcutEditor->setSequence(settings->shortcut);
    layout->addRow(tr("Shortcut"), shortcutEditor);
    layout->addRow(tr("Gamepad"), gamepadEditor);

    // An ArgumentWidget gets the operand object further down; only the other editors are filled
    // through text.
    if (!qobject_cast<ArgumentWidget*>(argumentEditor))
        showArgument();
    argumentEditor->setToolTip(tr("Channel that activates sending of the message"));
    layout->addRow(tr("Channel"), argumentEditor);

    activeCheckBox->setChecked(settings->active);
    activeCheckBox->setToolTip(tr("Manual activation - check to always send the message without any extra conditions"));
    layout->addRow(tr("Activate"), activeCheckBox);

    connect(modeSelector, &QComboBox::currentIndexChanged, this, &TriggerWidget::slot_triggerModeChanged);
    connect(intervalSpinBox, &QSpinBox::valueChanged, this, &TriggerWidget::slot_intervalChanged);
    connect(shortcutEditor, &ShortcutWidget::signal_sequenceChanged, this, &TriggerWidget::slot_keySequenceChanged);
    if (auto* row = qobject_cast<ArgumentWidget*>(argumentEditor)) {
        row->setArgument(settings->argument); // the row edits the operand itself
    } else {
        // Another editor is bound through its text form.
        connect(argumentEditor, &AbstractArgumentWidget::signal_argumentChanged, this,
                &TriggerWidget::takeArgumentFromEditor);
        // A change made elsewhere (a restored backup) shows in the editor.
        connect(settings->argument, &Argument::signal_updateWidget, this, &TriggerWidget::showArgument);
    }
    // Every change of the operand, also one the row makes silently.
    connect(settings->argument, &AbstractArgument::signal_argumentChanged, this, &TriggerWidget::signal_setupChanged);
    connect(activeCheckBox, &QCheckBox::stateChanged, this,
            [this](int state) { slot_manualActivationChanged(state != Qt::Unchecked); });
    // Listening to the signal itself makes the frame flash for shots from any source, including
    // the manual one.
    connect(this->trigger, &Trigger::signal_shoot, this, &TriggerWidget::slot_indicateActivation);
    connect(indicationTimer, &QTimer::timeout, this, &TriggerWidget::slot_indicateActivationTimeout);

    // The selector was set before its signal was connected, so the slot is called here to show or
    // hide the interval row. In single mode it also unchecks the box, which clears a stored manual
    // activation.
    slot_triggerModeChanged(settings->mode);
    restrictArgumentToChannel();
}

void TriggerWidget::showArgument()
{
    const QString text = triggerArgumentText(settings->argument);
    if (argumentEditor->getTypeKeyAndSourceString() == text)
        return;
    // Without the blocker, the editor's change signal would run takeArgumentFromEditor() and write
    // the text back into the operand it came from.
    const QSignalBlocker blocker(argumentEditor);
    argumentEditor->setFromTypeKeyAndSourceString(text);
}

void TriggerWidget::takeArgumentFromEditor()
{
    const QString text = argumentEditor->getTypeKeyAndSourceString();
    // Equal texts end the round trip between editor and operand: after the write below,
    // showArgument() finds nothing left to change.
    if (text == triggerArgumentText(settings->argument))
        return;
    // Emits the argument's signal_updateWidget, announced as a setup change.
    settings->argument->setFromTypeKeyAndSourceString(text);
}

void TriggerWidget::restrictArgumentToChannel()
{
    if (auto* row = qobject_cast<ArgumentWidget*>(argumentEditor)) {
        // Fixing the quantity must not drop the channel the operand is bound to.
        row->argument->quantity = QuantityLogic;
        row->typeSelector->setCurrentIndex(ArgumentChannel);
        row->typeSelector->hide();
        row->setUnitType(QuantityLogic);
        return;
    }
    // An editor of neither kind keeps its choice of types and only has its unit type fixed.
    if (auto* basic = qobject_cast<BasicArgumentWidget*>(argumentEditor)) {
        basic->typeBox()->setCurrentIndex(BasicArgumentWidget::Channel);
        basic->typeBox()->hide();
    }
    argumentEditor->setUnitType(QuantityLogic);
}

void TriggerWidget::bindToSettings()
{
    // The child names are built from this name, so it has to be set, and be different for each
    // widget, before the call; otherwise two widgets would share their stored values.
    const QString name = objectName();
    modeSelector->setObjectName(name + QStringLiteral("-mode"));
    intervalSpinBox->setObjectName(name + QStringLiteral("-interval"));
    shortcutEditor->setObjectName(name + QStringLiteral("-shortcut"));
    gamepadEditor->setObjectName(name + QStringLiteral("-gamepad"));
    argumentEditor->setObjectName(name + QStringLiteral("-argument"));
    activeCheckBox->setObjectName(name + QStringLiteral("-active"));
    MySettings& store = MySettings::instance();
    store.bindComboBox(modeSelector);
    store.bindSpinBox(intervalSpinBox);
    store.bindShortcutWidget(shortcutEditor);
    store.bindGamepadWidget(gamepadEditor);
    store.bindArgumentWidget(argumentEditor);
    // Repeated after the argument is bound, so that the operand the editor holds by then is
    // limited to a logic channel again.
    restrictArgumentToChannel();
    // Comes after the mode because the box's slot depends on settings->mode: a check is stored in
    // repeat mode but fires a shot in single mode.
    store.bindCheckBox(activeCheckBox);
}

void TriggerWidget::slot_triggerModeChanged(int mode)
{
    settings->mode = mode;
    // Single mode has no lasting activation. Unchecking a checked box runs
    // slot_manualActivationChanged(false), which stores the change and announces it, so listeners
    // can get two signals for one switch.
    if (mode == TriggerSettings::Single)
        activeCheckBox->setChecked(false);
    layout->setRowVisible(intervalSpinBox, mode != TriggerSettings::Single);
    emit signal_setupChanged();
}

void TriggerWidget::slot_intervalChanged(int interval)
{
    // Typed values may fall between the steps: 127 gives 127 / 10 * 10 = 120, and 11 gives 10,
    // still within the range. The nested call stores the rounded value, so this slot never writes
    // the raw one to the settings.
    if (interval % 10 != 0) {
        intervalSpinBox->setValue(interval / 10 * 10); // comes back here with the rounded value
        emit signal_setupChanged();
        return;
    }
    settings->interval = interval;
    emit signal_setupChanged();
}

void TriggerWidget::slot_keySequenceChanged(QKeySequence sequence)
{
    settings->shortcut = sequence;
    emit signal_setupChanged();
}

void TriggerWidget::slot_manualActivationChanged(bool active)
{
    if (active && settings->mode == TriggerSettings::Single) {
        // Fire once; the box springs back and that stores active = false.
        emit trigger->signal_shoot();
        // The delay lets the current state change finish before the box is changed again. With the
        // widget as context, the call is dropped if the widget is destroyed first.
        QTimer::singleShot(1, this, [this]() { activeCheckBox->setChecked(false); });
        return;
    }
    // In repeat mode nothing fires here; the trigger's next check() reads the flag and keeps to
    // its interval.
    settings->active = active;
    emit signal_setupChanged();
}

void TriggerWidget::slot_indicateActivation()
{
    setBackgroundColor(this, AppColors::greenBackground);
    // Starting a running timer restarts it, so shots less than 50 ms apart keep the frame green
    // without flicker.
    indicationTimer->start(50);
}

void TriggerWidget::slot_indicateActivationTimeout()
{
    resetBackgroundColor(this);
}
