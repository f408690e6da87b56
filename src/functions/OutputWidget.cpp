/*
 * Runs one relay or low-side output from a button-like widget and its configuration dialog. Mouse,
 * gamepad and toggle argument feed manualInput, which changes only the manual state. A periodic
 * tick, slot_updateOutput, reads the arguments, combines manual and channel state according to the
 * control source, applies the gate and switches the hardware through setOutput. The constructor
 * builds and binds the dialog, but the tick starts only with refresh, which also binds the
 * argument widgets. The colours show the output state first and the manual state second.
 */
#include "functions/OutputWidget.h"

#include "app/MySettings.h"
#include "channels/Channels.h"
#include "channels/RunChannel.h"
#include "dyno/rpiGPIO.h"
#include "functions/Argument.h"
#include "functions/ArgumentWidget.h"
#include "lib/Quantity.h"
#include "lib/ui/AppColors.h"
#include "lib/ui/StyleSheetHelpers.h"
#include "widgets/buttons/ColorButton.h"
#include "widgets/buttons/IconButton.h"
#include "widgets/capture/GamepadEvent.h"
#include "widgets/capture/GamepadWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>
#include <cmath>

namespace {
// One evaluation every 50 ms, about 20 a second; a manual change can wait that long before it
// reaches the hardware.
constexpr int updateIntervalMs = 50;
// Position in the type selector of the argument widgets that refresh forces on all four of them.
constexpr int channelTypeIndex = 2;

// A colour button is the colour and nothing else, and the inactive one is the
// dialog's own base colour at first: a thin frame keeps each swatch visible.
QFrame* framedSwatch(ColorButton* button, QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    frame->setLineWidth(1);
    auto* layout = new QHBoxLayout(frame);
    // The margin keeps the button off the one-pixel frame line, which it would otherwise cover.
    layout->setContentsMargins(1, 1, 1, 1);
    // The layout makes the frame the button's parent, in place of the dialog it was created with.
    layout->addWidget(button);
    return frame;
}
} // namespace

