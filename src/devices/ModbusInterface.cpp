#include "devices/ModbusInterface.h"

#include "devices/ModbusFunction.h"
#include "devices/ModbusInterfaceModel.h"
#include "lib/ModbusCrc16.h"
#include "lib/Tools.h"
#include "lib/UniqueNameSet.h"
#include "lib/XmlAttributes.h"

#include <QDateTime>
#include <QDebug>
#include <QDomDocument>
#include <QDomElement>
#include <QMetaEnum>
#include <QTcpSocket>
#include <QTimer>

namespace modbusinterfaceimpl {

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

bool rtuFrameHolds(const QByteArray& frame)
{
    const qsizetype n = frame.size();
    if (n < 4)
        return false;
    const quint16 crc = modbusCrc16(reinterpret_cast<const quint8*>(frame.constData()), quint16(n - 2));
    return quint8(frame.at(n - 2)) == (crc >> 8) && quint8(frame.at(n - 1)) == (crc & 0xFF);
}

// RTU frames carry no length: the answer is as long as its function's answer
// is, and bytes after a sound one (a driver's turn-around byte, noise) are no
// part of it. A second sound answer behind it may be the previous request's
// late answer followed by this one's; which is which cannot be told, so such a
// read is left whole (and fails).
QByteArray rtuAnswerOf(const QByteArray& bytes, const ModbusFunction* function)
{
    const qsizetype length = function ? function->rtuAnswerLength(bytes) : 0;
    if (length <= 0 || bytes.size() <= length || !rtuFrameHolds(bytes.left(length)))
        return bytes;
    const QByteArray rest = bytes.mid(length);
    const qsizetype next = function->rtuAnswerLength(rest);
    if (next > 0 && rest.size() >= next && rtuFrameHolds(rest.left(next)))
        return bytes;
    return bytes.left(length);
}

// One sound frame that is the function's slave refusing its request.
bool isExceptionAnswerOf(const QByteArray& bytes, const ModbusFunction* function)
{
    return function && bytes.size() == 5 && rtuFrameHolds(bytes) && int(quint8(bytes.at(0))) == function->slaveId
        && int(quint8(bytes.at(1))) == function->functionCode + 0x80;
}

// The length of the Modbus TCP frame at the start of bytes; 0 while it is incomplete.
qsizetype tcpFrameLength(const QByteArray& bytes)
{
    if (bytes.size() < 6)
        return 0;
    const qsizetype length = 6 + ((quint8(bytes.at(4)) << 8) | quint8(bytes.at(5)));
    return bytes.size() >= length ? length : 0;
}

} // namespace modbusinterfaceimpl

ModbusInterface::ModbusInterface()
    : writeCheckTimer(new QTimer(this))
    , readCheckTimer(new QTimer(this))
    , quietTimer(new QTimer(this))
{
    qRegisterMetaType<SerialCommDir>("SerialCommDir");
    // Every interface reports to the program-wide table, whichever table holds it.
    connect(this, &ModbusInterface::signal_newData, &ModbusInterfaceModel::processTable(),
            &ModbusInterfaceModel::slot_newInterfaceData);
    writeCheckTimer->setInterval(2);
    readCheckTimer->setSingleShot(true);
    quietTimer->setSingleShot(true);
    connect(quietTimer, &QTimer::timeout, this, &ModbusInterface::slot_quietCheck);
    connect(writeCheckTimer, &QTimer::timeout, this, &ModbusInterface::slot_writeCheck);
    connect(readCheckTimer, &QTimer::timeout, this, &ModbusInterface::slot_readCheck);
}

ModbusInterface::ModbusInterface(const ModbusInterface& other)
    : ModbusInterface()
{
    copySettings(other);
}

ModbusInterface::~ModbusInterface()
{
    writeCheckTimer->stop();
    readCheckTimer->stop();
    quietTimer->stop();
    qDeleteAll(functions);
    functions.clear();
    closeLink();
}

AbstractParameterEditorDialog* ModbusInterface::editorDialog()
{
    qDebug() << "virtual AbstractParameterEditorDialog* ModbusInterface::editorDialog()"
             << "not available in viewer";
    return nullptr;
}

bool ModbusInterface::confirmRemoval()
{
    return channelRefusesRemoval(functions);
}

