/*
 * Both button slots call the manager's applyPendingSetup first and then part ways: OK closes only
 * if validateInput returns false, Cancel runs slot_restoreBackups before rejecting.
 */
#include "tables/AbstractParameterEditorDialog.h"

#include "lib/Tools.h"
#include "tables/ParameterEditorManager.h"

#include <QDialogButtonBox>
#include <QLineEdit>

AbstractParameterEditorDialog::AbstractParameterEditorDialog(QWidget* parent)
    : QDialog(parent)
{
    editorManager = new ParameterEditorManager(this);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &AbstractParameterEditorDialog::slot_buttonBox_rejected);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &AbstractParameterEditorDialog::slot_buttonBox_accepted);
}

AbstractParameterEditorDialog::~AbstractParameterEditorDialog() = default;

bool AbstractParameterEditorDialog::validateInput()
{
    // False means no objection, so a dialog that does not override this accepts whatever was
    // entered.
    return false;
}

bool AbstractParameterEditorDialog::checkName()
{
    // Without a name row the name counts as empty, and the check refuses.
    const QString name = nameEdit ? nameEdit->text() : QString();
    if (name.isEmpty()) {
        showError(tr("Name cannot be empty"), this);
        return true;
    }
    // Case matters: with "Temp" in use, "temp" still passes.
    if (usedNames.contains(name, Qt::CaseSensitive)) {
        showError(tr("Channel with name ") + name + tr(" already exists"), this);
        return true;
    }
    return false;
}

void AbstractParameterEditorDialog::slot_buttonBox_accepted()
{
    editorManager->applyPendingSetup();
    if (validateInput())
        return;
    accept();
}

void AbstractParameterEditorDialog::slot_buttonBox_rejected()
{
    editorManager->applyPendingSetup();
    // Restoring comes after applying, so that the pending setup cannot land on top of the restored
    // values.
    editorManager->slot_restoreBackups();
    reject();
}
