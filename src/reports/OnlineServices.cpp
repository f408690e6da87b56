/*
 * Builds the e-mail settings page, fills mail templates from the loaded runs and carries one
 * message at a time to the server. sendEmail creates the message and its client, and the client's
 * signals then drive the rest: slot_smtpReadyConnected logs in, slot_smtpAuthenticated hands over
 * the message and slot_mailSent reports success. Success, a client error and a stage time-out all
 * pass through endSending, which drops the client, message and attachment and sets sendingStage
 * back to 0, so that the next message is accepted. Reports and test mails have their templates run
 * through expandTemplate first; sendFileByEmail sends its text as given.
 */
#include "reports/OnlineServices.h"

#include "app/MySettings.h"
#include "lib/Tools.h"
#include "reports/AbstractReportSource.h"
#include "reports/EmailAddress.h"
#include "reports/FieldValueText.h"
#include "reports/MimeAttachment.h"
#include "reports/MimeHtml.h"
#include "reports/MimeMessage.h"
#include "reports/ReportFieldCatalogue.h"
#include "reports/TemplateCommand.h"
#include "runs/RunData.h"

#include <QComboBox>
#include <QDebug>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHostAddress>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <climits>

namespace {
// Not owned: the constructor of the first page sets it and the destructor of that same page clears
// it.
OnlineServices* onlineServicesPage = nullptr;

// The breaks are taken out, not replaced by spaces, so two lines "a" and "b" become "ab".
QString withoutLineBreaks(QString text)
{
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text;
}

// A server may answer with thousands of lines: a box of them all would be taller than any screen.
QString firstReplyLines(const QString& text)
{
    constexpr qsizetype shownLines = 20;
    const qsizetype lines = text.count(QLatin1Char('\n')) + 1;
    if (lines <= shownLines)
        return text;
    // Starting at -1 makes the first search begin at index 0. More than 20 lines means at least 20
    // breaks, so each search finds one. With 25 lines, cut ends on the 20th break, which is kept
    // so that the note about 5 more lines stands on a line of its own.
    qsizetype cut = -1;
    for (qsizetype i = 0; i < shownLines; ++i)
        cut = text.indexOf(QLatin1Char('\n'), cut + 1);
    return text.left(cut + 1) + OnlineServices::tr("… and %n more lines.", nullptr, int(lines - shownLines));
}
} // namespace