void ModbusInterface::copySettings(const ModbusInterface& other)
{
    name = other.name;
    type = other.type;
    serialPort = other.serialPort;
    baudrate = other.baudrate;
    dataBits = other.dataBits;
    parity = other.parity;
    stopBits = other.stopBits;
    flowControl = other.flowControl;
    tcpAddress = other.tcpAddress;
    tcpPort = other.tcpPort;
}

// ---- service -----------------------------------------------------------------------------

void ModbusInterface::activate(QStringList& namesInUse)
{
    removed = false;
    openLink();
    if (port)
        pollNext();
    channelsIntoService(functions, namesInUse);
}

void ModbusInterface::deactivate()
{
    // Nothing is awaited out of service. A read check left running would make
    // the next poll wait for it once the interface is back, then drop the answer.
    writeCheckTimer->stop();
    readCheckTimer->stop();
    quietTimer->stop();
    discardNextAnswer = false;
    currentIndex = -1;
    removed = true;
    closeLink();
    channelsOutOfService(functions);
}

void ModbusInterface::slot_interfaceInit()
{
    openLink();
    if (port)
        pollNext();
}

void ModbusInterface::openLink()
{
    tcpReceiveBuffer.clear();
    // A new port has nothing left over to wait out.
    quietTimer->stop();
    closeLink();
    if (type != SerialLink) {
        if (tcpAddress.isEmpty())
            return;
        socket = new QTcpSocket(this);
        connect(socket, &QTcpSocket::connected, this, &ModbusInterface::slot_tcpConnected);
        connect(socket, &QTcpSocket::disconnected, this, &ModbusInterface::slot_tcpDisconnected);
        connect(socket, &QTcpSocket::readyRead, this, &ModbusInterface::slot_tcpReadReady);
        connect(socket, &QTcpSocket::errorOccurred, this, &ModbusInterface::slot_tcpError);
        lastTcpError = -1;
        socket->connectToHost(tcpAddress, quint16(tcpPort), QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
        device = socket;
        return;
    }
    if (serialPort.isEmpty())
        return;
    port = new QSerialPort(serialPort, this);
    port->setBaudRate(baudrate, QSerialPort::AllDirections);
    port->setDataBits(QSerialPort::DataBits(dataBits));
    port->setParity(QSerialPort::Parity(parity));
    port->setStopBits(QSerialPort::StopBits(stopBits));
    port->setFlowControl(QSerialPort::FlowControl(flowControl));
    lastSerialError = 0;
    connect(port, &QSerialPort::errorOccurred, this, &ModbusInterface::slot_socketError);
    connect(port, &QSerialPort::readyRead, this, &ModbusInterface::slot_serialReadReady);
    if (!port->open(QIODevice::ReadWrite)) {
        qDebug().noquote() << "void ModbusInterface::openLink()"
                           << QStringLiteral("Failed to open serial port ") + serialPort;
        port->close();
    }
    // Kept even when closed, so the first write reports the missing link.
    device = port;
}

void ModbusInterface::closeLink()
{
    device = nullptr;
    if (port) {
        port->disconnect(this);
        port->close();
        port->deleteLater();
        port = nullptr;
    }
    if (socket) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
        socket = nullptr;
    }
}

bool ModbusInterface::isWaitingForAnswer() const
{
    return readCheckTimer->isActive();
}

bool ModbusInterface::isWaitingForQuietLine() const
{
    return quietTimer->isActive();
}

// ---- poll cycle --------------------------------------------------------------------------

void ModbusInterface::pollNext()
{
    if (readCheckTimer->isActive() || quietTimer->isActive() || removed || updatingSettings)
        return;
    if (functions.isEmpty()) {
        currentIndex = -1;
        currentFunction = nullptr;
        return;
    }
    currentIndex = currentIndex + 1 >= functions.size() ? 0 : currentIndex + 1;
    currentFunction = functions.at(currentIndex);
    discardNextAnswer = false;
    const QByteArray request = currentFunction->buildRequest(type, transactionCounter);
    sendRequest(request);
}

void ModbusInterface::sendRequest(const QByteArray& request)
{
    if (!device || !device->isOpen()) {
        const QString text = QStringLiteral("Interface socket not available for writing");
        qDebug().noquote() << "void ModbusInterface::sendRequest(const QByteArray&)" << text;
        emit signal_socketError(text);
        return;
    }
    // Whatever a slave sent after an earlier wait ended is no answer to this request.
    if (port) {
        port->clear(QSerialPort::Input);
        port->readAll();
    }
    writeStartTime = modbusinterfaceimpl::nowMs();
    device->write(request);
    if (socket)
        socket->flush();
    lastRequest = request;
    writeCheckTimer->start();
    startReadCheck();
}

