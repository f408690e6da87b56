/*
 * Checks CanInput, which turns a 64-bit CAN payload into a scaled channel value, against layouts
 * with known results and against an independent bit-by-bit reader. The helpers build the payload
 * word, split a bit position into byte and bit offsets and parse XML snippets. The slots then
 * follow an input from decoding and frame matching through timeouts and vehicle parameters to its
 * XML form, descriptions and copying. Test inputs are built inside the slots, while units,
 * settings and the global channels are shared and must be set up by initTestCase first.
 * Table-driven tests take their rows from the slot of the same name ending in _data.
 */
#include "TestMain.h"
#include "LogCapture.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "can/CanInput.h"
#include "channels/ChannelSetup.h"
#include "channels/Channels.h"
#include "channels/DeviceProfile.h"
#include "lib/Unit.h"
#include "lib/Units.h"

#include <QDomDocument>
#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

// Payload word from its eight bytes, byte 0 first (the most significant).
quint64 inputPayload(const QList<int>& bytes)
{
    // Bytes are shifted in from the right, so {0x12, 0x34} becomes 0x1234000000000000. A list
    // shorter than eight bytes is filled with zeros at the end, which lets tests give only the
    // leading bytes.
    quint64 word = 0;
    for (int i = 0; i < 8; ++i)
        word = (word << 8) | quint64(i < bytes.size() ? bytes.at(i) & 0xFF : 0);
    return word;
}

// Bit 0 is the least significant bit of its byte. Byte 0 sits at the top of the word, so its bit 0
// needs a shift of 56, while bit 0 of byte 7 needs none. The byte must be 0 to 7, since a larger
// one would make the shift negative.
int payloadBit(quint64 word, int byte, int bit)
{
    return int((word >> (8 * (7 - byte) + bit)) & 1u);
}

// The signal read bit by bit as a DBC file lays it out: Intel from the start bit
// upwards through the bytes, Motorola from its most significant bit downwards
// (bit 0 of a byte continues at bit 7 of the next byte).
double inputBitwiseRaw(quint64 word, int startBit, int size, bool intel, bool isSigned)
{
    // Long double is used so that 64-bit sums stay exact where that type has a 64-bit mantissa.
    // Rounding then happens once, in the conversion to double at the end.
    long double value = 0;
    long double weight = 1;
    if (intel) {
        // The weight doubles with the index, so the start bit counts 1 and the last bit read
        // counts 2^(size-1).
        for (int j = 0; j < size; ++j, weight *= 2)
            value += weight * payloadBit(word, (startBit + j) / 8, (startBit + j) % 8);
    } else {
        int byte = startBit / 8;
        int bit = startBit % 8;
        QList<int> bits;
        for (int j = 0; j < size; ++j) {
            // The walk meets the most significant bit first. Prepending turns the order round, so
            // the weighting loop below can start at the least significant bit with weight 1.
            bits.prepend(payloadBit(word, byte, bit));
            if (bit == 0) {
                ++byte;
                bit = 7;
            } else {
                --bit;
            }
        }
        for (int b : std::as_const(bits)) {
            value += weight * b;
            weight *= 2;
        }
    }
    // Both branches leave weight at 2^size, so weight / 2 is the value of the sign bit. For 4 bits
    // holding 0xA the value is 10 and the weight 16; 10 is at least 8, so the result is 10 - 16 =
    // -6.
    if (isSigned && value >= weight / 2)
        value -= weight;
    return double(value);
}

// Splits an absolute bit position into the two stored fields, which CanInput joins again as 8 *
// byteOffset + bitOffset. Position 71 becomes byte 8, bit 7.
void setInputPosition(CanInput& input, int position)
{
    input.byteOffset = position / 8;
    input.bitOffset = position % 8;
}

// The caller supplies the document, so it outlives the call along with the returned element. A
// parse failure is not reported here; readingRules checks for a null element itself.
QDomElement inputElement(QDomDocument& document, const QString& xml)
{
    document.setContent(xml);
    return document.documentElement();
}

} // namespace

// QtTest runs initTestCase before the other slots and calls each _data slot ahead of its test.
// Column names and types given to addColumn must agree with the QFETCH lines, because they are
// looked up by name at run time.
class TestCanInput : public QObject
{
    Q_OBJECT

private:
    // Held as a member so that the temporary home lasts beyond initTestCase, for as long as the
    // test object exists.
    std::unique_ptr<TestUtil::TemporaryHome> home;

private slots:
    void initTestCase()
    {
        // The order matters: the temporary home is in place before the settings object is first
        // asked for, and the units are set up before the channels.
        home = std::make_unique<TestUtil::TemporaryHome>();
        Units::init();
        MySettings::instance();
        deviceProfile.setDeviceCode(1);
        // Fills the global channel list that feedsItsVehicleParameter relies on to find vehicle
        // parameter 0.
        channels.initChannels();
    }

