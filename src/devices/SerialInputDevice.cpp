/*
 * Polls a serial device one command at a time: a command goes out, a fixed wait passes, and
 * whatever has arrived by then is the reply. slot_deviceInit opens the port and queues the initial
 * commands, which sendNextCommand sends before it goes round the channels. writeCommand starts two
 * timers: slot_writeCheck notes when the bytes have left, and slot_readCheck passes the reply to
 * parseReply, which stores the value and calls sendNextCommand again. currentChannel links a reply
 * to its channel, with -1 for none. The cycle stops when the port is gone or cannot be written to.
 */
#include "devices/SerialInputDevice.h"

#include "channels/ChannelSetup.h"
#include "devices/SerialInputChannel.h"
#include "devices/SerialInputDeviceDialog.h"
#include "lib/Tools.h"
#include "lib/UniqueNameSet.h"
#include "lib/XmlAttributes.h"

#include <QDateTime>
#include <QDebug>
#include <QDomDocument>
#include <QDomElement>
#include <QMetaEnum>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>

namespace serialdeviceimpl {

qint64 nowMs()
{
    // Milliseconds since the Unix epoch, used both for measuring waits and for stamping values.
    return QDateTime::currentMSecsSinceEpoch();
}

// Up to eight hexadecimal digits after leading zeros fit 32 bits.
std::optional<double> hexValue(const QByteArray& digits)
{
    // "FF" gives 255. Empty text, a character that is no hexadecimal digit or a number beyond 32
    // bits gives no value.
    bool ok = false;
    const uint value = digits.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    return double(value);
}

} // namespace serialdeviceimpl

SerialInputDevice::SerialInputDevice()
{
    // The write check repeats until it stops itself, while the reply timer fires once per command.
    writeCheckTimer = new QTimer(this);
    writeCheckTimer->setInterval(WriteCheckMs);
    connect(writeCheckTimer, &QTimer::timeout, this, &SerialInputDevice::slot_writeCheck);
    replyTimer = new QTimer(this);
    replyTimer->setSingleShot(true);
    connect(replyTimer, &QTimer::timeout, this, &SerialInputDevice::slot_readCheck);
}

SerialInputDevice::SerialInputDevice(const SerialInputDevice& other)
    : SerialInputDevice()
{
    // The new device gets the settings only: no channels, no open port and no running cycle.
    copySettings(other);
}

SerialInputDevice::~SerialInputDevice()
{
    qDeleteAll(channels);
    channels.clear();
    closeSerialPort();
}

AbstractParameterEditorDialog* SerialInputDevice::editorDialog()
{
    // The dialog has no parent that would delete it, so that is left to whoever receives it.
    return new SerialInputDeviceDialog(nullptr, this);
}

bool SerialInputDevice::confirmRemoval()
{
    return channelRefusesRemoval(channels);
}

void SerialInputDevice::copySettings(const SerialInputDevice& other)
{
    if (&other == this)
        return;
    // Only settings are taken over. Port, timers, channels and the state of the cycle stay those
    // of this device.
    name = other.name;
    serialPort = other.serialPort;
    baudrate = other.baudrate;
    dataBits = other.dataBits;
    parity = other.parity;
    stopBits = other.stopBits;
    flowControl = other.flowControl;
    initCommands = other.initCommands;
    initResponseWaitTime = other.initResponseWaitTime;
    dataResponseWaitTime = other.dataResponseWaitTime;
    newLineType = other.newLineType;
    removeReplySpaces = other.removeReplySpaces;
    removeReplyEcho = other.removeReplyEcho;
    replyFormat = other.replyFormat;
    commandFormat = other.commandFormat;
    _locked = other._locked;
}

void SerialInputDevice::activate(QStringList& usedNames)
{
    // Must be cleared before the initialisation, because sendNextCommand() does nothing while it
    // is set.
    removed = false;
    slot_deviceInit();
    channelsIntoService(channels, usedNames);
}

void SerialInputDevice::deactivate()
{
    // Set first, so that no further command is sent. Timers still running find no port when they
    // fire and end there.
    removed = true;
    closeSerialPort();
    channelsOutOfService(channels);
}

// ---- port --------------------------------------------------------------------------