OutputWidget::OutputWidget(QWidget* parent, int outputKind, int outputIndex, const QString& defaultUserLabel)
    : AbstractOutputWidget(parent)
    , kind(outputKind)
    , index(outputIndex)
{
    // Every binding below announces its stored value once, so the slots a
    // binding feeds are connected before it.
    updateTimer = new QTimer(this);
    autoOffTimer = new QTimer(this);
    autoOffTimer->setSingleShot(true);

    const bool relay = kind == RelayKind;
    // Prefix of the object names below, which keeps the settings of each output apart: relay 0
    // gets "outputSetup-relay-0-icon" for its icon button.
    name = QStringLiteral("outputSetup-%1-%2-")
               .arg(relay ? QStringLiteral("relay") : QStringLiteral("lowSide"))
               .arg(index);
    // The visible numbers run on from different bases: relay 0 is "F5 Rel.", low side 0 is "F1
    // LS".
    outputName = relay ? QStringLiteral("F%1 Rel.").arg(index + 5) : QStringLiteral("F%1 LS").arg(index + 1);
    setupLabel->setText(outputName);

    MySettings& store = MySettings::instance();
    // These widgets are created ahead of the bindings because a slot run by one binding touches
    // several others; slot_controlSourceChanged, for instance, enables or disables the bistable,
    // double-click and off-time boxes.
    iconButton = new IconButton(configDialog);
    userLabelEdit = new QLineEdit(defaultUserLabel, configDialog);
    controlSourceBox = new QComboBox(configDialog);
    bistableBox = new QCheckBox(configDialog);
    doubleClickBox = new QCheckBox(configDialog);
    offTimeBox = new QDoubleSpinBox(configDialog);

    // The gamepad goes straight to manualInput, so the double-click requirement applies to the
    // mouse alone.
    gamepadEvent = new GamepadEvent(this, GamepadEvent::pressMode);
    connect(gamepadEvent, &GamepadEvent::signal_pressed, this, [this] { manualInput(true); });
    connect(gamepadEvent, &GamepadEvent::signal_released, this, [this] { manualInput(false); });
    gamepadWidget = new GamepadWidget(gamepadEvent, configDialog);
    gamepadWidget->setObjectName(name + QStringLiteral("gamepad"));
    store.bindGamepadWidget(gamepadWidget);

    // Created here and shared with its widget, so the tick can read the control value directly;
    // the other three are read through their widgets.
    argument = new Argument(this);
    argumentWidget = new ArgumentWidget(configDialog, argument);
    argumentWidget->setObjectName(name + QStringLiteral("argument"));
    argumentWidget->setToolTip(tr("Main argument which is used in output evaluation"));
    offArgumentWidget = new ArgumentWidget(configDialog);
    offArgumentWidget->setObjectName(name + QStringLiteral("offArgument"));
    offArgumentWidget->setToolTip(tr("This argument will turn off the manual part of the output"));
    toggleArgumentWidget = new ArgumentWidget(configDialog);
    toggleArgumentWidget->setObjectName(name + QStringLiteral("toggleArgument"));
    toggleArgumentWidget->setToolTip(tr("In bistable mode this argument toggles output state"));
    gateArgumentWidget = new ArgumentWidget(configDialog);
    gateArgumentWidget->setObjectName(name + QStringLiteral("gateArgument"));
    gateArgumentWidget->setToolTip(tr("Output state change will only happen if this argument is true"));

    gateOffBox = new QCheckBox(configDialog);
    gateOffBox->setObjectName(name + QStringLiteral("gateDeactivatesOutput"));
    gateOffBox->setToolTip(tr("If checked, false state of gate argument will deactivate output"));
    store.bindCheckBox(gateOffBox);

    inactiveColorButton = new ColorButton(configDialog);
    activeColorButton = new ColorButton(configDialog);
    partialColorButton = new ColorButton(configDialog);
    // Default colours, set before the binding so that they do not overwrite the stored ones.
    inactiveColorButton->setColor(AppColors::baseColor);
    activeColorButton->setColor(AppColors::greenBackground);
    partialColorButton->setColor(AppColors::brightBlue);
    inactiveColorButton->setObjectName(name + QStringLiteral("backgroundColorInactive"));
    activeColorButton->setObjectName(name + QStringLiteral("backgroundColorActive"));
    partialColorButton->setObjectName(name + QStringLiteral("backgroundColorPartialCondition"));
    partialColorButton->setToolTip(
        tr("Background color when only manual part of (Manual AND Channel) condition is active"));
    store.bindColorButton(inactiveColorButton);
    store.bindColorButton(activeColorButton);
    store.bindColorButton(partialColorButton);

    iconButton->setObjectName(name + QStringLiteral("icon"));
    connect(iconButton, &IconButton::signal_iconChanged, this, &AbstractOutputWidget::slot_iconChanged);
    store.bindIconButton(iconButton);

    userLabelEdit->setObjectName(name + QStringLiteral("userlabel"));
    connect(userLabelEdit, &QLineEdit::textChanged, this, &OutputWidget::slot_labelChanged);
    store.bindLineEdit(userLabelEdit);

    controlSourceBox->setObjectName(name + QStringLiteral("controlSource"));
    // The order must follow the Source constants, since the current index is compared with them
    // directly. The entries are added before the slot is connected, so filling the box does not
    // trigger it.
    controlSourceBox->addItems({tr("Manual"), tr("Channel"), tr("Manual OR Channel"), tr("Manual AND Channel")});
    connect(controlSourceBox, &QComboBox::currentIndexChanged, this, &OutputWidget::slot_controlSourceChanged);
    store.bindComboBox(controlSourceBox);

    bistableBox->setObjectName(name + QStringLiteral("bistable"));
    connect(bistableBox, &QCheckBox::stateChanged, this,
            [this](int state) { slot_bistableChanged(state != Qt::Unchecked); });
    store.bindCheckBox(bistableBox);
    doubleClickBox->setObjectName(name + QStringLiteral("requireDoubleClick"));
    store.bindCheckBox(doubleClickBox);

    offTimeBox->setObjectName(name + QStringLiteral("autoOffTime"));
    offTimeBox->setToolTip(tr("Manual part of the output will be automatically turned off after this time"));
    // The minimum 0 is shown as "Disabled", and manualInput starts no timer for it. The maximum of
    // 4000 s is 4,000,000 ms, well within an int.
    offTimeBox->setRange(0, 4000);
    offTimeBox->setDecimals(1);
    offTimeBox->setSpecialValueText(tr("Disabled"));
    offTimeBox->setSuffix(tr("s"));
    offTimeBox->setStepType(QAbstractSpinBox::AdaptiveDecimalStepType);
    store.bindDoubleSpinBox(offTimeBox);

    configDialog->setWindowTitle(outputName);
    auto* form = new QFormLayout(configDialog);
    form->setLabelAlignment(Qt::AlignRight);
    form->addRow(tr("Icon"), iconButton);
    form->addRow(tr("User label"), userLabelEdit);
    form->addRow(tr("Control source"), controlSourceBox);
    form->addRow(tr("Bistable"), bistableBox);
    form->addRow(tr("Require double-click"), doubleClickBox);
    form->addRow(tr("Off timeout"), offTimeBox);
    form->addRow(tr("Gamepad"), gamepadWidget);
    form->addRow(tr("Control argument"), argumentWidget);
    form->addRow(tr("Off argument"), offArgumentWidget);
    form->addRow(tr("Toggle argument"), toggleArgumentWidget);
    form->addRow(tr("Gate argument"), gateArgumentWidget);
    form->addRow(tr("Gate turns off output"), gateOffBox);
    form->addRow(tr("Inactive bg."), framedSwatch(inactiveColorButton, configDialog));
    form->addRow(tr("Active bg."), framedSwatch(activeColorButton, configDialog));
    form->addRow(tr("Partial cond. bg."), framedSwatch(partialColorButton, configDialog));
}