    void extraction_data()
    {
        QTest::addColumn<int>("endianness");
        QTest::addColumn<int>("bitCount");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("isSigned");
        QTest::addColumn<QList<int>>("bytes");
        QTest::addColumn<double>("raw");
        // For Motorola (0) the position counts from the least significant bit of the word, which
        // is bit 0 of byte 7. Position 0 with 16 bits therefore covers bytes 6 and 7. For Intel
        // (1) it counts from bit 0 of byte 0, so the same number is stored as FE FF at the front.
        const QList<int> fffe = {0, 0, 0, 0, 0, 0, 0xFF, 0xFE};
        QTest::newRow("16 bits signed 0xFFFE") << 0 << 16 << 0 << 1 << fffe << -2.0;
        QTest::newRow("16 bits unsigned 0xFFFE") << 0 << 16 << 0 << 0 << fffe << 65534.0;
        QTest::newRow("intel 16 bits signed") << 1 << 16 << 0 << 1 << QList<int>{0xFE, 0xFF} << -2.0;
        const QList<int> ones = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        // 2^64 - 1 has no exact double, so this literal is really 2^64, the same value that the
        // unsigned word rounds to.
        QTest::newRow("64 bits unsigned") << 0 << 64 << 0 << 0 << ones << 18446744073709551615.0;
        QTest::newRow("64 bits signed") << 0 << 64 << 0 << 1 << ones << -1.0;
        QTest::newRow("64 bits signed low bit")
            << 0 << 64 << 0 << 1 << QList<int>{0x80, 0, 0, 0, 0, 0, 0, 0} << -9223372036854775808.0;
        // A position at or past the end of the word still counts as decodable and yields 0. C++
        // leaves a 64-bit shift by 64 or more undefined, so such positions need a case of their
        // own in the reader.
        QTest::newRow("position 64") << 0 << 8 << 64 << 1 << ones << 0.0;
        QTest::newRow("position 71") << 1 << 8 << 71 << 0 << ones << 0.0;
        // Only four of the eight bits exist above position 60. The missing upper ones read as 0,
        // so the sign bit is clear and 0xF stays 15 although the signal is signed.
        QTest::newRow("above bit 63 reads zeros") << 0 << 8 << 60 << 1 << QList<int>{0xF0} << 15.0;
        // "7|16@0+": most significant bit 7 of byte 0, sixteen bits.
        QTest::newRow("motorola 7|16") << 0 << 16 << 48 << 0 << QList<int>{0x12, 0x34} << 4660.0;
        // "12|4@1-": byte 1 bits 4 to 7.
        QTest::newRow("intel 12|4 signed") << 1 << 4 << 12 << 1 << QList<int>{0, 0xA0} << -6.0;
        // Twelve bits from bit 3 of byte 2 down through byte 3.
        QTest::newRow("motorola 19|12 signed") << 0 << 12 << 32 << 1 << QList<int>{0, 0, 0x0A, 0xBC} << -1348.0;
        // Intel position 63 is bit 7 of byte 7, the last bit of the frame, hence 0x80 in the last
        // byte.
        QTest::newRow("one bit") << 1 << 1 << 63 << 0 << QList<int>{0, 0, 0, 0, 0, 0, 0, 0x80} << 1.0;
        // Only the value 1 selects Intel here; 2 has to give the same 65534 as the Motorola row
        // above.
        QTest::newRow("other endianness value is motorola") << 2 << 16 << 0 << 0 << fffe << 65534.0;
    }

    void extraction()
    {
        QFETCH(int, endianness);
        QFETCH(int, bitCount);
        QFETCH(int, position);
        QFETCH(int, isSigned);
        QFETCH(QList<int>, bytes);
        QFETCH(double, raw);
        CanInput input;
        input.endianness = endianness;
        input.bitCount = bitCount;
        input.isSigned = isSigned;
        setInputPosition(input, position);
        // Starts as false, so the final check passes only if extractValue sets it. Scaling and
        // unit are left at their defaults, which must hand the raw number through unchanged.
        bool ok = false;
        QCOMPARE(input.extractValue(inputPayload(bytes), ok), raw);
        QVERIFY(ok);
    }