void SerialInputDevice::closeSerialPort()
{
    if (!port)
        return;
    QSerialPort* going = port;
    // The member is cleared before the port is closed, so code that runs meanwhile already sees no
    // port, and the disconnect keeps errors from closing out of slot_socketError().
    port = nullptr;
    going->disconnect(this);
    if (going->isOpen())
        going->close();
    // Deleting later keeps the object alive until control is back in the event loop, even if one
    // of its own signals led here.
    going->deleteLater();
}

void SerialInputDevice::openSerialPort()
{
    closeSerialPort();
    // No port name means no port at all, and with it no cycle; slot_deviceInit() stops on the null
    // pointer.
    if (serialPort.isEmpty())
        return;
    port = new QSerialPort(this);
    port->setPortName(serialPort);
    port->setBaudRate(baudrate, QSerialPort::AllDirections);
    port->setDataBits(QSerialPort::DataBits(dataBits));
    port->setParity(QSerialPort::Parity(parity));
    port->setStopBits(QSerialPort::StopBits(stopBits));
    port->setFlowControl(QSerialPort::FlowControl(flowControl));
    // Forgets the last error, so that the same error on the new port is reported again.
    lastSerialError = 0;
    // Connected before open(), so that a failure to open also reaches slot_socketError().
    connect(port, &QSerialPort::errorOccurred, this, &SerialInputDevice::slot_socketError);
    // After a failure the port object stays, but closed. The first command then reports that it
    // cannot be written, and the cycle rests.
    if (!port->open(QIODevice::ReadWrite)) {
        qDebug().noquote() << "void SerialInputDevice::openSerialPort()"
                           << "Failed to open serial port " + serialPort;
        // Closing a port that never opened only adds a "not open" error.
        if (port->isOpen())
            port->close();
    }
}

void SerialInputDevice::slot_deviceInit()
{
    openSerialPort();
    if (!port)
        return;
    // Replaces what was left of an earlier initialisation. Empty lines are dropped and send
    // nothing.
    pendingInitCommands = initCommands.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // If a reply is still awaited, this call returns at once and the first initial command follows
    // when that wait ends.
    sendNextCommand();
}

void SerialInputDevice::reportSocketError(const QString& text)
{
    qDebug().noquote() << "SerialInputDevice" << name << text;
    emit signal_socketError(text);
}

void SerialInputDevice::slot_socketError(QSerialPort::SerialPortError serialPortError)
{
    const int code = int(serialPortError);
    // An error repeated with the same code is reported once. Code 0 means no error and resets the
    // memory, so the next error is reported again.
    if (code != 0 && code != lastSerialError) {
        const char* key = QMetaEnum::fromType<QSerialPort::SerialPortError>().valueToKey(code);
        const QString text = QStringLiteral("Socket error: ") + QString::fromLatin1(key ? key : "UnknownError");
        qDebug().noquote() << "void SerialInputDevice::slot_socketError(QSerialPort::SerialPortError)" << text;
        emit signal_socketError(text);
    }
    lastSerialError = code;
}

// ---- cycle -------------------------------------------------------------------------

void SerialInputDevice::sendNextCommand()
{
    // One command at a time: while a wait runs, its end will call this method again.
    if (replyTimer->isActive() || removed)
        return;
    if (!pendingInitCommands.isEmpty()) {
        // No channel is current, so the reply to an initial command is logged but not turned into
        // a value.
        currentChannel = -1;
        writeCommand(pendingInitCommands.takeFirst(), float(initResponseWaitTime));
        return;
    }
    // Stands after the initial commands, so those still go out during a change of settings while
    // the polling of channels rests.
    if (updatingSettings)
        return;
    if (channels.isEmpty()) {
        currentChannel = -1;
        return;
    }
    // Goes round the list: with three channels the order is 0, 1, 2, 0. After -1 it begins at 0,
    // and an index left too high by a shortened list also returns to 0.
    currentChannel = currentChannel + 1 >= channels.size() ? 0 : currentChannel + 1;
    writeCommand(channels.at(currentChannel)->command, float(dataResponseWaitTime));
}

void SerialInputDevice::writeInitCommand(const QString& command)
{
    writeCommand(command, float(initResponseWaitTime));
}

void SerialInputDevice::writeDataCommand(const QString& command)
{
    writeCommand(command, float(dataResponseWaitTime));
}

