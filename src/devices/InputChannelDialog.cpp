/*
 * Builds the editor for one input channel and keeps its rows in step with the channel while it is
 * open. Most rows are bound to the channel's fields through pointers handed to the editor manager,
 * whereas the value box exchanges data with the channel directly in both directions. A change of
 * the channel setup passes through slot_channelSetupChanged, which adapts the value, step and
 * input unit rows to the new quantity and unit. Signal blockers keep these refreshes from counting
 * as user input.
 */
#include "devices/InputChannelDialog.h"

#include "channels/ChannelSetup.h"
#include "devices/InputChannel.h"
#include "functions/ShellCommandApprovals.h"
#include "lib/Quantity.h"
#include "lib/Tools.h"
#include "lib/Unit.h"
#include "lib/Units.h"
#include "tables/ParameterEditorManager.h"
#include "widgets/numbers/SpinBoxWithUnit.h"
#include "widgets/numbers/UnitComboBox.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <limits>

// The channel must outlive the dialog, since the editors and editedChannel point straight into it.
// Its setup may be null; the rows then fall back to unitless with no decimals, and the setup
// editor is left out.
InputChannelDialog::InputChannelDialog(QWidget* parent, InputChannel* channel)
    : AbstractParameterEditorDialog(parent)
    , editedChannel(channel)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    setWindowTitle(tr("UI Input Channel"));
    ChannelSetup* setup = channel->setup;

    auto* outer = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    outer->addLayout(columns);
    auto* form = new QFormLayout;
    columns->addLayout(form);
    editorManager->formLayout = form;
    ParameterEditorManager* m = editorManager;

    nameEdit = m->addChildChannelNameEditor(tr("Name"), channel);
    m->addLayoutLine();
    m->addShortcutEditor(tr("ON/UP shortcut"), &channel->onUp);
    m->addShortcutEditor(tr("OFF/DOWN shortcut"), &channel->offDown);
    m->addShortcutEditor(tr("TOGGLE shortcut"), &channel->toggle);
    m->addShortcutEditor(tr("PULSE shortcut"), &channel->pulse);
    m->addGamepadEventEditor(tr("ON/UP gamepad key"), channel->gamepadOnUp);
    m->addGamepadEventEditor(tr("OFF/DOWN gamepad key"), channel->gamepadOffDown);
    m->addGamepadEventEditor(tr("TOGGLE gamepad key"), channel->gamepadToggle);
    m->addGamepadEventEditor(tr("PULSE gamepad key"), channel->gamepadPulse);
    m->addLayoutLine();
    m->addGamepadEventEditor(tr("Gamepad value event"), channel->gamepadEvent);
    m->addDoubleEditor(tr("Deadzone"), &channel->gamepadValueDeadzone, -inf, inf, 10);
    m->addDoubleEditor(tr("Multiplier"), &channel->gamepadValueMultiplier, -inf, inf, 10);
    m->addDoubleEditor(tr("Offset"), &channel->gamepadValueOffset, -inf, inf, 10);
    const Quantity quantity = setup ? setup->unitType : QuantityUnitless;
    inputUnitBox = m->addUnitEditor(tr("Input unit"), &channel->gamepadValueInputUnit, quantity);
    m->addSetModifyEditor(tr("Mode"), &channel->gamepadValueMode);
    m->addLayoutLine();
    QLineEdit* commandEdit = m->addLineEditor(tr("Shell command"), &channel->command);
    // OK approves the command: the whole text must be readable, also when the row is narrow.
    commandEdit->setToolTip(channel->command);
    connect(commandEdit, &QLineEdit::textChanged, commandEdit, &QLineEdit::setToolTip);
    // With a period of 0 the command is due again on practically the next tick after it has ended.
    m->addDoubleEditor(tr("Shell command period [s]"), &channel->commandPeriod, 0.0, inf, 2);
    m->addLayoutLine();
    const Unit* displayUnit = setup ? setup->unit : Units::unitlessUnit();
    const int decimals = setup ? setup->decimals : 0;
    stepBox = m->addValueWithUnitEditor(tr("Step"), &channel->step, quantity, displayUnit, -inf, inf, decimals);

    // Not a bound field: a typed value goes to the channel at once.
    valueBox = new SpinBoxWithUnit(this, quantity);
    valueBox->slot_setUnit(displayUnit);
    valueBox->setRangeSI(-inf, inf);
    form->addRow(tr("Value"), valueBox);
    showChannelValue();
    connect(channel, &RunChannel::signal_newData, this, &InputChannelDialog::showChannelValue);
    // Typed values arrive in SI units and reach the channel stamped with the current time, without
    // waiting for OK.
    connect(valueBox, &SpinBoxWithUnit::signal_valueChangedSI, this,
            [this](double value) { editedChannel->slot_setData(value, QDateTime::currentMSecsSinceEpoch()); });
    form->addRow(new QLabel(tr("To create ON/OFF channel select Quantity: logic"), this));

    if (setup) {
        m->addEditor(setup, true, true, columns);
        connect(setup, &ChannelSetup::signal_setupChanged, this, &InputChannelDialog::slot_channelSetupChanged);
    }
    outer->addWidget(buttonBox);
    // Called once by hand so that the allowed step units and the enabled state fit the present
    // setup before the first change signal.
    slot_channelSetupChanged();
    adjustSize();
    // Only the width is forced; the height is the one adjustSize has just worked out.
    resize(DialogWidth, height());
}

