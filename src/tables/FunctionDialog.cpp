/*
 * Edits a function in place through one form whose rows depend on the chosen operator. The
 * constructor builds all rows once, connects the quantities and names of operands and result to
 * the axes of the two map editors, and then runs the slots that set the first state.
 * slot_operatorChanged stores the operator, shows the rows it needs and starts or stops the
 * preview timers; it ends in slot_firstArgumentQuantityChanged, which settles the quantities that
 * depend on operand A. Edits of the 1-D map reach the function through a queued write, which
 * validateInput completes before it checks the fields.
 */
#include "tables/FunctionDialog.h"

#include "channels/ChannelSetup.h"
#include "functions/Argument.h"
#include "functions/ArgumentWidget.h"
#include "functions/Function.h"
#include "functions/Map2DEditor.h"
#include "functions/Map2DEditorAxis.h"
#include "functions/OperatorInfo.h"
#include "functions/PointVectorEditor.h"
#include "functions/PointVectorEditorAxis.h"
#include "functions/ShellCommandApprovals.h"
#include "lib/ui/AppFonts.h"
#include "tables/ChannelSetupWidget.h"
#include "tables/FunctionsModel.h"
#include "tables/ParameterEditorManager.h"
#include "widgets/numbers/QuantityComboBox.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

// The function must not be null and has to outlive the dialog: the editors get pointers to its
// members, and changes go straight into it. At least two arguments must exist, as A and B are used
// below without a test.
FunctionDialog::FunctionDialog(QWidget* parent, Function* edited)
    : AbstractParameterEditorDialog(parent)
{
    setWindowTitle(tr("Function"));
    setMinimumWidth(1200);
    function = edited;

    // The two preview timers repeat, and slot_operatorChanged runs each only while its map is
    // shown. The write-back timer fires once per start.
    map1dPreviewTimer = new QTimer(this);
    connect(map1dPreviewTimer, &QTimer::timeout, this, &FunctionDialog::slot_updateMap1DPreview);
    map2dPreviewTimer = new QTimer(this);
    connect(map2dPreviewTimer, &QTimer::timeout, this, &FunctionDialog::slot_updateMap2DPreview);
    map1dWriteBackTimer = new QTimer(this);
    map1dWriteBackTimer->setSingleShot(true);
    connect(map1dWriteBackTimer, &QTimer::timeout, this, &FunctionDialog::slot_map1dDataUpdate);

    auto* box = new QHBoxLayout(this);
    form = new QFormLayout();
    form->setLabelAlignment(Qt::AlignRight);
    box->addLayout(form);
    // Set before the first add call, since those calls name no layout themselves.
    editorManager->formLayout = form;

    nameField = editorManager->addChildChannelNameEditor(tr("Name"), function);
    nameEdit = nameField;
    editorManager->addLayoutLine();

    operatorSelector = new QComboBox(this);
    operatorSelector->setFont(AppFonts::fixedFont);
    const QList<OperatorInfo>& operators = FunctionsModel::global().operators;
    for (const OperatorInfo& info : operators)
        operatorSelector->addItem(info.description);
    // The operator's id is its position in the list and in this box; the same number later goes to
    // setOperator and operatorInfo. Set before connecting, because slot_operatorChanged needs the
    // operand editors and map editors that do not exist yet.
    operatorSelector->setCurrentIndex(function->operatorId);
    form->addRow(tr("Operator"), operatorSelector);
    connect(operatorSelector, &QComboBox::currentIndexChanged, this, &FunctionDialog::slot_operatorChanged);

    // Every operand gets its editor and label now; an operator with fewer operands only hides the
    // rest.
    for (int i = 0; i < Function::OperandCount; ++i) {
        auto* editor = new ArgumentWidget(this, function->arguments.value(i));
        auto* label = new QLabel(this);
        operandEditors.append(editor);
        operandLabels.append(label);
        form->addRow(label, editor);
    }
    connect(operandEditors[0]->quantitySelector, &QuantityComboBox::signal_quantityChanged, this,
            &FunctionDialog::slot_firstArgumentQuantityChanged);

    equationField = editorManager->addLineEditor(tr("Equation"), &function->equation);
    equationField->setToolTip(tr("Enter here an equation that uses the above arguments. Examples:") + "\n" + "A*B+C^2\n"
                              + "sin(A) > B || C==3\n" + "(A>5) ? B : C\n");

    // This editor keeps its own points, which are loaded from the function and stored back to it.
    // The 2-D editor below is handed the function's map itself and needs no write-back here.
    map1dEditor = new PointVectorEditor(this, QStringLiteral("x"), QStringLiteral("y"));
    map1dEditor->enableTracker();
    form->addRow(map1dEditor);
    map2dEditor = new Map2DEditor(this, &function->map2d);
    form->addRow(map2dEditor);

    shellCommandField = editorManager->addLineEditor(tr("Shell command"), &function->shellScript);
    shellCommandField->setToolTip(tr("Shell command that will be activated on transition from false to true value"));
    shellCommandNote = new QLabel(tr("This command came from a file and runs only after you accept it here"), this);
    shellCommandNote->setWordWrap(true);
    form->addRow(QString(), shellCommandNote);
    connect(shellCommandField, &QLineEdit::textChanged, this, &FunctionDialog::slot_updateShellCommandNote);
    // Tied to accepted, so neither typing a command nor cancelling the dialog approves it.
    connect(this, &QDialog::accepted, this, &FunctionDialog::slot_approveShellCommand);

    editorManager->addFlagEditor(tr("Access lock"), &function->manufacturerLock);
    form->addRow(buttonBox);

    channelSetupEditor = editorManager->addEditor(function->setup, true, true, box);
    channelSetupEditor->setMaximumWidth(500);
    // The result's quantity is chosen in the channel setup beside the form; both map editors take
    // their result axis from it.
    QuantityComboBox* resultQuantity = channelSetupEditor->quantityEditor();
    Argument* operandA = function->arguments.value(0);
    Argument* operandB = function->arguments.value(1);

    // The 1-D map: x follows operand A, y the result.
    connect(operandEditors[0]->quantitySelector, &QuantityComboBox::signal_quantityChanged, map1dEditor->xAxis,
            &PointVectorEditorAxis::slot_setQuantity);
    connect(resultQuantity, &QuantityComboBox::signal_quantityChanged, map1dEditor->yAxis,
            &PointVectorEditorAxis::slot_setQuantity);
    // The sender belongs to the function and can outlive the dialog. With this as the context
    // object, Qt drops the connection when the dialog is destroyed, and the lambda cannot run on a
    // deleted editor.
    connect(operandA, &ChannelArgument::signal_channelSetupChanged, this,
            [this, operandA] { map1dEditor->xAxis->slot_setLabel(operandA->getDescription()); });
    connect(nameField, &QLineEdit::textChanged, map1dEditor->yAxis, &PointVectorEditorAxis::slot_setLabel);
    // Loaded before the two write-back connections, so this first load queues no write.
    map1dEditor->loadFromMap1D(function->map1d);
    connect(map1dEditor, &AbstractPointVectorEditor::signal_vectorChanged, this,
            &FunctionDialog::slot_queueMap1dDataUpdate);
    connect(map1dEditor, &AbstractPointVectorEditor::signal_setupChanged, this,
            &FunctionDialog::slot_queueMap1dDataUpdate);
    // The connections pass on later changes only, so the present quantities and names are handed
    // over once by hand. The 2-D map below needs the same.
    map1dEditor->xAxis->slot_setQuantity(operandEditors[0]->quantitySelector->quantity());
    map1dEditor->yAxis->slot_setQuantity(resultQuantity->quantity());
    map1dEditor->xAxis->slot_setLabel(operandA->getDescription());
    map1dEditor->yAxis->slot_setLabel(nameField->text());

    // The 2-D map: x follows A, y follows B, the cells the result.
    connect(nameField, &QLineEdit::textChanged, &map2dEditor->cAxis, &Map2DEditorAxis::slot_updateLabelName);
    map2dEditor->cAxis.slot_updateLabelName(nameField->text());
    connect(operandA, &ChannelArgument::signal_channelSetupChanged, this,
            [this, operandA] { map2dEditor->xAxis.slot_updateLabelName(operandA->getDescription()); });
    connect(operandB, &ChannelArgument::signal_channelSetupChanged, this,
            [this, operandB] { map2dEditor->yAxis.slot_updateLabelName(operandB->getDescription()); });
    map2dEditor->xAxis.slot_updateLabelName(operandA->getDescription());
    map2dEditor->yAxis.slot_updateLabelName(operandB->getDescription());
    connect(operandEditors[0]->quantitySelector, &QuantityComboBox::signal_quantityChanged, &map2dEditor->xAxis,
            &Map2DEditorAxis::slot_setQuantity);
    connect(operandEditors[1]->quantitySelector, &QuantityComboBox::signal_quantityChanged, &map2dEditor->yAxis,
            &Map2DEditorAxis::slot_setQuantity);
    connect(resultQuantity, &QuantityComboBox::signal_quantityChanged, &map2dEditor->cAxis,
            &Map2DEditorAxis::slot_setQuantity);
    map2dEditor->xAxis.slot_setQuantity(operandEditors[0]->quantitySelector->quantity());
    map2dEditor->yAxis.slot_setQuantity(operandEditors[1]->quantitySelector->quantity());
    map2dEditor->cAxis.slot_setQuantity(resultQuantity->quantity());

    slot_updateShellCommandNote();
    // Must stay at the end: it reaches into the operand editors, both map editors, their timers
    // and the channel setup editor.
    slot_operatorChanged();
}

