#pragma once
// Turns SIGINT and SIGTERM into a Qt signal on the GUI thread. The handler only
// writes the number into a socket pair; a notifier reads it in the event loop.

#include <QObject>

class QSocketNotifier;

class UnixSignalWatcher : public QObject
{
    Q_OBJECT
public:
    explicit UnixSignalWatcher(QObject* parent = nullptr);
    ~UnixSignalWatcher() override;

    // Installs the handlers; false (and logged) when the socket pair or a handler fails.
    bool watch(const QList<int>& signalNumbers);

signals:
    void signal_unixSignal(int signalNumber);

private slots:
    void slot_readSignal();

private:
    QSocketNotifier* notifier = nullptr;
    QList<int> watched;
};
