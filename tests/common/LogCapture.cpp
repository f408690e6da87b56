/*
 * Gathers Qt log messages by installing a process-wide handler that appends text and type to two
 * shared lists under one mutex. Queries copy a list under that lock, then search the copy.
 */
#include "LogCapture.h"

#include <QMutex>

namespace {
QMutex mutex;
QStringList captured;
QList<QtMsgType> capturedTypes;

void handler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    QMutexLocker lock(&mutex);
    captured.append(message);
    capturedTypes.append(type);
}
} // namespace

LogCapture::LogCapture()
{
    // The lists outlive a capture, so an earlier one's lines go before the handler starts adding.
    clear();
    m_previous = qInstallMessageHandler(handler);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
}

QStringList LogCapture::lines() const
{
    QMutexLocker lock(&mutex);
    return captured;
}

QList<QtMsgType> LogCapture::types() const
{
    QMutexLocker lock(&mutex);
    return capturedTypes;
}

bool LogCapture::contains(const QStringList& parts) const
{
    // An empty list of parts matches as soon as one line exists.
    for (const QString& line : lines()) {
        bool all = true;
        for (const QString& p : parts)
            all = all && line.contains(p);
        if (all)
            return true;
    }
    return false;
}

int LogCapture::count(const QString& part) const
{
    int n = 0;
    for (const QString& line : lines())
        n += line.contains(part) ? 1 : 0;
    return n;
}

void LogCapture::clear()
{
    QMutexLocker lock(&mutex);
    captured.clear();
    capturedTypes.clear();
}
