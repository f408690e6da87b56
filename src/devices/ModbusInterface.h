#pragma once
// One Modbus master link, RTU over a serial port or TCP to one server. It owns
// its functions and polls them in turn, one request at a time: the current
// function builds the request, the interface writes it, waits the function's
// response wait time (a TCP answer may end the wait early) and hands the
// answer back to the function, then asks the next one.
//
// Late answers never reach the next function: over TCP a frame of an older
// transaction is dropped and the wait goes on; over RTU, which has no
// transaction id, the port's input is discarded before every request, and
// after a failed answer (but a refusal by its own slave) the line is first
// left to fall quiet for a whole gap (LateAnswerGapMs, or the function's wait
// when longer), whatever arrives meanwhile being dropped and starting the gap
// again; once the failed request's whole late answer is in, a frame gap of
// quiet is enough. A busy slave hears no request, so a shorter wait would let
// its late answer arrive in the next request's wait. An answer is taken only
// where slave, function code, byte count and, for a write, the echoed address
// and value are those of its request.
//
// An answer is framed by its length: over TCP the header's, and bytes after
// the frame are kept for the next answer; over RTU the length the function's
// answer has, and bytes after it are dropped.

#include "devices/SerialCommDir.h"
#include "tables/AbstractParentItem.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QSerialPort>
#include <QString>
#include <QStringList>

#include <cstdint>

class AbstractParameterEditorDialog;
class ModbusFunction;
class QDomElement;
class QIODevice;
class QTcpSocket;
class QTimer;

class ModbusInterface : public AbstractParentItem
{
    Q_OBJECT
public:
    static constexpr int SerialLink = 0;
    static constexpr int TcpLink = 1;
    static constexpr int SerialWriteTimeoutMs = 1000;
    static constexpr int TcpWriteTimeoutMs = 2000;
    // A line that never falls quiet is given up on after this many gaps.
    static constexpr int MaxQuietRounds = 10;
    static constexpr int MinFrameGapMs = 5;
    // What is kept of late bytes to recognise the failed request's answer.
    static constexpr qsizetype MaxLateBytes = 512;
    // After a failed RTU answer the line must stay quiet this long (or one
    // response wait, when longer) before the next request: an answer later than
    // that past its own wait is not waited out.
    static constexpr int LateAnswerGapMs = 1000;

    ModbusInterface();
    // The link settings of other, no functions.
    ModbusInterface(const ModbusInterface& other);
    ~ModbusInterface() override;

    // ---- link settings ----
    QString name;
    int type = SerialLink;
    QString serialPort;
    int baudrate = 9600;
    int dataBits = 8;
    int parity = 0;   // QSerialPort::Parity
    int stopBits = 1; // 1 one, 2 two, 3 one and a half
    int flowControl = 0;
    QString tcpAddress;
    int tcpPort = 502;

    // ---- run-time state ----
    QList<ModbusFunction*> functions; // owned
    QPointer<ModbusFunction> currentFunction;
    int currentIndex = -1;
    qint64 requestTime = 0;
    // Set while edited settings are copied in; nothing is polled meanwhile.
    bool updatingSettings = false;
    bool removed = false;
    bool discardNextAnswer = false;
    int lastSerialError = 0;
    int lastTcpError = -1;
    QByteArray tcpReceiveBuffer;
    quint16 transactionCounter = 1;
    QByteArray lastRequest;

    AbstractParameterEditorDialog* editorDialog() override;
    // True keeps the interface: one of its functions is still in use.
    bool confirmRemoval() override;

    void activate(QStringList& namesInUse);
    void deactivate();
    void copySettings(const ModbusInterface& other);
    void parseDomElement(const QDomElement& element, QStringList namesInUse, bool analysisMode);
    void writeDomElement(QDomElement& element) const;
    // "SERIAL: COM3-9600-8-N-1" or "TCP: 192.168.1.10:502".
    QString linkDescription() const;
    QString connectionDescription() const { return linkDescription(); }

    QIODevice* ioDevice() const { return device; }
    QSerialPort* serialPortObject() const { return port; }
    QTcpSocket* tcpSocketObject() const { return socket; }
    bool isWaitingForAnswer() const;
    // True while a serial line is left to fall quiet after a failed answer.
    bool isWaitingForQuietLine() const;

signals:
    void signal_newDataToLog(SerialCommDir direction, QByteArray data, qint64 operationTime = 0);
    void signal_newData(double data, uint8_t channelId, qint64 timestamp);
    void signal_socketError(QString error);

public slots:
    void slot_interfaceInit();
    void slot_socketError(QSerialPort::SerialPortError serialPortError);
    void slot_writeCheck();
    void slot_readCheck();
    void slot_tcpConnected();
    void slot_tcpDisconnected();
    void slot_tcpReadReady();

private slots:
    void slot_tcpError(QAbstractSocket::SocketError e);

private:
    void openLink();
    void closeLink();
    void pollNext();
    void sendRequest(const QByteArray& request);
    void startReadCheck();
    void handleAnswer(QByteArray answer);
    void slot_quietCheck();
    void slot_serialReadReady();
    void startQuietWait();
    void takeLateBytes();
    int frameGapMs() const;
    // True for a transaction id of a request sent before the current one.
    bool isEarlierTransaction(quint16 id) const;
    static int lateAnswerGapMs(int responseWaitMs);

    QSerialPort* port = nullptr;
    QTcpSocket* socket = nullptr;
    QPointer<QIODevice> device;
    QTimer* writeCheckTimer = nullptr;
    QTimer* readCheckTimer = nullptr;
    QTimer* quietTimer = nullptr;
    qint64 quietSince = 0;
    int quietGapMs = 0;
    QByteArray lateBytes;
    qint64 writeStartTime = 0;
    qint64 readStartTime = 0;
    bool reportedWideIndex = false;
};
