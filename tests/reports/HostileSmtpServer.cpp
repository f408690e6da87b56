/*
 * Launches a Python SMTP script as a child process and follows it through its standard output.
 * Both start() forms end in one launch, which copies the padding and line ends into the child's
 * environment, so the setters have to run first. readOutput() serves the wait for the port as well
 * as outcome().
 */
#include "HostileSmtpServer.h"

#include "MailTestServer.h"

#include <QProcessEnvironment>

HostileSmtpServer::~HostileSmtpServer()
{
    process.kill();
    process.waitForFinished(5000);
}

bool HostileSmtpServer::start(const QString& security, const QString& command, int lines, int length,
                              const QString& cert, const QString& key)
{
    QStringList args{qEnvironmentVariable("VARNIX_SOURCE_DIR") + "/tests/reports/smtp_hostile_server.py", security,
                     command, QString::number(lines), QString::number(length)};
    if (!cert.isEmpty())
        args << cert << key;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Hex carries arbitrary bytes through the environment: x becomes 78, CR LF becomes 0d0a.
    environment.insert(QStringLiteral("HOSTILE_PAD"), QString::fromLatin1(QByteArray(1, padding).toHex()));
    environment.insert(QStringLiteral("HOSTILE_EOL"), QString::fromLatin1(lineEnd.toHex()));
    environment.insert(QStringLiteral("HOSTILE_DIALOGUE_EOL"), QString::fromLatin1(dialogueLineEnd.toHex()));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(MailTestServer::python(), args);
    if (!process.waitForStarted(10000))
        return false;
    while (listenPort == 0 && process.waitForReadyRead(15000))
        readOutput();
    return listenPort > 0;
}

bool HostileSmtpServer::start(const QString& security, const QString& command, const QByteArray& reply,
                              const QString& cert, const QString& key)
{
    // Hex keeps line breaks out of the argument: "no" with CR LF for RCPT is passed as
    // RCPT=6e6f0d0a.
    return start(security, command + QLatin1Char('=') + QString::fromLatin1(reply.toHex()), 0, 0, cert, key);
}

QString HostileSmtpServer::outcome()
{
    readOutput();
    return end;
}

void HostileSmtpServer::readOutput()
{
    // Takes complete lines only; a partial one stays buffered until its end arrives. The first
    // line without PORT is kept as the outcome, later ones are dropped.
    while (process.canReadLine()) {
        const QString line = QString::fromUtf8(process.readLine().trimmed());
        if (line.startsWith(QLatin1String("PORT ")))
            listenPort = line.mid(5).toInt();
        else if (end.isEmpty())
            end = line;
    }
}
