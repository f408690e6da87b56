#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;

// Password entry with hidden echo and a "Show password" switch. The
// constructor runs the dialog modally; read result() and password() after it.
class PasswordDialog : public QDialog
{
    Q_OBJECT
public:
    PasswordDialog(QWidget* parent, const QString& title, const QString& label);

    QString password() const;

private:
    QLineEdit* lineEdit = nullptr;
};