    // Random DBC signals read through the stored layout equal the bitwise reading.
    void extractionMatchesDbcLayouts()
    {
        // The fixed seed gives the same 4000 signals on each run, so a failure can be repeated.
        QRandomGenerator random(56);
        CanInput input;
        for (int i = 0; i < 4000; ++i) {
            const bool intel = random.bounded(2) == 1;
            const bool isSigned = random.bounded(2) == 1;
            // Widths run from 1 to 64, so the full word and single bits are both drawn.
            const int size = 1 + int(random.bounded(64));
            const quint64 word = random.generate64();
            int start = 0;
            int position = 0;
            if (intel) {
                // The upper bound is exclusive, so the start lies in 0 to 64 - size and the signal
                // ends inside the frame. At size 64 only start 0 is left.
                start = int(random.bounded(65 - size));
                position = start;
            } else {
                // Most significant bit b of byte k; the signal must end inside the frame.
                do {
                    start = int(random.bounded(64));
                    // The most significant bit stands at 56 - 8 * byte + bit in the word, and the
                    // least significant one size - 1 below it. Start 19 with 12 bits gives 56 - 16
                    // + 3 - 12 + 1 = 32. A negative result means the signal would run past byte 7,
                    // so another start is drawn. The loop can end for any size, because start 7
                    // fits even 64 bits, at position 0.
                    position = 56 - 8 * (start / 8) + start % 8 - size + 1;
                } while (position < 0);
            }
            input.endianness = intel ? 1 : 0;
            input.isSigned = isSigned ? 1 : 0;
            input.bitCount = size;
            setInputPosition(input, position);
            bool ok = false;
            const double got = input.extractValue(word, ok);
            QVERIFY(ok);
            const double expected = inputBitwiseRaw(word, start, size, intel, isSigned);
            // Asks for the identical double. QCOMPARE would accept a small relative difference,
            // which could hide a wrong low bit in a wide signal.
            if (got != expected)
                QFAIL(qPrintable(QStringLiteral("%1 %2|%3 signed %4 word %5: %6 instead of %7")
                                     .arg(intel ? "intel" : "motorola")
                                     .arg(start)
                                     .arg(size)
                                     .arg(isSigned)
                                     .arg(word, 16, 16, QLatin1Char('0'))
                                     .arg(got, 0, 'g', 17)
                                     .arg(expected, 0, 'g', 17)));
        }
    }

    void scaleAndUnit()
    {
        CanInput input;
        input.endianness = 1;
        input.bitCount = 16;
        input.multiplier = 5.0;
        input.divider = 10.0;
        input.offset = -40.0;
        input.inputUnit = Units::getUnit(QuantityTemperature, QStringLiteral("°C"));
        // The expected numbers below depend on this unit, so the lookup is confirmed before they
        // are used.
        QCOMPARE(input.inputUnit->name, QStringLiteral("°C"));
        bool ok = false;
        // 100 * 5 / 10 - 40 = 10 degC
        QVERIFY(qAbs(input.extractValue(inputPayload({100}), ok) - 283.15) < 1e-9);
        // Far beyond the payload only the offset is left.
        input.byteOffset = 9;
        // Byte offset 9 is position 72, past the word, so the raw value is 0 and the result -40
        // degC, which is 233.15 K. The read still reports success.
        QVERIFY(qAbs(input.extractValue(inputPayload({100}), ok) - 233.15) < 1e-9);
        QVERIFY(ok);
        input.byteOffset = 0;
        input.divider = 0.0;
        // A divider of 0 is not rejected: 100 * 5 / 0 follows floating-point rules and becomes
        // infinite, and the offset and the unit conversion leave it so.
        QVERIFY(std::isinf(input.extractValue(inputPayload({100}), ok)));
    }

    void undecodableLayouts_data()
    {
        QTest::addColumn<int>("bitCount");
        QTest::addColumn<int>("bitOffset");
        QTest::addColumn<bool>("compound");
        QTest::addColumn<int>("muxCount");
        QTest::addColumn<int>("muxOffset");
        QTest::addColumn<int>("valueType");
        // In rows without a compound message the multiplexer columns hold a valid 8 bits at 0, so
        // the signal's own layout or its value type is what makes the row fail.
        QTest::newRow("no bits") << 0 << 0 << false << 8 << 0 << 0;
        QTest::newRow("65 bits") << 65 << 0 << false << 8 << 0 << 0;
        QTest::newRow("negative position") << 8 << -3 << false << 8 << 0 << 0;
        QTest::newRow("multiplexer without bits") << 8 << 0 << true << 0 << 0 << 0;
        QTest::newRow("multiplexer of 65 bits") << 8 << 0 << true << 65 << 0 << 0;
        QTest::newRow("multiplexer at -1") << 8 << 0 << true << 8 << -1 << 0;
        // Stricter than for the signal itself: a value at position 64 reads as zeros, but a
        // multiplexer there makes the whole input undecodable.
        QTest::newRow("multiplexer at 64") << 8 << 0 << true << 8 << 64 << 0;
        // IEEE 754 bits have one width each.
        QTest::newRow("float of 16 bits") << 16 << 0 << false << 8 << 0 << int(CanValueFloat);
        QTest::newRow("float of 64 bits") << 64 << 0 << false << 8 << 0 << int(CanValueFloat);
        QTest::newRow("double of 32 bits") << 32 << 0 << false << 8 << 0 << int(CanValueDouble);
        // Value types 0 to 2 are integer, float and double. The neighbours 3 and -1 must be
        // refused, even with a width that is fine for an integer.
        QTest::newRow("unknown value type") << 32 << 0 << false << 8 << 0 << 3;
        QTest::newRow("negative value type") << 8 << 0 << false << 8 << 0 << -1;
    }

