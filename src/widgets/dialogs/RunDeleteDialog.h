#pragma once
// Yes/No confirmation before runs are deleted. The check box decides whether
// the run files go too; its state is kept in the settings at every change, so
// the last choice is offered again. The caller sets the question and reads the
// box after an accepted exec().

#include <QDialog>

class QCheckBox;
class QLabel;

class RunDeleteDialog : public QDialog
{
    Q_OBJECT
public:
    explicit RunDeleteDialog(QWidget* parent = nullptr);

    void setMessage(const QString& text);
    QString message() const;

    QLabel* messageLabel = nullptr;
    QCheckBox* deleteFilesCheckBox = nullptr;
};
