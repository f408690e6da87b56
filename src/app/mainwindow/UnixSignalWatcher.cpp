/*
 * Turns Unix signals into a Qt signal. The handler writes the signal number as one byte into a
 * socket pair, and a notifier on the other end reads it from the event loop, where ordinary code
 * may run. The pair belongs to the whole process: the first watch() makes it and the destructor
 * closes it.
 */
#include "app/mainwindow/UnixSignalWatcher.h"

#include <QDebug>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int signalSockets[2] = {-1, -1};

// The write end is non-blocking, so a full socket drops the byte instead of stalling the
// interrupted thread.
void writeSignalNumber(int signalNumber)
{
    // write() may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // Async-signal-safe: nothing but a write of one byte.
    [[maybe_unused]] const ssize_t written = ::write(signalSockets[0], &byte, 1);
    errno = saved;
}
} // namespace

UnixSignalWatcher::UnixSignalWatcher(QObject* parent)
    : QObject(parent)
{ }

UnixSignalWatcher::~UnixSignalWatcher()
{
    struct sigaction action
    {
    };
    // Default handling returns before the sockets close, otherwise a late signal would write to a
    // closed or reused descriptor.
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int number : std::as_const(watched))
        sigaction(number, &action, nullptr);
    delete notifier;
    notifier = nullptr;
    if (signalSockets[0] >= 0) {
        ::close(signalSockets[0]);
        ::close(signalSockets[1]);
        signalSockets[0] = signalSockets[1] = -1;
    }
}

bool UnixSignalWatcher::watch(const QList<int>& signalNumbers)
{
    // Later calls reuse the pair and only add signals.
    if (signalSockets[0] < 0) {
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalSockets) != 0) {
            qWarning() << Q_FUNC_INFO << "socketpair failed:" << std::strerror(errno);
            return false;
        }
        ::fcntl(signalSockets[0], F_SETFL, O_NONBLOCK);
        ::fcntl(signalSockets[0], F_SETFD, FD_CLOEXEC);
        ::fcntl(signalSockets[1], F_SETFD, FD_CLOEXEC);
        notifier = new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, &UnixSignalWatcher::slot_readSignal);
    }
    struct sigaction action
    {
    };
    action.sa_handler = writeSignalNumber;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    bool ok = true;
    for (int number : signalNumbers) {
        if (sigaction(number, &action, nullptr) != 0) {
            qWarning() << Q_FUNC_INFO << "cannot handle signal" << number << std::strerror(errno);
            // One refused number makes the result false, yet the remaining ones are still
            // installed.
            ok = false;
            continue;
        }
        if (!watched.contains(number))
            watched.append(number);
    }
    return ok;
}

void UnixSignalWatcher::slot_readSignal()
{
    // One byte per delivered signal; the notifier fires again while more are queued.
    unsigned char byte = 0;
    if (::read(signalSockets[1], &byte, 1) == 1)
        emit signal_unixSignal(int(byte));
}
