/*
 * Turns each message into one timestamped line and appends it to the log file, and in developer
 * mode to standard output. Qt's messages come in through logMessageHandler() and pass on to
 * write(). The file and its stream live in one lazily built static, reached through logState() and
 * guarded by logMutex. Its destructor raises a flag, after which opening fails and writing leaves
 * the file alone.
 */
#include "app/DebugLog.h"

#include "app/DynoApplication.h"

#include <QBasicMutex>
#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QTextStream>

#include <atomic>
#include <cstdio>

namespace {

// Constant-initialised and trivially destructible, so both stay usable while
// static objects are destroyed at exit.
QBasicMutex logMutex;
std::atomic<bool> logStateDestroyed{false};

struct LogState
{
    QFile file;
    QTextStream stream;

    ~LogState()
    {
        QMutexLocker locker(&logMutex);
        // Detaching flushes what the stream still buffers, so it has to come before the close.
        stream.setDevice(nullptr);
        file.close();
        logStateDestroyed = true;
    }
};

// Built on the first open, i.e. after the settings store, so it is destroyed first.
LogState* logState()
{
    if (logStateDestroyed)
        return nullptr;
    static LogState state;
    return &state;
}

} // namespace

QString DebugLog::dayFilePath(const QDate& day)
{
    return QDir(QDir::homePath()).absoluteFilePath(".varnix/log/" + day.toString("yyyy-MM-dd") + ".txt");
}

bool DebugLog::open(const QString& path)
{
    LogState* state = logState();
    if (!state)
        return false;
    QMutexLocker locker(&logMutex);
    state->stream.setDevice(nullptr);
    state->file.close();
    state->file.setFileName(path);
    // After a failed open the stream is attached to a closed file; write() therefore asks the
    // file, not the stream.
    const bool ok = state->file.open(QIODevice::WriteOnly | QIODevice::Append);
    state->stream.setDevice(&state->file);
    return ok;
}

void DebugLog::close()
{
    LogState* state = logState();
    if (!state)
        return;
    QMutexLocker locker(&logMutex);
    state->stream.setDevice(nullptr);
    state->file.close();
}

bool DebugLog::isOpen()
{
    LogState* state = logState();
    if (!state)
        return false;
    QMutexLocker locker(&logMutex);
    return state->file.isOpen();
}

QString DebugLog::formatLine(QtMsgType type, const QString& message, const QTime& time)
{
    QString text;
    switch (type) {
    case QtDebugMsg:
        text = QStringLiteral("Debug: %1").arg(message);
        break;
    case QtInfoMsg:
        text = QStringLiteral("Info: %1").arg(message);
        break;
    case QtWarningMsg:
        text = QStringLiteral("Warning: %1").arg(message);
        break;
    case QtCriticalMsg:
        text = QStringLiteral("Critical: %1").arg(message);
        break;
    case QtFatalMsg:
        text = QStringLiteral("Fatal: %1").arg(message);
        break;
    }
    // A QtWarningMsg "low oil" at 09:05:03.007 gives "09:05:03.007 Warning: low oil" and a line
    // end.
    return time.toString("hh:mm:ss.zzz") + ' ' + text + '\n';
}

void DebugLog::write(QtMsgType type, const QString& message)
{
    // Stamped before the lock is taken, so lines of competing threads can land slightly out of
    // time order.
    const QString line = formatLine(type, message, QTime::currentTime());
    // One lock for file and console, so lines of different threads never interleave.
    QMutexLocker locker(&logMutex);
    if (!logStateDestroyed) {
        // Not null here: the flag changes only under the lock that is held now.
        LogState* state = logState();
        if (state->file.isOpen()) {
            state->stream << line;
            // Both buffers are emptied after each line, so the last lines before a crash are in
            // the file.
            state->stream.flush();
            state->file.flush();
        }
    }
    if (DynoApplication::devMode) {
        const QByteArray utf8 = line.toUtf8();
        std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
        std::fflush(stdout);
    }
}

void logMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    DebugLog::write(type, message);
}