    void undecodableLayouts()
    {
        QFETCH(int, bitCount);
        QFETCH(int, bitOffset);
        QFETCH(bool, compound);
        QFETCH(int, muxCount);
        QFETCH(int, muxOffset);
        QFETCH(int, valueType);
        CanInput input;
        input.setName(QStringLiteral("odd"));
        input.valueType = valueType;
        input.bitCount = bitCount;
        input.bitOffset = bitOffset;
        input.compoundMessage = compound;
        input.compoundIdBitCount = muxCount;
        input.compoundIdBitOffset = muxOffset;
        // Starts as true, so the check below proves that extractValue clears it. The result must
        // be NaN as well, so it cannot pass for a reading.
        bool ok = true;
        QVERIFY(std::isnan(input.extractValue(~0ull, ok)));
        QVERIFY(!ok);
        // A frame that cannot be decoded must leave the channel as it was: not live, and with
        // timestamp 0 as before any frame.
        input.processFrame(~0ull, 1000);
        QVERIFY(!input.isLive());
        QCOMPARE(input.getTimestamp(), qint64(0));

        // Loading such a definition says so once.
        QDomElement element;
        {
            QDomDocument document;
            element = document.createElement(QStringLiteral("canInput"));
            input.writeDomElement(element);
            // Capturing starts only after the element is written, so the count covers just the
            // load. Exactly one message is expected, and it must name the input.
            LogCapture log;
            CanInput loaded;
            loaded.setName(QStringLiteral("odd"));
            loaded.parseDomElement(element, true);
            QCOMPARE(log.count(QStringLiteral("CanInput::parseDomElement")), 1);
            QVERIFY(log.contains({QStringLiteral("odd"), QStringLiteral("cannot be decoded")}));
        }
    }

    void multiplexer()
    {
        CanInput input;
        input.endianness = 1;
        input.compoundMessage = true;
        input.compoundId = 2;
        input.compoundIdBitOffset = 0;
        input.compoundIdBitCount = 8;
        input.byteOffset = 1;
        input.bitCount = 8;
        bool ok = false;
        // Byte 0 carries the multiplexer value 2, which equals compoundId, so byte 1 is decoded as
        // the signal.
        QCOMPARE(input.extractValue(inputPayload({2, 77}), ok), 77.0);
        QVERIFY(ok);
        input.processFrame(inputPayload({2, 77}), 5000);
        QVERIFY(input.isLive());
        // The live state is cleared by hand, so the next check shows that a frame with multiplexer
        // 3 does not set it again. The value and time of the last matching frame must also stay.
        input.available = false;
        input.processFrame(inputPayload({3, 99}), 6000);
        QVERIFY(!input.isLive());
        QCOMPARE(input.getValue(), 77.0);
        QCOMPARE(input.getTimestamp(), qint64(5000));
        QVERIFY(std::isnan(input.extractValue(inputPayload({3, 99}), ok)));
        QVERIFY(!ok);
    }

    // The multiplexer field is read in its own byte order when one is stored;
    // without one in the signal's, as before.
    void multiplexerByteOrder_data()
    {
        QTest::addColumn<int>("muxOrder");
        QTest::addColumn<int>("muxOffset");
        QTest::addColumn<bool>("ok");
        // Payload 05 00 00 2A 00 00 00 00, an Intel signal in byte 3, a 4-bit multiplexer.
        QTest::newRow("Motorola low nibble of byte 0") << 0 << 56 << true;
        QTest::newRow("stored without order: low nibble of byte 7") << -1 << 56 << false;
        QTest::newRow("Intel low nibble of byte 0") << 1 << 0 << true;
        QTest::newRow("stored without order, Intel position") << -1 << 0 << true;
        // Position 60 takes the upper half of 0x05, which is 0 and not the wanted 5.
        QTest::newRow("Motorola high nibble of byte 0") << 0 << 60 << false;
    }

    void multiplexerByteOrder()
    {
        QFETCH(int, muxOrder);
        QFETCH(int, muxOffset);
        QFETCH(bool, ok);
        CanInput input;
        input.endianness = EndiannessIntel;
        input.byteOffset = 3;
        input.bitCount = 8;
        input.multiplier = -1.0;
        input.compoundMessage = true;
        input.compoundId = 5;
        input.compoundIdBitCount = 4;
        input.compoundIdBitOffset = muxOffset;
        input.compoundIdEndianness = muxOrder;
        // Preset to the opposite of the expected result, so a call that leaves the flag untouched
        // fails in both kinds of row.
        bool decoded = !ok;
        // Byte 3 holds 0x2A = 42, and the multiplier of -1 turns it into -42. The Intel signal is
        // read alike whichever order the multiplexer uses.
        const double value = input.extractValue(inputPayload({0x05, 0, 0, 0x2A}), decoded);
        QCOMPARE(decoded, ok);
        if (ok)
            QCOMPARE(value, -42.0);
    }

