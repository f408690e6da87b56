/*
 * Keeps the run dialog's remembered choice apart from the project dialog's.
 */
#include "widgets/dialogs/RunDeleteDialog.h"

RunDeleteDialog::RunDeleteDialog(QWidget* parent)
    : AbstractDeleteDialog(parent, tr("Also delete run file"), QStringLiteral("checkbox_deleteFileOnRunDelete"))
{ }
