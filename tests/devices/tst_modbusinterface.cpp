/*
 * Checks how a ModbusInterface opens its link and polls its functions in turn, above all that no
 * value ends up under the wrong function when answers come in pieces, late or joined together. The
 * other end is a QTcpServer driven by hand, a pseudo-terminal pair or a Python slave in its own
 * process. A test sets the link, appends functions and starts the cycle with slot_interfaceInit()
 * or activate(); the values come back through signal_newData into a list, and deactivate() ends
 * the polling. A hand-driven peer shares the event loop with the interface, so tests wait with
 * QTRY_VERIFY_WITH_TIMEOUT or qWait(), which keep that loop running. Tests that need an absent
 * tool report it with VARNIX_MISSING_TOOL.
 */
#include "TestMain.h"
#include "TestUtil.h"
#include "SerialPtyPair.h"

#include "devices/ModbusFunction.h"
#include "devices/ModbusInterface.h"
#include "functions/Argument.h"
#include "lib/ModbusCrc16.h"
#include "lib/Units.h"

#include <QDir>
#include <QElapsedTimer>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// A slave with holding registers 0..9 and coils 0..7; anything above is outside.
const char* const kSlaveScript = R"(
import asyncio
import sys
import time
from pymodbus.datastore import ModbusSequentialDataBlock, ModbusSlaveContext, ModbusServerContext
from pymodbus.server import StartTcpServer, StartSerialServer
from pymodbus.server.async_io import ModbusConnectedRequestHandler, ModbusSerialServer
from pymodbus.transaction import ModbusRtuFramer

# Optional: which answers come late (numbers counted from 1, "3,4") and by how many seconds. Over TCP
# those answers are held back while the server answers the next requests at once; over RTU the slave
# is busy for that long with those holding-register reads and answers nothing meanwhile.
late = set(int(n) for n in sys.argv[3].split(",")) if len(sys.argv) > 4 else set()
delay = float(sys.argv[4]) if len(sys.argv) > 4 else 0.0
reads = [0]
answers = [0]

class SlowBlock(ModbusSequentialDataBlock):
    def getValues(self, address, count=1):
        reads[0] += 1
        if sys.argv[1] != "tcp" and reads[0] in late:
            time.sleep(delay)
        return super().getValues(address, count)

plainSend = ModbusConnectedRequestHandler._send_

def lateSend(self, data):
    # Every answer takes 20 ms, so the late one arrives while the master waits for another.
    answers[0] += 1
    asyncio.get_event_loop().call_later(delay if answers[0] in late else 0.02, plainSend, self, data)

if late:
    ModbusConnectedRequestHandler._send_ = lateSend

plainConnect = ModbusSerialServer._connect

async def readyConnect(self):
    # Tells the test that the serial end is open, so its first request is not lost.
    await plainConnect(self)
    if self.transport is not None:
        print("ready", flush=True)

ModbusSerialServer._connect = readyConnect

registers = [0x1122, 0x3344, 500, 0xFFFE, 7, 0, 0, 0, 0, 0]
coils = [1, 0, 1, 1, 0, 0, 0, 0]
# Request address a reaches block entry a + 1.
slave = ModbusSlaveContext(hr=SlowBlock(1, registers), co=ModbusSequentialDataBlock(1, coils),
                           di=ModbusSequentialDataBlock(1, coils), ir=ModbusSequentialDataBlock(1, registers))
context = ModbusServerContext(slaves=slave, single=True)
if sys.argv[1] == "tcp":
    StartTcpServer(context=context, address=("127.0.0.1", int(sys.argv[2])))
else:
    StartSerialServer(context=context, framer=ModbusRtuFramer, port=sys.argv[2], baudrate=9600, bytesize=8,
                      parity="N", stopbits=1, timeout=0.05)
)";

// An RTU slave (id 1, holding registers 0..9) that is busy before some
// answers and hears nothing meanwhile: what was sent to it while busy is lost.
// Arguments: the port, the late requests (counted from 1, "2,5") or
// "random:P:SEED" for a share P of them, and the delay range "MIN:MAX" in seconds.
const char* const kBusySlaveScript = R"(
import os, random, sys, termios, time, tty

def crc16(data):
    crc = 0xFFFF
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return bytes([crc & 0xFF, crc >> 8])

fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY)
tty.setraw(fd)
which = sys.argv[2]
share, chosen = 0.0, set()
if which.startswith("random:"):
    _, p, seed = which.split(":")
    share = float(p)
    random.seed(int(seed))
else:
    chosen = set(int(n) for n in which.split(",") if n)
low, high = (float(x) for x in sys.argv[3].split(":"))
registers = [0x1122, 0x3344, 500, 0xFFFE, 7, 0, 0, 0, 0, 0]
print("ready", flush=True)
count = 0
pending = b""
while True:
    pending += os.read(fd, 256)
    while len(pending) >= 8:
        request, pending = pending[:8], pending[8:]
        if crc16(request[:6]) != request[6:]:
            pending = b""
            break
        count += 1
        address = int.from_bytes(request[2:4], "big")
        words = int.from_bytes(request[4:6], "big")
        data = b"".join(registers[address + i].to_bytes(2, "big") for i in range(words))
        answer = bytes([request[0], request[1], len(data)]) + data
        late = count in chosen or (share > 0 and random.random() < share)
        if late:
            time.sleep(random.uniform(low, high) if high > low else low)
            termios.tcflush(fd, termios.TCIFLUSH)
            pending = b""
        os.write(fd, answer + crc16(answer))
)";