void ModbusInterface::startReadCheck()
{
    const int waitMs = currentFunction ? currentFunction->responseWaitMs() : 0;
    if (!device) {
        const QString text = QStringLiteral("Interface socket not available for reading");
        qDebug().noquote() << "void ModbusInterface::startReadCheck()" << text;
        emit signal_socketError(text);
        return;
    }
    readStartTime = modbusinterfaceimpl::nowMs();
    readCheckTimer->start(waitMs);
}

void ModbusInterface::slot_writeCheck()
{
    if (!device) {
        qDebug() << "void ModbusInterface::slot_writeCheck()"
                 << "Socket not available";
        writeCheckTimer->stop();
        return;
    }
    const qint64 now = modbusinterfaceimpl::nowMs();
    if (device->bytesToWrite() == 0) {
        writeCheckTimer->stop();
        emit signal_newDataToLog(SerialCommSent, lastRequest, now - writeStartTime);
        requestTime = now;
        return;
    }
    const int limit = socket ? TcpWriteTimeoutMs : SerialWriteTimeoutMs;
    if (now - writeStartTime > limit) {
        if (port)
            qDebug() << "void ModbusInterface::slot_writeCheck()"
                     << "Serial device write timeout" << name << serialPort;
        if (socket)
            qDebug() << "void ModbusInterface::slot_writeCheck()"
                     << "TCP socket write timeout" << tcpAddress << tcpPort;
        writeCheckTimer->stop();
    }
}

void ModbusInterface::slot_readCheck()
{
    const qint64 now = modbusinterfaceimpl::nowMs();
    if (port) {
        const QByteArray bytes = port->bytesAvailable() > 0 ? port->readAll() : QByteArray();
        if (discardNextAnswer) {
            discardNextAnswer = false;
            return;
        }
        emit signal_newDataToLog(SerialCommReceived, bytes, now - readStartTime);
        // Bytes after the answer are dropped, as the port's input is before every request.
        handleAnswer(modbusinterfaceimpl::rtuAnswerOf(bytes, currentFunction));
        return;
    }
    if (socket) {
        if (discardNextAnswer) {
            discardNextAnswer = false;
            tcpReceiveBuffer.clear();
            return;
        }
        // A whole frame is the answer and the bytes after it are kept for the next
        // one; at the end of the wait an incomplete frame is taken as it is.
        const qsizetype frame = modbusinterfaceimpl::tcpFrameLength(tcpReceiveBuffer);
        const QByteArray bytes = frame > 0 ? tcpReceiveBuffer.left(frame) : tcpReceiveBuffer;
        tcpReceiveBuffer.remove(0, bytes.size());
        emit signal_newDataToLog(SerialCommReceived, bytes, now - readStartTime);
        handleAnswer(bytes);
        return;
    }
    qDebug() << "void ModbusInterface::slot_readCheck()"
             << "Socket not available";
}

void ModbusInterface::handleAnswer(QByteArray answer)
{
    if (currentFunction) {
        // A slave that refuses the request has answered it: nothing of it is still to come.
        const bool refusedByItsSlave = port && modbusinterfaceimpl::isExceptionAnswerOf(answer, currentFunction);
        bool ok = false;
        const double value = currentFunction->parseResponse(type, transactionCounter, answer, requestTime, &ok);
        if (ok && currentIndex >= 0) {
            // The live identifier has room for 256 functions only.
            if (currentIndex < 256) {
                emit signal_newData(value, uint8_t(currentIndex), requestTime);
            } else if (!reportedWideIndex) {
                reportedWideIndex = true;
                qDebug().noquote() << "void ModbusInterface::handleAnswer(QByteArray)" << name << "function"
                                   << currentIndex << "has no live identifier; its values are not forwarded";
            }
        }
        // A slave slower than the wait is still answering, and one that is busy
        // hears no request meanwhile: its late bytes would pass for the next
        // function's answer when slave, code and size match. The next request
        // waits until the line has been quiet for the whole gap.
        if (!ok && port && !refusedByItsSlave) {
            startQuietWait();
            return;
        }
    }
    pollNext();
}

