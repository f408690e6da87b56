#pragma once
// Yes/No confirmation before projects are deleted, with the check box "Also delete run files".

#include "widgets/dialogs/AbstractDeleteDialog.h"

class ProjectDeleteDialog : public AbstractDeleteDialog
{
    Q_OBJECT
public:
    explicit ProjectDeleteDialog(QWidget* parent = nullptr);
};