int SerialInputDevice::waitMilliseconds(float seconds)
{
    // The fraction is cut off, not rounded: 0.1 s gives 100 ms and 0.0015 s gives 1 ms.
    return int(double(seconds) * 1000.0);
}

QByteArray SerialInputDevice::commandBytes(const QString& command) const
{
    QByteArray bytes;
    // Format 0 sends the text as Latin-1. Format 1 reads it as hexadecimal digits, so "01 0A"
    // becomes two bytes; fromHex() skips the space. Any other format leaves only the line end.
    if (commandFormat == 0)
        bytes = command.toLatin1();
    else if (commandFormat == 1)
        bytes = QByteArray::fromHex(command.toLatin1());
    // Type 0 ends the command with a carriage return and type 1 with carriage return and line
    // feed. Any other value adds nothing.
    if (newLineType == 0)
        bytes += '\r';
    else if (newLineType == 1)
        bytes += "\r\n";
    return bytes;
}

void SerialInputDevice::writeCommand(const QString& command, float responseWaitTimeSI)
{
    const QByteArray bytes = commandBytes(command);
    if (port && port->isOpen()) {
        writeStartTime = serialdeviceimpl::nowMs();
        port->write(bytes);
        // Kept for the log entry, which slot_writeCheck() makes only once the bytes have left.
        lastCommandBytes = bytes;
        writeCheckTimer->start();
    } else {
        // Nothing waits for a reply now: the cycle rests until the next initialisation.
        reportSocketError(QStringLiteral("Serial device socket not available for writing"));
        return;
    }
    const int ms = waitMilliseconds(responseWaitTimeSI);
    if (port) {
        replyWaitStartTime = serialdeviceimpl::nowMs();
        // The wait counts from the call to write(), not from the end of the transmission, so it
        // has to cover both the sending and the answer. A negative time counts as 0.
        replyTimer->start(std::max(0, ms));
    } else {
        reportSocketError(QStringLiteral("Serial device socket not available for reading"));
    }
}

void SerialInputDevice::slot_writeCheck()
{
    if (!port) {
        qDebug() << "void SerialInputDevice::slot_writeCheck()"
                 << "Socket not available";
        writeCheckTimer->stop();
        return;
    }
    const qint64 now = serialdeviceimpl::nowMs();
    const qint64 elapsed = now - writeStartTime;
    // The port sends in the background; an empty buffer is the sign that the command is out. This
    // moment becomes the time stamp of the value read from the reply.
    if (port->bytesToWrite() == 0) {
        writeCheckTimer->stop();
        emit signal_newDataToLog(SerialCommSent, lastCommandBytes, elapsed);
        commandWrittenTime = now;
    } else if (elapsed > WriteTimeoutMs) {
        qDebug() << "void SerialInputDevice::slot_writeCheck()"
                 << "Serial device write timeout" << name << serialPort;
        // Giving up ends only this check. The command gets no log line, while the reply timer runs
        // on and keeps the cycle going.
        writeCheckTimer->stop();
    }
}

void SerialInputDevice::slot_readCheck()
{
    if (!port) {
        qDebug() << "void SerialInputDevice::slot_readCheck()"
                 << "Socket not available";
        return;
    }
    const qint64 elapsed = serialdeviceimpl::nowMs() - replyWaitStartTime;
    // Takes whatever has arrived during the wait; nothing looks for an end mark here. No answer
    // gives an empty reply, which is logged and parsed like any other.
    const QByteArray reply = port->isOpen() ? port->readAll() : QByteArray();
    emit signal_newDataToLog(SerialCommReceived, reply, elapsed);
    parseReply(reply);
}

