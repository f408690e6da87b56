/*
 * Runs the relay script as a child process and reads back what it recorded: the script gets the
 * server's port, a mode and a temporary folder, prints its own port as its first line, and
 * connections() and clientBytes() then read its two log files from that folder, afresh on each
 * call.
 */
#include "MariaDbRelay.h"

#include <QFile>
#include <QStandardPaths>

namespace {

QByteArray mariaDbRelayLog(const QString& path)
{
    // A log that does not exist yet reads as empty, so connections() gives 0 and clientBytes() no
    // bytes.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

MariaDbRelay::~MariaDbRelay()
{
    stop();
}

QString MariaDbRelay::start(int serverPort, Mode mode)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        return QStringLiteral("skip: python3 is missing: no relay");
    if (!folder.isValid())
        return QStringLiteral("no temporary folder");
    relay.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    relay.start(python,
                {qEnvironmentVariable("VARNIX_SOURCE_DIR") + "/tests/online/mariadb_relay.py",
                 QString::number(serverPort), mode == Mode::Pass ? "pass" : "strip", folder.path()});
    if (!relay.waitForStarted() || !relay.waitForReadyRead(10000))
        return QStringLiteral("the relay did not start");
    // The 10 s wait before this line ends as soon as the script prints.
    relayPort = relay.readLine().trimmed().toInt();
    return relayPort > 0 ? QString() : QStringLiteral("the relay gave no port");
}

void MariaDbRelay::stop()
{
    if (relay.state() != QProcess::NotRunning) {
        relay.kill();
        relay.waitForFinished();
    }
}

int MariaDbRelay::connections() const
{
    return int(mariaDbRelayLog(folder.path() + QStringLiteral("/connections.log")).count('\n'));
}

QByteArray MariaDbRelay::clientBytes() const
{
    return mariaDbRelayLog(folder.path() + QStringLiteral("/client.bin"));
}