// Two linked pseudo-terminals named in a temporary folder, whose "slave" end a
// slave process opens; socat ends with the object.
class NamedPtyPair
{
public:
    // Builds both paths from the folder, so the folder must be declared before them: members are
    // initialised in the order of their declaration.
    explicit NamedPtyPair(const QString& socat)
        : ours(folder.filePath(QStringLiteral("master")))
        , theirs(folder.filePath(QStringLiteral("slave")))
    {
        process.start(socat,
                      {QStringLiteral("pty,raw,echo=0,link=") + ours, QStringLiteral("pty,raw,echo=0,link=") + theirs});
    }
    // Ends socat before the members go, so the temporary folder is removed when nothing uses its
    // links any more.
    ~NamedPtyPair()
    {
        process.kill();
        process.waitForFinished(5000);
    }
    bool started() { return process.waitForStarted(5000); }
    // socat makes the links some time after it has started, so callers wait for this after
    // started(). A link whose terminal is gone does not count, since exists() follows it.
    bool linked() const { return QFileInfo::exists(ours) && QFileInfo::exists(theirs); }

    QTemporaryDir folder;
    const QString ours;
    const QString theirs;
    QProcess process;
};

// Tries the import in the interpreter that will run the slave, as another Python on the path may
// have other packages. A probe that hangs, crashes or exits with an error counts as not installed.
bool pymodbusInstalled()
{
    if (!QFileInfo::exists(QStringLiteral("/usr/bin/python3")))
        return false;
    QProcess probe;
    probe.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import pymodbus.server")});
    // The exit code means something only after a normal exit, so the status is asked first.
    return probe.waitForFinished(int(TestUtil::hangBoundMs(20 * 1500))) && probe.exitStatus() == QProcess::NormalExit
        && probe.exitCode() == 0;
}

// Port 0 lets the system choose a free port. The listener closes on return, which leaves the port
// for the slave to bind.
quint16 freeTcpPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// Starts the slave script; stopped with the object.
class ModbusTestSlave
{
public:
    // The arguments follow the script's path: the mode, the port, then optionally the numbers of
    // the late answers and their delay. Python reads the script from the folder, so the folder
    // must outlive the slave.
    ModbusTestSlave(const QString& folder, const QStringList& arguments)
    {
        const QString script = folder + QStringLiteral("/slave.py");
        QFile file(script);
        if (file.open(QIODevice::WriteOnly))
            file.write(kSlaveScript);
        // Closing writes out what is still buffered; Python could otherwise start on an incomplete
        // script.
        file.close();
        // Python's errors go straight to the test's own error output, while standard output stays
        // readable for the "ready" line.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral("/usr/bin/python3"), QStringList{script} + arguments);
        process.waitForStarted(5000);
    }
    ~ModbusTestSlave()
    {
        process.kill();
        process.waitForFinished(5000);
    }
    bool isRunning() const { return process.state() == QProcess::Running; }
    // A serial slave prints "ready" once its end of the port is open.
    bool isReady()
    {
        // The output is gathered over the calls because "ready" may arrive split between two
        // reads.
        output += process.readAllStandardOutput();
        return output.contains("ready");
    }
    QProcess process;
    QByteArray output;
};

// Tries for at most 100 * (200 + 100) ms, about 30 s. Each probe closes without a request, so it
// does not shift the slave's count of answers.
bool waitForTcpSlave(quint16 port)
{
    for (int i = 0; i < 100; ++i) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        if (probe.waitForConnected(200))
            return true;
        QTest::qWait(100);
    }
    return false;
}

// The function's place in the list is the index its values are sent under, so the order of the
// calls decides what a test must expect. Slave id 1 is left as the default, and dataSize is in
// bytes.
ModbusFunction* addFunction(ModbusInterface& device, int code, int address, int dataSize, double waitS)
{
    auto* function = new ModbusFunction;
    // The size is read before the append, so the names run f0, f1 and so on, in step with the
    // indexes.
    function->setName(QStringLiteral("f%1").arg(device.functions.size()));
    function->functionCode = code;
    function->address = address;
    function->dataSize = dataSize;
    function->responseWaitTime = waitS;
    device.functions.append(function);
    return function;
}

// An RTU frame: the bytes and their CRC, high byte first.
QByteArray rtuFrame(const QByteArray& bytes)
{
    // modbusCrc16() returns the CRC with the first byte on the wire in its upper half. Appending
    // the lower half first would give a frame the interface refuses.
    const quint16 crc = modbusCrc16(reinterpret_cast<const quint8*>(bytes.constData()), quint16(bytes.size()));
    return bytes + char(crc >> 8) + char(crc & 0xFF);
}

// One value as signal_newData delivered it, with the index of its function.
struct Reading_t
{
    int index;
    double value;
};

// A TCP link to a peer on this machine.
void linkTcp(ModbusInterface& device, quint16 port)
{
    // Type 1 is TCP and 0, the default, is serial. The link is opened later, by
    // slot_interfaceInit() or activate().
    device.type = 1;
    device.tcpAddress = QStringLiteral("127.0.0.1");
    device.tcpPort = port;
}

} // namespace

// Only the private slots run as tests. The helpers stand in plain private sections, so Qt Test
// leaves them alone.
class TestModbusInterface : public QObject
{
    Q_OBJECT

    // The values the interface sends, in order.
    void collect(ModbusInterface& device, QList<Reading_t>& readings)
    {
        // The lambda keeps a reference to the list, so the list must live as long as the interface
        // can still send values.
        connect(&device, &ModbusInterface::signal_newData, this, [&readings](double value, uint8_t index, qint64) {
            readings.append({int(index), value});
        });
    }

    // Index 0 reads registers 0 and 1 as one value, index 1 writes 1234 to register 5 and index 2
    // reads coil 0. pollAgainstSlaveWithRead() appends indexes 3 and 4 and relies on this order.
    void addSlaveFunctions(ModbusInterface& device, double waitS)
    {
        addFunction(device, 3, 0, 4, waitS);
        ModbusFunction* write = addFunction(device, 6, 5, 2, waitS);
        write->argument->setConstant(1234.0, false);
        addFunction(device, 1, 0, 2, waitS);
    }

private slots:
    void initTestCase() { Units::init(); }