std::optional<double> SerialInputDevice::rawReplyValue(QByteArray reply, const SerialInputChannel& channel) const
{
    // Only the text before the first carriage return counts: "12.5\r\n7\r\n" is cut to "12.5".
    // Turning the pairs into single returns first also removes their line feeds.
    reply.replace("\r\n", "\r");
    const qsizetype end = reply.indexOf('\r');
    if (end >= 0)
        reply.truncate(end);
    if (removeReplySpaces)
        reply.replace(" ", "");
    // Cuts as many bytes as the command text has characters, without comparing them. It comes
    // after the removal of spaces, so the count applies to the text without them.
    if (removeReplyEcho)
        reply.remove(0, channel.command.size());
    if (!channel.regex.isEmpty()) {
        const QRegularExpression expression(channel.regex);
        const QRegularExpressionMatch match
            = expression.isValid() ? expression.match(QString::fromUtf8(reply)) : QRegularExpressionMatch();
        // Only group 1 is kept. An invalid expression, no match or an expression without a group
        // leaves an empty reply, which gives no value in any format.
        reply = match.hasMatch() ? match.captured(1).toUtf8() : QByteArray();
    }
    // Format 0 reads a decimal number and 1 hexadecimal text. Formats 2 and 3 take the bytes
    // themselves as an integer, highest byte first in 2 and lowest first in 3: the bytes 12 34
    // (hexadecimal) give 4660 in format 2 and 13330 in format 3.
    switch (replyFormat) {
    case 0: {
        bool ok = false;
        const double value = reply.toDouble(&ok);
        return ok ? std::optional<double>(value) : std::nullopt;
    }
    case 1:
        return serialdeviceimpl::hexValue(reply);
    case 2:
        return serialdeviceimpl::hexValue(reply.toHex());
    case 3: {
        QByteArray reversed = reply;
        std::reverse(reversed.begin(), reversed.end());
        return serialdeviceimpl::hexValue(reversed.toHex());
    }
    default:
        qDebug()
            << "std::optional<double> SerialInputDevice::rawReplyValue(QByteArray, const SerialInputChannel&) const"
            << "Unknown serial reply format" << replyFormat;
        return std::nullopt;
    }
}

void SerialInputDevice::parseReply(const QByteArray& reply)
{
    // False for initial commands, and also when the list has become shorter during the wait.
    if (currentChannel >= 0 && currentChannel < channels.size()) {
        SerialInputChannel* channel = channels.at(currentChannel);
        const std::optional<double> raw = rawReplyValue(reply, *channel);
        // A reply without a number leaves the channel's data as it was.
        if (raw) {
            const double value = channel->toSI(*raw);
            channel->slot_setData(value, commandWrittenTime);
            // The live identifier has 8 bits. A channel beyond that range still stores its value
            // but sends no live signal, and this is logged once per device.
            if (currentChannel <= MaxLiveIndex) {
                emit signal_newData(value, quint8(currentChannel), commandWrittenTime);
            } else if (!indexRangeLogged) {
                qDebug() << "void SerialInputDevice::parseReply(const QByteArray&)" << name
                         << "channel index above 255: no live id for channel" << currentChannel;
                indexRangeLogged = true;
            }
        }
    }
    // Called whatever became of the reply, so one bad answer does not stop the polling.
    sendNextCommand();
}

// ---- texts and XML -----------------------------------------------------------------

QString SerialInputDevice::setupText() const
{
    // The position is the numeric value of QSerialPort::Parity: none 0, even 2, odd 3, space 4,
    // mark 5. The value 1 is not assigned and shows "?".
    static const QString parityLetters = QStringLiteral("N?EOSM");
    const QChar parityLetter
        = parity >= 0 && parity < parityLetters.size() ? parityLetters.at(parity) : QLatin1Char('?');
    QString stop;
    switch (stopBits) {
    case 1:
        stop = QStringLiteral("1");
        break;
    case 2:
        stop = QStringLiteral("2");
        break;
    // QSerialPort numbers one and a half stop bits as 3, so the number cannot be printed as it is.
    case 3:
        stop = QStringLiteral("1.5");
        break;
    default:
        stop = QStringLiteral("?");
        break;
    }
    // 9600 baud, 8 data bits, parity 0 and stop bits 1 give "9600-8-N-1".
    return QStringLiteral("%1-%2-%3-%4").arg(baudrate).arg(dataBits).arg(parityLetter).arg(stop);
}

QString SerialInputDevice::connectionDescription() const
{
    // The first line reads like "Scale: COM3 9600-8-N-1", with "-" for a port not chosen. Each
    // initial command follows on an indented line of its own.
    QString text = name + QStringLiteral(": ") + (serialPort.isEmpty() ? QStringLiteral("-") : serialPort)
        + QLatin1Char(' ') + setupText();
    const QStringList init = initCommands.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& command : init)
        text += QStringLiteral("\n    ") + command.trimmed();
    return text;
}