InputChannelDialog::~InputChannelDialog() = default;

// The blocker breaks a loop: setting the box would otherwise send the value back to the channel,
// whose new-data signal leads here again.
void InputChannelDialog::showChannelValue()
{
    double value = 0.0;
    qint64 timestamp = 0;
    editedChannel->getTimestampedValue(value, timestamp);
    const QSignalBlocker blocker(valueBox);
    valueBox->slot_setValueSI(value);
}

void InputChannelDialog::slot_channelSetupChanged()
{
    ChannelSetup* setup = editedChannel->setup;
    if (!setup)
        return;
    const Quantity q = setup->unitType;
    {
        const QSignalBlocker blocker(valueBox);
        // The quantity goes first because the unit set afterwards belongs to it.
        valueBox->slot_setQuantity(q);
        valueBox->setDecimals(setup->decimals);
        valueBox->slot_setUnit(setup->unit);
    }
    showChannelValue();

    // A temperature step is a difference: only units without offset fit.
    stepBox->setAllowedUnits(q == QuantityTemperature ? QStringList{QStringLiteral("K"), QStringLiteral("°R")}
                                                      : QStringList());
    {
        const QSignalBlocker blocker(stepBox);
        stepBox->slot_setQuantity(q);
        stepBox->slot_setUnit(setup->unit);
        stepBox->setDecimals(setup->decimals);
        // The step is filled in again from the channel last, so it appears in the new unit and
        // with the new decimals. For temperatures, a step of 1 entered in °C would convert to
        // 274.15 K, hence the restricted units.
        stepBox->slot_setValueSI(editedChannel->step);
    }
    // A logic channel ignores the step: slot_onUp stores 1 and slot_offDown stores 0.
    stepBox->setEnabled(q != QuantityLogic);

    // Left alone while the quantity is the same, so a change of decimals or range does not disturb
    // the chosen input unit.
    if (inputUnitBox->getQuantity() != q)
        inputUnitBox->slot_setQuantity(q);
}

// Returns true when something is wrong and false when the input can be taken. A multiplier of 0 is
// rejected because each axis position would then give just the offset.
bool InputChannelDialog::validateInput()
{
    if (checkName())
        return true;
    if (editedChannel->gamepadValueMultiplier == 0.0) {
        showError(tr("Multiplier is set to '0'. Did you mean '1'?"), this);
        return true;
    }
    return false;
}

// Approval goes by the text in the channel's field, not in the line edit, so the field must hold
// the edited command by now. An empty command needs no approval, as tick() does not start one.
void InputChannelDialog::accept()
{
    // The user saw the command in the editor and confirmed it.
    if (!editedChannel->command.isEmpty())
        ShellCommandApprovals::approve(editedChannel->command);
    AbstractParameterEditorDialog::accept();
}