void ModbusInterface::startQuietWait()
{
    quietSince = modbusinterfaceimpl::nowMs();
    quietGapMs = lateAnswerGapMs(currentFunction ? currentFunction->responseWaitMs() : 0);
    lateBytes.clear();
    quietTimer->start(quietGapMs);
}

void ModbusInterface::slot_serialReadReady()
{
    // During a wait for an answer the bytes stay in the port until the wait ends.
    if (quietTimer->isActive())
        takeLateBytes();
}

void ModbusInterface::takeLateBytes()
{
    if (!port)
        return;
    const qint64 now = modbusinterfaceimpl::nowMs();
    const QByteArray late = port->readAll();
    if (late.isEmpty())
        return;
    emit signal_newDataToLog(SerialCommReceived, late, now - readStartTime);
    if (now - quietSince >= qint64(MaxQuietRounds) * quietGapMs) {
        quietTimer->stop();
        qDebug().noquote() << "void ModbusInterface::takeLateBytes()" << name << serialPort
                           << "does not fall quiet; polling goes on";
        pollNext();
        return;
    }
    // Once the failed request's whole answer is in, the slave is done with it:
    // a frame gap of quiet is then enough; anything else waits the whole gap again.
    lateBytes.append(late.left(MaxLateBytes - lateBytes.size()));
    const qsizetype length = currentFunction ? currentFunction->rtuAnswerLength(lateBytes) : 0;
    const bool whole
        = length > 0 && lateBytes.size() >= length && modbusinterfaceimpl::rtuFrameHolds(lateBytes.left(length));
    quietTimer->start(whole ? frameGapMs() : quietGapMs);
}

void ModbusInterface::slot_quietCheck()
{
    if (!port || removed)
        return;
    if (port->bytesAvailable() > 0) {
        takeLateBytes();
        return;
    }
    pollNext();
}

int ModbusInterface::frameGapMs() const
{
    // 3.5 characters of 11 bits, and never below what a timer can tell apart.
    const int baud = baudrate > 0 ? baudrate : 9600;
    return qMax(MinFrameGapMs, int((3.5 * 11 * 1000 + baud - 1) / baud));
}

int ModbusInterface::lateAnswerGapMs(int responseWaitMs)
{
    return qMax(responseWaitMs, LateAnswerGapMs);
}

bool ModbusInterface::isEarlierTransaction(quint16 id) const
{
    const quint16 behind = quint16(transactionCounter - id);
    return behind != 0 && behind < 0x8000;
}

// ---- TCP ---------------------------------------------------------------------------------

void ModbusInterface::slot_tcpReadReady()
{
    if (!socket)
        return;
    tcpReceiveBuffer.append(socket->readAll());
    // Frames one after the other: a read may hold several, or one and the start of the next.
    while (socket) {
        const qsizetype frame = modbusinterfaceimpl::tcpFrameLength(tcpReceiveBuffer);
        if (frame == 0)
            return;
        // The answer to a request whose wait has ended, or one that comes when
        // nothing is awaited: dropped, and the current wait goes on.
        const quint16 id = quint16((quint8(tcpReceiveBuffer.at(0)) << 8) | quint8(tcpReceiveBuffer.at(1)));
        if (isEarlierTransaction(id) || !readCheckTimer->isActive()) {
            emit signal_newDataToLog(SerialCommReceived, tcpReceiveBuffer.left(frame),
                                     modbusinterfaceimpl::nowMs() - readStartTime);
            tcpReceiveBuffer.remove(0, frame);
            continue;
        }
        readCheckTimer->stop();
        // An answer kept from an earlier read can come before the write check saw
        // its request out: the request is logged and stamped first.
        if (writeCheckTimer->isActive())
            slot_writeCheck();
        // Takes the frame and asks the next function, whose answer may be here already.
        slot_readCheck();
    }
}

void ModbusInterface::slot_tcpConnected()
{
    qDebug() << "void ModbusInterface::slot_tcpConnected()"
             << "Modbus TCP connected" << tcpAddress << tcpPort;
    if (socket)
        pollNext();
}

void ModbusInterface::slot_tcpDisconnected()
{
    qDebug() << "void ModbusInterface::slot_tcpDisconnected()"
             << "Modbus TCP disconnected" << tcpAddress << tcpPort;
    openLink();
}