OnlineServices::OnlineServices(QWidget* parent)
    : QWidget(parent)
{
    // A second page does not take over from the first: instance() goes on returning the one built
    // earliest.
    if (!onlineServicesPage)
        onlineServicesPage = this;

    auto* pageLayout = new QFormLayout(this);
    auto* group = new QGroupBox(tr("Email"), this);
    pageLayout->addRow(group);
    auto* form = new QFormLayout(group);

    serverName = new QLineEdit(group);
    serverName->setObjectName(QStringLiteral("lineEdit_mail_serverName"));
    port = new QSpinBox(group);
    port->setObjectName(QStringLiteral("spinBox_mail_port"));
    port->setRange(0, 65535);
    // The default port and the default security belong together, as 465 expects TLS from the first
    // byte. Nothing here links the two fields, so choosing another security leaves the port as it
    // is.
    port->setValue(465);
    port->setToolTip(tr("Typical ports:\nPlain: 25\nSecure (SSL): 465\nSecure (STARTTLS): 587"));
    security = new QComboBox(group);
    security->setObjectName(QStringLiteral("comboBox_mail_security"));
    // sendEmail passes the index of the chosen entry to SmtpClient as the connection type, so the
    // entries must stay in the order of that enumeration. A translated text may change freely, its
    // place may not.
    security->addItems({tr("None"), tr("SSL/TLS"), tr("STARTTLS")});
    security->setCurrentIndex(SmtpClient::SslConnection);
    userName = new QLineEdit(group);
    userName->setObjectName(QStringLiteral("lineEdit_mail_userName"));
    password = new QLineEdit(group);
    password->setObjectName(QStringLiteral("lineEdit_mail_password"));
    password->setEchoMode(QLineEdit::Password);
    auto* testButton = new QPushButton(tr("Test email"), group);
    yourEmail = new QLineEdit(group);
    yourEmail->setObjectName(QStringLiteral("lineEdit_mail_yourEmail"));
    titleTemplate = new QLineEdit(group);
    titleTemplate->setObjectName(QStringLiteral("lineEdit_mail_title"));
    titleTemplate->setText(defaultTitleTemplate());
    auto* templateLabel = new QLabel(tr("Email template"), group);
    templateLabel->setAlignment(Qt::AlignCenter);
    auto* insertButton = new QPushButton(tr("Insert item"), group);
    bodyTemplate = new QPlainTextEdit(group);
    bodyTemplate->setObjectName(QStringLiteral("textEdit_mail_template"));
    bodyTemplate->setPlainText(defaultBodyTemplate());

    form->addRow(tr("Server name"), serverName);
    form->addRow(tr("Port"), port);
    form->addRow(tr("Security"), security);
    form->addRow(tr("Username"), userName);
    form->addRow(tr("Password"), password);
    form->addRow(testButton);
    form->addRow(tr("Your email"), yourEmail);
    form->addRow(tr("Title template"), titleTemplate);
    form->addRow(templateLabel);
    form->addRow(insertButton);
    form->addRow(bodyTemplate);

    connect(testButton, &QPushButton::clicked, this, &OnlineServices::slot_testEmail);
    connect(insertButton, &QPushButton::clicked, this, &OnlineServices::slot_insertItem);

    // One timer serves all stages, as only one of them runs at a time.
    stageTimer = new QTimer(this);
    stageTimer->setSingleShot(true);
    connect(stageTimer, &QTimer::timeout, this, &OnlineServices::slot_mailTimeout);

    // By now each field has its object name and its default value; keep the binding after both.
    MySettings& settings = MySettings::instance();
    settings.bindLineEdit(serverName);
    settings.bindSpinBox(port);
    settings.bindComboBox(security);
    settings.bindLineEdit(userName);
    settings.bindPasswordLineEdit(password);
    settings.bindLineEdit(yourEmail);
    settings.bindLineEdit(titleTemplate);
    settings.bindPlainTextEdit(bodyTemplate);
}

OnlineServices::~OnlineServices()
{
    // Runs while the child widgets and the timer still exist, as QWidget deletes its children only
    // after this body. A message still under way is dropped without a box.
    endSending();
    if (onlineServicesPage == this)
        onlineServicesPage = nullptr;
}

OnlineServices* OnlineServices::instance()
{
    return onlineServicesPage;
}

QString OnlineServices::defaultTitleTemplate()
{
    return QStringLiteral("YourCompany - test report for ${project_info 0 customerName}");
}

QString OnlineServices::defaultBodyTemplate()
{
    // Compiled into the program as a Qt resource. Without it the template field starts empty and
    // only the debug log tells.
    QFile file(QStringLiteral(":/resources/mailTemplate.html"));
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug() << Q_FUNC_INFO << "built-in mail template missing";
        return QString();
    }
    return QString::fromUtf8(file.readAll());
}

void OnlineServices::setStageTimeouts(int connectMs, int loginMs, int sendMs)
{
    // Read when a stage starts, so a stage already running keeps the time-out it began with.
    connectTimeout = connectMs;
    loginTimeout = loginMs;
    sendTimeout = sendMs;
}

bool OnlineServices::isMailConfigured() const
{
    // The port always has a value and the user's own address is needed only by
    // sendReportToYourself, so neither is asked for here.
    return !serverName->text().isEmpty() && !userName->text().isEmpty() && !password->text().isEmpty();
}

// ---- sending ----------------------------------------------------------------------

