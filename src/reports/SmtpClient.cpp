#include "reports/SmtpClient.h"

#include "reports/MimeMessage.h"

#include <QDebug>
#include <QHostAddress>
#include <QHostInfo>
#include <QSslConfiguration>
#include <QSslSocket>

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
    qsizetype end;
    while ((end = buffer.indexOf("\r\n")) >= 0 || (end = buffer.indexOf('\n')) >= 0) {
        const bool crlf = buffer.mid(end, 2) == "\r\n";
        const QString line = QString::fromUtf8(buffer.left(end));
        buffer.remove(0, end + (crlf ? 2 : 1));
        replyLines << line;
        // "250-..." continues a reply, "250 ..." (or "250") ends it.
        if (line.size() < 3 || (line.size() > 3 && line.at(3) == QLatin1Char('-')))
            continue;
        bool ok = false;
        responseCode = line.left(3).toInt(&ok);
        if (!ok)
            responseCode = 0;
        QStringList texts;
        for (const QString& l : std::as_const(replyLines))
            texts << l.mid(4);
        responseText = texts.join(QLatin1Char('\n'));
        if (state == Ehlo || state == EhloAfterTls)
            for (const QString& l : std::as_const(replyLines))
                extensions << l.mid(4).section(QLatin1Char(' '), 0, 0).toUpper();
        replyLines.clear();
        handleReply();
        if (failed || state == EhloAfterTls)
            return;
    }
}

void SmtpClient::fail(SmtpError e, int code, const QString& text)
{
    if (failed)
        return;
    failed = true;
    responseCode = code ? code : responseCode;
    if (!text.isEmpty())
        responseText = text;
    qDebug() << "void SmtpClient::fail(SmtpError, int, const QString&)" << e << responseCode << responseText;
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
        replyLines.clear();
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