QString OutputWidget::getLabelText() const
{
    return userLabelEdit->text();
}

// Can be called repeatedly: the unique connections keep a second call from making each timeout run
// its slot twice.
void OutputWidget::refresh()
{
    AbstractOutputWidget::refresh();
    MySettings& store = MySettings::instance();
    for (ArgumentWidget* w : {argumentWidget, offArgumentWidget, toggleArgumentWidget, gateArgumentWidget}) {
        store.bindArgumentWidget(w);
        // Set after the binding, so the channel type prevails over whatever type the binding
        // restored; the selector is then hidden to keep it that way.
        w->typeSelector->setCurrentIndex(channelTypeIndex);
        w->typeSelector->hide();
        w->setUnitType(QuantityLogic);
    }
    validateArguments();
    // Later writes happen only when the output switches, so this gives the state channel a value
    // before the first change.
    writeStateChannel(0);
    connect(updateTimer, &QTimer::timeout, this, &OutputWidget::slot_updateOutput, Qt::UniqueConnection);
    updateTimer->start(updateIntervalMs);
    connect(autoOffTimer, &QTimer::timeout, this, &OutputWidget::slot_autoOff, Qt::UniqueConnection);
}

// Falling back to manual also runs slot_controlSourceChanged if the index changes, which disables
// the control argument's widget.
void OutputWidget::validateArguments()
{
    // An unknown channel leaves nothing to follow: back to the operator's hand.
    if (argumentWidget->slot_validateAndUpdateArgument())
        controlSourceBox->setCurrentIndex(SourceManual);
    offArgumentWidget->slot_validateAndUpdateArgument();
    toggleArgumentWidget->slot_validateAndUpdateArgument();
    gateArgumentWidget->slot_validateAndUpdateArgument();
}

