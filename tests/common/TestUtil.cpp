#include "TestUtil.h"

#include <QFile>
#include <QIODevice>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TestUtil {

bool fuzzyEqual(double a, double b, double relTol, double absTol)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    if (std::isinf(a) || std::isinf(b))
        return a == b;
    const double diff = std::fabs(a - b);
    if (diff <= absTol)
        return true;
    return diff <= relTol * std::max(std::fabs(a), std::fabs(b));
}

bool fuzzyEqual(const QList<double>& a, const QList<double>& b, double relTol, double absTol, QString* why)
{
    if (a.size() != b.size()) {
        if (why)
            *why = QStringLiteral("size %1 != %2").arg(a.size()).arg(b.size());
        return false;
    }
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!fuzzyEqual(a[i], b[i], relTol, absTol)) {
            if (why)
                *why = QStringLiteral("at %1: %2 != %3").arg(i).arg(a[i], 0, 'g', 17).arg(b[i], 0, 'g', 17);
            return false;
        }
    }
    return true;
}

bool fuzzyEqual(const QList<QPointF>& a, const QList<QPointF>& b, double relTol, double absTol, QString* why)
{
    if (a.size() != b.size()) {
        if (why)
            *why = QStringLiteral("size %1 != %2").arg(a.size()).arg(b.size());
        return false;
    }
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!fuzzyEqual(a[i].x(), b[i].x(), relTol, absTol) || !fuzzyEqual(a[i].y(), b[i].y(), relTol, absTol)) {
            if (why)
                *why = QStringLiteral("at %1: (%2, %3) != (%4, %5)")
                           .arg(i)
                           .arg(a[i].x(), 0, 'g', 17)
                           .arg(a[i].y(), 0, 'g', 17)
                           .arg(b[i].x(), 0, 'g', 17)
                           .arg(b[i].y(), 0, 'g', 17);
            return false;
        }
    }
    return true;
}

TemporaryHome::TemporaryHome()
{
    m_hadHome = qEnvironmentVariableIsSet("HOME");
    m_oldHome = qgetenv("HOME");
    qputenv("HOME", m_dir.path().toLocal8Bit());
}

TemporaryHome::~TemporaryHome()
{
    if (m_hadHome)
        qputenv("HOME", m_oldHome);
    else
        qunsetenv("HOME");
}

qint64 procStatusKb(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

} // namespace TestUtil

namespace TestUtil {

struct FifoGuard::State
{
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::atomic<bool> released{false};
    QList<QByteArray> paths;
    std::thread watcher;
};

FifoGuard::FifoGuard(int timeoutMs)
    : state(std::make_unique<State>())
{
    State* s = state.get();
    s->watcher = std::thread([s, timeoutMs] {
        std::unique_lock<std::mutex> lock(s->mutex);
        std::chrono::milliseconds wait(timeoutMs);
        // Until the guard ends: a reader released once may open a FIFO again.
        while (!s->done.wait_for(lock, wait, [s] { return s->finished; })) {
            // Opening for writing without blocking succeeds only while a reader has it open.
            for (const QByteArray& path : std::as_const(s->paths)) {
                const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    s->released = true;
                    ::close(fd);
                }
            }
            wait = std::chrono::milliseconds(100);
        }
    });
}

FifoGuard::~FifoGuard()
{
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->finished = true;
    }
    state->done.notify_all();
    state->watcher.join();
}

bool FifoGuard::make(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    if (::mkfifo(name.constData(), 0600) != 0)
        return false;
    std::lock_guard<std::mutex> lock(state->mutex);
    state->paths.append(name);
    return true;
}

bool FifoGuard::released() const
{
    return state->released;
}

} // namespace TestUtil