void FunctionDialog::registerAsEditor()
{
    // The dialog is created without a parent, so no parent deletes it; that is left to whoever
    // asked the factory for it.
    Function::editorDialogFactory().set(
        [](Function* edited) -> QDialog* { return new FunctionDialog(nullptr, edited); });
}

OperatorInfo FunctionDialog::operatorInfo(int number) const
{
    // A number outside the list, such as the -1 of a box without a selection, gives a default
    // OperatorInfo instead of an invalid access.
    return FunctionsModel::global().operators.value(number);
}

void FunctionDialog::slot_operatorChanged()
{
    const int op = operatorSelector->currentIndex();
    function->setOperator(op);
    const OperatorInfo info = operatorInfo(op);
    // The number of labels decides how many operands the operator has: with two labels A and B are
    // shown and the other rows are hidden.
    const int shown = int(info.operandLabels.size());
    for (int i = 0; i < operandEditors.size(); ++i) {
        const bool visible = i < shown;
        form->setRowVisible(operandEditors[i], visible);
        if (!visible)
            continue;
        // Hands over the quantity as listed, or -1 where the list is shorter than the labels. An
        // entry of -3 is replaced by operand A's quantity in the call at the end of this method.
        operandEditors[i]->setUnitType(info.operandQuantities.value(i, -1));
        operandLabels[i]->setText(info.operandLabels.at(i));
    }
    form->setRowVisible(equationField, op == Function::OperatorEquation);

    const bool map1d = op == Function::OperatorMap1D;
    form->setRowVisible(map1dEditor, map1d);
    if (map1d) {
        // The editor works on its own points, so they are taken anew from the function whenever
        // this operator is chosen.
        map1dEditor->loadFromMap1D(function->map1d);
        // The operand's value is polled, 20 times a second at 50 ms, and only while the map can be
        // seen.
        map1dPreviewTimer->start(PreviewIntervalMs);
    } else {
        map1dPreviewTimer->stop();
    }
    const bool map2d = op == Function::OperatorMap2D;
    form->setRowVisible(map2dEditor, map2d);
    if (map2d)
        map2dPreviewTimer->start(PreviewIntervalMs);
    else
        map2dPreviewTimer->stop();

    // Has to follow the loop above, which would otherwise overwrite the quantities set here.
    slot_firstArgumentQuantityChanged(operandEditors[0]->quantitySelector->quantity());
}

