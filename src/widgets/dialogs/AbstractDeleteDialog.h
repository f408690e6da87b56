#pragma once
// Yes/No confirmation before something is deleted. The check box decides
// whether the run files go too; its state is kept in the settings at every
// change, so the last choice is offered again. The caller sets the question and
// reads the box after an accepted exec().

#include <QDialog>

class QCheckBox;
class QLabel;

class AbstractDeleteDialog : public QDialog
{
    Q_OBJECT
public:
    void setMessage(const QString& text);
    QString message() const;

    QLabel* messageLabel = nullptr;
    QCheckBox* deleteFilesCheckBox = nullptr;

protected:
    // The check box's text and the object name its settings key is made of.
    AbstractDeleteDialog(QWidget* parent, const QString& deleteFilesText, const QString& checkBoxName);
};