    void linkDescription_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("parity");
        QTest::addColumn<int>("stopBits");
        QTest::addColumn<QString>("text");
        // The numbers are those of QSerialPort: parity 0 is none, 2 even and 5 mark; stop bits 3
        // stands for one and a half. A number without a meaning there shows as a question mark.
        QTest::newRow("serial") << 0 << 0 << 1 << "SERIAL: COM3-9600-8-N-1";
        QTest::newRow("parity 1") << 0 << 1 << 1 << "SERIAL: COM3-9600-8-?-1";
        QTest::newRow("even, 1.5") << 0 << 2 << 3 << "SERIAL: COM3-9600-8-E-1.5";
        QTest::newRow("mark, 2") << 0 << 5 << 2 << "SERIAL: COM3-9600-8-M-2";
        QTest::newRow("parity 6, stop 0") << 0 << 6 << 0 << "SERIAL: COM3-9600-8-?-?";
        // The test sets no port, so 502 is the default of a new interface.
        QTest::newRow("tcp") << 1 << 0 << 1 << "TCP: 192.168.1.10:502";
    }

    void linkDescription()
    {
        QFETCH(int, type);
        QFETCH(int, parity);
        QFETCH(int, stopBits);
        QFETCH(QString, text);
        ModbusInterface device;
        device.type = type;
        device.serialPort = QStringLiteral("COM3");
        device.parity = parity;
        device.stopBits = stopBits;
        device.tcpAddress = QStringLiteral("192.168.1.10");
        QCOMPARE(device.linkDescription(), text);
        QCOMPARE(device.connectionDescription(), text);
    }

    void xmlDefaultsAndUniqueFunctionNames()
    {
        QDomDocument document;
        QVERIFY(document.setContent(QStringLiteral("<interface name=\"bus\" serialPort=\"/dev/x\" parity=\"odd\">"
                                                   "<function name=\"rpm\"/><function name=\"rpm\"/>"
                                                   "<function name=\"temp\"/></interface>")));
        ModbusInterface device;
        // The list holds names already in use elsewhere, so "temp" becomes "temp 1". The second
        // "rpm" clashes with the first one in the same element and is numbered the same way.
        device.parseDomElement(document.documentElement(), {QStringLiteral("temp")}, false);
        QCOMPARE(device.name, QStringLiteral("bus"));
        QCOMPARE(device.type, 0);
        QCOMPARE(device.baudrate, 9600);
        QCOMPARE(device.dataBits, 8);
        QCOMPARE(device.stopBits, 1);
        QCOMPARE(device.parity, 0); // present but not a number
        QCOMPARE(device.tcpPort, 502);
        QStringList names;
        for (const ModbusFunction* function : std::as_const(device.functions))
            names.append(function->name());
        QCOMPARE(names, QStringList({"rpm", "rpm 1", "temp 1"}));

        device.type = 1;
        device.tcpAddress = QStringLiteral("plc");
        device.baudrate = 19200;
        QDomElement written = document.createElement(QStringLiteral("interface"));
        // The serial settings are written too although the link is TCP, so a later change of type
        // finds them again.
        device.writeDomElement(written);
        for (const char* attribute : {"name", "type", "serialPort", "baudrate", "dataBits", "parity", "stopBits",
                                      "flowControl", "tcpAddress", "tcpPort"})
            QVERIFY2(written.hasAttribute(QLatin1String(attribute)), attribute);
        QCOMPARE(written.elementsByTagName(QStringLiteral("function")).size(), 3);
        ModbusInterface again;
        // With no names in use the functions keep those from the file; "rpm 1" is not numbered a
        // second time.
        again.parseDomElement(written, {}, true);
        QCOMPARE(again.linkDescription(), QStringLiteral("TCP: plc:502"));
        QCOMPARE(again.baudrate, 19200);
        QCOMPARE(again.functions.size(), 3);
        QCOMPARE(again.functions.at(1)->name(), QStringLiteral("rpm 1"));
    }

    void copyTakesTheLinkOnly()
    {
        ModbusInterface source;
        source.name = QStringLiteral("a");
        source.type = 1;
        source.tcpAddress = QStringLiteral("h");
        source.tcpPort = 1502;
        addFunction(source, 3, 0, 2, 0.1);
        // The copy takes the name and the link settings but starts without functions and without
        // an editor dialog.
        ModbusInterface copy(source);
        QCOMPARE(copy.linkDescription(), QStringLiteral("TCP: h:1502"));
        QCOMPARE(copy.name, QStringLiteral("a"));
        QVERIFY(copy.functions.isEmpty());
        QVERIFY(!copy.editorDialog());
    }

    void emptyLinkCreatesNothing_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("serial") << 0;
        QTest::newRow("tcp") << 1;
    }

    void emptyLinkCreatesNothing()
    {
        QFETCH(int, type);
        ModbusInterface device;
        device.type = type;
        addFunction(device, 3, 0, 2, 0.05);
        QSignalSpy errors(&device, &ModbusInterface::signal_socketError);
        // Both ways of starting are tried, and neither may create a port or a socket while the
        // port name or the address is empty.
        device.slot_interfaceInit();
        QStringList names;
        device.activate(names);
        QVERIFY(!device.ioDevice());
        QVERIFY(!device.serialPortObject() && !device.tcpSocketObject());
        // Runs the event loop for as long as the function's own wait, so a poll or an error that
        // comes by timer would show.
        QTest::qWait(50);
        QCOMPARE(errors.count(), 0);
        QVERIFY(device.lastRequest.isEmpty());
    }

    void missingPortReportsTheFirstWrite()
    {
        ModbusInterface device;
        device.serialPort = QStringLiteral("/nonexistent/ttyModbus");
        addFunction(device, 3, 0, 2, 0.05);
        QSignalSpy errors(&device, &ModbusInterface::signal_socketError);
        // Must be set before the port is opened. The test also fails if the message does not come.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Failed to open serial port /nonexistent/ttyModbus"));
        device.slot_interfaceInit();
        QStringList texts;
        for (const QList<QVariant>& e : std::as_const(errors))
            texts.append(e.at(0).toString());
        // Looks for the text among all the reports, as the failed opening may have sent one of its
        // own.
        QVERIFY2(texts.contains(QStringLiteral("Interface socket not available for writing")),
                 qPrintable(texts.join(QLatin1Char('|'))));
        // A request that could not be written leaves no wait behind.
        QVERIFY(!device.isWaitingForAnswer());
    }

    void serialErrorIsReportedOncePerChange()
    {
        ModbusInterface device;
        QSignalSpy errors(&device, &ModbusInterface::signal_socketError);
        device.slot_socketError(QSerialPort::ResourceError);
        device.slot_socketError(QSerialPort::ResourceError);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("Socket error: ResourceError"));
        // NoError sends nothing itself, but it clears the remembered error, so the ResourceError
        // after it is reported again. That gives three reports: resource, resource, timeout.
        device.slot_socketError(QSerialPort::NoError);
        device.slot_socketError(QSerialPort::ResourceError);
        device.slot_socketError(QSerialPort::TimeoutError);
        QCOMPARE(errors.count(), 3);
        QCOMPARE(errors.at(2).at(0).toString(), QStringLiteral("Socket error: TimeoutError"));
    }

    // A local TCP peer that answers by hand: the answer arrives in two pieces.
    void tcpAnswerInPiecesEndsTheWaitEarly()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        ModbusInterface device;
        linkTcp(device, server.serverPort());
        // A wait longer than any below, so only the length can end it.
        const double waitS = 3 * TestUtil::hangBoundMs(10000) / 1000.0;
        addFunction(device, 3, 0, 2, waitS);
        QList<Reading_t> readings;
        collect(device, readings);

        device.slot_interfaceInit();
        QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), TestUtil::hangBoundMs(10000));
        QTcpSocket* peer = server.nextPendingConnection();
        // A register read over TCP is 12 bytes: 6 of header and 6 from the slave id to the count.
        QTRY_VERIFY_WITH_TIMEOUT(peer->bytesAvailable() >= 12, TestUtil::hangBoundMs(10000));
        const QByteArray request = peer->readAll();
        // The first request carries id 2 because the counter starts at 1 and is raised before use.
        QCOMPARE(request.toHex(' '), QByteArray("00 02 00 00 00 06 01 03 00 00 00 01"));
        QElapsedTimer clock;
        clock.start();
        // The cut falls inside the length field, so the interface can't know yet how long the
        // answer will be.
        peer->write(QByteArray::fromHex("0002000000"));
        peer->flush();
        QTest::qWait(100);
        // After 100 ms the five bytes must still be waiting, neither taken as a value nor thrown
        // away.
        QVERIFY(readings.isEmpty());
        // 05 completes the length, and the five bytes it promises follow: slave, code, count and
        // the value 01 02.
        peer->write(QByteArray::fromHex("050103020102"));
        peer->flush();
        QTRY_VERIFY_WITH_TIMEOUT(!readings.isEmpty(), TestUtil::hangBoundMs(10000));
        // The value came before the wait ran out, so it was the length in the header that ended
        // it.
        QVERIFY(clock.elapsed() < waitS * 1000);
        QCOMPARE(readings.first().value, double(0x0102));
        // The next request follows at once, with the next transaction id.
        QTRY_VERIFY_WITH_TIMEOUT(peer->bytesAvailable() >= 12, TestUtil::hangBoundMs(10000));
        QCOMPARE(peer->readAll().left(2).toHex(), QByteArray("0003"));
        device.deactivate();
    }

    // A read holding an answer and more: the answer is taken by the length in its
    // header, the rest kept for the next function's answer.
    void tcpBytesAfterAnAnswerAreKept_data()
    {
        QTest::addColumn<int>("firstPart"); // bytes of the second answer sent with the first
        // The second answer is 11 bytes. The cuts fall at its end, inside its header before the
        // length, and right after the header, where the length is known but nothing of the body is
        // there.
        QTest::newRow("two answers in one write") << 11;
        QTest::newRow("an answer and the start of the next") << 4;
        QTest::newRow("an answer and the next one's header") << 6;
    }
    void tcpBytesAfterAnAnswerAreKept()
    {
        QFETCH(int, firstPart);
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        ModbusInterface device;
        linkTcp(device, server.serverPort());
        // Waits longer than any below: only the framing ends them.
        const double waitS = 3 * TestUtil::hangBoundMs(10000) / 1000.0;
        addFunction(device, 3, 0, 2, waitS);
        addFunction(device, 3, 1, 2, waitS);
        QList<Reading_t> readings;
        collect(device, readings);
        // Builds a whole answer: id, protocol 0, length 5, slave 1, code 3, count 2 and the value.
        const auto answer = [](const char* id, const char* value) {
            return QByteArray::fromHex(QByteArray(id) + "0000000501" + "0302" + value);
        };
        // Has id 3 although that request is not out yet, since part of this answer travels with
        // the first one.
        const QByteArray second = answer("0003", "0304");
        QSignalSpy log(&device, &ModbusInterface::signal_newDataToLog);

        device.slot_interfaceInit();
        QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), TestUtil::hangBoundMs(10000));
        QTcpSocket* peer = server.nextPendingConnection();
        QTRY_VERIFY_WITH_TIMEOUT(peer->bytesAvailable() >= 12, TestUtil::hangBoundMs(10000));
        QCOMPARE(peer->read(2).toHex(), QByteArray("0002"));
        // Empties the socket, so the next check for 12 bytes sees the following request and not
        // the rest of this one.
        peer->readAll();
        QElapsedTimer clock;
        clock.start();
        peer->write(answer("0002", "0102") + second.left(firstPart));
        peer->flush();
        QTRY_VERIFY_WITH_TIMEOUT(!readings.isEmpty(), TestUtil::hangBoundMs(10000));
        QCOMPARE(readings.first().index, 0);
        QCOMPARE(readings.first().value, double(0x0102));
        // The second function's request goes out; what is missing of its answer follows it.
        QTRY_VERIFY_WITH_TIMEOUT(peer->bytesAvailable() >= 12, TestUtil::hangBoundMs(10000));
        QCOMPARE(peer->read(2).toHex(), QByteArray("0003"));
        peer->readAll();
        // The missing part is sent only after the second request was seen. In the first row
        // nothing is missing, and the kept bytes alone must complete the answer.
        if (firstPart < second.size()) {
            peer->write(second.mid(firstPart));
            peer->flush();
        }
        QTRY_VERIFY_WITH_TIMEOUT(readings.size() >= 2, TestUtil::hangBoundMs(10000));
        QCOMPARE(readings.at(1).index, 1);
        QCOMPARE(readings.at(1).value, double(0x0304));
        // Covers both answers: neither function may have waited out its time.
        QVERIFY(clock.elapsed() < waitS * 1000);
        // The traffic log shows each request before its answer, the kept one included.
        QList<int> directions;
        // The kept bytes must be logged when the second function takes them, not when they came
        // in; otherwise two received entries would stand side by side.
        for (const QList<QVariant>& entry : std::as_const(log))
            directions.append(int(entry.at(0).value<SerialCommDir>()));
        // Only the first four entries are compared, as the third request may already be in the
        // log.
        QCOMPARE(directions.mid(0, 4),
                 QList<int>({SerialCommSent, SerialCommReceived, SerialCommSent, SerialCommReceived}));
        // And the cycle goes on with the next transaction.
        QTRY_VERIFY_WITH_TIMEOUT(peer->bytesAvailable() >= 12, TestUtil::hangBoundMs(10000));
        QCOMPARE(peer->read(2).toHex(), QByteArray("0004"));
        device.deactivate();
    }

    // RTU has no length field: the answer is as long as the function's answer is.
    // Bytes after a sound answer are dropped; a second sound answer behind it
    // could be the previous request's late one, so that read gives no value.
    void rtuBytesAfterAnAnswer_data()
    {
        // The bytes in "after" follow a sound answer of seven bytes: slave, code, count, two of
        // data and two of CRC.
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<bool>("taken");
        const QByteArray answer = QByteArray::fromHex("0103020102");
        QTest::newRow("nothing after") << QByteArray() << true;
        QTest::newRow("a turn-around byte") << QByteArray(1, '\0') << true;
        QTest::newRow("noise") << QByteArray::fromHex("ff13") << true;
        // Same slave, code and size, and a correct CRC: nothing in the bytes tells which of the
        // two answers belongs to the request.
        QTest::newRow("a second answer") << rtuFrame(QByteArray::fromHex("0103020304")) << false;
        // An exception answer with a correct CRC counts as a second answer too, although it has
        // another length.
        QTest::newRow("an exception answer") << rtuFrame(QByteArray::fromHex("018302")) << false;
    }
    void rtuBytesAfterAnAnswer()
    {
        QFETCH(QByteArray, after);
        QFETCH(bool, taken);
        SerialPtyPair pair;
        if (!SerialPtyPair::socatAvailable())
            VARNIX_MISSING_TOOL("socat is not installed (scripts/install-deps.sh)");
        QVERIFY(pair.isValid());
        ModbusInterface device;
        device.serialPort = pair.devicePath();
        addFunction(device, 3, 0, 2, 0.3);
        QList<Reading_t> readings;
        collect(device, readings);
        device.slot_interfaceInit();
        // Waits for the whole request of eight bytes, so the answer is not sent before the
        // interface is listening for it.
        QCOMPARE(pair.readAtInstrument(8).toHex(' '), rtuFrame(QByteArray::fromHex("010300000001")).toHex(' '));
        // Sent in one piece, so the extra bytes lie right behind the answer.
        pair.answer(rtuFrame(QByteArray::fromHex("0103020102")) + after);
        if (taken) {
            QTRY_VERIFY_WITH_TIMEOUT(!readings.isEmpty(), TestUtil::hangBoundMs(10000));
            QCOMPARE(readings.first().value, double(0x0102));
            // A value that was accepted must not cost the pause that a refused one does.
            QVERIFY(!device.isWaitingForQuietLine());
        } else {
            // Refused: the line is first left to fall quiet.
            QTRY_VERIFY_WITH_TIMEOUT(device.isWaitingForQuietLine(), TestUtil::hangBoundMs(10000));
            QVERIFY(readings.isEmpty());
        }
        device.deactivate();
    }

    // The live identifier has 8 bits for the function: function 256 is answered
    // but sends no value (it would pose as function 0), and the cycle goes on.
    void functionAbove255SendsNoLiveValue()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        ModbusInterface device;
        linkTcp(device, server.serverPort());
        // A wait longer than any below: only an answer moves the cycle on.
        const double waitS = 3 * TestUtil::hangBoundMs(10000) / 1000.0;
        for (int i = 0; i < 257; ++i)
            addFunction(device, 3, 0, 2, waitS);
        // The poll moves to the next index before it asks, so 255 leads to 256, the last of the
        // 257 functions. Cut to 8 bits, 256 would be 0.
        device.currentIndex = 255; // the first poll asks function 256
        QList<Reading_t> readings;
        collect(device, readings);
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("function 256 has no live identifier"));

        device.slot_interfaceInit();
        QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), TestUtil::hangBoundMs(10000));
        QTcpSocket* peer = server.nextPendingConnection();
        // The answer without its transaction id; the id is copied from each request, so the same
        // bytes serve both.
        const QByteArray answer = QByteArray::fromHex("000000050103020102");
        QTRY_VERIFY_WITH_TIMEOUT(peer->bytesAvailable() >= 12, TestUtil::hangBoundMs(10000));
        peer->write(peer->readAll().left(2) + answer);
        peer->flush();
        // Answered at once: the next request is function 0's.
        QTRY_VERIFY_WITH_TIMEOUT(peer->bytesAvailable() >= 12, TestUtil::hangBoundMs(10000));
        QVERIFY(readings.isEmpty());
        // After the last function the cycle wraps to 0. The wait is too long to have run out, so
        // the answer of function 256 was accepted although it sent no value.
        QCOMPARE(device.currentIndex, 0);
        peer->write(peer->readAll().left(2) + answer);
        peer->flush();
        QTRY_VERIFY_WITH_TIMEOUT(!readings.isEmpty(), TestUtil::hangBoundMs(10000));
        QCOMPARE(readings.size(), 1);
        QCOMPARE(readings.first().index, 0);
        QCOMPARE(readings.first().value, double(0x0102));
        device.deactivate();
    }

    void withoutFunctionsNothingIsWritten()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        ModbusInterface device;
        linkTcp(device, server.serverPort());
        device.slot_interfaceInit();
        QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), TestUtil::hangBoundMs(10000));
        QTcpSocket* peer = server.nextPendingConnection();
        // Leaves time for a request to arrive; the peer's count of bytes grows only while the
        // event loop runs.
        QTest::qWait(200);
        QCOMPARE(peer->bytesAvailable(), qint64(0));
        // -1 means that no function has been asked yet.
        QCOMPARE(device.currentIndex, -1);
        QVERIFY(device.lastRequest.isEmpty());
    }

    void tcpDisconnectionConnectsAgain()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        ModbusInterface device;
        linkTcp(device, server.serverPort());
        addFunction(device, 3, 0, 2, 0.05);
        device.slot_interfaceInit();
        QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), TestUtil::hangBoundMs(10000));
        QTcpSocket* first = server.nextPendingConnection();
        QTRY_VERIFY_WITH_TIMEOUT(first->bytesAvailable() >= 12, TestUtil::hangBoundMs(10000));
        // The peer ends the connection while the interface is polling. Nothing else is called on
        // the interface, so the second connection must be its own doing.
        first->close();
        QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), TestUtil::hangBoundMs(10000));
        QTcpSocket* second = server.nextPendingConnection();
        // The cycle goes on over the new connection.
        QTRY_VERIFY_WITH_TIMEOUT(second->bytesAvailable() >= 12, TestUtil::hangBoundMs(10000));
        device.deactivate();
    }

    void deactivateStopsThePollAndDetaches()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        ModbusInterface device;
        linkTcp(device, server.serverPort());
        addFunction(device, 3, 0, 2, 0.05);
        // "f0" is already in use, so activate() renames the function and adds the new name to the
        // caller's list.
        QStringList names{QStringLiteral("f0")};
        device.activate(names);
        QCOMPARE(device.functions.first()->name(), QStringLiteral("f0 1"));
        QCOMPARE(names, QStringList({"f0", "f0 1"}));
        QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), TestUtil::hangBoundMs(10000));
        QTcpSocket* peer = server.nextPendingConnection();
        QTRY_VERIFY_WITH_TIMEOUT(peer->bytesAvailable() >= 12, TestUtil::hangBoundMs(10000));
        device.deactivate();
        QVERIFY(device.removed);
        QCOMPARE(device.currentIndex, -1);
        QVERIFY(!device.ioDevice());
        // Drops the requests sent before the end of polling, so whatever is counted below came
        // after deactivate().
        peer->readAll();
        // 300 ms is six times the function's wait of 50 ms, enough for a running cycle to show
        // itself.
        QTest::qWait(300);
        QCOMPARE(peer->bytesAvailable(), qint64(0));
    }

    // Deleted while a request waited for its answer, then put back (undo): the
    // poll starts again on the new connection, without waiting out the old request.
    void reactivatedWhileWaitingPollsAgain()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        ModbusInterface device;
        linkTcp(device, server.serverPort());
        addFunction(device, 3, 0, 2, 10.0); // a wait far beyond the test's
        QList<Reading_t> readings;
        collect(device, readings);
        QStringList names;
        device.activate(names);
        QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), TestUtil::hangBoundMs(10000));
        QTcpSocket* first = server.nextPendingConnection();
        QTRY_VERIFY_WITH_TIMEOUT(first->bytesAvailable() >= 12, TestUtil::hangBoundMs(10000));
        QVERIFY(device.isWaitingForAnswer());

        device.deactivate();
        // Were the wait still marked as open, the new cycle could be held up by an answer that
        // can't come over the closed connection.
        QVERIFY(!device.isWaitingForAnswer());
        // The first activate() put "f0" in the list; left there, it would make the function clash
        // with its own name and be renamed.
        names.clear();
        device.activate(names);
        QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), TestUtil::hangBoundMs(10000));
        QTcpSocket* second = server.nextPendingConnection();
        QTRY_VERIFY_WITH_TIMEOUT(second->bytesAvailable() >= 12, TestUtil::hangBoundMs(10000));
        // The answer to the new request counts.
        second->write(second->readAll().left(2) + QByteArray::fromHex("000000050103020102"));
        second->flush();
        QTRY_VERIFY_WITH_TIMEOUT(!readings.isEmpty(), TestUtil::hangBoundMs(10000));
        QCOMPARE(readings.first().index, 0);
        QCOMPARE(readings.first().value, double(0x0102));
        device.deactivate();
    }

    void pollsARealTcpSlave()
    {
        if (!pymodbusInstalled())
            VARNIX_MISSING_TOOL("python3-pymodbus is not installed (scripts/install-deps.sh)");
        QTemporaryDir folder;
        // The port is chosen before the slave starts, since the slave gets it as an argument.
        const quint16 port = freeTcpPort();
        ModbusTestSlave slave(folder.path(), {QStringLiteral("tcp"), QString::number(port)});
        QVERIFY(slave.isRunning());
        QVERIFY2(waitForTcpSlave(port), "the Modbus TCP slave did not come up");
        ModbusInterface device;
        linkTcp(device, port);
        addSlaveFunctions(device, 1.0);
        pollAgainstSlaveWithRead(device, 1.0);
    }

    // One answer comes after its wait: it is dropped when it arrives during the
    // next request's wait, and every value after it reaches its own channel. The
    // coil writes send FF 00 and 00 00, which the slave stores and echoes.
    void tcpLateAnswerIsDroppedAndCoilsAreWritten()
    {
        if (!pymodbusInstalled())
            VARNIX_MISSING_TOOL("python3-pymodbus is not installed (scripts/install-deps.sh)");
        QTemporaryDir folder;
        const quint16 port = freeTcpPort();
        // The seventh answer (function 0 of the second round) comes 0.3 s late, during a later wait.
        ModbusTestSlave slave(
            folder.path(), {QStringLiteral("tcp"), QString::number(port), QStringLiteral("7"), QStringLiteral("0.3")});
        QVERIFY(slave.isRunning());
        QVERIFY2(waitForTcpSlave(port), "the Modbus TCP slave did not come up");
        ModbusInterface device;
        linkTcp(device, port);
        // Shorter than the 0.3 s of the late answer and longer than the 20 ms of the others, so
        // only the held one misses its wait.
        const double wait = 0.2;
        addFunction(device, 3, 0, 2, wait);
        addFunction(device, 3, 1, 2, wait);
        // Coil 4 starts off and coil 0 starts on, and each is written to the opposite. The read
        // after each write therefore shows a changed coil, not its starting state.
        addFunction(device, 5, 4, 2, wait)->argument->setConstant(1.0, false); // coil 4 on
        addFunction(device, 1, 4, 2, wait);
        addFunction(device, 5, 0, 2, wait)->argument->setConstant(0.0, false); // coil 0 off
        addFunction(device, 1, 0, 2, wait);
        // One value for each function index. A write reports its operand once the echo confirms
        // it, so the writes stand here like the reads.
        const QList<double> expected{double(0x1122), double(0x3344), 1.0, 1.0, 0.0, 0.0};
        // Asks for 3 * 6 = 18 values, which reaches past the seventh answer, the late one.
        expectEveryValueInItsChannel(device, expected, 3 * int(expected.size()));
    }

    // An RTU slave slower than the wait: its late bytes never pass for the next
    // function's answer, though slave, code and size match.
    void rtuSlowSlaveSwapsNoValues()
    {
        if (!pymodbusInstalled())
            VARNIX_MISSING_TOOL("python3-pymodbus is not installed (scripts/install-deps.sh)");
        const QString socat = QStandardPaths::findExecutable(QStringLiteral("socat"));
        if (socat.isEmpty())
            VARNIX_MISSING_TOOL("socat is not installed (scripts/install-deps.sh)");
        // Declared before the slave and the interface, which live in the inner block: both let go
        // of the terminals before socat ends.
        NamedPtyPair pair(socat);
        QVERIFY(pair.started());
        QTRY_VERIFY_WITH_TIMEOUT(pair.linked(), TestUtil::hangBoundMs(10000));
        const QTemporaryDir& folder = pair.folder;
        const QString& ours = pair.ours;
        const QString& theirs = pair.theirs;
        {
            // Reads 1, 2 and 4 take 0.3 s against a wait of 0.2 s, so each of these answers comes
            // about 0.1 s after its wait is over.
            ModbusTestSlave slave(folder.path(),
                                  {QStringLiteral("rtu"), theirs, QStringLiteral("1,2,4"), QStringLiteral("0.3")});
            QVERIFY(slave.isRunning());
            QTRY_VERIFY_WITH_TIMEOUT(slave.isReady(), TestUtil::hangBoundMs(20 * 1500));
            ModbusInterface device;
            device.serialPort = ours;
            const double wait = 0.2;
            // Three reads alike but for the address, which an RTU answer does not carry. The
            // registers hold different numbers, so a swapped answer shows as a wrong value.
            addFunction(device, 3, 0, 2, wait);
            addFunction(device, 3, 1, 2, wait);
            addFunction(device, 3, 2, 2, wait);
            expectEveryValueInItsChannel(device, {double(0x1122), double(0x3344), 500.0}, 9);
        }
    }

    // A busy slave hears nothing, so a request sent while it is late is lost
    // and its late answer comes in that request's wait: with the same slave,
    // code and size it would show one function's value under the next.
    void rtuBusySlaveSwapsNoValues_data()
    {
        QTest::addColumn<QString>("late");
        QTest::addColumn<QString>("delays");
        QTest::addColumn<int>("count");
        // The second request is answered after 0.45 s, while the wait is 0.1 s, so the answer is
        // several waits late.
        QTest::newRow("one answer 0.45 s late") << "2"
                                                << "0.45:0.45" << 9;
        // A share of 0.3 of the requests, with seed 7, so each run draws the same numbers. The
        // shortest delay, 0.15 s, is still longer than the wait.
        QTest::newRow("three in ten late by up to 0.8 s") << "random:0.3:7"
                                                          << "0.15:0.8" << 24;
    }
    void rtuBusySlaveSwapsNoValues()
    {
        QFETCH(QString, late);
        QFETCH(QString, delays);
        QFETCH(int, count);
        const QString socat = QStandardPaths::findExecutable(QStringLiteral("socat"));
        // This slave uses Python's standard modules only, so pymodbus is not asked for.
        if (socat.isEmpty() || !QFileInfo::exists(QStringLiteral("/usr/bin/python3")))
            VARNIX_MISSING_TOOL("socat or python3 is not installed (scripts/install-deps.sh)");
        NamedPtyPair pair(socat);
        QVERIFY(pair.started());
        QTRY_VERIFY_WITH_TIMEOUT(pair.linked(), TestUtil::hangBoundMs(10000));
        const QTemporaryDir& folder = pair.folder;
        const QString& ours = pair.ours;
        const QString& theirs = pair.theirs;
        {
            const QString script = folder.filePath(QStringLiteral("busy.py"));
            QFile file(script);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(kBusySlaveScript);
            // The script must be complete on disk before Python opens it.
            file.close();
            QProcess slave;
            slave.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            slave.start(QStringLiteral("/usr/bin/python3"), {script, theirs, late, delays});
            QVERIFY(slave.waitForStarted(int(TestUtil::hangBoundMs(10000))));
            QByteArray said;
            // The expression is evaluated again on each try and adds the new output to what came
            // before, so a split "ready" is still found.
            QTRY_VERIFY_WITH_TIMEOUT((said += slave.readAllStandardOutput()).contains("ready"),
                                     TestUtil::hangBoundMs(20 * 1500));
            ModbusInterface device;
            device.serialPort = ours;
            const double wait = 0.1;
            addFunction(device, 3, 0, 2, wait);
            addFunction(device, 3, 1, 2, wait);
            addFunction(device, 3, 2, 2, wait);
            expectEveryValueInItsChannel(device, {double(0x1122), double(0x3344), 500.0}, count);
            // Stopped here explicitly, as a plain QProcess has no wrapper like ModbusTestSlave to
            // end it and wait.
            slave.kill();
            slave.waitForFinished(5000);
        }
    }

    void pollsARealRtuSlave()
    {
        if (!pymodbusInstalled())
            VARNIX_MISSING_TOOL("python3-pymodbus is not installed (scripts/install-deps.sh)");
        const QString socat = QStandardPaths::findExecutable(QStringLiteral("socat"));
        if (socat.isEmpty())
            VARNIX_MISSING_TOOL("socat is not installed (scripts/install-deps.sh)");
        NamedPtyPair pair(socat);
        QVERIFY(pair.started());
        QTRY_VERIFY_WITH_TIMEOUT(pair.linked(), TestUtil::hangBoundMs(10000));
        const QTemporaryDir& folder = pair.folder;
        const QString& ours = pair.ours;
        const QString& theirs = pair.theirs;
        {
            // Without the two optional arguments no answer is delayed, so each cycle should be
            // complete.
            ModbusTestSlave slave(folder.path(), {QStringLiteral("rtu"), theirs});
            QVERIFY(slave.isRunning());
            QTRY_VERIFY_WITH_TIMEOUT(slave.isReady(), TestUtil::hangBoundMs(20 * 1500));
            ModbusInterface device;
            device.serialPort = ours;
            // The wait only bounds a lost answer: generous, so a loaded machine's slow slave is not one.
            addSlaveFunctions(device, 1.0);
            pollAgainstSlaveWithRead(device, 1.0);
        }
    }