// Applies the operator's rules for quantities that depend on operand A. An operand listed as -3
// takes A's quantity: if only the second entry is -3, a change of A moves B along and leaves the
// others alone.
void FunctionDialog::slot_firstArgumentQuantityChanged(Quantity quantity)
{
    const OperatorInfo info = operatorInfo(function->operatorId);
    for (int i = 0; i < info.operandQuantities.size() && i < operandEditors.size(); ++i)
        if (info.operandQuantities.at(i) == -3)
            operandEditors[i]->setUnitType(quantity);

    QuantityComboBox* result = channelSetupEditor->quantityEditor();
    // Three cases for the result: -3 copies A's quantity, 0 or more is a quantity fixed by the
    // operator, and both lock the box. Any other negative value leaves the present choice and lets
    // the user change it.
    if (info.resultQuantity == -3) {
        result->setQuantity(quantity);
        result->setEnabled(false);
    } else if (info.resultQuantity >= 0) {
        result->setQuantity(info.resultQuantity);
        result->setEnabled(false);
    } else {
        result->setEnabled(true);
    }
}

void FunctionDialog::slot_updateMap1DPreview()
{
    map1dEditor->getValueAt(function->arguments.value(0)->getValue());
}

void FunctionDialog::slot_updateMap2DPreview()
{
    // Both operands are read on each tick, so the crosshair follows A along x and B along y.
    map2dEditor->setCrosshairPosition(function->arguments.value(0)->getValue(),
                                      function->arguments.value(1)->getValue());
}