void SerialInputDevice::writeDomElement(QDomElement& element) const
{
    element.setAttribute(QStringLiteral("name"), name);
    element.setAttribute(QStringLiteral("serialPort"), serialPort);
    element.setAttribute(QStringLiteral("baudrate"), baudrate);
    element.setAttribute(QStringLiteral("dataBits"), dataBits);
    element.setAttribute(QStringLiteral("parity"), parity);
    element.setAttribute(QStringLiteral("stopBits"), stopBits);
    element.setAttribute(QStringLiteral("flowControl"), flowControl);
    element.setAttribute(QStringLiteral("initCommands"), initCommands);
    // 17 significant digits keep the wait times exact when they are read back.
    element.setAttribute(QStringLiteral("initResponseWaitTime"), QString::number(initResponseWaitTime, 'g', 17));
    element.setAttribute(QStringLiteral("dataResponseWaitTime"), QString::number(dataResponseWaitTime, 'g', 17));
    element.setAttribute(QStringLiteral("newLineType"), newLineType);
    element.setAttribute(QStringLiteral("removeReplySpaces"), removeReplySpaces ? 1 : 0);
    element.setAttribute(QStringLiteral("removeReplyEcho"), removeReplyEcho ? 1 : 0);
    element.setAttribute(QStringLiteral("replyFormat"), replyFormat);
    element.setAttribute(QStringLiteral("commandFormat"), commandFormat);
    for (const SerialInputChannel* channel : channels) {
        QDomElement child = element.ownerDocument().createElement(QStringLiteral("channel"));
        channel->writeDomElement(child);
        element.appendChild(child);
    }
}

void SerialInputDevice::parseDomElement(const QDomElement& element, const QStringList& usedNames, bool analysisMode)
{
    // Absent attributes take the defaults: a missing speed or wait must not stop a device.
    name = element.attribute(QStringLiteral("name"));
    serialPort = element.attribute(QStringLiteral("serialPort"));
    baudrate = XmlAttributes::intValue(element, QStringLiteral("baudrate"), 9600);
    dataBits = XmlAttributes::intValue(element, QStringLiteral("dataBits"), 8);
    parity = XmlAttributes::intValue(element, QStringLiteral("parity"), 0);
    stopBits = XmlAttributes::intValue(element, QStringLiteral("stopBits"), 1);
    flowControl = XmlAttributes::intValue(element, QStringLiteral("flowControl"), 0);
    // XML attribute values normalise line feeds; a literal one is written as &#xa;.
    initCommands = element.attribute(QStringLiteral("initCommands"));
    initResponseWaitTime = XmlAttributes::doubleValue(element, QStringLiteral("initResponseWaitTime"), 1.0);
    dataResponseWaitTime = XmlAttributes::doubleValue(element, QStringLiteral("dataResponseWaitTime"), 0.1);
    newLineType = XmlAttributes::intValue(element, QStringLiteral("newLineType"), 0);
    removeReplySpaces = XmlAttributes::intValue(element, QStringLiteral("removeReplySpaces"), 0) != 0;
    removeReplyEcho = XmlAttributes::intValue(element, QStringLiteral("removeReplyEcho"), 0) != 0;
    // A nonzero replyIsHexadecimal selects format 1 and overrules replyFormat. writeDomElement()
    // stores only replyFormat.
    if (XmlAttributes::intValue(element, QStringLiteral("replyIsHexadecimal"), 0) != 0)
        replyFormat = 1;
    else
        replyFormat = XmlAttributes::intValue(element, QStringLiteral("replyFormat"), 0);
    commandFormat = XmlAttributes::intValue(element, QStringLiteral("commandFormat"), 0);

    // Starts from the names already in use and serves the whole loop, so the channels of this
    // device are also checked against each other.
    UniqueNameSet names(usedNames);
    for (QDomElement child = element.firstChildElement(QStringLiteral("channel")); !child.isNull();
         child = child.nextSiblingElement(QStringLiteral("channel"))) {
        auto* channel = new SerialInputChannel();
        const QString unique = names.take(child.attribute(QStringLiteral("name")));
        channel->setName(unique);
        channel->parseDomElement(child, analysisMode);
        // Adds to the list without clearing it. The device owns the channel from here on and
        // deletes it in its destructor.
        channels.append(channel);
    }
}
