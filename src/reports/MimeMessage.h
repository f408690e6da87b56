#pragma once
// A multipart/mixed message: sender, To recipients, subject and parts. The
// message owns its parts.

#include "reports/AbstractMimePart.h"
#include "reports/EmailAddress.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <vector>

class MimeMessage
{
public:
    MimeMessage();
    ~MimeMessage();

    void setSender(const EmailAddress& address) { sender = address; }
    void addRecipient(const EmailAddress& address) { recipients.append(address); }
    // CR and LF are removed: a subject is one header line.
    void setSubject(const QString& text);
    void addPart(std::unique_ptr<AbstractMimePart> part);

    const EmailAddress& getSender() const { return sender; }
    const QList<EmailAddress>& getRecipients() const { return recipients; }
    const QString& getSubject() const { return subject; }

    // Headers and parts, in CRLF lines; false when a part cannot be read.
    bool write(const AbstractMimePart::Sink& sink) const;

    // RFC 2047 encoded words for text that is not plain ASCII, else the text.
    static QByteArray encodeWords(const QString& text);

private:
    EmailAddress sender;
    QList<EmailAddress> recipients;
    QString subject;
    std::vector<std::unique_ptr<AbstractMimePart>> parts;
    QByteArray boundary;
};