private:
    // Polls until `count` values came and checks each against its function's
    // value; at least one answer must have been missed (late), or the test
    // proved nothing.
    void expectEveryValueInItsChannel(ModbusInterface& device, const QList<double>& expected, int count)
    {
        // A failed check in this helper returns from the helper alone, so callers do nothing after
        // it but clean up.
        QList<Reading_t> readings;
        collect(device, readings);
        device.slot_interfaceInit();
        QTRY_VERIFY_WITH_TIMEOUT(readings.size() >= count, TestUtil::hangBoundMs(20 * 11600));
        // Stops the polling before the list is read, so no value is added during the loop and none
        // is sent to the list after it is gone.
        device.deactivate();
        int missed = 0;
        int next = 0;
        for (const Reading_t& r : std::as_const(readings)) {
            // Checked before the index is used to look up the expected value.
            QVERIFY(r.index >= 0 && r.index < expected.size());
            QVERIFY2(r.value == expected.at(r.index),
                     qPrintable(QStringLiteral("function %1 shows %2").arg(r.index).arg(r.value)));
            // Counts the functions skipped since the last value. With three functions, a 2 after a
            // 0 gives (2 - 1 + 3) % 3 = 1 missed. Adding the size first keeps the number from
            // going negative when the cycle wraps.
            missed += (r.index - next + int(expected.size())) % int(expected.size());
            next = (r.index + 1) % int(expected.size());
        }
        // Without a missed answer the slave was fast enough each time and the dangerous case did
        // not occur.
        QVERIFY2(missed > 0, "no answer came late");
    }

    void pollAgainstSlaveWithRead(ModbusInterface& device, double waitS)
    {
        // Index 3 asks outside the block, index 4 reads back what index 1 wrote.
        ModbusFunction* outside = addFunction(device, 3, 50, 2, waitS);
        addFunction(device, 3, 5, 2, waitS);
        // Only test mode sends the text of a refused answer, and this function gives nothing else
        // to see.
        outside->setTestMode(true);
        QStringList outsideTexts;
        connect(outside, &ModbusFunction::signal_responseInterpretation, this,
                [&outsideTexts](QString& text) { outsideTexts.append(text); });
        QList<Reading_t> readings;
        collect(device, readings);
        // Counts link errors: the exception answer of index 3 is a proper answer and must not be
        // reported as one.
        QSignalSpy errors(&device, &ModbusInterface::signal_socketError);

        // A serial slave may still be opening its end when the first requests go out: the
        // cycle is checked from the first answer of function 0 on.
        const auto firstCycle = [&readings] {
            // Gives the position of the first value of function 0, or the size of the list while
            // there is none; the difference below is then 0 and the wait goes on.
            for (qsizetype i = 0; i < readings.size(); ++i)
                if (readings.at(i).index == 0)
                    return i;
            return readings.size();
        };
        device.slot_interfaceInit();
        // Eight values are two rounds of four, since index 3 is refused each time and sends no
        // value.
        QTRY_VERIFY_WITH_TIMEOUT(readings.size() - firstCycle() >= 8, TestUtil::hangBoundMs(20 * 10700));
        device.deactivate();

        const QList<Reading_t> cycle = readings.mid(firstCycle(), 8);
        QList<int> order;
        for (const Reading_t& r : cycle)
            order.append(r.index);
        // Index 3 is missing from both rounds, and the functions after it still get their turn.
        QCOMPARE(order, QList<int>({0, 1, 2, 4, 0, 1, 2, 4}));
        // Registers 0 and 1 hold 0x1122 and 0x3344, joined with the first one in the upper half.
        QCOMPARE(cycle.at(0).value, double(0x11223344));
        QCOMPARE(cycle.at(1).value, 1234.0); // the write's operand, confirmed by the echo
        QCOMPARE(cycle.at(2).value, 1.0);    // coil 0 is set
        QCOMPARE(cycle.at(3).value, 1234.0); // the register written just before
        QVERIFY(!outsideTexts.isEmpty());
        QCOMPARE(outsideTexts.first(), QStringLiteral("Exception: illegal data address"));
        QCOMPARE(errors.count(), 0);
    }
};

// The .moc file included below holds the meta-object code for the class above, which Q_OBJECT in a
// .cpp file needs.
VARNIX_TEST_MAIN(TestModbusInterface)
#include "tst_modbusinterface.moc"
