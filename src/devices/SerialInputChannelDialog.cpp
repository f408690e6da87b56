/*
 * Builds the editor of one serial channel next to a log of the device's traffic. The editors are
 * given the addresses of the channel's own fields, so the channel has to outlive the dialog.
 * Changes of the setup come back through slot_channelSetupChanged, which keeps the unit box on the
 * right quantity. The device may be null: the dialog then shows no traffic and the test button
 * does nothing.
 */
#include "devices/SerialInputChannelDialog.h"

#include "channels/ChannelSetup.h"
#include "devices/SerialCommLog.h"
#include "devices/SerialInputChannel.h"
#include "devices/SerialInputDevice.h"
#include "lib/Tools.h"
#include "tables/ParameterEditorManager.h"
#include "widgets/numbers/UnitComboBox.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <limits>

SerialInputChannelDialog::SerialInputChannelDialog(QWidget* parent, SerialInputChannel* channel,
                                                   SerialInputDevice* device)
    : AbstractParameterEditorDialog(parent)
    , channel(channel)
    , device(device)
{
    // Infinite bounds leave the scaling numbers unlimited; validateInput() rejects the zeros.
    constexpr double inf = std::numeric_limits<double>::infinity();
    setWindowTitle(tr("Serial Input Channel"));
    auto* columns = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    columns->addLayout(left, 1);
    auto* form = new QFormLayout;
    left->addLayout(form);
    editorManager->formLayout = form;
    ParameterEditorManager* m = editorManager;

    nameEdit = m->addChildChannelNameEditor(tr("Name"), channel);
    m->addLayoutLine();
    m->addLineEditor(tr("Command"), &channel->command);
    testCommandButton = new QPushButton(tr("Test command"), this);
    form->addRow(testCommandButton);
    connect(testCommandButton, &QPushButton::clicked, this, &SerialInputChannelDialog::slot_testCommand);
    m->addLayoutLine();
    m->addLineEditor(tr("Regular expression"), &channel->regex);
    multiplierBox = m->addDoubleEditor(tr("Multiplier"), &channel->multiplier, -inf, inf, 10);
    dividerBox = m->addDoubleEditor(tr("Divider"), &channel->divider, -inf, inf, 10);
    m->addDoubleEditor(tr("Offset"), &channel->offset, -inf, inf, 10);
    inputUnitBox = m->addUnitEditor(tr("Input unit"), &channel->inputUnit,
                                    channel->setup ? channel->setup->unitType : QuantityUnitless);
    if (channel->setup) {
        m->addEditor(channel->setup, true, true);
        connect(channel->setup, &ChannelSetup::signal_setupChanged, this,
                &SerialInputChannelDialog::slot_channelSetupChanged);
    }
    left->addWidget(buttonBox);

    log = new SerialCommLog(this);
    columns->addWidget(log, 5);
    if (device) {
        connect(device, &SerialInputDevice::signal_socketError, this, &SerialInputChannelDialog::slot_socketError);
        // The log receives all traffic of the device, so commands of other channels show up
        // between the tests.
        connect(device, &SerialInputDevice::signal_newDataToLog, log, &SerialCommLog::slot_newData);
    }
    resize(1000, 700);
}

SerialInputChannelDialog::~SerialInputChannelDialog()
{
    // Cuts the connection while the dialog is still whole. QObject would do so only after the
    // members of this class are gone, and a setup change in between would reach a half-destroyed
    // dialog.
    if (channel->setup)
        channel->setup->disconnect(this);
}

void SerialInputChannelDialog::slot_testCommand()
{
    // Goes straight to the device, without waiting for the channel's turn, and uses the wait time
    // of data commands.
    if (device)
        device->writeDataCommand(channel->command);
}

void SerialInputChannelDialog::slot_channelSetupChanged()
{
    // Acts only when the quantity differs, so that other setup changes, such as a new name, leave
    // the unit box alone.
    if (channel->setup && inputUnitBox->getQuantity() != channel->setup->unitType)
        inputUnitBox->slot_setQuantity(channel->setup->unitType);
}

void SerialInputChannelDialog::slot_socketError(const QString& error)
{
    showError(error, this);
}

bool SerialInputChannelDialog::validateInput()
{
    // The result is true when the input is refused. No check ends the method early, so the user is
    // told of a zero multiplier and a zero divider in one go.
    bool refused = checkName();
    if (multiplierBox->value() == 0.0) {
        showError(tr("Multiplier is set to '0'. Did you mean '1'?"), this);
        refused = true;
    }
    if (dividerBox->value() == 0.0) {
        showError(tr("Divider can't be set to '0'. Did you mean '1'?"), this);
        refused = true;
    }
    return refused;
}