void OnlineServices::sendEmail(const QString& recipients, const QString& subject, const QString& body,
                               const QString& attachment, std::unique_ptr<QTemporaryDir> attachmentFolder)
{
    // Stage 0 is the only idle one. On this and the other early return the attachment folder,
    // taken by value, is destroyed with the parameter, so a refused message leaves no temporary
    // folder behind.
    if (sendingStage != 0) {
        showInfo(tr("Mail system busy. Another message sending in progress."), this);
        return;
    }
    // Each address goes into an SMTP command: one the client would refuse is
    // named here, before anything is sent.
    QList<EmailAddress> addresses{EmailAddress(userName->text())};
    // Empty parts are skipped, so "a,,b" names two recipients. The user name stands first in the
    // list: it is checked like the others and then taken out again as the sender.
    const QStringList parts = recipients.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& part : parts)
        addresses.append(EmailAddress(part.trimmed()));
    for (const EmailAddress& address : std::as_const(addresses)) {
        if (!address.isSafe()) {
            qDebug() << Q_FUNC_INFO << "address refused" << address.getAddress();
            showError(tr("The e-mail address \"%1\" contains a line break, \"<\" or \">\". The message was not "
                         "sent.")
                          .arg(address.shown()),
                      this);
            return;
        }
    }

    message = std::make_unique<MimeMessage>();
    message->setSender(addresses.takeFirst());
    for (const EmailAddress& address : std::as_const(addresses))
        message->addRecipient(address);
    message->setSubject(withoutLineBreaks(subject));
    message->addPart(std::make_unique<MimeHtml>(body));
    if (!attachment.isEmpty()) {
        // The part gets only a plain pointer, so the file is kept in a member for as long as the
        // message exists.
        attachmentFile = std::make_unique<QFile>(attachment);
        message->addPart(std::make_unique<MimeAttachment>(attachmentFile.get()));
    }
    attachmentDir = std::move(attachmentFolder);

    // A new client for each message: the signal connections made below and in the later stages
    // therefore never pile up from one message to the next.
    client = new SmtpClient(serverName->text(), port->value(), security->currentIndex(), this);
    if (!caCertificates.isEmpty())
        client->addCaCertificates(caCertificates);
    // Stages are 1 for connecting, 2 for logging in and 3 for sending; slot_mailTimeout words its
    // error by them. The stage, the signal connections and the progress window are all in place
    // before connectToHost, so that even an immediate error finds everything it has to end.
    startStage(1, connectTimeout);
    connect(client, &SmtpClient::readyConnected, this, &OnlineServices::slot_smtpReadyConnected);
    connect(client, &SmtpClient::error, this, &OnlineServices::slot_smtpError);
    showSendingProgress();
    client->connectToHost();
}

void OnlineServices::sendReport(const QString& recipients, const QString& attachment,
                                std::unique_ptr<QTemporaryDir> attachmentFolder)
{
    // sendEmail checks this too, but only after the templates are expanded, which may open a box
    // of template errors for a message that cannot be sent anyway.
    if (sendingStage != 0) {
        showInfo(tr("Mail system busy. Another message sending in progress."), this);
        return;
    }
    const QString subject = expandedSubject();
    const QString body = expandTemplate(bodyTemplate->toPlainText(), HtmlValues);
    sendEmail(recipients, subject, body, attachment, std::move(attachmentFolder));
}

void OnlineServices::sendReportToYourself(const QString& attachment, std::unique_ptr<QTemporaryDir> attachmentFolder)
{
    // Goes the same way as any recipient list, so the field may hold several addresses separated
    // by commas.
    sendReport(yourEmail->text(), attachment, std::move(attachmentFolder));
}

void OnlineServices::sendFileByEmail(const QString& recipients, const QString& filePath, const QString& body)
{
    // The subject is the file name without its path. The body becomes the HTML part without
    // template expansion, and with no folder handed over the file itself stays on disk after
    // sending.
    sendEmail(recipients, QFileInfo(filePath).fileName(), body, filePath);
}

