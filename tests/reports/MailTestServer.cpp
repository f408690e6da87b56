/*
 * Provides two SMTP counterparts for tests. MailTestServer runs a Python script as a child
 * process, learns its port from standard output and exchanges results through files in a temporary
 * folder. BareSmtpListener works inside the test process on Qt sockets, so it accepts and answers
 * only while an event loop or a socket wait runs.
 */
#include "MailTestServer.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>

MailTestServer::~MailTestServer()
{
    process.kill();
    process.waitForFinished(5000);
}

QString MailTestServer::python()
{
    // The Debian interpreter has the Debian packages, whatever python3 is first on PATH.
    for (const QString& candidate : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        QProcess probe;
        // Importing the package is the test itself: an interpreter that is absent, hangs for ten
        // seconds or lacks aiosmtpd fails the condition below, and the next candidate is tried.
        probe.start(candidate, {QStringLiteral("-c"), QStringLiteral("import aiosmtpd")});
        if (probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
            return candidate;
    }
    return QString();
}

bool MailTestServer::makeCertificate(const QString& folder, QString* cert, QString* key)
{
    *cert = QDir(folder).filePath(QStringLiteral("cert.pem"));
    *key = QDir(folder).filePath(QStringLiteral("key.pem"));
    QProcess openssl;
    // The address is also given as subjectAltName because TLS clients check an IP address against
    // that entry. With -nodes the key is written without a passphrase, so nothing prompts for one.
    // Both paths are set even when openssl fails.
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", *key, "-out", *cert, "-days", "1",
                   "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
    return openssl.waitForFinished(60000) && openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0;
}

bool MailTestServer::start(const QString& mode, const QString& cert, const QString& key)
{
    if (!out.isValid())
        return false;
    QStringList args{qEnvironmentVariable("VARNIX_SOURCE_DIR") + "/tests/reports/smtp_test_server.py", mode,
                     out.path()};
    if (!cert.isEmpty())
        args << cert << key;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(python(), args);
    if (!process.waitForStarted(10000))
        return false;
    // Each wait allows 15 seconds for new output, and other lines before the port line just
    // continue the loop. A child that exits or stays quiet without naming a port ends it with
    // false.
    while (process.waitForReadyRead(15000)) {
        while (process.canReadLine()) {
            const QByteArray line = process.readLine().trimmed();
            if (line.startsWith("PORT "))
                listenPort = line.mid(5).toInt();
        }
        if (listenPort > 0)
            return true;
    }
    return false;
}

QJsonObject MailTestServer::message(int n) const
{
    QFile file(out.filePath(QStringLiteral("message-%1.json").arg(n)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Content that does not parse as a JSON object also gives an empty object, just like a file
    // that does not exist yet.
    return QJsonDocument::fromJson(file.readAll()).object();
}

bool MailTestServer::authTried() const
{
    return QFile::exists(out.filePath(QStringLiteral("auth.log")));
}

BareSmtpListener::BareSmtpListener(const QHostAddress& address, Answers answers)
    : server(new QTcpServer(this))
    , answers(answers)
{
    // Port 0 lets the system pick a free port, which port() reports afterwards. A failed listen
    // shows only in isListening().
    server->listen(address, 0);
    connect(server, &QTcpServer::newConnection, this, &BareSmtpListener::onConnection);
}

bool BareSmtpListener::isListening() const
{
    return server->isListening();
}

int BareSmtpListener::port() const
{
    return server->serverPort();
}

void BareSmtpListener::onConnection()
{
    while (QTcpSocket* socket = server->nextPendingConnection()) {
        socket->setParent(this);
        if (answers != Silent)
            socket->write("220 bare ESMTP\r\n");
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            while (socket->canReadLine()) {
                const QByteArray line = socket->readLine().trimmed();
                received.append(line);
                // Even a silent listener has recorded the line by now.
                if (answers == Silent)
                    continue;
                // Counts the lines since AUTH LOGIN. After EHLO, AUTH LOGIN makes two entries with
                // index 1, so the step is 0; the user name gives 1 and the password 2. Steps 0 and
                // 1 get a 334 prompt, step 2 gets 235. Without AUTH LOGIN the index is -1 and the
                // step means nothing, hence the contains() checks.
                const int loginStep = int(received.size()) - 1 - int(received.indexOf("AUTH LOGIN"));
                if (line.toUpper().startsWith("EHLO"))
                    socket->write("250-bare\r\n250 AUTH LOGIN\r\n");
                else if (answers == UntilLogin && received.contains("AUTH LOGIN") && loginStep < 2)
                    socket->write("334 go on\r\n");
                else if (answers == UntilLogin && received.contains("AUTH LOGIN") && loginStep == 2)
                    socket->write("235 welcome\r\n");
                // Anything else stays unanswered.
            }
        });
    }
}
