/*
 * Lets the user edit the coefficients of a loss equation in a row of number fields and reports
 * changes by signal. An edit goes from a field through slot_modelEdited into the list and restarts
 * a timer, whose timeout emits the list. A paste or setLossModel replaces the whole list, emits at
 * once and then refreshes the fields. The list is the one source: fields are redrawn from it and
 * copying reads it.
 */
#include "tools/DynoSettingsLossModelEditor.h"

#include "lib/ui/MouseWheelWidgetAdjustmentGuard.h"
#include "tools/LossModelClipboard.h"
#include "tools/LossModelFields.h"
#include "widgets/numbers/SciNotDoubleSpinBox.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>

DynoSettingsLossModelEditor::DynoSettingsLossModelEditor(QWidget* parent)
    : AbstractLossModelEditor(parent)
{
    // Each start() on a running timer begins the wait again: edits at 0 and 300 ms give one signal
    // at 800 ms.
    changeTimer.setSingleShot(true);
    changeTimer.setInterval(ChangeDelayMs);
    connect(&changeTimer, &QTimer::timeout, this, &DynoSettingsLossModelEditor::slot_lossModelChanged);

    layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    equation = new QLabel(this);
    layout->addWidget(equation);
    for (int i = 0; i < LossModelClipboard::FieldCount; ++i) {
        SciNotDoubleSpinBox* box = LossModelFields::create(i, this);
        installMouseWheelGuard(box);
        connect(box, &QDoubleSpinBox::valueChanged, this, &DynoSettingsLossModelEditor::slot_modelEdited);
        fields.append(box);
        auto* term = new QLabel(this);
        term->setTextFormat(Qt::RichText);
        terms.append(term);
        layout->addWidget(box);
        // The first coefficient has no term text, but its label is still created and kept in
        // terms, so that one index fits both fields and terms.
        if (i == 0)
            term->setVisible(false);
        else
            layout->addWidget(term);
    }
    layout->addStretch();

    auto* copy = new QAction(tr("Copy"), this);
    connect(copy, &QAction::triggered, this, &DynoSettingsLossModelEditor::slot_copyToClipboard);
    auto* paste = new QAction(tr("Paste"), this);
    connect(paste, &QAction::triggered, this, &DynoSettingsLossModelEditor::slot_pasteFromClipboard);
    addAction(copy);
    addAction(paste);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Must come after the loop, since it writes to the equation and the term labels.
    setArgumentName(QStringLiteral("v"));
}

void DynoSettingsLossModelEditor::setLossModel(const QList<double>& coefficients)
{
    lossModel = coefficients;
    // Listeners get the new list before the fields show it.
    emit signal_lossModelChanged(lossModel);
    updateFields();
}

void DynoSettingsLossModelEditor::setArgumentName(const QString& arg)
{
    equation->setText(tr("Loss") + QStringLiteral("(") + arg + QStringLiteral(")="));
    const QStringList texts = LossModelFields::termTexts(arg);
    for (int i = 1; i < terms.size(); ++i)
        terms.at(i)->setText(texts.at(i));
}

void DynoSettingsLossModelEditor::slot_lossModelChanged()
{
    emit signal_lossModelChanged(lossModel);
}

void DynoSettingsLossModelEditor::slot_modelEdited(double coefValue)
{
    // sender() tells which field changed, so this slot works only when a field's signal calls it;
    // a direct call has no sender.
    if (LossModelFields::store(sender(), coefValue, &lossModel))
        changeTimer.start();
}

void DynoSettingsLossModelEditor::slot_copyToClipboard()
{
    LossModelClipboard::copy(lossModel);
}

void DynoSettingsLossModelEditor::slot_pasteFromClipboard()
{
    QList<double> values;
    // The model stays untouched unless the paste reports success.
    if (LossModelClipboard::paste(&values))
        setLossModel(values);
}

void DynoSettingsLossModelEditor::updateFields()
{
    LossModelFields::show(fields, lossModel);
}