void ModbusInterface::slot_tcpError(QAbstractSocket::SocketError e)
{
    if (int(e) == lastTcpError)
        return;
    qDebug() << "void ModbusInterface::slot_tcpError(QAbstractSocket::SocketError)"
             << "Socket error" << QMetaEnum::fromType<QAbstractSocket::SocketError>().valueToKey(int(e));
    lastTcpError = int(e);
}

void ModbusInterface::slot_socketError(QSerialPort::SerialPortError serialPortError)
{
    const int code = int(serialPortError);
    if (code == 0 || code == lastSerialError) {
        lastSerialError = code;
        return;
    }
    const QString text = QStringLiteral("Socket error: ")
        + QString::fromLatin1(QMetaEnum::fromType<QSerialPort::SerialPortError>().valueToKey(code));
    qDebug().noquote() << "void ModbusInterface::slot_socketError(QSerialPort::SerialPortError)" << text;
    lastSerialError = code;
    emit signal_socketError(text);
}

// ---- description and XML -----------------------------------------------------------------

QString ModbusInterface::linkDescription() const
{
    if (type != SerialLink)
        return QStringLiteral("TCP: %1:%2").arg(tcpAddress).arg(tcpPort);
    const QString parities = QStringLiteral("N?EOSM");
    const QString parityLetter = parity >= 0 && parity < 6 ? QString(parities.at(parity)) : QStringLiteral("?");
    QString stops = QStringLiteral("?");
    if (stopBits == 1)
        stops = QStringLiteral("1");
    else if (stopBits == 2)
        stops = QStringLiteral("2");
    else if (stopBits == 3)
        stops = QStringLiteral("1.5");
    return QStringLiteral("SERIAL: %1-%2-%3-%4-%5")
        .arg(serialPort)
        .arg(baudrate)
        .arg(dataBits)
        .arg(parityLetter, stops);
}

void ModbusInterface::writeDomElement(QDomElement& element) const
{
    element.setAttribute(QStringLiteral("name"), name);
    element.setAttribute(QStringLiteral("type"), QString::number(type));
    element.setAttribute(QStringLiteral("serialPort"), serialPort);
    element.setAttribute(QStringLiteral("baudrate"), QString::number(baudrate));
    element.setAttribute(QStringLiteral("dataBits"), QString::number(dataBits));
    element.setAttribute(QStringLiteral("parity"), QString::number(parity));
    element.setAttribute(QStringLiteral("stopBits"), QString::number(stopBits));
    element.setAttribute(QStringLiteral("flowControl"), QString::number(flowControl));
    element.setAttribute(QStringLiteral("tcpAddress"), tcpAddress);
    element.setAttribute(QStringLiteral("tcpPort"), QString::number(tcpPort));
    QDomDocument document = element.ownerDocument();
    for (const ModbusFunction* function : functions) {
        QDomElement child = document.createElement(QStringLiteral("function"));
        function->writeDomElement(child);
        element.appendChild(child);
    }
}

void ModbusInterface::parseDomElement(const QDomElement& element, QStringList namesInUse, bool analysisMode)
{
    name = element.attribute(QStringLiteral("name"));
    type = XmlAttributes::intValue(element, QStringLiteral("type"), SerialLink);
    serialPort = element.attribute(QStringLiteral("serialPort"));
    // Absent values take the defaults of a new interface; files written here carry them all.
    baudrate = XmlAttributes::intValue(element, QStringLiteral("baudrate"), 9600);
    dataBits = XmlAttributes::intValue(element, QStringLiteral("dataBits"), 8);
    parity = XmlAttributes::intValue(element, QStringLiteral("parity"), 0);
    stopBits = XmlAttributes::intValue(element, QStringLiteral("stopBits"), 1);
    flowControl = XmlAttributes::intValue(element, QStringLiteral("flowControl"), 0);
    tcpAddress = element.attribute(QStringLiteral("tcpAddress"));
    tcpPort = XmlAttributes::intValue(element, QStringLiteral("tcpPort"), 502);
    UniqueNameSet taken(namesInUse);
    for (QDomElement child = element.firstChildElement(QStringLiteral("function")); !child.isNull();
         child = child.nextSiblingElement(QStringLiteral("function"))) {
        auto* function = new ModbusFunction;
        const QString unique = taken.take(child.attribute(QStringLiteral("name")));
        function->setName(unique);
        function->parseDomElement(child, analysisMode);
        functions.append(function);
    }
}