void FunctionDialog::slot_queueMap1dDataUpdate()
{
    // Starting a running timer restarts it, so several change signals in a row end in a single
    // store once control is back in the event loop.
    map1dWriteBackTimer->start(0);
}

void FunctionDialog::slot_map1dDataUpdate()
{
    // Reached from the timer and, for an edit still waiting, directly from validateInput.
    map1dEditor->storeToMap1D(function->map1d);
}

void FunctionDialog::slot_updateShellCommandNote()
{
    // Takes the field's text and not function->shellScript, so the note does not depend on whether
    // the edit has already been stored there. Changing an approved command to one that is not
    // approved brings the note back.
    const QString command = shellCommandField->text();
    form->setRowVisible(shellCommandNote, !command.isEmpty() && !ShellCommandApprovals::isApproved(command));
}

// Approval is given for the command's text as the function holds it at that moment. An empty
// command is left out, as there is nothing to run.
void FunctionDialog::slot_approveShellCommand()
{
    // The user saw the whole command and accepted it.
    if (!function->shellScript.isEmpty())
        ShellCommandApprovals::approve(function->shellScript);
}

// No check ends the method early: name, operands and equation are all looked at even if the first
// one refuses, so every shown operand editor gets its chance to update its argument.
bool FunctionDialog::validateInput()
{
    // A map edit of this very pass would otherwise be written after the dialog is gone.
    if (map1dWriteBackTimer->isActive()) {
        // Stopped first, so the same edit is not stored a second time by the timer.
        map1dWriteBackTimer->stop();
        slot_map1dDataUpdate();
    }
    bool refused = checkName();
    // Only the operands the operator uses are checked; a leftover entry in a hidden row cannot
    // keep the dialog open.
    const int shown = int(operatorInfo(function->operatorId).operandLabels.size());
    for (int i = 0; i < shown && i < operandEditors.size(); ++i)
        if (operandEditors[i]->slot_validateAndUpdateArgument())
            refused = true;
    // Comes after the operands because the equation refers to them, and their editors have just
    // updated the arguments. Other operators ignore whatever text the hidden equation row still
    // holds.
    if (function->operatorId == Function::OperatorEquation && function->equationHasError(true))
        refused = true;
    return refused;
}