    void matching_data()
    {
        QTest::addColumn<int>("channelId");
        QTest::addColumn<quint32>("canId");
        QTest::addColumn<quint32>("mask");
        QTest::addColumn<quint32>("frameId");
        QTest::addColumn<bool>("matches");
        // The top bit of a frame identifier carries the bus, and channelId must agree with it. The
        // mask does not cover this: a mask without bit 31 still rejects a frame from the other
        // bus.
        const quint32 bus1 = 0x80000000u;
        QTest::newRow("bus 1") << 1 << 0x18DB33F1u << 0xFFFFFFFFu << (bus1 | 0x18DB33F1u) << true;
        QTest::newRow("bus 0 input") << 0 << 0x18DB33F1u << 0xFFFFFFFFu << (bus1 | 0x18DB33F1u) << false;
        QTest::newRow("bit 29 set") << 1 << 0x18DB33F1u << 0xFFFFFFFFu << (bus1 | 0x20000000u | 0x18DB33F1u) << false;
        // Bits 29 and 30 rule a frame out even when the mask leaves them out, as 0x1FFFFFFF does
        // here.
        QTest::newRow("bit 30 set, mask without it")
            << 0 << 0x18DB33F1u << 0x1FFFFFFFu << (0x40000000u | 0x18DB33F1u) << false;
        // Only the frame side is masked. 0x18DB33F1 & 0x1FFFFF00 is 0x18DB3300, which differs from
        // the stored 0x18DB33F1, so an identifier with bits outside its mask cannot match even its
        // own frame.
        QTest::newRow("key not masked") << 0 << 0x18DB33F1u << 0x1FFFFF00u << 0x18DB33F1u << false;
        QTest::newRow("masked low byte") << 0 << 0x18DAF100u << 0x1FFFFF00u << 0x18DAF1F1u << true;
        QTest::newRow("masked, other bus") << 0 << 0x18DAF100u << 0x1FFFFF00u << (bus1 | 0x18DAF1F1u) << false;
        // The stored identifier is cut to its low 29 bits before comparing: 0xF8DAF100 &
        // 0x1FFFFFFF = 0x18DAF100.
        QTest::newRow("identifier bits above 28 ignored") << 0 << 0xF8DAF100u << 0xFFFFFFFFu << 0x18DAF100u << true;
    }

    void matching()
    {
        QFETCH(int, channelId);
        QFETCH(quint32, canId);
        QFETCH(quint32, mask);
        QFETCH(quint32, frameId);
        QFETCH(bool, matches);
        CanInput input;
        input.channelId = channelId;
        // The field is signed, so an identifier with the top bit set, such as 0xF8DAF100, is
        // stored as a negative number with the same bits.
        input.canId = qint32(canId);
        input.canMask = mask;
        QCOMPARE(input.matches(frameId), matches);
    }

    void timeout()
    {
        CanInput input;
        input.timeoutEnable = true;
        input.timeoutTime = 0.5;
        input.timeoutValue = -1.0;
        // The untouched layout reads byte 7. Frame times are in milliseconds while timeoutTime is
        // in seconds, so the limit is 10000 + 500.
        input.processFrame(inputPayload({0, 0, 0, 0, 0, 0, 0, 7}), 10000);
        QVERIFY(input.isLive());
        // The limit itself still counts as in time; only one millisecond later, at 10501, does the
        // input expire. It then takes the timeout value, stops being live and is stamped with the
        // time of the check.
        input.checkTimeout(10500);
        QVERIFY(input.isLive());
        QCOMPARE(input.getValue(), 7.0);
        input.checkTimeout(10501);
        QVERIFY(!input.isLive());
        QCOMPARE(input.getValue(), -1.0);
        QCOMPARE(input.getTimestamp(), qint64(10501));
        // Already the timeout value: nothing is stored again.
        input.checkTimeout(11100);
        QCOMPARE(input.getTimestamp(), qint64(10501));
        // With the timeout off, neither the long gap nor the new timeout value may change what is
        // stored.
        input.timeoutEnable = false;
        input.timeoutValue = 3.0;
        input.checkTimeout(20000);
        QCOMPARE(input.getValue(), -1.0);
    }

    void feedsItsVehicleParameter()
    {
        CanInput input;
        input.vehicleParamId = 0;
        input.timeoutEnable = true;
        input.timeoutTime = 1.0;
        input.timeoutValue = 4.0;
        // The parameter channel belongs to the global channel list, so the values stored here
        // remain after this test.
        RunChannel* parameter = channels.getVehicleParameterChannel(0);
        QVERIFY(parameter);
        input.processFrame(inputPayload({0, 0, 0, 0, 0, 0, 0, 42}), 1000);
        QCOMPARE(parameter->getValue(), 42.0);
        QCOMPARE(parameter->getTimestamp(), qint64(1000));
        // 2001 is 1001 ms after the frame, just over the one second allowed. The timeout value
        // reaches the parameter channel in the same way as a decoded one, with the time of the
        // check.
        input.checkTimeout(2001);
        QCOMPARE(parameter->getValue(), 4.0);
        QCOMPARE(parameter->getTimestamp(), qint64(2001));
    }

