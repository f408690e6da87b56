/*
 * Runs a socat process that joins two pseudo-terminals and links them under names in a temporary
 * directory. The constructor starts socat, waits for both links and opens the instrument end
 * itself; the device end stays free for the code under test. An early return leaves valid false
 * and can leave instrumentPort null, so isValid() has to be checked before reading or answering.
 */
#include "SerialPtyPair.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

bool SerialPtyPair::socatAvailable()
{
    return !QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty();
}

namespace {
// Counted per process, so two pairs alive at once get different link names.
int pairCount = 0;
}

SerialPtyPair::SerialPtyPair()
    : number(++pairCount)
{
    if (!dir.isValid() || !socatAvailable())
        return;
    socat.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    socat.start(QStringLiteral("socat"),
                {QStringLiteral("pty,raw,echo=0,link=") + devicePath(),
                 QStringLiteral("pty,raw,echo=0,link=") + instrumentPath()});
    if (!socat.waitForStarted(3000))
        return;
    QDeadlineTimer deadline(5000);
    // A started process has not necessarily made its links yet, so both paths are polled every 10
    // ms for up to 5 s.
    while (!(QFileInfo::exists(devicePath()) && QFileInfo::exists(instrumentPath())) && !deadline.hasExpired())
        QThread::msleep(10);
    if (!QFileInfo::exists(devicePath()) || !QFileInfo::exists(instrumentPath()))
        return;
    instrumentPort = std::make_unique<QSerialPort>();
    instrumentPort->setPortName(instrumentPath());
    instrumentPort->setBaudRate(9600);
    valid = instrumentPort->open(QIODevice::ReadWrite);
}

SerialPtyPair::~SerialPtyPair()
{
    if (instrumentPort)
        instrumentPort->close();
    // Asks socat to end first and kills it only if it still runs after 2 s.
    if (socat.state() != QProcess::NotRunning) {
        socat.terminate();
        if (!socat.waitForFinished(2000)) {
            socat.kill();
            socat.waitForFinished(2000);
        }
    }
}

// Unique names: the serial port's lock file is named after the port's base name.
QString SerialPtyPair::devicePath() const
{
    return dir.filePath(QStringLiteral("device_%1_%2").arg(QCoreApplication::applicationPid()).arg(number));
}

QString SerialPtyPair::instrumentPath() const
{
    return dir.filePath(QStringLiteral("instrument_%1_%2").arg(QCoreApplication::applicationPid()).arg(number));
}

QByteArray SerialPtyPair::readAtInstrument(int count, int ms)
{
    QByteArray bytes;
    QDeadlineTimer deadline(ms);
    // Bytes past the count stay for the next read: a slow relay may deliver two commands at once.
    while (bytes.size() < count && !deadline.hasExpired()) {
        // Waiting runs the event loop, which QSerialPort needs to fill its read buffer.
        QTest::qWait(5);
        bytes += instrumentPort->read(count - bytes.size());
    }
    return bytes;
}

QByteArray SerialPtyPair::collectAtInstrument(int ms)
{
    QByteArray bytes;
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QTest::qWait(5);
        bytes += instrumentPort->readAll();
    }
    return bytes;
}

void SerialPtyPair::answer(const QByteArray& bytes)
{
    instrumentPort->write(bytes);
    instrumentPort->flush();
}