// The order of the steps decides conflicts: the off argument is applied after the toggle, so it
// wins when both are true in one tick, and the source is evaluated last with the resulting manual
// state.
void OutputWidget::slot_updateOutput()
{
    // A NaN or infinite value leaves channelState at its last valid reading.
    const double v = argument->getValue();
    if (std::isfinite(v))
        channelState = v != 0.0;

    const double toggleValue = toggleArgumentWidget->argument->getValue();
    const bool toggle = !std::isnan(toggleValue) && toggleValue != 0.0;
    // Reacts to the rising edge only: values 0, 1, 1, 0, 1 on successive ticks give two presses.
    // The previous state is recorded even when bistable is off, so a value that is already true
    // when the mode is switched on is no edge.
    if (toggle && !previousToggleState && bistableBox->isChecked())
        manualInput(true);
    previousToggleState = toggle;

    // Works on the level, not the edge: while the argument is true, every tick clears the manual
    // state again.
    const double offValue = offArgumentWidget->argument->getValue();
    if (!std::isnan(offValue) && offValue != 0.0)
        setManualState(false);

    const double gateValue = gateArgumentWidget->argument->getValue();
    // A gate without a value counts as open. Otherwise only exactly 1 opens it, so 2 closes it
    // just as 0 does.
    const bool open = std::isnan(gateValue) || gateValue == 1.0;

    if (open) {
        bool wanted = false;
        switch (controlSourceBox->currentIndex()) {
        case SourceManual:
            wanted = manualState;
            break;
        case SourceChannel:
            wanted = channelState;
            break;
        case SourceManualOrChannel:
            wanted = channelState || manualState;
            break;
        case SourceManualAndChannel:
            wanted = channelState && manualState;
            break;
        default:
            break;
        }
        // With the gate closed and the box below unchecked, neither branch runs and the output
        // holds its last state.
        setOutputIfChanged(wanted);
    } else if (gateOffBox->isChecked()) {
        setManualState(false);
        if (outputState)
            setOutput(false);
    }

    // Stored at the end, so the toggle handling above sees the gate as the previous tick left it.
    // The repaint is needed because the text is grey while the gate is closed.
    if (open != gateOpen) {
        gateOpen = open;
        updateAppearance();
    }
}

// In momentary mode the manual state follows press and release. In bistable mode each press flips
// it and releases are ignored, which is why the toggle argument can send a press without a
// release.
void OutputWidget::manualInput(bool pressed)
{
    if (!gateOpen)
        return;
    if (!bistableBox->isChecked()) {
        setManualState(pressed);
        return;
    }
    if (!pressed)
        return;
    setManualState(!manualState);
    // Switching off cancels the pending timeout, switching on starts it anew with the full time:
    // 2.5 s becomes 2500 ms. Momentary mode returns earlier and never starts the timer.
    if (!manualState) {
        autoOffTimer->stop();
    } else if (offTimeBox->value() > 0) {
        autoOffTimer->start(int(offTimeBox->value() * 1000));
    }
}

// Changes the request and the colour, not the hardware; the next tick decides whether the output
// follows.
void OutputWidget::setManualState(bool on)
{
    if (manualState == on)
        return;
    manualState = on;
    updateAppearance();
}

// Ends the manual part alone: with "Manual OR Channel" a true channel keeps the output on.
void OutputWidget::slot_autoOff()
{
    setManualState(false);
}

// Drops the manual state on a change of mode, so a state latched by a bistable press does not
// carry over into momentary mode.
void OutputWidget::slot_bistableChanged(bool state)
{
    setManualState(false);
    toggleArgumentWidget->setEnabled(state);
}

// Switches unconditionally, so callers compare with outputState first. That state is set before
// updateAppearance, which picks the background from it.
void OutputWidget::setOutput(bool on)
{
    outputState = on;
    if (kind == RelayKind)
        gpio.setRelay(quint8(index), on);
    else
        gpio.setLowSide(quint8(index), on);
    writeStateChannel(on ? 1 : 0);
    updateAppearance();
}

