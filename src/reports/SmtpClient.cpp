#include "reports/SmtpClient.h"

#include "reports/MimeMessage.h"

#include <QDebug>
#include <QHostAddress>
#include <QHostInfo>
#include <QSslConfiguration>
#include <QSslSocket>

namespace {

// Characters that make a box show other than what the server sent: control
// characters (a NUL or CR can cut or overwrite a line) and those that reorder
// the text around them (a right-to-left override reverses what is read).
bool isHiddenCharacter(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x061C || c == 0x200E || c == 0x200F
        || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// A reply's text with each such character as a visible escape ("\x1B",
// "\u202E"); the line breaks between its lines stay. Sized in a first pass: a
// reply of thousands of them would otherwise grow its copy step by step.
QString shownReplyText(const QByteArray& reply)
{
    const QString text = QString::fromUtf8(reply);
    const auto escaped = [](char16_t c) { return c != u'\n' && isHiddenCharacter(c); };
    qsizetype extra = 0;
    for (const QChar c : text)
        if (escaped(c.unicode()))
            extra += c.unicode() < 0x100 ? 3 : 5;
    if (extra == 0)
        return text;
    static constexpr char digits[] = "0123456789ABCDEF";
    QString shown;
    shown.reserve(text.size() + extra);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!escaped(u)) {
            shown += c;
            continue;
        }
        const int width = u < 0x100 ? 2 : 4;
        shown += QLatin1Char('\\');
        shown += QLatin1Char(width == 2 ? 'x' : 'u');
        for (int shift = 4 * (width - 1); shift >= 0; shift -= 4)
            shown += QLatin1Char(digits[(u >> shift) & 0xF]);
    }
    return shown;
}

} // namespace

SmtpClient::SmtpClient(const QString& host, int port, int connectionType, QObject* parent)
    : QObject(parent)
    , socket(new QSslSocket(this))
    , host(host)
    , port(port)
    , connectionType(connectionType)
{
    connect(socket, &QSslSocket::readyRead, this, &SmtpClient::slot_readyRead);
    connect(socket, &QSslSocket::encrypted, this, &SmtpClient::slot_encrypted);
    connect(socket, &QSslSocket::errorOccurred, this, &SmtpClient::slot_socketError);
    connect(socket, &QSslSocket::sslErrors, this, [this](const QList<QSslError>& errors) {
        QStringList texts;
        for (const QSslError& e : errors)
            texts << e.errorString();
        // Never ignored: the handshake fails and errorOccurred follows.
        qDebug() << "SmtpClient: TLS errors" << texts;
        responseText = texts.join(QLatin1Char('\n'));
    });
}

SmtpClient::~SmtpClient() = default;

void SmtpClient::addCaCertificates(const QList<QSslCertificate>& certificates)
{
    QSslConfiguration configuration = socket->sslConfiguration();
    configuration.addCaCertificates(certificates);
    socket->setSslConfiguration(configuration);
}

QString SmtpClient::server() const
{
    // An IPv6 address in brackets keeps the port apart.
    const QString shownHost = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return shownHost + QLatin1Char(':') + QString::number(port);
}

bool SmtpClient::isEncrypted() const
{
    return socket->isEncrypted();
}

void SmtpClient::connectToHost()
{
    state = Greeting;
    if (connectionType == SslConnection)
        socket->connectToHostEncrypted(host, quint16(port));
    else
        socket->connectToHost(host, quint16(port));
}

void SmtpClient::sendLine(const QByteArray& line)
{
    socket->write(line + "\r\n");
}

void SmtpClient::sendEhlo()
{
    QByteArray name = QHostInfo::localHostName().toLatin1();
    if (name.isEmpty() || name.contains(' '))
        name = "[127.0.0.1]";
    extensions.clear();
    sendLine("EHLO " + name);
}

bool SmtpClient::peerIsLoopback() const
{
    return socket->peerAddress().isLoopback();
}

