/*
 * Tests a serial instrument that is polled channel by channel, first in pieces and then over a
 * real line. slot_deviceInit opens the port, sends the init commands one after the other and then
 * cycles through the channels without end. For each channel it sends the command, waits a fixed
 * time, turns what has arrived into a number with rawReplyValue, scales it with toSI and emits it
 * with the channel's index and time. The tests without a port cover reply parsing, scaling,
 * command bytes, settings and XML. The later ones need socat for a line or provoke port errors on
 * purpose.
 */
#include "TestMain.h"
#include "LogCapture.h"
#include "SerialPtyPair.h"
#include "TestUtil.h"

#include "channels/ChannelSetup.h"
#include "devices/SerialInputChannel.h"
#include "devices/SerialInputDevice.h"
#include "lib/Quantity.h"
#include "lib/Unit.h"
#include "lib/Units.h"

#include <QDomDocument>
#include <QDomElement>
#include <QSignalSpy>
#include <QtTest>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

namespace {

// NaN does not equal itself, so a test has to ask std::isnan instead of comparing with this
// constant.
constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

// The position in the device's list matters: it sets the order of the commands and is the index
// sent along with each value.
SerialInputChannel* addChannel(SerialInputDevice& device, const QString& name, const QString& command)
{
    auto* channel = new SerialInputChannel();
    channel->setName(name);
    channel->command = command;
    device.channels.append(channel);
    return channel;
}

// Argument 0 of signal_newData is the scaled value. Without a signal the result is NaN, which
// fails a comparison with a number instead of reading past the end of the spy.
double lastValue(const QSignalSpy& spy)
{
    return spy.isEmpty() ? kNoValue : spy.last().at(0).toDouble();
}

} // namespace

