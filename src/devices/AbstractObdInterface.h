#pragma once
// The contract of an adapter that links the program to a vehicle's on-board
// diagnostics: its connection state and progress go out through the signals,
// slot_connectDevice starts the link. No adapter is part of this edition.

#include <QObject>
#include <QString>

class AbstractObdInterface : public QObject
{
    Q_OBJECT
public:
    static constexpr int DefaultBaudRate = 38400;

    explicit AbstractObdInterface(QObject* parent = nullptr);
    ~AbstractObdInterface() override = 0;

    // The link the adapter uses (a port name or an address).
    virtual void setLink(const QString& link) = 0;
    virtual QString link() const = 0;
    virtual bool isConnected() const = 0;
    // Asks the vehicle for one parameter (mode 01 PID).
    virtual void requestParameter(int pid) = 0;

    int baudRate = DefaultBaudRate;

signals:
    void signal_connectedSignal(bool connected);
    void signal_socketErrorTxt(QString text);
    void signal_socketStateTxt(QString text);
    void signal_whatsGoingOn(QString text);

public slots:
    virtual void slot_connectDevice() = 0;
    virtual void slot_disconnectDevice() = 0;
    void slot_socketConnected();
    void slot_socketDisconnected();
};