// Keeps the periodic tick from writing the same state to the hardware and the channel about 20
// times a second.
void OutputWidget::setOutputIfChanged(bool on)
{
    if (on != outputState)
        setOutput(on);
}

void OutputWidget::writeStateChannel(double value)
{
    // Outputs past the controller's count have no state channel.
    const ChannelId id = kind == RelayKind ? ChannelId::relayOutputState : ChannelId::lowSideOutputState;
    if (RunChannel* channel = channels.getChannel(id, index))
        channel->slot_setData(value, QDateTime::currentMSecsSinceEpoch());
}

void OutputWidget::updateAppearance()
{
    // The partial colour appears whenever the manual state is on and the output is off: with
    // "Manual AND Channel" while the channel is false, but also behind a closed gate or until the
    // next tick.
    const QColor background = outputState ? activeColorButton->color()
        : manualState                     ? partialColorButton->color()
                                          : inactiveColorButton->color();
    setBackgroundColor(this, background);
    setTextColor(textLabel, gateOpen ? AppColors::textColorFor(background) : QColor(128, 128, 128));
}

void OutputWidget::setMultiLine(bool multiLine)
{
    twoLineLabel = multiLine;
    slot_labelChanged();
}

// With the user label "Pump", relay 0 reads "F5 Rel. - Pump", or has the label on a second line in
// two-line mode.
void OutputWidget::slot_labelChanged()
{
    textLabel->setText(outputName + (twoLineLabel ? QStringLiteral("\n") : QStringLiteral(" - "))
                       + userLabelEdit->text());
}

// Disables the settings that have no effect for the chosen source: "Channel" turns off the five
// manual ones, "Manual" turns off the control argument.
void OutputWidget::slot_controlSourceChanged()
{
    const int source = controlSourceBox->currentIndex();
    const bool manualPart
        = source == SourceManual || source == SourceManualOrChannel || source == SourceManualAndChannel;
    // The casts give the list one common element type, without which it could not be deduced from
    // the different widget classes.
    for (QWidget* w :
         {static_cast<QWidget*>(bistableBox), static_cast<QWidget*>(doubleClickBox), static_cast<QWidget*>(offTimeBox),
          static_cast<QWidget*>(offArgumentWidget), static_cast<QWidget*>(toggleArgumentWidget)})
        w->setEnabled(manualPart);
    argumentWidget->setEnabled(source == SourceChannel || source == SourceManualOrChannel
                               || source == SourceManualAndChannel);
}

// Replaces the three chosen colours with their adapted versions in the buttons themselves, where
// updateAppearance reads them.
void OutputWidget::applyButtonColors()
{
    for (ColorButton* button : {inactiveColorButton, activeColorButton, partialColorButton})
        button->setColor(AppColors::adaptBackground(button->color()));
}

void OutputWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // When a double click is required, a single press is swallowed here and not passed to the
        // base class either.
        if (!doubleClickBox->isChecked())
            manualInput(true);
        return;
    }
    AbstractOutputWidget::mousePressEvent(event);
}

void OutputWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // Sent even if the press was swallowed; in momentary mode the manual state is then already off
    // and nothing changes.
    if (event->button() == Qt::LeftButton)
        manualInput(false);
    else if (event->button() == Qt::RightButton)
        openConfiguration();
    else
        AbstractOutputWidget::mouseReleaseEvent(event);
}

void OutputWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    // In momentary mode with double click required, the sequence is: press ignored, release
    // without effect, double click on, second release off. The output is thus requested for as
    // long as the second click is held.
    if (event->button() == Qt::LeftButton && doubleClickBox->isChecked()) {
        manualInput(true);
        return;
    }
    // Counts as one more press, as a QWidget's double click does.
    AbstractOutputWidget::mouseDoubleClickEvent(event);
}
