#include "reports/SmtpClient.h"

#include "reports/MimeMessage.h"

#include <QDebug>
#include <QHostAddress>
#include <QHostInfo>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QStringDecoder>

namespace {

// Characters that make a box show other than what the server sent: controls (a
// NUL or CR can cut or overwrite a line), format characters (an override
// reverses what is read, a zero-width one hides itself), line and paragraph
// separators (they start a line of their own), and code points whose look no
// one can tell: surrogates, private-use and unassigned ones.
bool isHiddenCharacter(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
        return true;
    default:
        return false;
    }
}

// Calls `visit(c, units)` for each code point c of `text`, units being its UTF-16 units.
template<typename Visit> void forEachCodePoint(QStringView text, Visit&& visit)
{
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text.at(i);
        const bool pair = c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const qsizetype units = pair ? 2 : 1;
        visit(pair ? QChar::surrogateToUcs4(c, text.at(i + 1)) : char32_t(c.unicode()), text.mid(i, units));
        i += units;
    }
}

// Calls `visit(line, first)` for each line of a reply whose lines are joined by
// LF, decoded one at a time. A byte order mark at a line's start is a character
// like any other: it stays, and shows.
template<typename Visit> void forEachReplyLine(const QByteArray& reply, Visit&& visit)
{
    for (qsizetype start = 0;;) {
        const qsizetype end = reply.indexOf('\n', start);
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        const QString line = decoder(QByteArrayView(reply).sliced(start, (end < 0 ? reply.size() : end) - start));
        visit(line, start == 0);
        if (end < 0)
            return;
        start = end + 1;
    }
}

// Hex digits of an escape: "\x1B", "\u202E", "\U000E0001".
int escapeDigits(char32_t c)
{
    return c < 0x100 ? 2 : c < 0x10000 ? 4 : 8;
}

// A reply's lines (joined by LF) as one text, the lines joined by "\n" and each
// hidden character (a bare CR too) as a visible escape. Sized in a
// first pass: a reply of thousands of them would otherwise grow its copy step by
// step; decoded line by line, so that no decoded copy of the whole is made.
QString shownReplyText(const QByteArray& reply)
{
    qsizetype size = 0;
    forEachReplyLine(reply, [&size](const QString& line, bool first) {
        size += first ? 0 : 1;
        forEachCodePoint(line, [&size](char32_t c, QStringView units) {
            size += isHiddenCharacter(c) ? 2 + escapeDigits(c) : units.size();
        });
    });
    static constexpr char digits[] = "0123456789ABCDEF";
    QString shown;
    shown.reserve(size);
    forEachReplyLine(reply, [&shown](const QString& line, bool first) {
        if (!first)
            shown += QLatin1Char('\n');
        forEachCodePoint(line, [&shown](char32_t c, QStringView units) {
            if (!isHiddenCharacter(c)) {
                shown += units;
                return;
            }
            const int width = escapeDigits(c);
            shown += QLatin1Char('\\');
            shown += QLatin1Char(width == 2 ? 'x' : width == 4 ? 'u' : 'U');
            for (int shift = 4 * (width - 1); shift >= 0; shift -= 4)
                shown += QLatin1Char(digits[(c >> shift) & 0xF]);
        });
    });
    return shown;
}

// "250-..." continues a reply, "250 ..." or "250" ends it.
bool isReplyLine(const QByteArray& line)
{
    const auto digit = [&line](int i) { return line.at(i) >= '0' && line.at(i) <= '9'; };
    return line.size() >= 3 && digit(0) && digit(1) && digit(2)
        && (line.size() == 3 || line.at(3) == '-' || line.at(3) == ' ');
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
    // of many short lines is read in one pass. LF ends a line, with or without the
    // CR of a CR LF before it: some servers end their lines with a bare LF. A bare
    // CR is part of its line.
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
        if (!isReplyLine(line)) {
            // Its start names it in the box.
            constexpr qsizetype shownBytes = 100;
            return refuseReply(
                replyLineCount > 0 ? replyCode : line.left(3),
                tr("The mail server %1 sent a line that is no reply line: \"%2\". The connection was closed.")
                    .arg(host, shownReplyText(line.left(shownBytes))));
        }
        if (replyLineCount++ == 0) {
            replyCode = line.left(3);
        } else {
            replyText += '\n';
            replyCodesDiffer = replyCodesDiffer || line.left(3) != replyCode;
        }
        // Each line whole, its code too: no text of the server's can start a line of the box.
        replyText += line;
        if (state == Ehlo || state == EhloAfterTls)
            extensions << QString::fromUtf8(line.mid(4)).section(QLatin1Char(' '), 0, 0).toUpper();
        if (line.size() > 3 && line.at(3) == '-')
            continue;
        // The reply's code is its first line's; lines that disagree make no success,
        // whatever the last one says.
        responseCode = replyCode.toInt();
        responseText = shownReplyText(replyText);
        const bool codesAgree = !replyCodesDiffer;
        clearReply();
        handleReply(codesAgree);
        // STARTTLS accepted: handleReply dropped the buffer.
        if (state == EhloAfterTls)
            return;
        if (failed)
            break;
    }
    buffer.remove(0, start);
    // What is left is the start of a line: longer than a line and the CR of a CR LF, it is no reply.
    if (buffer.size() > maxReplyLineBytes + 1)
        refuseReply(replyLineCount > 0 ? replyCode : buffer.left(3), lineTooLong());
}

void SmtpClient::clearReply()
{
    replyText.clear();
    replyLineCount = 0;
    replyCode.clear();
    replyCodesDiffer = false;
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

void SmtpClient::handleReply(bool codesAgree)
{
    // A reply whose lines disagree matches no code a step waits for: the step fails
    // with the first line's code and every line.
    const int code = codesAgree ? responseCode : 0;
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