class TestSerialInputDevice : public QObject
{
    Q_OBJECT

private:
    // Kept for the whole class; missingPortStallsTheCycle builds the path of its missing port
    // below it.
    std::unique_ptr<TestUtil::TemporaryHome> home;

private slots:
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        Units::init();
    }

    // ---- replies -------------------------------------------------------------------

    void replyValues_data()
    {
        // Format 0 reads text, 1 hexadecimal text, 2 and 3 binary bytes with the high or the low
        // byte first.
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("spaces");
        QTest::addColumn<bool>("echo");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("regex");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<double>("raw"); // NaN: no value
        // Further lines in the same reply are ignored, so 13.0 plays no part.
        QTest::newRow("first line") << 0 << false << false << ""
                                    << "" << QByteArray("12.5\r\n13.0\r\n") << 12.5;
        QTest::newRow("spaces removed") << 0 << true << false << ""
                                        << "" << QByteArray("  7 ") << 7.0;
        // Blanks around a number do no harm even when they are not removed beforehand.
        QTest::newRow("blanks around a number") << 0 << false << false << ""
                                                << "" << QByteArray(" 7 ") << 7.0;
        // Some instruments send the command back in front of the answer. Cutting "VAL?" off leaves
        // " 42".
        QTest::newRow("echo") << 0 << false << true << "VAL?"
                              << "" << QByteArray("VAL? 42") << 42.0;
        // The value is the first capture group, here 21.4, and not the whole match.
        QTest::newRow("regex") << 0 << false << false << ""
                               << "T=([0-9.]+)" << QByteArray("T=21.4;H=40") << 21.4;
        QTest::newRow("regex no match") << 0 << false << false << ""
                                        << "T=([0-9.]+)" << QByteArray("ERR") << kNoValue;
        // The pattern matches but captures nothing, and there is no fallback to the match or to
        // the reply.
        QTest::newRow("regex without group") << 0 << false << false << ""
                                             << "T=" << QByteArray("T=5") << kNoValue;
        // The reply alone would read as 5. A pattern that does not compile still means no value.
        QTest::newRow("invalid regex") << 0 << false << false << ""
                                       << "(" << QByteArray("5") << kNoValue;
        QTest::newRow("not a number") << 0 << false << false << ""
                                      << "" << QByteArray("abc") << kNoValue;
        QTest::newRow("empty") << 0 << false << false << ""
                               << "" << QByteArray() << kNoValue;
        QTest::newRow("hex") << 1 << false << false << ""
                             << "" << QByteArray("FF") << 255.0;
        QTest::newRow("hex 0x prefix") << 1 << false << false << ""
                                       << "" << QByteArray("0x1F") << 31.0;
        // Nine digits are 36 bits; the number has to fit into 32.
        QTest::newRow("hex nine digits") << 1 << false << false << ""
                                         << "" << QByteArray("FFFFFFFFF") << kNoValue;
        // 1 * 256 + 2 = 258; read from the other end the same bytes give 2 * 256 + 1 = 513.
        QTest::newRow("big endian") << 2 << false << false << ""
                                    << "" << QByteArray("\x01\x02", 2) << 258.0;
        QTest::newRow("little endian") << 3 << false << false << ""
                                       << "" << QByteArray("\x01\x02", 2) << 513.0;
        // Leading zeros do not count towards the four bytes allowed, so six bytes still give
        // 0xFFFFFFFF. The length is passed because the literal contains zero bytes, at which
        // QByteArray would otherwise stop.
        QTest::newRow("big endian leading zeros") << 2 << false << false << ""
                                                  << "" << QByteArray("\x00\x00\xFF\xFF\xFF\xFF", 6) << 4294967295.0;
        // Here the first of the five bytes is not zero, so the number needs more than 32 bits and
        // is refused.
        QTest::newRow("five bytes") << 2 << false << false << ""
                                    << "" << QByteArray("\x01\x00\x00\x00\x00", 5) << kNoValue;
        QTest::newRow("binary empty") << 3 << false << false << ""
                                      << "" << QByteArray() << kNoValue;
        QTest::newRow("unknown format") << 7 << false << false << ""
                                        << "" << QByteArray("5") << kNoValue;
    }

    void replyValues()
    {
        QFETCH(int, format);
        QFETCH(QByteArray, reply);
        QFETCH(double, raw);
        SerialInputDevice device;
        device.replyFormat = format;
        QFETCH(bool, spaces);
        QFETCH(bool, echo);
        device.removeReplySpaces = spaces;
        device.removeReplyEcho = echo;
        SerialInputChannel channel;
        QFETCH(QString, command);
        QFETCH(QString, regex);
        channel.command = command;
        channel.regex = regex;
        LogCapture log;
        // Returns the number as the instrument sent it. The channel contributes its command, for
        // the echo, and its regex; multiplier, divider and offset come later in toSI.
        const std::optional<double> value = device.rawReplyValue(reply, channel);
        if (std::isnan(raw)) {
            QVERIFY(!value);
        } else {
            QVERIFY(value);
            QCOMPARE(*value, raw);
        }
        // An unknown format is logged once per reply, and formats 0 to 3 log no such message.
        QCOMPARE(log.count(QStringLiteral("Unknown serial reply format")), format > 3 ? 1 : 0);
    }

    void scaling()
    {
        SerialInputChannel channel;
        channel.multiplier = 2.0;
        channel.divider = 4.0;
        channel.offset = 1.0;
        // 10 * 2 / 4 + 1 = 6: the offset is added after multiplying and dividing.
        QCOMPARE(channel.toSI(10.0), 6.0);
        channel.setup->unitType = QuantityTemperature;
        channel.inputUnit = Units::getUnit(QuantityTemperature, QStringLiteral("°C"));
        // The scaled 6 is then taken as degrees Celsius, which gives 6 + 273.15 = 279.15 K.
        // Converting before scaling would give a different result.
        QCOMPARE(channel.toSI(10.0), 279.15);
    }

    void commandBytesAndWaits()
    {
        SerialInputDevice device;
        // newLineType chooses what ends a command: 0 a carriage return, 1 carriage return and line
        // feed, 2 nothing.
        QCOMPARE(device.commandBytes(QStringLiteral("VAL?")), QByteArray("VAL?\r"));
        device.newLineType = 1;
        QCOMPARE(device.commandBytes(QStringLiteral("x\u00e9\u20ac")), QByteArray("x\xe9?\r\n"));
        device.newLineType = 2;
        device.commandFormat = 1;
        // With command format 1 the text lists hexadecimal bytes, so "0A" is one byte and not two
        // characters.
        QCOMPARE(device.commandBytes(QStringLiteral("01 03 0A")), QByteArray("\x01\x03\x0a", 3));
        device.commandFormat = 5;
        device.newLineType = 0;
        // An unknown command format drops the text but still sends the line end.
        QCOMPARE(device.commandBytes(QStringLiteral("x")), QByteArray("\r"));
        QCOMPARE(SerialInputDevice::waitMilliseconds(0.1f), 100);
        QCOMPARE(SerialInputDevice::waitMilliseconds(1.0f), 1000);
        // The product is cut off, not rounded. 0.7f is slightly less than 0.7, which leaves 699,
        // and 0.005f leaves 4 in the same way.
        QCOMPARE(SerialInputDevice::waitMilliseconds(0.7f), 699);
        QCOMPARE(SerialInputDevice::waitMilliseconds(0.005f), 4);
    }

    // ---- settings ------------------------------------------------------------------

    void setupTexts_data()
    {
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("parity");
        QTest::addColumn<int>("stop");
        QTest::addColumn<QString>("text");
        // Parity and stop bits carry the numbers of the QSerialPort enums, so stop value 3 means
        // one and a half and 2 means two.
        QTest::newRow("defaults") << 9600 << 8 << 0 << 1 << "9600-8-N-1";
        QTest::newRow("even, one and a half") << 19200 << 7 << 2 << 3 << "19200-7-E-1.5";
        QTest::newRow("mark, two") << 1200 << 5 << 5 << 2 << "1200-5-M-2";
        // Parity 1 is a gap in the enum, and 9 is no stop value. Such numbers show as a question
        // mark, while speed and data bits are printed as they are.
        QTest::newRow("unknown") << 1 << 6 << 1 << 9 << "1-6-?-?";
        QTest::newRow("outside") << 1 << 6 << 9 << 0 << "1-6-?-?";
    }

    void setupTexts()
    {
        QFETCH(int, baud);
        QFETCH(int, bits);
        QFETCH(int, parity);
        QFETCH(int, stop);
        SerialInputDevice device;
        device.baudrate = baud;
        device.dataBits = bits;
        device.parity = parity;
        device.stopBits = stop;
        QTEST(device.setupText(), "text");
    }

    // Writes a device to XML text and reads it back. Fields left at their defaults are part of the
    // check, such as the data and stop bits in setupText().
    void xmlRoundTrip()
    {
        SerialInputDevice written;
        written.name = QStringLiteral("scale");
        written.serialPort = QStringLiteral("/dev/ttyUSB3");
        written.baudrate = 19200;
        written.parity = 2;
        // The empty line in the middle has to come back too; it is skipped when the commands are
        // sent, not when they are stored.
        written.initCommands = QStringLiteral("A\n\nB");
        written.dataResponseWaitTime = 0.25;
        written.removeReplyEcho = true;
        written.replyFormat = 3;
        written.commandFormat = 1;
        SerialInputChannel* channel = addChannel(written, QStringLiteral("T"), QStringLiteral("T?"));
        channel->regex = QStringLiteral("T=(.*)");
        channel->multiplier = 0.5;
        channel->setup->unitType = QuantityTemperature;
        channel->inputUnit = Units::getUnit(QuantityTemperature, QStringLiteral("°F"));
        QDomDocument document;
        QDomElement element = document.createElement(QStringLiteral("device"));
        written.writeDomElement(element);
        // Not set above, yet written: the file states a default as well. Flags are written as 1.
        QCOMPARE(element.attribute(QStringLiteral("initResponseWaitTime")), QStringLiteral("1"));
        QCOMPARE(element.attribute(QStringLiteral("removeReplyEcho")), QStringLiteral("1"));
        // The element was created outside the document tree, and toString() covers only what is
        // attached to it.
        document.appendChild(element);
        // Through the text, as the file keeps it.
        QDomDocument reread;
        QVERIFY(reread.setContent(document.toString()));

        SerialInputDevice read;
        // The second argument lists channel names already taken elsewhere, which the channels read
        // here must not repeat.
        read.parseDomElement(reread.documentElement(), {QStringLiteral("T")}, false);
        QCOMPARE(read.name, written.name);
        QCOMPARE(read.serialPort, written.serialPort);
        QCOMPARE(read.setupText(), QStringLiteral("19200-8-E-1"));
        QCOMPARE(read.initCommands, written.initCommands);
        QCOMPARE(read.dataResponseWaitTime, 0.25);
        QVERIFY(read.removeReplyEcho);
        QCOMPARE(read.replyFormat, 3);
        QCOMPARE(read.commandFormat, 1);
        QCOMPARE(read.channels.size(), 1);
        SerialInputChannel* copy = read.channels.at(0);
        QCOMPARE(copy->name(), QStringLiteral("T 1")); // "T" is in use
        // The key is the name behind S_, so it follows the new name. The command sent to the
        // instrument keeps its old text.
        QCOMPARE(copy->setup->key, QStringLiteral("S_T 1"));
        QCOMPARE(copy->command, QStringLiteral("T?"));
        QCOMPARE(copy->regex, channel->regex);
        QCOMPARE(copy->multiplier, 0.5);
        QCOMPARE(copy->inputUnit, channel->inputUnit);
    }

    // Reads a device with missing, malformed and older attributes. Reading never fails as a whole;
    // each attribute falls back on its own.
    void absentAndOlderAttributes()
    {
        QDomDocument document;
        QVERIFY(document.setContent(QStringLiteral(
            "<device name=\"d\" replyIsHexadecimal=\"1\" replyFormat=\"2\" baudrate=\"fast\">"
            "<channel name=\"a\" command=\"A?\"/><channel name=\"a\" analysisMode=\"3\" inputUnit=\"nonsense\"/>"
            "</device>")));
        SerialInputDevice device;
        device.parseDomElement(document.documentElement(), {}, true);
        // The older replyIsHexadecimal wins over replyFormat when both are present, giving 1 and
        // not 2.
        QCOMPARE(device.replyFormat, 1);
        QCOMPARE(device.baudrate, 0); // present but no number
        QCOMPARE(device.dataBits, 8);
        QCOMPARE(device.stopBits, 1);
        QCOMPARE(device.initResponseWaitTime, 1.0);
        QCOMPARE(device.dataResponseWaitTime, 0.1);
        QCOMPARE(device.channels.size(), 2);
        // Two channels of the same device may not share a name either; the first keeps it and the
        // second gets a number.
        QCOMPARE(device.channels.at(1)->name(), QStringLiteral("a 1"));
        QCOMPARE(device.channels.at(0)->multiplier, 1.0);
        QCOMPARE(device.channels.at(0)->divider, 1.0);
        // Without attributes the scaling is neutral, 4 * 1 / 1 + 0.
        QCOMPARE(device.channels.at(0)->toSI(4.0), 4.0);
        QCOMPARE(device.channels.at(1)->setup->sampling, 3);
        // A unit name that is not known gives the default unit of the channel's type, so inputUnit
        // is still set.
        QCOMPARE(device.channels.at(1)->inputUnit, Units::defaultUnit(QuantityUnitless));
    }

    // A copied device takes over its settings but neither its channels nor its port, and a copied
    // channel leaves the current value behind.
    void copiesTakeSettingsOnly()
    {
        SerialInputDevice device;
        device.name = QStringLiteral("x");
        device.baudrate = 115200;
        device.initCommands = QStringLiteral("I");
        addChannel(device, QStringLiteral("c"), QStringLiteral("C"));
        SerialInputDevice copy(device);
        QCOMPARE(copy.baudrate, 115200);
        QCOMPARE(copy.initCommands, QStringLiteral("I"));
        QVERIFY(copy.channels.isEmpty());
        QVERIFY(!copy.serialPortObject());
        QVERIFY(!copy.confirmRemoval());
        QVERIFY(!device.confirmRemoval());

        SerialInputChannel channel;
        channel.setName(QStringLiteral("Temp"));
        QCOMPARE(channel.setup->key, QStringLiteral("S_Temp"));
        QCOMPARE(channel.name(), QStringLiteral("Temp"));
        channel.setValue(5.0, 1000);
        SerialInputChannel channelCopy(channel);
        QCOMPARE(channelCopy.name(), QStringLiteral("Temp"));
        // Written as "not 5" so that it also holds for NaN; what a fresh channel reports is left
        // open.
        QVERIFY(channelCopy.getValue() != 5.0);
    }

    // ---- a real line -----------------------------------------------------------------

    void cycleOverARealLine()
    {
        // The pair joins two ends of a line: the device opens one, and the test plays the
        // instrument at the other.
        if (!SerialPtyPair::socatAvailable())
            VARNIX_MISSING_TOOL("socat is not installed (scripts/install-deps.sh installs it)");
        SerialPtyPair pair;
        QVERIFY(pair.isValid());
        SerialInputDevice device;
        device.serialPort = pair.devicePath();
        device.initCommands = QStringLiteral("A\n\nB");
        device.initResponseWaitTime = 0.1;
        device.dataResponseWaitTime = 0.2;
        SerialInputChannel* first = addChannel(device, QStringLiteral("c0"), QStringLiteral("C0"));
        SerialInputChannel* second = addChannel(device, QStringLiteral("c1"), QStringLiteral("C1"));
        // With a factor of 2 on one channel, a scaled value can be told from a raw one.
        second->multiplier = 2.0;
        // The spies have to exist before slot_deviceInit, which already starts the traffic.
        QSignalSpy values(&device, &SerialInputDevice::signal_newData);
        QSignalSpy traffic(&device, &SerialInputDevice::signal_newDataToLog);
        QSignalSpy errors(&device, &SerialInputDevice::signal_socketError);
        device.slot_deviceInit();
        QVERIFY(device.serialPortObject() && device.serialPortObject()->isOpen());

        // The test answers neither A nor B, and the device goes on after the wait. The empty line
        // between them sends nothing, not even a line end.
        QCOMPARE(pair.readAtInstrument(2), QByteArray("A\r"));
        QCOMPARE(pair.readAtInstrument(2), QByteArray("B\r"));
        QCOMPARE(pair.readAtInstrument(3), QByteArray("C0\r"));
        pair.answer("12.5\r\n13.0\r\n");
        // The arrival of C1 means that the wait for C0 is over and its reply evaluated, so the
        // value can be checked without a further delay.
        QCOMPARE(pair.readAtInstrument(3), QByteArray("C1\r"));
        QCOMPARE(values.size(), 1);
        QCOMPARE(values.at(0).at(0).toDouble(), 12.5);
        QCOMPARE(values.at(0).at(1).value<quint8>(), quint8(0));
        QCOMPARE(first->getValue(), 12.5);
        pair.answer("4\r");
        // After the last channel the cycle starts again with the first, and this C0 is left
        // without an answer.
        QCOMPARE(pair.readAtInstrument(3), QByteArray("C0\r"));
        QCOMPARE(values.size(), 2);
        QCOMPARE(lastValue(values), 8.0);
        QCOMPARE(values.at(1).at(1).value<quint8>(), quint8(1));
        // The value carries the time its command was completely written.
        QVERIFY(values.at(1).at(2).toLongLong() <= QDateTime::currentMSecsSinceEpoch());
        // Compared within two seconds because the exact moment of writing cannot be known here.
        // The value has to be in epoch milliseconds.
        QVERIFY(values.at(1).at(2).toLongLong() > QDateTime::currentMSecsSinceEpoch() - 2000);

        // No answer: no value, the cycle goes on; a late answer is read with the next wait.
        QCOMPARE(pair.readAtInstrument(3), QByteArray("C1\r"));
        QCOMPARE(values.size(), 2);
        // Sent during the wait for C1, so it counts for channel 1. A reply carries no mark of its
        // command; its arrival time alone decides.
        pair.answer("1\r");
        QCOMPARE(pair.readAtInstrument(3), QByteArray("C0\r"));
        QCOMPARE(values.size(), 3);
        QCOMPARE(values.last().at(1).value<quint8>(), quint8(1));

        // Sent and received exchanges went to the log, an empty reply too.
        bool sawSent = false;
        bool sawEmptyReply = false;
        // Each entry holds the direction and the bytes. The whole list is searched, since the
        // number and order of the entries depend on how the exchanges fall in time.
        for (const QList<QVariant>& entry : std::as_const(traffic)) {
            const int direction = entry.at(0).toInt();
            sawSent = sawSent || (direction == SerialCommSent && entry.at(1).toByteArray() == "A\r");
            sawEmptyReply = sawEmptyReply || (direction == SerialCommReceived && entry.at(1).toByteArray().isEmpty());
        }
        QVERIFY(sawSent);
        QVERIFY(sawEmptyReply);
        QVERIFY(errors.isEmpty());

        // Out of service nothing more goes out.
        device.deactivate();
        QVERIFY(device.isRemoved());
        QVERIFY(!device.serialPortObject());
        // 400 ms is twice the wait per channel, so a cycle still running would have sent another
        // command by now.
        QVERIFY(pair.collectAtInstrument(400).isEmpty());
    }

    // Without init commands and channels the port is opened but stays silent, and commands can be
    // written one by one from outside.
    void idleDeviceAndCustomCommands()
    {
        if (!SerialPtyPair::socatAvailable())
            VARNIX_MISSING_TOOL("socat is not installed (scripts/install-deps.sh installs it)");
        SerialPtyPair pair;
        QVERIFY(pair.isValid());
        SerialInputDevice device;
        device.serialPort = pair.devicePath();
        device.newLineType = 1;
        device.initResponseWaitTime = 0.1;
        device.slot_deviceInit();
        QVERIFY(device.serialPortObject()->isOpen());
        QVERIFY(pair.collectAtInstrument(300).isEmpty());
        // -1 means that no channel is being asked.
        QCOMPARE(device.currentChannelIndex(), -1);
        device.writeInitCommand(QStringLiteral("ID?"));
        QCOMPARE(pair.readAtInstrument(5), QByteArray("ID?\r\n"));
        // An empty command still sends the line end, here two bytes, unlike an empty line among
        // the init commands.
        device.writeDataCommand(QString());
        QCOMPARE(pair.readAtInstrument(2), QByteArray("\r\n"));
    }

    void missingPortStallsTheCycle()
    {
        SerialInputDevice device;
        device.serialPort = home->path() + QStringLiteral("/no_such_port");
        addChannel(device, QStringLiteral("c"), QStringLiteral("C"));
        QSignalSpy errors(&device, &SerialInputDevice::signal_socketError);
        LogCapture log;
        device.slot_deviceInit();
        // The port object remains after the failed opening, so its existence does not show that
        // the line is open.
        QVERIFY(device.serialPortObject());
        QVERIFY(!device.serialPortObject()->isOpen());
        QVERIFY(log.contains({QStringLiteral("Failed to open serial port ")}));
        // Both errors are there when slot_deviceInit returns: the failed opening, and then the
        // first command, which finds no open port.
        QCOMPARE(errors.size(), 2);
        QVERIFY(errors.at(0).at(0).toString().startsWith(QLatin1String("Socket error: ")));
        QCOMPARE(errors.at(1).at(0).toString(), QStringLiteral("Serial device socket not available for writing"));
        // Long enough for the next command to be due, so an unchanged count shows that the cycle
        // has stopped and does not repeat the error.
        QTest::qWait(300);
        QCOMPARE(errors.size(), 2);

        // No port at all: nothing is sent and nothing reported.
        SerialInputDevice portless;
        QSignalSpy none(&portless, &SerialInputDevice::signal_socketError);
        portless.slot_deviceInit();
        QVERIFY(!portless.serialPortObject());
        QVERIFY(none.isEmpty());
    }

    void portErrorsReportedOncePerCode()
    {
        SerialInputDevice device;
        QSignalSpy errors(&device, &SerialInputDevice::signal_socketError);
        // Calls the slot by its name. The direct connection runs it before report() returns, so
        // the counts can be checked at once.
        auto report = [&device](QSerialPort::SerialPortError code) {
            QMetaObject::invokeMethod(&device, "slot_socketError", Qt::DirectConnection,
                                      Q_ARG(QSerialPort::SerialPortError, code));
        };
        // The same code twice in a row gives one message, which names the enum value. NoError
        // gives none but clears the remembered code, so the ResourceError after it is reported
        // again and the count reaches 2.
        report(QSerialPort::ResourceError);
        report(QSerialPort::ResourceError);
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("Socket error: ResourceError"));
        report(QSerialPort::NoError);
        report(QSerialPort::ResourceError);
        QCOMPARE(errors.size(), 2);
    }
};

VARNIX_TEST_MAIN(TestSerialInputDevice)

#include "tst_serialinputdevice.moc"
