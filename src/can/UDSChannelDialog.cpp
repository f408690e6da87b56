/*
 * Builds the form whose editors are bound to the channel's parameters and couples three of its
 * parts. Choosing a vehicle parameter in the override box sets the quantity in the setup editor,
 * and the setup's change signal passes that quantity on to the input unit box. The coupling needs
 * a setup; without one only the request rows are shown and the override has no further effect
 * here.
 */
#include "can/UDSChannelDialog.h"

#include "can/UDSChannel.h"
#include "channels/ChannelSetup.h"
#include "channels/Channels.h"
#include "tables/ChannelSetupWidget.h"
#include "tables/ParameterEditorManager.h"
#include "widgets/numbers/QuantityComboBox.h"
#include "widgets/numbers/UnitComboBox.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSpinBox>

UDSChannelDialog::UDSChannelDialog(QWidget* parent, UDSChannel* channel_)
    : AbstractParameterEditorDialog(parent)
    , channel(channel_)
    , parameters(&channel_->parameters)
{
    setWindowTitle(tr("UDS Channel"));

    auto* box = new QHBoxLayout(this);
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    box->addLayout(form, 0);
    editorManager->formLayout = form;

    nameEdit = editorManager->addChildChannelNameEditor(tr("Name"), channel);
    editorManager->addLayoutLine();
    editorManager->addByteArrayEditor(tr("Command"), &parameters->command)
        ->setToolTip(tr("Typically service mode and channel id /  SID and PID\nRoad speed example: 010D"));
    editorManager->addByteArrayEditor(tr("Header"), &parameters->header)
        ->setToolTip(tr("Leave empty for automatic header"));
    editorManager->addByteArrayEditor(tr("Start commands"), &parameters->prefixCommands)
        ->setToolTip(tr("separate with ','"));
    editorManager->addByteArrayEditor(tr("Stop commands"), &parameters->suffixCommands)
        ->setToolTip(tr("separate with ','"));
    editorManager->addLineEditor(tr("Equation"), &parameters->equation)
        ->setToolTip(tr("First data byte: A, second: B etc.\nEngine speed example: (A*256+B)/4"));
    // The spin box shows its special text at the minimum, so -1, the value that switches the
    // support test off, appears as "Disabled".
    editorManager->addIntEditor(tr("Support bit"), &parameters->supportBit, -1, 7)->setSpecialValueText(tr("Disabled"));
    const Quantity quantity = channel->setup ? Quantity(channel->setup->unitType) : QuantityUnitless;
    inputUnitBox = editorManager->addUnitEditor(tr("Input unit"), &parameters->inputUnit, quantity);
    editorManager->addUdsPriorityEditor(tr("Priority group"), &parameters->priorityGroup);
    overrideBox
        = editorManager->addVehicleParameterEditor(tr("Vehicle Parameter override"), &parameters->vehicleParamId);
    form->addRow(buttonBox);

    if (channel->setup) {
        // Stays null for a channel without a setup, which slot_overrideChanged checks before it
        // touches the quantity editor.
        setupWidget = editorManager->addEditor(channel->setup, true, true, box);
        // Only a new quantity refills the list (and selects its default unit).
        connect(channel->setup, &ChannelSetup::signal_setupChanged, this, [this] {
            if (channel->setup)
                inputUnitBox->slot_setQuantity(Quantity(channel->setup->unitType));
        });
    }

    connect(overrideBox, &QComboBox::currentIndexChanged, this, &UDSChannelDialog::slot_overrideChanged);
    // A channel that already overrides a parameter opens with its quantity set and locked.
    slot_overrideChanged();

    resize(1000, height());
}

UDSChannelDialog::~UDSChannelDialog()
{
    // The setup belongs to the channel and can outlive the dialog. Qt would drop the connection
    // only in the QObject base destructor, and until then a setup change would run the lambda on a
    // dialog that is partly destroyed.
    if (channel->setup)
        disconnect(channel->setup, nullptr, this, nullptr);
}

bool UDSChannelDialog::validateInput()
{
    // Both checks run before either result is used, so a faulty equation does not skip the name
    // check. True means the input is refused.
    const bool nameRefused = checkName();
    const bool equationFaulty = channel->checkEquation();
    return equationFaulty ? equationFaulty : nameRefused;
}

void UDSChannelDialog::slot_overrideChanged()
{
    if (!setupWidget)
        return;
    const int n = overrideBox->currentData(Qt::UserRole).toInt();
    if (n >= 0 && n < Channels::VehicleParameterCount) {
        const RunChannel* parameter = channels.getVehicleParameterChannel(n);
        if (parameter && parameter->setup)
            setupWidget->quantityEditor()->setQuantity(int(parameter->setup->unitType));
        // Locked even when the parameter has no setup to take a quantity from; the current
        // quantity then stays.
        setupWidget->setQuantityEditable(false);
    } else {
        // Dropping the override only unlocks the editor; the quantity it had set remains until the
        // user changes it.
        setupWidget->setQuantityEditable(true);
    }
}
