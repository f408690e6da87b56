/*
 * Asks for a password in a modal dialog: the constructor lays out field, echo switch and buttons,
 * then blocks until accept() or reject() sets the result.
 */
#include "app/access/PasswordDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

PasswordDialog::PasswordDialog(QWidget* parent, const QString& title, const QString& label)
    : QDialog(parent)
{
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(label, this));
    lineEdit = new QLineEdit(this);
    lineEdit->setEchoMode(QLineEdit::Password);
    layout->addWidget(lineEdit);
    auto* show = new QCheckBox(tr("Show password"), this);
    connect(show, &QCheckBox::toggled, this,
            [this](bool checked) { lineEdit->setEchoMode(checked ? QLineEdit::Normal : QLineEdit::Password); });
    layout->addWidget(show);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(minimumSizeHint());
    // Must stay last: exec() blocks until the dialog closes, so widgets or connections added after
    // it would come too late for the user.
    exec();
}

// Returns the typed text even after Cancel, so check result() first.
QString PasswordDialog::password() const
{
    return lineEdit->text();
}
