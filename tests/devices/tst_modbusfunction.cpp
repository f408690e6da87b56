/*
 * Checks the frames a ModbusFunction builds and the values it takes from answers, plus its
 * scaling, its XML form and its copies. Each table slot ending in _data feeds the slot of the same
 * name, one run per row, with frames written as hex text that the helpers below turn into bytes.
 * Link 0 is RTU, closed by a CRC, and link 1 is TCP, opened by a six-byte header. An answer is
 * judged against the request before it, so a test calls buildRequest() before parseResponse():
 * that call moves the transaction counter and records the value written.
 */
#include "TestMain.h"

#include "channels/ChannelSetup.h"
#include "devices/ModbusFunction.h"
#include "functions/Argument.h"
#include "lib/Unit.h"
#include "lib/Units.h"

#include <QDomDocument>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <limits>

namespace {

// NaN plays two parts in the tables: as an operand it asks for a null argument, as an expected
// value it asks for a NaN result. It compares unequal even to itself, so the tests look for it
// with std::isnan() before they use QCOMPARE.
constexpr double kNoOperand = std::numeric_limits<double>::quiet_NaN();

// CRC-16/MODBUS bit by bit; the low-order byte goes first on the wire.
QByteArray bitwiseCrcTail(const QByteArray& data)
{
    // For the body 01 03 00 64 00 02 the register ends at 0xD485, which gives the tail 85 D4 that
    // knownFramesAndCounter() holds as a literal.
    quint16 crc = 0xFFFF;
    for (char c : data) {
        // Where char is signed, the byte FF would widen to 0xFFFF without the cast and flip the
        // upper half of the register too.
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    return QByteArray(1, char(crc & 0xFF)) + QByteArray(1, char(crc >> 8));
}

// Takes the text by value because remove() edits the string in place.
QByteArray hexBytes(QString hex)
{
    return QByteArray::fromHex(hex.remove(QLatin1Char(' ')).toLatin1());
}

// "... crc" ends with a correct CRC over the bytes before it; "... badcrc" with a wrong one.
QByteArray answerBytes(const QString& text)
{
    // The space belongs to the suffix, so it is chopped with it: seven characters here, four for "
    // crc". It also keeps the two apart, as " badcrc" does not end in " crc".
    if (text.endsWith(QLatin1String(" badcrc"))) {
        const QByteArray body = hexBytes(text.chopped(7));
        QByteArray tail = bitwiseCrcTail(body);
        // One flipped bit is enough for a wrong CRC while the frame keeps its length, so a refusal
        // can't come from a length check.
        tail[0] = char(tail.at(0) ^ 0x01);
        return body + tail;
    }
    if (text.endsWith(QLatin1String(" crc"))) {
        const QByteArray body = hexBytes(text.chopped(4));
        return body + bitwiseCrcTail(body);
    }
    // Text without a suffix is taken as it stands, which suits TCP answers, as they carry no CRC,
    // and RTU answers cut short.
    return hexBytes(text);
}

// A NaN makes the argument null; any other number becomes its constant.
void setOperand(ModbusFunction& function, double value)
{
    if (std::isnan(value))
        function.argument->setNull(false);
    else
        function.argument->setConstant(value, false);
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, and initTestCase() before
// them.
class TestModbusFunction : public QObject
{
    Q_OBJECT

private slots:
    // The unit tables must be filled before the later tests look units up by name or ask for a
    // default unit.
    void initTestCase() { Units::init(); }

    // The pdu column holds the bytes both links share, from the slave id to the end of the
    // payload. frames() adds the CRC or the header, so one row covers both links.
    void frames_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("slave");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("dataSize");
        QTest::addColumn<double>("operand");
        QTest::addColumn<QString>("pdu");

        // dataSize counts bytes while the request counts 16-bit registers: 4 bytes ask for 00 02,
        // and the 8 bytes of the next row for 00 04.
        QTest::newRow("read 2 registers") << 3 << 1 << 100 << 4 << kNoOperand << "01 03 00 64 00 02";
        QTest::newRow("read 4 input registers") << 4 << 7 << 0x1234 << 8 << kNoOperand << "07 04 12 34 00 04";
        // Codes 1 and 2 ask for a single bit whatever dataSize says: sizes 2 and 4 both send a
        // count of 00 01.
        QTest::newRow("read coil") << 1 << 1 << 5 << 2 << kNoOperand << "01 01 00 05 00 01";
        QTest::newRow("read input") << 2 << 1 << 5 << 4 << kNoOperand << "01 02 00 05 00 01";
        // A null operand is sent as 80 00, which is -32768, the same bytes as a value below the
        // range.
        QTest::newRow("null operand") << 6 << 1 << 1 << 2 << kNoOperand << "01 06 00 01 80 00";
        QTest::newRow("coil on") << 5 << 1 << 1 << 2 << 1.0 << "01 05 00 01 FF 00";
        QTest::newRow("coil on for any non-zero") << 5 << 1 << 1 << 2 << -3.0 << "01 05 00 01 FF 00";
        // 0.4 loses its fraction and becomes 0, so the coil goes off, while -3 stays non-zero and
        // switches it on.
        QTest::newRow("coil off") << 5 << 1 << 1 << 2 << 0.4 << "01 05 00 01 00 00";
        // Values outside the signed 16-bit range stop at its ends. Wrapped instead, 40000 would go
        // out as 9C 40 and be read as a negative number.
        QTest::newRow("above the range") << 6 << 1 << 1 << 2 << 40000.0 << "01 06 00 01 7F FF";
        QTest::newRow("below the range") << 6 << 1 << 1 << 2 << -40000.0 << "01 06 00 01 80 00";
        QTest::newRow("truncated up") << 6 << 1 << 1 << 2 << 12.9 << "01 06 00 01 00 0C";
        // The fraction is cut towards zero: -12.9 becomes -12, which is FF F4. Rounding down would
        // give -13, or FF F3.
        QTest::newRow("truncated down") << 6 << 1 << 1 << 2 << -12.9 << "01 06 00 01 FF F4";
        // The frame has one byte for the slave, so 257 (0x0101) goes out as its low byte, 01.
        QTest::newRow("slave 257 sends 01") << 3 << 257 << 1 << 2 << kNoOperand << "01 03 00 01 00 01";
        // For a code it has no payload for, the function sends the slave, the code and the address
        // and stops there.
        QTest::newRow("other code") << 9 << 1 << 2 << 2 << kNoOperand << "01 09 00 02";
    }

    void frames()
    {
        QFETCH(int, code);
        QFETCH(int, slave);
        QFETCH(int, address);
        QFETCH(int, dataSize);
        QFETCH(double, operand);
        QFETCH(QString, pdu);
        const QByteArray expected = hexBytes(pdu);
        for (int link : {0, 1}) {
            ModbusFunction function;
            function.functionCode = code;
            function.slaveId = slave;
            function.address = address;
            function.dataSize = dataSize;
            setOperand(function, operand);
            // A fresh counter for each link: TCP raises it before use, so the header carries 2,
            // not 1.
            quint16 counter = 1;
            const QByteArray frame = function.buildRequest(link, counter);
            if (link == 1) {
                QCOMPARE(counter, quint16(2));
                // Transaction id 2, protocol 0, then a two-byte length that counts everything from
                // the slave id on: 6 for a register read, 4 for the row with the other code.
                const QByteArray header
                    = hexBytes(QStringLiteral("00 02 00 00 00")) + QByteArray(1, char(expected.size()));
                QCOMPARE(frame.toHex(' '), (header + expected).toHex(' '));
            } else {
                QCOMPARE(frame.toHex(' '), (expected + bitwiseCrcTail(expected)).toHex(' '));
            }
        }
    }

    // These frames are literals, so they hold the byte order and the CRC independently of the
    // helpers above.
    void knownFramesAndCounter()
    {
        ModbusFunction reading;
        reading.functionCode = 3;
        reading.address = 100;
        reading.dataSize = 4;
        quint16 counter = 1;
        QCOMPARE(reading.buildRequest(0, counter).toHex(' '), QByteArray("01 03 00 64 00 02 85 d4"));
        QCOMPARE(counter, quint16(1)); // RTU leaves it
        QCOMPARE(reading.buildRequest(1, counter).toHex(' '), QByteArray("00 02 00 00 00 06 01 03 00 64 00 02"));
        // An untouched function writes a null operand to address 1 of slave 1 with code 6. The
        // answer tests lean on that address, as they don't set one themselves.
        ModbusFunction fresh;
        QCOMPARE(fresh.buildRequest(0, counter).toHex(' '), QByteArray("01 06 00 01 80 00 b9 ca"));
        // The counter is 16 bits wide and wraps: after 65535 the next id is 0, which is sent like
        // any other.
        counter = 65535;
        QCOMPARE(reading.buildRequest(1, counter).left(2).toHex(), QByteArray("0000"));
        QCOMPARE(counter, quint16(0));
    }

    void writeScalesTheOperandBeforeSending()
    {
        ModbusFunction function;
        function.argument->setConstant(2.0, false);
        function.offset = 1.0;
        function.multiplier = 10.0;
        function.divider = 4.0;
        quint16 counter = 1;
        const QByteArray frame = function.buildRequest(0, counter);
        // Bytes 4 and 5 follow the slave, the code and the address. The 7.5 is cut to 7 for the
        // wire.
        QCOMPARE(frame.mid(4, 2).toHex(), QByteArray("0007")); // (2 + 1) * 10 / 4 = 7.5
        QCOMPARE(function.writtenRawValue, qint16(7));
        // The operand is kept as it was before scaling, next to the raw value that went out.
        QCOMPARE(function.lastWrittenValue, 2.0);
    }

    // Each refusal row is wrong in one place where it can be, so the expected text tells which
    // check caught it. The write rows echo address 1, the default of a new function.
    void answers_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("slave");
        QTest::addColumn<int>("dataSize");
        QTest::addColumn<int>("dataType");
        QTest::addColumn<double>("operand");
        QTest::addColumn<int>("link");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text"); // the test-mode interpretation; "OK" for any good one

        const double nan = kNoOperand;
        QTest::newRow("registers") << 3 << 1 << 4 << 0 << nan << 0 << "01 03 04 11 22 33 44 crc" << true
                                   << double(0x11223344) << "OK";
        // Four bytes are refused for their length before any CRC is considered; the five bytes of
        // an exception answer, two rows on, are enough.
        QTest::newRow("4 RTU bytes") << 3 << 1 << 2 << 0 << nan << 0 << "01 03 02 00" << false << nan
                                     << "Response too short";
        QTest::newRow("CRC") << 3 << 1 << 2 << 0 << nan << 0 << "01 03 02 00 05 badcrc" << false << nan << "CRC error";
        // An exception answer carries the request's code with the top bit set, 03 becoming 83, and
        // then a reason.
        QTest::newRow("exception") << 3 << 1 << 2 << 0 << nan << 0 << "01 83 02 crc" << false << nan
                                   << "Exception: illegal data address";
        QTest::newRow("unknown exception")
            << 3 << 1 << 2 << 0 << nan << 0 << "01 83 07 crc" << false << nan << "Exception: unknown";
        // The frame has the nine bytes expected for 4 data bytes, and only its count byte says 2.
        // The next row is the reverse: the count is right and a data byte is missing, which gets
        // another text.
        QTest::newRow("byte count 2 for 4")
            << 3 << 1 << 4 << 0 << nan << 0 << "01 03 02 11 22 33 44 crc" << false << nan << "Response length mismatch";
        QTest::newRow("data too short") << 4 << 1 << 4 << 0 << nan << 0 << "01 04 04 11 22 33 crc" << false << nan
                                        << "Invalid response length";
        QTest::newRow("other slave") << 3 << 1 << 2 << 0 << nan << 0 << "02 03 02 00 05 crc" << false << nan
                                     << "Slave ID mismatch";
        // The request went out with 01, but the answer's 01 is compared with the full id 257, so
        // it can't match.
        QTest::newRow("slave 257") << 3 << 257 << 2 << 0 << nan << 0 << "01 03 02 00 05 crc" << false << nan
                                   << "Slave ID mismatch";
        QTest::newRow("other code") << 3 << 1 << 2 << 0 << nan << 0 << "01 04 02 00 05 crc" << false << nan
                                    << "Function code mismatch";
        // A status answer has one data byte even though dataSize is 2, and that byte is read as
        // signed: 0x81 gives -127.
        QTest::newRow("status byte") << 1 << 1 << 2 << 0 << nan << 0 << "01 01 01 81 crc" << true << -127.0 << "OK";
        QTest::newRow("status count") << 2 << 1 << 2 << 0 << nan << 0 << "01 02 02 81 crc" << false << nan
                                      << "Response length mismatch";
        // The frame is sound, so the answer counts as good, but two bytes hold no float and the
        // value is NaN.
        QTest::newRow("float of one register")
            << 3 << 1 << 2 << 2 << nan << 0 << "01 03 02 12 34 crc" << true << nan << "OK";
        QTest::newRow("echo of -1") << 6 << 1 << 2 << 0 << -1.0 << 0 << "01 06 00 01 FF FF crc" << true << -1.0 << "OK";
        QTest::newRow("wrong echo") << 6 << 1 << 2 << 0 << -1.0 << 0 << "01 06 00 01 FF FE crc" << false << nan
                                    << "Data write confirmation mismatch";
        QTest::newRow("echo of another address") << 6 << 1 << 2 << 0 << -1.0 << 0 << "01 06 00 02 FF FF crc" << false
                                                 << nan << "Data write confirmation mismatch";
        // The echo must carry the coil form FF 00, yet the value reported is the operand 1. The
        // next row shows that the plain number 00 01 is not taken for it.
        QTest::newRow("coil echo") << 5 << 1 << 2 << 0 << 1.0 << 0 << "01 05 00 01 FF 00 crc" << true << 1.0 << "OK";
        QTest::newRow("coil echo of the raw value") << 5 << 1 << 2 << 0 << 1.0 << 0 << "01 05 00 01 00 01 crc" << false
                                                    << nan << "Data write confirmation mismatch";
        QTest::newRow("echo too long") << 5 << 1 << 2 << 0 << 1.0 << 0 << "01 05 00 01 00 01 00 crc" << false << nan
                                       << "Invalid response length";
        QTest::newRow("TCP registers") << 3 << 1 << 2 << 1 << nan << 1 << "00 02 00 00 00 05 01 03 02 FF FE" << true
                                       << -2.0 << "OK";
        QTest::newRow("TCP too short") << 3 << 1 << 2 << 1 << nan << 1 << "00 02 00 00 00 02 01 03" << false << nan
                                       << "Response too short";
        // The request had id 2, so an answer with id 1 belongs to the one before it. This is what
        // keeps late TCP answers out.
        QTest::newRow("TCP id one lower") << 3 << 1 << 2 << 0 << nan << 1 << "00 01 00 00 00 05 01 03 02 00 05" << false
                                          << nan << "Transaction ID mismatch";
        // With both fields wrong the transaction id is named, so it is checked before the
        // protocol.
        QTest::newRow("TCP id and protocol wrong") << 3 << 1 << 2 << 0 << nan << 1 << "00 01 00 01 00 05 01 03 02 00 05"
                                                   << false << nan << "Transaction ID mismatch";
        QTest::newRow("TCP protocol") << 3 << 1 << 2 << 0 << nan << 1 << "00 02 00 01 00 05 01 03 02 00 05" << false
                                      << nan << "Incorrect protocol ID";
        // The length field says 6 while five bytes follow it.
        QTest::newRow("TCP length field") << 3 << 1 << 2 << 0 << nan << 1 << "00 02 00 00 00 06 01 03 02 00 05" << false
                                          << nan << "Invalid response length";
    }

    void answers()
    {
        QFETCH(int, code);
        QFETCH(int, slave);
        QFETCH(int, dataSize);
        QFETCH(int, dataType);
        QFETCH(double, operand);
        QFETCH(int, link);
        QFETCH(QString, answer);
        QFETCH(bool, ok);
        QFETCH(double, value);
        QFETCH(QString, text);

        ModbusFunction function;
        function.functionCode = code;
        function.slaveId = slave;
        function.dataSize = dataSize;
        function.dataType = dataType;
        setOperand(function, operand);
        // The interpretation text is sent in test mode only, and the checks below need it.
        function.setTestMode(true);
        quint16 counter = 1;
        // Without this call the counter would still be 1 and the TCP rows with id 2 would be
        // refused.
        function.buildRequest(link, counter);
        // A known earlier value and time, so that a refused answer can be seen to leave both
        // untouched.
        function.slot_setData(99.0, 1000);

        QStringList interpretations;
        connect(&function, &ModbusFunction::signal_responseInterpretation, this,
                [&interpretations](QString& t) { interpretations.append(t); });
        QByteArray bytes = answerBytes(answer);
        // Starts as the opposite of what is expected, so the check fails if parseResponse() leaves
        // the flag alone.
        bool good = !ok;
        const double result = function.parseResponse(link, counter, bytes, 5000, &good);
        QCOMPARE(good, ok);
        QCOMPARE(interpretations.size(), 1);
        if (text == QLatin1String("OK"))
            QVERIFY2(interpretations.first().startsWith(QLatin1String("OK, value = ")),
                     qPrintable(interpretations.first()));
        else
            QCOMPARE(interpretations.first(), text);
        if (std::isnan(value))
            QVERIFY(std::isnan(result));
        else
            QCOMPARE(result, value);
        // A good answer stores its value under the time passed in, 5000; a refused one keeps 99
        // from time 1000.
        if (ok) {
            QCOMPARE(function.getTimestamp(), qint64(5000));
            if (std::isnan(value))
                QVERIFY(std::isnan(function.getValue()));
            else
                QCOMPARE(function.getValue(), value);
        } else {
            QCOMPARE(function.getTimestamp(), qint64(1000));
            QCOMPARE(function.getValue(), 99.0);
        }
    }

    void readingIsScaledIntoTheInputUnit()
    {
        ModbusFunction function;
        function.setup->unitType = QuantityTemperature;
        function.inputUnit = Units::getUnit(QuantityTemperature, QStringLiteral("°C"));
        QVERIFY(function.inputUnit);
        function.functionCode = 3;
        // A reading is scaled in another order than a write: factor and divider come first and the
        // offset last, so 10 * 2 / 4 + 1 = 6. A write adds the offset first.
        function.multiplier = 2.0;
        function.divider = 4.0;
        function.offset = 1.0;
        quint16 counter = 1;
        function.buildRequest(0, counter);
        QByteArray answer = answerBytes(QStringLiteral("01 03 02 00 0A crc")); // raw 10 -> 6 in the unit
        bool ok = false;
        const double si = function.parseResponse(0, counter, answer, 1, &ok);
        QVERIFY(ok);
        QCOMPARE(si, function.inputUnit->toSI(6.0));
    }

    void testModeDescribesTheAnswer()
    {
        ModbusFunction function;
        function.functionCode = 6;
        function.argument->setConstant(-3.0, false);
        function.setTestMode(true);
        quint16 counter = 1;
        function.buildRequest(0, counter);
        QString response;
        QString interpretation;
        connect(&function, &ModbusFunction::signal_responseString, this, [&response](QString& t) { response = t; });
        connect(&function, &ModbusFunction::signal_responseInterpretation, this,
                [&interpretation](QString& t) { interpretation = t; });
        QByteArray answer = answerBytes(QStringLiteral("01 06 00 01 FF FD crc"));
        bool ok = false;
        function.parseResponse(0, counter, answer, 1, &ok);
        QVERIFY(ok);
        // The text shows the bytes between the function code and the CRC, each with a space on
        // both sides, hence the double spaces.
        QCOMPARE(response, QStringLiteral(" 00  01  FF  FD "));
        QVERIFY2(interpretation.startsWith(QLatin1String("OK, value = -3")), qPrintable(interpretation));
        QVERIFY2(interpretation.endsWith(QLatin1String(" : -3")), qPrintable(interpretation));

        // Adding the function to the table ends its test mode; the same answer is then parsed
        // without any text.
        function.addedToTable();
        QVERIFY(!function.testMode);
        QSignalSpy silent(&function, &ModbusFunction::signal_responseInterpretation);
        answer = answerBytes(QStringLiteral("01 06 00 01 FF FD crc"));
        function.parseResponse(0, counter, answer, 1, &ok);
        QCOMPARE(silent.count(), 0);
    }

    void decodeRegisters_data()
    {
        QTest::addColumn<QString>("bytes");
        QTest::addColumn<int>("dataType");
        QTest::addColumn<int>("endianness");
        QTest::addColumn<double>("value");

        // Order 0 takes the bytes as they come, 1 swaps the two bytes of each register, 2 reverses
        // the order of the registers and 3 reverses all bytes. An unknown order gives 0, not NaN.
        QTest::newRow("4 order 0") << "11 22 33 44" << 0 << 0 << double(0x11223344);
        QTest::newRow("4 order 1") << "11 22 33 44" << 0 << 1 << double(0x22114433);
        QTest::newRow("4 order 2") << "11 22 33 44" << 0 << 2 << double(0x33441122);
        QTest::newRow("4 order 3") << "11 22 33 44" << 0 << 3 << double(0x44332211);
        QTest::newRow("4 order 4") << "11 22 33 44" << 0 << 4 << 0.0;
        QTest::newRow("2 order 1") << "12 34" << 0 << 1 << double(0x3412);
        // Data type 0 is unsigned, 1 signed and 2 floating point; the last rows show that other
        // types, and sizes other than 2, 4 and 8, give NaN.
        QTest::newRow("2 signed") << "FF FE" << 1 << 0 << -2.0;
        QTest::newRow("4 signed") << "FF FF FF FE" << 1 << 0 << -2.0;
        QTest::newRow("4 float") << "3F C0 00 00" << 2 << 0 << 1.5;
        QTest::newRow("4 float words swapped") << "00 00 3F C0" << 2 << 2 << 1.5;
        // The registers 0102 0304 0506 0708 change places but keep their own bytes. A double can't
        // hold all 64 bits, so both sides are compared after the same rounding.
        QTest::newRow("8 order 2") << "01 02 03 04 05 06 07 08" << 0 << 2 << double(0x0708050603040102ULL);
        QTest::newRow("8 order 1") << "01 02 03 04 05 06 07 08" << 0 << 1 << double(0x0201040306050807ULL);
        QTest::newRow("8 unsigned top bit") << "FF FF FF FF FF FF FF FF" << 0 << 0 << 18446744073709551615.0;
        QTest::newRow("8 double little") << "00 00 00 00 00 00 F8 3F" << 2 << 3 << 1.5;
        QTest::newRow("2 float") << "12 34" << 2 << 0 << kNoOperand;
        QTest::newRow("other type") << "12 34" << 3 << 0 << kNoOperand;
        QTest::newRow("size 6") << "01 02 03 04 05 06" << 0 << 0 << kNoOperand;
    }

    void decodeRegisters()
    {
        QFETCH(QString, bytes);
        QFETCH(int, dataType);
        QFETCH(int, endianness);
        QFETCH(double, value);
        ModbusFunction function;
        const QByteArray data = hexBytes(bytes);
        // The size must match the bytes passed in, as it decides how they are decoded.
        function.dataSize = int(data.size());
        function.dataType = dataType;
        function.endianness = endianness;
        const double decoded = function.decodeRegisters(data);
        if (std::isnan(value))
            QVERIFY(std::isnan(decoded));
        else
            QCOMPARE(decoded, value);
    }

    void responseWait_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<int>("ms");
        // 0.7 has no exact binary form; the conversion ends just below 700 and is cut, not
        // rounded, to 699.
        QTest::newRow("0.7") << 0.7 << 699;
        QTest::newRow("0.1") << 0.1 << 100;
        QTest::newRow("2") << 2.0 << 2000;
    }

