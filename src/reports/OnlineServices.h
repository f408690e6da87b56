#pragma once
// The "Email" page of the SETTINGS tab (SMTP account and mail templates) and
// the program's single e-mail sender. A message goes through the stages
// connect, log in and send, each with a time-out, one message at a time; a
// small window shows the stage and a box the outcome.

#include "reports/SmtpClient.h"

#include <QList>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QWidget>
#include <memory>

class AbstractReportSource;
class MimeMessage;
class QComboBox;
class QDialog;
class QFile;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QTemporaryDir;
class QTimer;

class OnlineServices : public QWidget
{
    Q_OBJECT
public:
    enum ValueFormat {
        HtmlValues, // field values escaped for an HTML body
        PlainValues // field values as they are (a subject line)
    };

    explicit OnlineServices(QWidget* parent = nullptr);
    ~OnlineServices() override;

    // The page the main window built; null before and after it.
    static OnlineServices* instance();

    // The loaded runs the templates read; none leaves every reference unresolved.
    void setReportSource(const AbstractReportSource* source) { reportSource = source; }

    bool isMailConfigured() const;
    // `attachmentFolder`, when given, holds the attachment and goes when the outcome is known.
    void sendEmail(const QString& recipients, const QString& subject, const QString& body, const QString& attachment,
                   std::unique_ptr<QTemporaryDir> attachmentFolder = {});
    void sendReport(const QString& recipients, const QString& attachment,
                    std::unique_ptr<QTemporaryDir> attachmentFolder = {});
    void sendReportToYourself(const QString& attachment, std::unique_ptr<QTemporaryDir> attachmentFolder = {});
    void sendFileByEmail(const QString& recipients, const QString& filePath, const QString& body);

    QString expandTemplate(const QString& text, ValueFormat format = HtmlValues);
    // The title template expanded as a subject: plain values, no line breaks.
    QString expandedSubject();

    int stage() const { return sendingStage; }
    // Test seams: shorter stage time-outs, and authorities to trust besides the system's.
    void setStageTimeouts(int connectMs, int loginMs, int sendMs);
    void addCaCertificates(const QList<QSslCertificate>& certificates) { caCertificates += certificates; }

    static QString defaultTitleTemplate();
    static QString defaultBodyTemplate();

public slots:
    void slot_testEmail();
    void slot_mailTimeout();
    void slot_smtpReadyConnected();
    void slot_smtpAuthenticated();
    void slot_mailSent();
    void slot_smtpError(SmtpClient::SmtpError e);
    void slot_insertItem();

private:
    void endSending();
    // Ends the sending; the box shows `text`, the server, then `details`.
    void showSendingError(const QString& text, const QString& details = QString());
    void showSendingProgress();
    void setStatus(const QString& text);
    void startStage(int newStage, int timeoutMs);
    bool serverIsLoopback() const;

    QLineEdit* serverName = nullptr;
    QSpinBox* port = nullptr;
    QComboBox* security = nullptr;
    QLineEdit* userName = nullptr;
    QLineEdit* password = nullptr;
    QLineEdit* yourEmail = nullptr;
    QLineEdit* titleTemplate = nullptr;
    QPlainTextEdit* bodyTemplate = nullptr;

    int sendingStage = 0;
    SmtpClient* client = nullptr;
    std::unique_ptr<MimeMessage> message;
    std::unique_ptr<QFile> attachmentFile;
    std::unique_ptr<QTemporaryDir> attachmentDir;
    QTimer* stageTimer = nullptr;
    QPointer<QDialog> progressWindow;
    QPointer<QLabel> statusLabel;

    const AbstractReportSource* reportSource = nullptr;
    QList<QSslCertificate> caCertificates;
    int connectTimeout = 15000;
    int loginTimeout = 15000;
    int sendTimeout = 60000;
};