void OnlineServices::startStage(int newStage, int timeoutMs)
{
    sendingStage = newStage;
    // Starting a running timer restarts it, so the time-out of the stage before cannot fire into
    // this one.
    stageTimer->start(timeoutMs);
}

void OnlineServices::setStatus(const QString& text)
{
    // The label exists only while the progress window does; QPointer turns null if the window is
    // deleted by other means.
    if (statusLabel)
        statusLabel->setText(text);
}

void OnlineServices::showSendingProgress()
{
    progressWindow = new QDialog(this);
    progressWindow->setWindowTitle(tr("Sending Email"));
    progressWindow->setMinimumSize(300, 100);
    progressWindow->setModal(true);
    auto* layout = new QVBoxLayout(progressWindow);
    statusLabel = new QLabel(tr("Connecting..."), progressWindow);
    auto* bar = new QProgressBar(progressWindow);
    // An empty range makes Qt show a busy bar, as the stages tell no percentage.
    bar->setRange(0, 0);
    layout->addWidget(statusLabel);
    layout->addWidget(bar);
    progressWindow->show();
}

bool OnlineServices::serverIsLoopback() const
{
    const QString host = serverName->text().trimmed();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // Parses an address literal only and looks up no names: a host name other than localhost gives
    // a null address and counts as remote, even if it resolves to this machine.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

void OnlineServices::slot_smtpReadyConnected()
{
    // The slots are public and can be called with no message under way; then there is nothing to
    // log in to.
    if (!client)
        return;
    // AUTH LOGIN is only base64: on a plain link the password may go to this machine only.
    if (!client->isEncrypted() && !serverIsLoopback()) {
        showSendingError(tr("Password not sent: the connection is not encrypted. Choose SSL/TLS or STARTTLS."));
        return;
    }
    setStatus(tr("Authenticating..."));
    startStage(2, loginTimeout);
    connect(client, &SmtpClient::authenticated, this, &OnlineServices::slot_smtpAuthenticated);
    client->login(userName->text(), password->text());
}

void OnlineServices::slot_smtpAuthenticated()
{
    if (!client || !message)
        return;
    setStatus(tr("Sending..."));
    startStage(3, sendTimeout);
    connect(client, &SmtpClient::mailSent, this, &OnlineServices::slot_mailSent);
    client->sendMail(*message);
}

void OnlineServices::slot_mailSent()
{
    endSending();
    showInfo(tr("Email successfully sent"), this);
}

void OnlineServices::slot_mailTimeout()
{
    switch (sendingStage) {
    case 1:
        showSendingError(tr("Mail server connection timeout"));
        break;
    case 2:
        showSendingError(tr("Mail server authentication timeout"));
        break;
    case 3:
        showSendingError(tr("Mail sending timeout"));
        break;
    // Stage 0 has no message to report on, so this only makes sure that nothing is left over.
    default:
        endSending();
        break;
    }
}

void OnlineServices::slot_smtpError(SmtpClient::SmtpError e)
{
    QString text;
    switch (e) {
    case SmtpClient::ConnectionTimeoutError:
    case SmtpClient::ResponseTimeoutError:
        text = tr("SmtpClient timeout error");
        break;
    case SmtpClient::AuthenticationFailedError:
        text = tr("Mail authentication error");
        break;
    case SmtpClient::MailSendingError:
        text = tr("Mail sending error");
        break;
    case SmtpClient::ServerError:
        text = tr("Mail server error");
        break;
    case SmtpClient::ClientError:
        text = tr("Mail client error");
        break;
    case SmtpClient::SocketError:
        text = tr("Mail socket error");
        break;
    }
    QString details;
    // A range test on the enumeration: the values from AuthenticationFailedError to ClientError
    // get the server's reply code and text. Reordering SmtpError or adding a value between them
    // changes which errors show these details.
    if (client && e >= SmtpClient::AuthenticationFailedError && e <= SmtpClient::ClientError)
        details = QStringLiteral("Code: %1\n%2")
                      .arg(client->getResponseCode())
                      .arg(firstReplyLines(client->getResponseText()));
    qDebug() << Q_FUNC_INFO << text << details;
    showSendingError(text, details);
}

void OnlineServices::showSendingError(const QString& text, const QString& details)
{
    // The server this message went to: the page may name another by now.
    QString shown = text;
    if (client)
        shown += QLatin1Char('\n') + tr("Server: %1").arg(client->server());
    if (!details.isEmpty())
        shown += QLatin1Char('\n') + details;
    // The text is complete by now, as endSending drops the client it was read from. Ending before
    // the box opens also means the progress window is gone and a new message can be started.
    endSending();
    showError(shown, this);
}

void OnlineServices::endSending()
{
    if (stageTimer)
        stageTimer->stop();
    if (progressWindow) {
        progressWindow->close();
        progressWindow->deleteLater();
    }
    progressWindow = nullptr;
    statusLabel = nullptr;
    sendingStage = 0;
    if (client) {
        // Silenced first, so that nothing quit brings about can lead back into these slots. The
        // deletion is deferred because this often runs inside a slot called by one of the client's
        // own signals.
        client->blockSignals(true);
        client->quit();
        client->deleteLater();
        client = nullptr;
    }
    // The message goes before the file its attachment part points to, and the file is closed
    // before the folder holding it is removed.
    message.reset();
    attachmentFile.reset();
    // The report PDF holds customer data: its private folder goes with the message.
    attachmentDir.reset();
}

void OnlineServices::slot_testEmail()
{
    const QString recipient
        = QInputDialog::getText(this, tr("email"), tr("Test email recipient"), QLineEdit::Normal, userName->text());
    if (recipient.isEmpty())
        return;
    // Checked after the dialog, not before: the dialog runs its own event loop, in which another
    // message may have been started.
    if (sendingStage != 0) {
        showInfo(tr("Mail system busy. Another message sending in progress."), this);
        return;
    }
    const QString subject = expandedSubject();
    sendEmail(recipient, subject, expandTemplate(bodyTemplate->toPlainText(), HtmlValues), QString());
}

// ---- templates --------------------------------------------------------------------

QString OnlineServices::expandedSubject()
{
    return withoutLineBreaks(expandTemplate(titleTemplate->text(), PlainValues));
}

QString OnlineServices::expandTemplate(const QString& text, ValueFormat format)
{
    QString result;
    // Told in one box at the end: a template with thousands of bad commands must not open thousands.
    QStringList errors;
    // Everything before p is dealt with. Each pass copies the plain text up to the next command
    // and then moves p past that command, or just past its "${" when the command is faulty.
    qsizetype p = 0;
    while (p < text.size()) {
        qsizetype opening = -1;
        qsizetype closing = -1;
        const TemplateCommand::Search search = TemplateCommand::find(text, p, &opening, &closing);
        if (search == TemplateCommand::NoCommand) {
            result += text.mid(p);
            break;
        }
        result += text.mid(p, opening - p);
        if (search == TemplateCommand::Unterminated) {
            errors.append(QString::number(opening) + QStringLiteral(" Error parsing file"));
            break;
        }
        // Leaves out the "${" and the "}": for "${run_info 0 name}" opening is 0 and closing 17,
        // so 15 characters from index 2 are split into three words.
        const QStringList words = TemplateCommand::splitWords(text.mid(opening + 2, closing - opening - 2));
        const QString& name = words.first();
        const qsizetype position = opening + 2;
        if (name != QLatin1String("run_info") && name != QLatin1String("project_info")) {
            qDebug() << Q_FUNC_INFO << "Unknown command" << words;
            // An unknown command vanishes from the result, with no entry in the error box.
            p = closing + 1;
            continue;
        }
        if (words.size() < 3) {
            errors.append(QStringLiteral("%1 %2 syntax error. Usage: ${%2 runNumber keyName}").arg(position).arg(name));
            // Going on right after the "${" keeps the faulty command visible in the result:
            // "${run_info 3}" comes out as "run_info 3}". It also lets a further command inside it
            // be found.
            p = position;
            continue;
        }
        const bool runField = name == QLatin1String("run_info");
        const QString& key = words.at(2);
        bool isNumber = false;
        int row = words.at(1).toInt(&isNumber);
        if (!isNumber)
            row = 0;
        RunData* run
            = isNumber && reportSource && row >= 0 && row < reportSource->runCount() ? reportSource->run(row) : nullptr;
        // Without such a run a placeholder shows what was asked for: with three runs loaded,
        // "${run_info 5 name}" gives "RI(5,name)". A run number that is not a number is shown as
        // 0. The key is not looked up in this case, so a misspelt one is reported only once the
        // run exists.
        if (!run) {
            result += QStringLiteral("%1(%2,%3)")
                          .arg(runField ? QStringLiteral("RI") : QStringLiteral("PI"))
                          .arg(row)
                          .arg(key);
            p = closing + 1;
            continue;
        }
        // Field ids count within their own table, so the table chosen here must match the cast and
        // the getter used below.
        const ReportFieldCatalogue::Table table = runField ? RunFieldTexts::RunTable : RunFieldTexts::ProjectTable;
        const int id = ReportFieldCatalogue::fieldId(table, key);
        if (id < 0) {
            errors.append(QStringLiteral("%1 %2 key not found %3").arg(position).arg(name, key));
            p = position;
            continue;
        }
        const QVariant value
            = runField ? run->getRunInfo(RunListFieldId(id)) : run->getProjectInfo(ProjectListFieldId(id));
        const QString valueText = FieldValueText::format(value, ReportFieldCatalogue::descriptor(table, id));
        // Names and notes come from users and run files: never markup in a body.
        result += format == HtmlValues ? valueText.toHtmlEscaped() : valueText;
        p = closing + 1;
    }
    if (!errors.isEmpty()) {
        // With 13 errors the box lists ten and adds that there are 3 more.
        constexpr qsizetype shownErrors = 10;
        QString message = errors.mid(0, shownErrors).join(QLatin1Char('\n'));
        if (errors.size() > shownErrors)
            message += QLatin1Char('\n') + tr("… and %n more.", nullptr, int(errors.size() - shownErrors));
        showError(message, this);
    }
    return result;
}

void OnlineServices::slot_insertItem()
{
    bool ok = false;
    const QString item
        = QInputDialog::getItem(this, tr("Select item"), tr("Select item"),
                                {QStringLiteral("run_info"), QStringLiteral("project_info")}, 0, false, &ok);
    if (!ok)
        return;
    // Zero-based like the row expandTemplate reads, and not limited to the loaded runs, since a
    // template may be written before they are there.
    const int row = QInputDialog::getInt(this, tr("Run number"), tr("Run number in table (starts from 0)"), 0, 0,
                                         INT_MAX, 1, &ok);
    if (!ok)
        return;
    const bool runField = item == QLatin1String("run_info");
    const QStringList keys
        = ReportFieldCatalogue::userFieldKeys(runField ? RunFieldTexts::RunTable : RunFieldTexts::ProjectTable);
    const QString key = runField
        ? QInputDialog::getItem(this, tr("Run property"), tr("Select run property"), keys, 0, false, &ok)
        : QInputDialog::getItem(this, tr("Project property"), tr("Select project property"), keys, 0, false, &ok);
    if (!ok)
        return;
    // Goes in at the cursor of the body and replaces any selection there; the title template has
    // to be edited by hand.
    bodyTemplate->insertPlainText(QStringLiteral("${%1 %2 %3}").arg(item).arg(row).arg(key));
}