    void writesEveryAttribute()
    {
        CanInput input;
        input.setName(QStringLiteral("rpm"));
        input.multiplier = 0.1;
        QDomDocument document;
        QDomElement element = document.createElement(QStringLiteral("canInput"));
        input.writeDomElement(element);
        const QStringList names
            = {"manufacturerLock",    "name",          "channelId",   "canMask",      "canId",
               "compoundMessage",     "compoundId",    "bitCount",    "byteOffset",   "bitOffset",
               "endianness",          "isSigned",      "multiplier",  "divider",      "offset",
               "inputUnit",           "timeoutEnable", "timeoutTime", "timeoutValue", "compoundIdBitCount",
               "compoundIdBitOffset", "vehicleParamId"};
        // Comparing the count as well as the names means that extra attributes fail too. valueType
        // and compoundIdEndianness are not in the list, so they must stay unwritten while they
        // hold their defaults.
        QCOMPARE(element.attributes().count(), names.size());
        for (const QString& name : names)
            QVERIFY2(element.hasAttribute(name), qPrintable(name));
        // Written as an unsigned decimal; a signed form would give -1, which the reading rules
        // turn into a mask of 0.
        QCOMPARE(element.attribute("canMask"), QStringLiteral("4294967295"));
        // Seventeen significant digits are enough to get any double back unchanged, which is why
        // 0.1 appears in this long form.
        QCOMPARE(element.attribute("multiplier"), QStringLiteral("0.10000000000000001"));
        QCOMPARE(element.attribute("name"), QStringLiteral("rpm"));
        QCOMPARE(element.attribute("vehicleParamId"), QStringLiteral("-1"));
        QCOMPARE(element.childNodes().count(), 1);
        QCOMPARE(element.firstChildElement().tagName(), QStringLiteral("variableSetup"));
    }

    void writeThenReadGivesEveryField()
    {
        CanInput input;
        input.setName(QStringLiteral("oil temp"));
        input.setup->unitType = QuantityTemperature;
        input.setup->unit = Units::getUnit(QuantityTemperature, QStringLiteral("°C"));
        input.setup->displayName = QStringLiteral("Oil");
        input.manufacturerLock = true;
        input.channelId = 1;
        input.canMask = 0x1FFFFF00u;
        input.canId = 0x18DAF100;
        input.compoundMessage = true;
        input.compoundId = 5;
        input.compoundIdBitOffset = 8;
        input.compoundIdBitCount = 4;
        input.compoundIdEndianness = 0;
        // Must be 32, because a float layout of any other width cannot be decoded.
        input.bitCount = 32;
        input.byteOffset = 3;
        input.bitOffset = 2;
        input.endianness = 1;
        input.isSigned = 1;
        input.valueType = CanValueFloat;
        input.multiplier = 1.0 / 3.0;
        input.divider = 7.25;
        input.offset = -40.000000000000007;
        input.inputUnit = Units::getUnit(QuantityTemperature, QStringLiteral("°C"));
        input.timeoutEnable = true;
        input.timeoutTime = 0.3;
        input.timeoutValue = 273.15;
        input.vehicleParamId = 7;

        QDomDocument document;
        QDomElement element = document.createElement(QStringLiteral("canInput"));
        input.writeDomElement(element);
        CanInput read;
        // The test hands over the name itself before parsing, and the setup key checked below is
        // built from it with the prefix C_.
        read.setName(element.attribute(QStringLiteral("name")));
        read.parseDomElement(element, false);
        QCOMPARE(read.name(), input.name());
        QCOMPARE(read.setup->key, QStringLiteral("C_oil temp"));
        QCOMPARE(read.setup->displayName, QStringLiteral("Oil"));
        QCOMPARE(read.manufacturerLock, true);
        QCOMPARE(read.channelId, input.channelId);
        QCOMPARE(read.canMask, input.canMask);
        QCOMPARE(read.canId, input.canId);
        QCOMPARE(read.compoundMessage, input.compoundMessage);
        QCOMPARE(read.compoundId, input.compoundId);
        QCOMPARE(read.compoundIdBitOffset, input.compoundIdBitOffset);
        QCOMPARE(read.compoundIdBitCount, input.compoundIdBitCount);
        QCOMPARE(read.compoundIdEndianness, input.compoundIdEndianness);
        QCOMPARE(read.bitCount, input.bitCount);
        QCOMPARE(read.byteOffset, input.byteOffset);
        QCOMPARE(read.bitOffset, input.bitOffset);
        QCOMPARE(read.endianness, input.endianness);
        QCOMPARE(read.isSigned, input.isSigned);
        QCOMPARE(read.valueType, input.valueType);
        // The value type is written once it differs from the integer default, unlike in
        // writesEveryAttribute.
        QCOMPARE(element.attribute(QStringLiteral("valueType")), QStringLiteral("1"));
        QCOMPARE(read.multiplier, input.multiplier);
        QCOMPARE(read.divider, input.divider);
        QCOMPARE(read.offset, input.offset);
        // Units are compared by address, so reading must arrive at the same unit object that
        // getUnit returns, not an equal copy.
        QCOMPARE(read.inputUnit, input.inputUnit);
        QCOMPARE(read.timeoutEnable, input.timeoutEnable);
        QCOMPARE(read.timeoutTime, input.timeoutTime);
        QCOMPARE(read.timeoutValue, input.timeoutValue);
        QCOMPARE(read.vehicleParamId, input.vehicleParamId);
    }

