/*
 * Builds the shared delete confirmation: a message, an option check box and the Yes and No
 * buttons. Subclasses supply only the caption and object name through the protected constructor.
 */
#include "widgets/dialogs/AbstractDeleteDialog.h"

#include "app/MySettings.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

AbstractDeleteDialog::AbstractDeleteDialog(QWidget* parent, const QString& deleteFilesText, const QString& checkBoxName)
    : QDialog(parent)
{
    auto* layout = new QVBoxLayout(this);
    // Placeholder text until setMessage replaces it.
    messageLabel = new QLabel(QStringLiteral("message"), this);
    // Names come from the database; never read them as markup.
    messageLabel->setTextFormat(Qt::PlainText);
    layout->addWidget(messageLabel);
    deleteFilesCheckBox = new QCheckBox(deleteFilesText, this);
    // The name must be set before bindCheckBox, because the settings key is made from it.
    deleteFilesCheckBox->setObjectName(checkBoxName);
    layout->addWidget(deleteFilesCheckBox);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Yes | QDialogButtonBox::No, this);
    layout->addWidget(buttons);
    MySettings::instance().bindCheckBox(deleteFilesCheckBox);
    // Yes has an accepting role and No a rejecting one, so exec() returns Accepted only after Yes.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void AbstractDeleteDialog::setMessage(const QString& text)
{
    messageLabel->setText(text);
}

QString AbstractDeleteDialog::message() const
{
    return messageLabel->text();
}
