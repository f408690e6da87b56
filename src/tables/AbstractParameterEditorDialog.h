#pragma once
// Base of the modal dialogs that edit one definition. The rows, built through
// editorManager, write every edit into the edited object at once; OK closes
// only when validateInput raises no objection, Cancel writes back the values
// the rows held when they were built. Escape and the close button reject
// without that restore: the tables edit a copy and drop it on Rejected.
//
// A concrete dialog sets its title, creates its form, hands it to the manager
// (editorManager->formLayout) before the first row, and places buttonBox.

#include <QDialog>
#include <QStringList>

class ParameterEditorManager;
class QDialogButtonBox;
class QLineEdit;

class AbstractParameterEditorDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AbstractParameterEditorDialog(QWidget* parent = nullptr);
    ~AbstractParameterEditorDialog() override;

    // Names of the other items of the table; filled by the caller.
    QStringList usedNames;
    ParameterEditorManager* editorManager = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
    // The name row's editor, when the dialog has one (needed by checkName).
    QLineEdit* nameEdit = nullptr;

    // True: the input is refused (the user has been told) and the dialog stays.
    virtual bool validateInput();
    // True when the name is empty or already in use (an error box says which).
    bool checkName();

private slots:
    void slot_buttonBox_accepted();
    void slot_buttonBox_rejected();
};