    void readingRules_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<QString>("field");
        QTest::addColumn<double>("expected");
        // Without a stored width, the multiplexer is the whole of byte 0. That is 8 bits at
        // position 0 for Intel and at 56 for Motorola.
        QTest::newRow("mux width without attribute") << "endianness='1'"
                                                     << "compoundIdBitCount" << 8.0;
        QTest::newRow("intel mux at 0") << "endianness='1'"
                                        << "compoundIdBitOffset" << 0.0;
        QTest::newRow("motorola mux at 56") << "endianness='0'"
                                            << "compoundIdBitOffset" << 56.0;
        // A stored width switches the defaults off: the offset is then taken from its own
        // attribute, and counts as 0 when that is absent.
        QTest::newRow("mux offset read with width") << "compoundIdBitCount='4' compoundIdBitOffset='12'"
                                                    << "compoundIdBitOffset" << 12.0;
        QTest::newRow("mux offset absent with width") << "compoundIdBitCount='4'"
                                                      << "compoundIdBitOffset" << 0.0;
        QTest::newRow("mux in the signal's byte order without attribute") << "endianness='1'"
                                                                          << "compoundIdEndianness" << -1.0;
        QTest::newRow("mux byte order") << "endianness='1' compoundIdEndianness='0'"
                                        << "compoundIdEndianness" << 0.0;
        // Lists stored before floating-point fields read as integers.
        QTest::newRow("integer without value type") << ""
                                                    << "valueType" << 0.0;
        QTest::newRow("double") << "valueType='2'"
                                << "valueType" << 2.0;
        QTest::newRow("no vehicle parameter") << ""
                                              << "vehicleParamId" << -1.0;
        QTest::newRow("vehicle parameter") << "vehicleParamId='3'"
                                           << "vehicleParamId" << 3.0;
        QTest::newRow("absent multiplier") << ""
                                           << "multiplier" << 1.0;
        QTest::newRow("absent divider") << ""
                                        << "divider" << 1.0;
        // An absent factor and an unreadable one differ: a missing multiplier or divider is 1, but
        // text that is no number gives 0.
        QTest::newRow("unreadable multiplier") << "multiplier='x'"
                                               << "multiplier" << 0.0;
        QTest::newRow("unreadable divider") << "divider='x'"
                                            << "divider" << 0.0;
        QTest::newRow("absent timeout time") << ""
                                             << "timeoutTime" << 0.0;
        QTest::newRow("absent bit count") << ""
                                          << "bitCount" << 0.0;
        QTest::newRow("absent mask keeps all bits") << ""
                                                    << "canMask" << 4294967295.0;
        QTest::newRow("unreadable mask") << "canMask='x'"
                                         << "canMask" << 0.0;
        // 4294967296 is 2^32, one more than a 32-bit mask can hold. Like a negative number it
        // counts as unreadable and gives 0, not the all-bits default of an absent mask.
        QTest::newRow("mask beyond 32 bits") << "canMask='4294967296'"
                                             << "canMask" << 0.0;
        QTest::newRow("negative mask") << "canMask='-1'"
                                       << "canMask" << 0.0;
        // Rows that need a child element close the start tag themselves and end in an unfinished
        // closing tag, which readingRules completes with the last bracket.
        QTest::newRow("analysis mode overrides sampling") << "analysisMode='0'><variableSetup sampling='1'/></canInput"
                                                          << "sampling" << 0.0;
        QTest::newRow("setup sampling") << "><variableSetup sampling='0'/></canInput"
                                        << "sampling" << 0.0;
        QTest::newRow("lock") << "manufacturerLock='2'"
                              << "manufacturerLock" << 1.0;
        // Offsets whose bit position (8 * byteOffset + bitOffset) would overflow.
        QTest::newRow("byte offset 2^28") << "bitCount='8' byteOffset='268435456'"
                                          << "byteOffset" << double(CanInput::MaxStoredOffset);
        QTest::newRow("byte offset INT_MIN") << "bitCount='8' byteOffset='-2147483648'"
                                             << "byteOffset" << double(-CanInput::MaxStoredOffset);
        QTest::newRow("bit offset INT_MAX") << "bitCount='8' bitOffset='2147483647' byteOffset='2147483647'"
                                            << "bitOffset" << double(CanInput::MaxStoredOffset);
    }

    void readingRules()
    {
        QFETCH(QString, attributes);
        QFETCH(QString, field);
        QFETCH(double, expected);
        QString xml = QStringLiteral("<canInput name='a' ") + attributes;
        // A row with attributes only becomes a self-closing element, while one that already ends
        // in the closing tag must not get the slash.
        if (!xml.endsWith(QLatin1String("</canInput")))
            xml += QStringLiteral("/");
        xml += QStringLiteral(">");
        QDomDocument document;
        const QDomElement element = inputElement(document, xml);
        QVERIFY(!element.isNull());
        CanInput input;
        input.parseDomElement(element, false);
        // The fields are gathered as doubles so that one expected column serves integers, flags
        // and floating-point values alike.
        const QHash<QString, double> fields = {
            {"compoundIdBitCount", input.compoundIdBitCount},
            {"compoundIdBitOffset", input.compoundIdBitOffset},
            {"compoundIdEndianness", input.compoundIdEndianness},
            {"valueType", input.valueType},
            {"vehicleParamId", input.vehicleParamId},
            {"multiplier", input.multiplier},
            {"divider", input.divider},
            {"timeoutTime", input.timeoutTime},
            {"bitCount", input.bitCount},
            {"canMask", double(input.canMask)},
            {"sampling", input.setup->sampling},
            {"manufacturerLock", input.manufacturerLock ? 1.0 : 0.0},
            {"byteOffset", input.byteOffset},
            {"bitOffset", input.bitOffset},
        };
        // QHash::value returns 0.0 for an unknown key, so without this check a misspelled field
        // name would pass in the rows that expect 0.
        QVERIFY(fields.contains(field));
        QCOMPARE(fields.value(field), expected);
    }

    void inputUnitFollowsTheSetupQuantity()
    {
        QDomDocument document;
        CanInput input;
        // The unit name stands on the outer element, but the quantity it belongs to comes from the
        // variableSetup child. The lookup therefore depends on the child having been read.
        input.parseDomElement(
            inputElement(document, "<canInput inputUnit='°C'><variableSetup unitType='9' unit='K'/></canInput>"),
            false);
        QCOMPARE(input.inputUnit, Units::getUnit(QuantityTemperature, QStringLiteral("°C")));
        // A name the quantity does not have gives its default unit.
        input.parseDomElement(
            inputElement(document, "<canInput inputUnit='bar'><variableSetup unitType='9'/></canInput>"), false);
        QCOMPARE(input.inputUnit, Units::defaultUnit(QuantityTemperature));
    }

    void descriptions()
    {
        CanInput input;
        input.canId = 0x18DB33F1;
        QCOMPARE(input.idDescription(), QStringLiteral("0x18DB33F1"));
        // The signed -1 must be shown as its unsigned 32-bit pattern, not with a minus sign.
        input.canId = -1;
        QCOMPARE(input.idDescription(), QStringLiteral("0xFFFFFFFF"));
        input.canId = 0x7E8;
        input.compoundMessage = true;
        input.compoundId = 12;
        // The identifier is in hexadecimal without leading zeros, and the multiplexer value
        // follows in decimal.
        QCOMPARE(input.idDescription(), QStringLiteral("0x7E8, C:12"));

        QCOMPARE(input.timeoutDescription(), QString());
        input.timeoutEnable = true;
        input.timeoutTime = 1.5;
        input.timeoutValue = 2.0;
        // The expected text takes the value from the setup's own formatting, so the test does not
        // depend on how the unit is written.
        QCOMPARE(input.timeoutDescription(), QStringLiteral("after 1.5s set ") + input.setup->formatValueWithUnit(2.0));
    }

    void copyTakesTheDefinitionOnly()
    {
        CanInput source;
        source.setName(QStringLiteral("speed"));
        source.canId = 0x123;
        source.bitCount = 32;
        source.valueType = CanValueFloat;
        source.manufacturerLock = true;
        source.setup->displayName = QStringLiteral("Speed");
        // The source must be live with a real timestamp, or the checks that the copy starts
        // without either would prove nothing. The 32-bit width set above is what lets a float
        // input accept this frame.
        source.processFrame(0x0102030405060708ull, 5000);
        QVERIFY(source.isLive());
        CanInput copy(source);
        QCOMPARE(copy.name(), QStringLiteral("speed"));
        QCOMPARE(copy.canId, 0x123);
        QCOMPARE(copy.bitCount, 32);
        QCOMPARE(copy.valueType, int(CanValueFloat));
        QVERIFY(copy.manufacturerLock);
        QCOMPARE(copy.setup->displayName, QStringLiteral("Speed"));
        // The copy owns a separate setup with equal contents, so changing the display name of one
        // input does not change the other.
        QVERIFY(copy.setup != source.setup);
        QVERIFY(!copy.isLive());
        QCOMPARE(copy.getTimestamp(), qint64(0));
    }

    void noEditorInThisEdition()
    {
        LogCapture log;
        CanInput input;
        // The call must return null and also log its message. The text is matched together with
        // the method's signature, so rewording either one breaks this test.
        QVERIFY(!input.editorDialog());
        QVERIFY(log.contains({QStringLiteral("virtual AbstractParameterEditorDialog* CanInput::editorDialog() "
                                             "not available in viewer")}));
    }
};

// The class with Q_OBJECT is defined in a .cpp, so the moc output has to be included at the end of
// the same source. Without it the class's meta-object code would be missing at link time.
VARNIX_TEST_MAIN(TestCanInput)
#include "tst_caninput.moc"