    void responseWait()
    {
        QFETCH(double, seconds);
        QFETCH(int, ms);
        ModbusFunction function;
        function.responseWaitTime = seconds;
        QCOMPARE(function.responseWaitMs(), ms);
    }

    void xmlRoundTripAndDefaults()
    {
        ModbusFunction function;
        function.setName(QStringLiteral("oil"));
        // The name is stored in the setup's key behind the prefix M_, which name() takes off
        // again.
        QCOMPARE(function.setup->key, QStringLiteral("M_oil"));
        QCOMPARE(function.name(), QStringLiteral("oil"));
        function.setup->unitType = QuantityTemperature;
        function.inputUnit = Units::getUnit(QuantityTemperature, QStringLiteral("°C"));
        function.slaveId = 4;
        function.functionCode = 4;
        function.address = 300;
        function.dataSize = 8;
        function.dataType = 2;
        function.endianness = 3;
        function.multiplier = 0.5;
        function.argument->setConstant(7.0, false);

        QDomDocument document;
        QDomElement element = document.createElement(QStringLiteral("function"));
        function.writeDomElement(element);
        // Seventeen significant digits are written, enough for a double to read back as exactly
        // the same number, which the comparison with 0.1 below relies on.
        QCOMPARE(element.attribute(QStringLiteral("responseWaitTime")), QStringLiteral("0.10000000000000001"));
        QCOMPARE(element.attribute(QStringLiteral("multiplier")), QStringLiteral("0.5"));
        QCOMPARE(element.attribute(QStringLiteral("divider")), QStringLiteral("1"));
        QVERIFY(!element.firstChildElement(QStringLiteral("argument")).isNull());
        QVERIFY(!element.firstChildElement(QStringLiteral("variableSetup")).isNull());

        ModbusFunction read;
        read.setName(QStringLiteral("oil"));
        read.parseDomElement(element, false);
        QCOMPARE(read.slaveId, 4);
        QCOMPARE(read.functionCode, 4);
        QCOMPARE(read.address, 300);
        QCOMPARE(read.dataSize, 8);
        QCOMPARE(read.dataType, 2);
        QCOMPARE(read.endianness, 3);
        QCOMPARE(read.multiplier, 0.5);
        QCOMPARE(read.responseWaitTime, 0.1);
        // Compares pointers: the unit is found again by its name in the unit tables, not rebuilt.
        QCOMPARE(read.inputUnit, function.inputUnit);
        QCOMPARE(read.argument->getValue(), 7.0);
        QCOMPARE(read.setup->key, QStringLiteral("M_oil"));
        QCOMPARE(int(read.setup->unitType), int(QuantityTemperature));

        // Absent values take a new function's; unreadable ones read 0.
        QDomElement sparse = document.createElement(QStringLiteral("function"));
        sparse.setAttribute(QStringLiteral("divider"), QStringLiteral("abc"));
        sparse.setAttribute(QStringLiteral("inputUnit"), QStringLiteral("no such unit"));
        sparse.setAttribute(QStringLiteral("analysisMode"), QStringLiteral("3"));
        ModbusFunction defaults;
        defaults.parseDomElement(sparse, true);
        QCOMPARE(defaults.multiplier, 1.0);
        QCOMPARE(defaults.divider, 0.0);
        QCOMPARE(defaults.offset, 0.0);
        QCOMPARE(defaults.responseWaitTime, 0.1);
        QCOMPARE(defaults.dataSize, 2);
        // Slave id and function code read 0 when absent, unlike in a new function, whose request
        // starts with 01 06.
        QCOMPARE(defaults.slaveId, 0);
        QCOMPARE(defaults.functionCode, 0);
        // An unknown unit name falls back to the default unit of the quantity, which is unitless
        // here.
        QCOMPARE(defaults.inputUnit, Units::defaultUnit(QuantityUnitless));
        QCOMPARE(defaults.setup->sampling, 3);
    }

    void copyTakesSettingsNotState()
    {
        ModbusFunction source;
        source.setName(QStringLiteral("a"));
        source.functionCode = 3;
        source.dataSize = 4;
        source.offset = 2.5;
        source.argument->setConstant(5.0, false);
        source.setTestMode(true);
        source.slot_setData(3.0, 10);
        ModbusFunction copy(source);
        QCOMPARE(copy.name(), QStringLiteral("a"));
        QCOMPARE(copy.functionCode, 3);
        QCOMPARE(copy.dataSize, 4);
        QCOMPARE(copy.offset, 2.5);
        QCOMPARE(copy.argument->getValue(), 5.0);
        QVERIFY(!copy.testMode);
        QCOMPARE(copy.getTimestamp(), qint64(0));
        // The copy has an argument of its own, so a change to its operand leaves the source alone.
        QVERIFY(copy.argument != source.argument);
    }
};

// Q_OBJECT in a .cpp file needs the generated .moc included after the class, as the last line
// does.
VARNIX_TEST_MAIN(TestModbusFunction)
#include "tst_modbusfunction.moc"
