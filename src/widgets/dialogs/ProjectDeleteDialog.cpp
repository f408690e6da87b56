#include "widgets/dialogs/ProjectDeleteDialog.h"

#include "app/MySettings.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

ProjectDeleteDialog::ProjectDeleteDialog(QWidget* parent)
    : QDialog(parent)
{
    auto* layout = new QVBoxLayout(this);
    messageLabel = new QLabel(QStringLiteral("message"), this);
    // Names come from the database; never read them as markup.
    messageLabel->setTextFormat(Qt::PlainText);
    layout->addWidget(messageLabel);
    deleteFilesCheckBox = new QCheckBox(tr("Also delete run files"), this);
    deleteFilesCheckBox->setObjectName(QStringLiteral("checkbox_deleteFilesOnProjectDelete"));
    layout->addWidget(deleteFilesCheckBox);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Yes | QDialogButtonBox::No, this);
    layout->addWidget(buttons);
    MySettings::instance().bindCheckBox(deleteFilesCheckBox);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void ProjectDeleteDialog::setMessage(const QString& text)
{
    messageLabel->setText(text);
}

QString ProjectDeleteDialog::message() const
{
    return messageLabel->text();
}
