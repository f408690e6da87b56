#pragma once
// Yes/No confirmation before projects are deleted. The check box decides whether
// the run files go too; its state is kept in the settings at every change, so
// the last choice is offered again. The caller sets the question and reads the
// box after an accepted exec().

#include <QDialog>

class QCheckBox;
class QLabel;

class ProjectDeleteDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ProjectDeleteDialog(QWidget* parent = nullptr);

    void setMessage(const QString& text);
    QString message() const;

    QLabel* messageLabel = nullptr;
    QCheckBox* deleteFilesCheckBox = nullptr;
};
