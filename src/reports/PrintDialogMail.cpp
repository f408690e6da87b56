// The preview's e-mail controls: the customer address with its history and the
// two send buttons, which hand the report PDF to the program's e-mail sender.
#include "reports/AbstractReportSource.h"
#include "reports/OnlineServices.h"
#include "reports/PrintDialog.h"

#include "app/MySettings.h"
#include "runs/RunData.h"
#include "widgets/buttons/LineEditWithHistory.h"

#include <QCloseEvent>
#include <QDebug>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolBar>

// Creates nothing when there is no configured sender, which is why the other methods test
// customerEmail and emailCustomerButton before using them.
void PrintDialog::addMailControls(QToolBar* toolbar)
{
    OnlineServices* mail = OnlineServices::instance();
    if (!mail || !mail->isMailConfigured())
        return;
    toolbar->addSeparator();
    toolbar->addWidget(new QLabel(tr("Customer email"), toolbar));
    customerEmail = new LineEditWithHistory(toolbar);
    customerEmail->setObjectName(QStringLiteral("customerEmailHistory"));
    customerEmail->setMinimumWidth(100);
    toolbar->addWidget(customerEmail);
    emailCustomerButton = new QPushButton(tr("Email to customer"), toolbar);
    emailCustomerButton->setObjectName(QStringLiteral("emailCustomerButton"));
    emailCustomerButton->setFocusPolicy(Qt::NoFocus);
    // Starts disabled because the field is empty; slot_customerEmailChanged enables it once the
    // text is a valid list.
    emailCustomerButton->setEnabled(false);
    toolbar->addWidget(emailCustomerButton);
    emailYourselfButton = new QPushButton(tr("Email to yourself"), toolbar);
    emailYourselfButton->setObjectName(QStringLiteral("emailYourselfButton"));
    emailYourselfButton->setFocusPolicy(Qt::NoFocus);
    toolbar->addWidget(emailYourselfButton);
    connect(emailCustomerButton, &QPushButton::clicked, this, &PrintDialog::slot_sendEmailCustomer);
    connect(emailYourselfButton, &QPushButton::clicked, this, &PrintDialog::slot_sendEmailYourself);
    connect(customerEmail, &QLineEdit::textChanged, this, &PrintDialog::slot_customerEmailChanged);
    // Bound after the connections, so that text the binding may put into the field already reaches
    // slot_customerEmailChanged.
    MySettings::instance().bindLineEditWithHistory(customerEmail);
}

// Keeps the bare pointer without owning it. The file names are built from it later, so the source
// must stay alive as long as the dialog can use it. The address is filled in only if
// addMailControls has already created the field.
void PrintDialog::setReportSource(const AbstractReportSource* source)
{
    reportSource = source;
    if (!customerEmail || !source || source->runCount() < 1)
        return;
    const RunData* run = source->run(0);
    const QString address = run ? run->getProjectInfo(ProjectField_customerEmail).toString() : QString();
    if (!address.isEmpty())
        customerEmail->setText(address);
}

// Accepts one or more addresses parted by commas, with optional spaces around each comma. The
// pattern is anchored at both ends, so one bad entry fails the whole list, as do an empty text, a
// trailing comma or a semicolon as separator. The last part of a domain needs at least two
// letters.
bool PrintDialog::isValidAddressList(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral(
            "^(\\s*([\\w\\.-]+@[\\w\\.-]+\\.[a-zA-Z]{2,})\\s*,\\s*)*([\\w\\.-]+@[\\w\\.-]+\\.[a-zA-Z]{2,})\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern.match(text).hasMatch();
}

void PrintDialog::slot_customerEmailChanged(QString email)
{
    if (emailCustomerButton)
        emailCustomerButton->setEnabled(isValidAddressList(email));
}

// Does not check the recipients again but relies on the button being enabled only for a valid
// list.
void PrintDialog::slot_sendEmailCustomer()
{
    OnlineServices* mail = OnlineServices::instance();
    if (!customerEmail || !mail)
        return;
    const QString recipients = customerEmail->text();
    // Comes before the PDF is made, so the address is remembered even when printing fails.
    customerEmail->addToHistory();
    const QString path = printToPdf();
    if (path.isEmpty())
        return;
    // The sender owns the PDF's folder from here on and removes it after the outcome.
    mail->sendReport(recipients, path, std::move(pdfFolder));
}

void PrintDialog::slot_sendEmailYourself()
{
    OnlineServices* mail = OnlineServices::instance();
    if (!mail)
        return;
    const QString path = printToPdf();
    if (path.isEmpty())
        return;
    // A path that is not empty means printToPdf has just filled pdfFolder, so the two belong
    // together.
    mail->sendReportToYourself(path, std::move(pdfFolder));
}

void PrintDialog::closeEvent(QCloseEvent* event)
{
    // Emitted before the base class rejects the dialog, so directly connected receivers run first.
    emit signal_closeEvent();
    QPrintPreviewDialog::closeEvent(event); // rejects, so a modal run ends
    // Comes last to override an ignore that the base class may have set on the event.
    event->accept();
}