void SmtpClient::login(const QString& userName, const QString& pass)
{
    // AUTH LOGIN is only base64: on a plain link the password goes to a local server only.
    if (!socket->isEncrypted() && !peerIsLoopback()) {
        fail(ClientError, 0, tr("Password not sent: the connection is not encrypted. Choose SSL/TLS or STARTTLS."));
        return;
    }
    user = userName.toUtf8();
    password = pass.toUtf8();
    state = AuthStart;
    sendLine("AUTH LOGIN");
}

void SmtpClient::sendMail(const MimeMessage& message)
{
    pendingRecipients.clear();
    // Every address goes into a command line: one with a line break, "<" or ">"
    // would add commands or parameters of its own.
    const auto refuse = [this](const EmailAddress& address) {
        fail(ClientError, 0, tr("Address refused (it contains a line break, \"<\" or \">\"): %1").arg(address.shown()));
    };
    if (!message.getSender().isSafe())
        return refuse(message.getSender());
    for (const EmailAddress& address : message.getRecipients()) {
        if (!address.isSafe())
            return refuse(address);
        pendingRecipients.append(address.getAddress().toUtf8());
    }
    messageData.clear();
    bool atLineStart = true;
    const bool written = message.write([this, &atLineStart](const QByteArray& lines) {
        // Dot stuffing: a line that starts with "." gets a second one.
        QByteArray out;
        out.reserve(lines.size() + 8);
        for (const char c : lines) {
            if (atLineStart && c == '.')
                out += '.';
            out += c;
            atLineStart = c == '\n';
        }
        messageData += out;
    });
    if (!written) {
        fail(ClientError, 0, tr("Attachment cannot be read"));
        return;
    }
    state = MailFrom;
    sendLine("MAIL FROM:<" + message.getSender().getAddress().toUtf8() + ">");
}

void SmtpClient::quit()
{
    if (socket->state() == QAbstractSocket::ConnectedState) {
        state = Quitting;
        sendLine("QUIT");
        socket->flush();
        socket->disconnectFromHost();
    } else {
        socket->abort();
    }
}

void SmtpClient::slot_readyRead()
{
    buffer += socket->readAll();
    const auto lineTooLong = [this] {
        return tr("The mail server %1 sent a reply line longer than %2 bytes. The connection was closed.")
            .arg(host)
            .arg(maxReplyLineBytes);
    };
    // Lines are taken from `start` on and the buffer cut once at the end: a chunk
    // of many short lines is read in one pass.
    qsizetype start = 0;
    qsizetype end;
    while ((end = buffer.indexOf('\n', start)) >= 0) {
        const qsizetype length = end - start - (end > start && buffer.at(end - 1) == '\r' ? 1 : 0);
        if (length > maxReplyLineBytes)
            return refuseReply(replyLineCount > 0 ? replyCode : buffer.mid(start, 3), lineTooLong());
        if (replyLineCount >= maxReplyLines)
            return refuseReply(replyCode,
                               tr("The mail server %1 sent a reply of more than %2 lines. The connection was closed.")
                                   .arg(host)
                                   .arg(maxReplyLines));
        const QByteArray line = buffer.mid(start, length);
        start = end + 1;
        if (replyLineCount++ == 0)
            replyCode = line.left(3);
        else
            replyText += '\n';
        // Each line's text after "250-" or "250 ".
        if (line.size() > 4)
            replyText.append(line.constData() + 4, line.size() - 4);
        if (state == Ehlo || state == EhloAfterTls)
            extensions << QString::fromUtf8(line.mid(4)).section(QLatin1Char(' '), 0, 0).toUpper();
        // "250-..." continues a reply, "250 ..." (or "250") ends it.
        if (line.size() < 3 || (line.size() > 3 && line.at(3) == '-'))
            continue;
        bool ok = false;
        responseCode = line.left(3).toInt(&ok);
        if (!ok)
            responseCode = 0;
        responseText = shownReplyText(replyText);
        clearReply();
        handleReply();
        // STARTTLS accepted: handleReply dropped the buffer.
        if (state == EhloAfterTls)
            return;
        if (failed)
            break;
    }
    buffer.remove(0, start);
    // What is left is the start of a line: longer than a line and its "\r", it is no reply.
    if (buffer.size() > maxReplyLineBytes + 1)
        refuseReply(replyLineCount > 0 ? replyCode : buffer.left(3), lineTooLong());
}

