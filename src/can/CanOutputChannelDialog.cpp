/*
 * Builds a form whose rows are bound to the fields of a caller's CAN output record and checks the
 * entries for consistency. The editor manager receives pointers to the fields, so edits reach the
 * record directly and each reported change is passed on as a preview signal. The validation step
 * reads the scale factors from their spin boxes and the bit position from the record.
 */
#include "can/CanOutputChannelDialog.h"

#include "can/CanOutputChannel.h"
#include "functions/Argument.h"
#include "functions/ArgumentWidget.h"
#include "lib/Tools.h"
#include "tables/ParameterEditorManager.h"
#include "widgets/numbers/QuantityComboBox.h"
#include "widgets/numbers/SpinBoxWithUnit.h"
#include "widgets/numbers/UnitComboBox.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>

#include <limits>

// The dialog keeps the caller's pointer and hands out addresses inside the record, so the record
// must outlive the dialog.
CanOutputChannelDialog::CanOutputChannelDialog(QWidget* parent, CanOutputChannel* channel_)
    : AbstractParameterEditorDialog(parent)
    , channel(channel_)
{
    setWindowTitle(tr("CAN Output"));

    auto* form = new QFormLayout(this);
    form->setLabelAlignment(Qt::AlignRight);
    editorManager->formLayout = form;
    connect(editorManager, &ParameterEditorManager::signal_parametersChanged, this,
            &CanOutputChannelDialog::signal_updatePreview);

    constexpr double infinity = std::numeric_limits<double>::infinity();
    // The unit rows start from the operand's quantity at this moment; the connections at the end
    // keep them in step afterwards.
    const Quantity quantity = Quantity(channel->argument->quantity);

    AbstractArgumentWidget* operandEdit = editorManager->addArgumentEditor(channel->argument);
    SpinBoxWithUnit* fallbackEdit = editorManager->addValueAndUnitEditor(tr("Fallback value"), &channel->fallback,
                                                                         quantity, -infinity, infinity, 10);
    UnitComboBox* outputUnitEdit = editorManager->addUnitEditor(tr("Output unit"), &channel->outputUnit, quantity);
    editorManager->addLayoutLine();
    editorManager->addDoubleEditor(tr("Offset"), &channel->offset, -infinity, infinity, 10);
    multiplierEdit = editorManager->addDoubleEditor(tr("Multiplier"), &channel->multiplier, -infinity, infinity, 10);
    dividerEdit = editorManager->addDoubleEditor(tr("Divider"), &channel->divider, -infinity, infinity, 10);
    editorManager->addLayoutLine();
    // These limits hold for each field alone. The offsets add up, so byte 1 with bit 4 is the same
    // position as byte 0 with bit 12, and the combined end is checked in validateInput().
    editorManager->addIntEditor(tr("Bit count"), &channel->bitCount, 1, 64);
    editorManager->addIntEditor(tr("Byte offset"), &channel->byteOffset, 0, 7);
    editorManager->addIntEditor(tr("Bit offset"), &channel->bitOffset, 0, 63);
    editorManager->addSignednessEditor(tr("Signedness"), &channel->isSigned);
    editorManager->addLayoutLine();
    editorManager->addLineEditor(tr("Comment"), &channel->comment);
    form->addRow(buttonBox);

    // The units are chosen within the operand's quantity: a new quantity brings its default unit.
    if (auto* operandRow = qobject_cast<ArgumentWidget*>(operandEdit); operandRow && operandRow->quantitySelector) {
        connect(operandRow->quantitySelector, &QuantityComboBox::signal_quantityChanged, fallbackEdit,
                &SpinBoxWithUnit::slot_setQuantity);
        connect(operandRow->quantitySelector, &QuantityComboBox::signal_quantityChanged, outputUnitEdit,
                &UnitComboBox::slot_setQuantity);
    }
}

// Returns true when the input is refused, not when it is valid. The checks run independently, so
// one call can show several messages.
bool CanOutputChannelDialog::validateInput()
{
    bool refused = false;
    // A zero multiplier would turn any finite value into 0 before encoding.
    if (multiplierEdit->value() == 0) {
        showError(tr("Multiplier is set to '0'. Did you mean '1'?"), this);
        refused = true;
    }
    // The encoder divides by this number, and zero would give infinity or NaN.
    if (dividerEdit->value() == 0) {
        showError(tr("Divider can't be set to '0'. Did you mean '1'?"), this);
        refused = true;
    }
    // The field must end within the 64 payload bits. Byte 7, bit 0 and 8 bits give 56 + 0 + 8 = 64
    // and pass; bit offset 1 gives 65 and is refused.
    if (8 * qint64(channel->byteOffset) + channel->bitOffset + channel->bitCount > 64) {
        showError(tr("You are trying to extract data out of range. Please check 'Bit count', 'Byte offset', "
                     "'Bit offset'."),
                  this);
        refused = true;
    }
    return refused;
}
