/*
 * Gives project deletion its own check box name, hence its own remembered choice.
 */
#include "widgets/dialogs/ProjectDeleteDialog.h"

ProjectDeleteDialog::ProjectDeleteDialog(QWidget* parent)
    : AbstractDeleteDialog(parent, tr("Also delete run files"), QStringLiteral("checkbox_deleteFilesOnProjectDelete"))
{ }