void SmtpClient::clearReply()
{
    replyText.clear();
    replyLineCount = 0;
    replyCode.clear();
}

void SmtpClient::refuseReply(const QByteArray& code, const QString& text)
{
    bool ok = false;
    responseCode = code.toInt(&ok);
    if (!ok)
        responseCode = 0;
    // Nothing more of this server is read: the connection goes at once, and what was kept of it with it.
    disconnect(socket, nullptr, this, nullptr);
    socket->abort();
    buffer.clear();
    clearReply();
    fail(ServerError, responseCode, text);
}

void SmtpClient::fail(SmtpError e, int code, const QString& text)
{
    if (failed)
        return;
    failed = true;
    responseCode = code ? code : responseCode;
    if (!text.isEmpty())
        responseText = text;
    // A reply may be thousands of lines: the box shows its start, and the log gets no more.
    constexpr qsizetype loggedChars = 2000;
    qDebug() << "void SmtpClient::fail(SmtpError, int, const QString&)" << e << responseCode
             << responseText.left(loggedChars) << "characters:" << responseText.size();
    state = Idle;
    emit error(e);
}

void SmtpClient::handleReply()
{
    const int code = responseCode;
    switch (state) {
    case Greeting:
        if (code != 220)
            return fail(ServerError, code, QString());
        state = Ehlo;
        sendEhlo();
        return;
    case Ehlo:
        if (code != 250)
            return fail(ServerError, code, QString());
        if (connectionType == TlsConnection) {
            if (!extensions.contains(QLatin1String("STARTTLS")))
                return fail(ClientError, code, tr("The server does not offer STARTTLS"));
            state = StartTls;
            sendLine("STARTTLS");
            return;
        }
        state = Idle;
        emit readyConnected();
        return;
    case StartTls:
        if (code != 220)
            return fail(ServerError, code, QString());
        // Nothing that came before the handshake counts after it: text sent behind
        // the "220" in plain would otherwise be read as if it came through TLS, and
        // the extensions are asked for again on the encrypted link.
        buffer.clear();
        clearReply();
        extensions.clear();
        state = EhloAfterTls;
        // The reply to EHLO after the handshake decides readiness (slot_encrypted).
        socket->startClientEncryption();
        return;
    case EhloAfterTls:
        if (code != 250)
            return fail(ServerError, code, QString());
        state = Idle;
        emit readyConnected();
        return;
    case AuthStart:
        if (code != 334)
            return fail(AuthenticationFailedError, code, QString());
        state = AuthUser;
        sendLine(user.toBase64());
        return;
    case AuthUser:
        if (code != 334)
            return fail(AuthenticationFailedError, code, QString());
        state = AuthPassword;
        sendLine(password.toBase64());
        return;
    case AuthPassword:
        password.fill('\0');
        password.clear();
        if (code != 235)
            return fail(AuthenticationFailedError, code, QString());
        state = Idle;
        emit authenticated();
        return;
    case MailFrom:
    case RcptTo:
        if (code != 250 && (state == MailFrom || code != 251))
            return fail(MailSendingError, code, QString());
        if (!pendingRecipients.isEmpty()) {
            state = RcptTo;
            sendLine("RCPT TO:<" + pendingRecipients.takeFirst() + ">");
            return;
        }
        state = Data;
        sendLine("DATA");
        return;
    case Data:
        if (code != 354)
            return fail(MailSendingError, code, QString());
        state = DataEnd;
        socket->write(messageData);
        socket->write(".\r\n");
        messageData.clear();
        return;
    case DataEnd:
        if (code != 250)
            return fail(MailSendingError, code, QString());
        state = Idle;
        emit mailSent();
        return;
    case Quitting:
    case Idle:
        return;
    }
}

void SmtpClient::slot_encrypted()
{
    if (state == EhloAfterTls)
        sendEhlo();
}

void SmtpClient::slot_socketError()
{
    if (state == Quitting)
        return;
    const QString text = responseText.isEmpty() || socket->error() != QAbstractSocket::SslHandshakeFailedError
        ? socket->errorString()
        : responseText;
    fail(SocketError, 0, text);
}
