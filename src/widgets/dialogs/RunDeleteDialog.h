#pragma once
// Yes/No confirmation before runs are deleted, with the check box "Also delete run file".

#include "widgets/dialogs/AbstractDeleteDialog.h"

class RunDeleteDialog : public AbstractDeleteDialog
{
    Q_OBJECT
public:
    explicit RunDeleteDialog(QWidget* parent = nullptr);
};
