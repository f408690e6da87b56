#pragma once
// One instrument on a serial port that answers commands. Once its port is
// open it sends its initialisation commands, then asks its channels in turn
// for as long as it is in service: write one command, wait a fixed time, read
// what has arrived, turn it into the channel's value, go on. The wait alone
// decides when a reply is read; nothing looks for its end.
//
// Runs on the GUI thread, driven by the write-check and reply timers and the
// port's error signal.

#include "devices/SerialCommDir.h"
#include "tables/AbstractParentItem.h"

#include <QByteArray>
#include <QList>
#include <QSerialPort>
#include <QString>
#include <QStringList>
#include <optional>

class QDomElement;
class QTimer;
class SerialInputChannel;

class SerialInputDevice : public AbstractParentItem
{
    Q_OBJECT
public:
    static constexpr int WriteCheckMs = 2;
    static constexpr int WriteTimeoutMs = 1000;
    // Live ids carry the device row and the channel index in 8 bits each.
    static constexpr int MaxLiveIndex = 255;

    SerialInputDevice();
    // Settings only: no channels, no port.
    SerialInputDevice(const SerialInputDevice& other);
    ~SerialInputDevice() override;

    AbstractParameterEditorDialog* editorDialog() override;
    // True refuses: a channel is in use and the user keeps it.
    bool confirmRemoval() override;

    void copySettings(const SerialInputDevice& other);
    void activate(QStringList& usedNames);
    void deactivate();

    void writeDomElement(QDomElement& element) const;
    // Channel names are made unique against usedNames and among themselves.
    void parseDomElement(const QDomElement& element, const QStringList& usedNames, bool analysisMode);

    // "9600-8-N-1".
    QString setupText() const;
    // What the import question lists: the port, its setup and the init commands.
    QString connectionDescription() const;

    void writeInitCommand(const QString& command);
    void writeDataCommand(const QString& command);
    void closeSerialPort();

    // The value of a reply for channel `channel` before scaling; none when
    // the reply holds no number of the reply format.
    std::optional<double> rawReplyValue(QByteArray reply, const SerialInputChannel& channel) const;
    // A wait in seconds as the reply timer takes it.
    static int waitMilliseconds(float seconds);
    // Latin-1 text or hexadecimal digits, then the line end.
    QByteArray commandBytes(const QString& command) const;

    QSerialPort* serialPortObject() const { return port; }
    int currentChannelIndex() const { return currentChannel; }
    bool isRemoved() const { return removed; }
    const QStringList& pendingInitialisation() const { return pendingInitCommands; }

    // Settings (the editor binds its rows to them; copySettings copies them).
    QString name;
    QString serialPort;
    int baudrate = 9600;
    int dataBits = 8;
    int parity = 0;
    int stopBits = 1;
    int flowControl = 0;
    QString initCommands;
    double initResponseWaitTime = 1.0;
    double dataResponseWaitTime = 0.1;
    int newLineType = 0;
    bool removeReplySpaces = false;
    bool removeReplyEcho = false;
    int replyFormat = 0;
    int commandFormat = 0;

    QList<SerialInputChannel*> channels;

    // Set by the table while it copies edited settings in: no channel commands go out.
    bool updatingSettings = false;

signals:
    void signal_newDataToLog(SerialCommDir direction, const QByteArray& data, qint64 operationTime = 0);
    void signal_newData(double data, quint8 channelId, qint64 timestamp);
    void signal_socketError(const QString& error);

public slots:
    void slot_deviceInit();

private slots:
    void slot_socketError(QSerialPort::SerialPortError serialPortError);
    void slot_writeCheck();
    void slot_readCheck();
    void writeCommand(const QString& command, float responseWaitTimeSI);

private:
    void openSerialPort();
    void sendNextCommand();
    void parseReply(const QByteArray& reply);
    void reportSocketError(const QString& text);

    QSerialPort* port = nullptr;
    QTimer* writeCheckTimer = nullptr;
    QTimer* replyTimer = nullptr;
    QStringList pendingInitCommands;
    int currentChannel = -1;
    qint64 writeStartTime = 0;
    qint64 commandWrittenTime = 0;
    qint64 replyWaitStartTime = 0;
    QByteArray lastCommandBytes;
    int lastSerialError = 0;
    bool removed = false;
    bool indexRangeLogged = false;
};
