/*
 * Represents one Modbus function as a channel: it keeps its settings as XML, builds the request
 * frame for a TCP or RTU link and turns the answer into a value in SI units. Request and answer
 * are coupled through the object: buildRequest stores what a write sends, and parseResponse
 * compares the echo with it, so a write's answer has to be parsed before the next write request is
 * built. An answer that fails a check gives NaN and an error text, and the channel's data stays
 * untouched.
 */
#include "devices/ModbusFunction.h"

#include "channels/ChannelFlag.h"
#include "channels/ChannelSetup.h"
#include "functions/Argument.h"
#include "lib/ModbusCrc16.h"
#include "lib/Tools.h"
#include "lib/Unit.h"
#include "lib/Units.h"
#include "lib/XmlAttributes.h"

#include <QDebug>
#include <QDomDocument>
#include <QDomElement>

#include <cmath>
#include <cstring>
#include <limits>

namespace modbusfunctionimpl {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double toSIFrom(const Unit* unit, double value)
{
    // A missing unit means no conversion, here and in fromSIInto.
    return unit ? unit->toSI(value) : value;
}

double fromSIInto(const Unit* unit, double si)
{
    return unit ? unit->fromSI(si) : si;
}

QString doubleText(double value)
{
    // 17 significant digits are enough for any double to be read back unchanged.
    return QString::number(value, 'g', 17);
}

} // namespace modbusfunctionimpl

ModbusFunction::ModbusFunction()
    : RunChannel(ModbusChannel, QString(), 0, QString(), QuantityUnitless)
    , lastWrittenValue(modbusfunctionimpl::kNaN)
    , inputUnit(Units::unitlessUnit())
    , argument(new Argument(this))
    , outputUnit(Units::unitlessUnit())
{
    // A change of the argument counts as a change of this channel's setup, so listeners need to
    // watch only the channel.
    connect(argument, &AbstractArgument::signal_argumentChanged, this, &AbstractChannel::signal_setupChanged);
}

ModbusFunction::ModbusFunction(const ModbusFunction& other)
    : ModbusFunction()
{
    // The delegated constructor has already created this object's own argument, which copy()
    // dereferences without a check.
    copy(other);
}

ModbusFunction::~ModbusFunction() = default;

QString ModbusFunction::name() const
{
    // The key carries the two-character prefix that setName adds: key "M_Pump" gives the name
    // "Pump".
    return setup ? setup->key.mid(2) : QString();
}

void ModbusFunction::setName(const QString& name)
{
    if (!setup)
        return;
    setup->key = QStringLiteral("M_") + name;
    // The key was written directly into the field, so the signal has to be sent by hand.
    emit setup->signal_setupChanged();
}

void ModbusFunction::addedToTable()
{
    // Outside test mode parseResponse no longer emits its two response signals.
    testMode = false;
}

void ModbusFunction::copy(const ModbusFunction& other)
{
    // Contents are copied, not pointers: each function keeps its own setup and argument object.
    // The values of the last write and testMode are not taken over.
    if (setup && other.setup)
        setup->copy(*other.setup);
    argument->assign(*other.argument);
    slaveId = other.slaveId;
    functionCode = other.functionCode;
    address = other.address;
    responseWaitTime = other.responseWaitTime;
    inputUnit = other.inputUnit;
    outputUnit = other.outputUnit;
    dataSize = other.dataSize;
    dataType = other.dataType;
    endianness = other.endianness;
    multiplier = other.multiplier;
    divider = other.divider;
    offset = other.offset;
}

// ---- XML ---------------------------------------------------------------------------------

void ModbusFunction::writeDomElement(QDomElement& element) const
{
    using modbusfunctionimpl::doubleText;
    // Child elements have to be created by the document that owns the element they are appended
    // to.
    QDomDocument document = element.ownerDocument();
    element.setAttribute(QStringLiteral("name"), name());
    element.setAttribute(QStringLiteral("slaveId"), QString::number(slaveId));
    element.setAttribute(QStringLiteral("functionCode"), QString::number(functionCode));
    element.setAttribute(QStringLiteral("address"), QString::number(address));
    element.setAttribute(QStringLiteral("responseWaitTime"), doubleText(responseWaitTime));
    // Units are stored by name; reading looks the name up again within a quantity.
    element.setAttribute(QStringLiteral("inputUnit"), inputUnit ? inputUnit->name : QString());
    QDomElement operand = document.createElement(QStringLiteral("argument"));
    argument->writeDomElement(operand);
    element.appendChild(operand);
    element.setAttribute(QStringLiteral("outputUnit"), outputUnit ? outputUnit->name : QString());
    element.setAttribute(QStringLiteral("dataSize"), QString::number(dataSize));
    element.setAttribute(QStringLiteral("dataType"), QString::number(dataType));
    element.setAttribute(QStringLiteral("endianness"), QString::number(endianness));
    element.setAttribute(QStringLiteral("multiplier"), doubleText(multiplier));
    element.setAttribute(QStringLiteral("divider"), doubleText(divider));
    element.setAttribute(QStringLiteral("offset"), doubleText(offset));
    QDomElement setupElement = document.createElement(QStringLiteral("variableSetup"));
    if (setup)
        setup->writeXml(setupElement);
    element.appendChild(setupElement);
}

void ModbusFunction::parseDomElement(const QDomElement& element)
{
    parseDomElement(element, false);
}

void ModbusFunction::parseDomElement(const QDomElement& element, bool analysisMode)
{
    Q_UNUSED(analysisMode)
    const QDomElement setupElement = element.firstChildElement(QStringLiteral("variableSetup"));
    // The setup is read first because its unitType selects the quantity in which the input unit's
    // name is looked up below.
    if (setup && !setupElement.isNull()) {
        // The reader takes the key too; the name the interface gave stays.
        const QString key = setup->key;
        setup->readXml(setupElement);
        setup->key = key;
    }
    slaveId = XmlAttributes::intValue(element, QStringLiteral("slaveId"), 0);
    functionCode = XmlAttributes::intValue(element, QStringLiteral("functionCode"), 0);
    address = XmlAttributes::intValue(element, QStringLiteral("address"), 0);
    // Absent values take the defaults of a new function; 0 would make every reading NaN.
    responseWaitTime = XmlAttributes::doubleValue(element, QStringLiteral("responseWaitTime"), 0.1);
    // An analysisMode attribute overrides the sampling just read from the setup. writeDomElement
    // does not write this attribute itself.
    if (setup && element.hasAttribute(QStringLiteral("analysisMode")))
        setup->sampling = XmlAttributes::intValue(element, QStringLiteral("analysisMode"), 0);
    const int quantity = setup ? int(setup->unitType) : int(QuantityUnitless);
    inputUnit = Units::getUnit(quantity, element.attribute(QStringLiteral("inputUnit")));
    const QDomElement operand = element.firstChildElement(QStringLiteral("argument"));
    // The argument has to be read before the output unit, whose name is looked up within the
    // argument's quantity.
    if (!operand.isNull())
        argument->parseDomElement(operand);
    outputUnit = Units::getUnit(argument->quantity, element.attribute(QStringLiteral("outputUnit")));
    dataSize = XmlAttributes::intValue(element, QStringLiteral("dataSize"), 2);
    dataType = XmlAttributes::intValue(element, QStringLiteral("dataType"), 0);
    endianness = XmlAttributes::intValue(element, QStringLiteral("endianness"), 0);
    multiplier = XmlAttributes::doubleValue(element, QStringLiteral("multiplier"), 1.0);
    divider = XmlAttributes::doubleValue(element, QStringLiteral("divider"), 1.0);
    offset = XmlAttributes::doubleValue(element, QStringLiteral("offset"), 0.0);
}

// ---- requests ----------------------------------------------------------------------------

qint16 ModbusFunction::valueToWrite()
{
    const double a = argument->getValue();
    // Keeps the value from before the conversion and clamping; parseResponse reports it once the
    // write is confirmed.
    lastWrittenValue = a;
    // The offset is added before the scaling here, but after it when reading. With offset 5,
    // multiplier 10 and divider 1, a converted value of 20 becomes (20 + 5) * 10 = 250.
    const double v = (modbusfunctionimpl::fromSIInto(outputUnit, a) + offset) * multiplier / divider;
    // NaN first: converting NaN or an out-of-range double to an integer is undefined.
    if (std::isnan(v))
        return std::numeric_limits<qint16>::min();
    // Values beyond the 16-bit range are clamped, not wrapped: 40000 gives 32767, and -40000 falls
    // through to the last return, -32768.
    if (v > 32767.0)
        return 32767;
    // The fraction is cut towards zero, so -2.7 gives -2.
    if (v > -32768.0)
        return qint16(std::trunc(v));
    return std::numeric_limits<qint16>::min();
}

QByteArray ModbusFunction::buildRequest(int linkType, quint16& transactionCounter)
{
    QByteArray pdu;
    // Slave id and function code come first, then the address with its high byte first: 300
    // (0x012C) goes out as 01 2C.
    pdu.append(char(slaveId & 0xFF));
    pdu.append(char(functionCode & 0xFF));
    pdu.append(char((address >> 8) & 0xFF));
    pdu.append(char(address & 0xFF));
    switch (functionCode) {
    case 1:
    case 2:
        // Functions 1 and 2 ask for a count of one, which is why parseResponse expects a single
        // data byte.
        pdu.append(char(0x00));
        pdu.append(char(0x01));
        break;
    case 3:
    case 4:
        pdu.append(char(0x00));
        // dataSize is in bytes and a register holds two, so a dataSize of 4 requests 2 registers.
        pdu.append(char((dataSize / 2) & 0xFF));
        break;
    case 5:
    case 6: {
        // Reads the argument at this moment. The raw value is kept for the test display, and the
        // wire value for the comparison with the echo.
        writtenRawValue = valueToWrite();
        // A slave refuses any coil value but FF 00 and 00 00; every other value means "on".
        if (functionCode == 5)
            writtenWireValue = writtenRawValue != 0 ? quint16(0xFF00) : quint16(0x0000);
        else
            writtenWireValue = quint16(writtenRawValue);
        pdu.append(char(writtenWireValue >> 8));
        pdu.append(char(writtenWireValue & 0xFF));
        break;
    }
    default:
        break;
    }

    QByteArray frame;
    if (linkType == TcpLink) {
        // The counter is advanced before use and passed by reference, so after the call the caller
        // holds the id that was sent and that the answer must repeat. It wraps from 65535 to 0.
        ++transactionCounter;
        frame.append(char(transactionCounter >> 8));
        frame.append(char(transactionCounter & 0xFF));
        // The protocol id, which is zero for Modbus; parseResponse checks for the same two zero
        // bytes.
        frame.append(char(0x00));
        frame.append(char(0x00));
        // The length counts the bytes after this field, from the slave id on: a read request has 6
        // of them, so the whole frame is 12 bytes.
        frame.append(char((pdu.size() >> 8) & 0xFF));
        frame.append(char(pdu.size() & 0xFF));
        frame.append(pdu);
    } else {
        const quint16 crc = modbusCrc16(reinterpret_cast<const quint8*>(pdu.constData()), quint16(pdu.size()));
        frame = pdu;
        // The high byte of modbusCrc16's result goes first, and parseResponse compares the
        // answer's last two bytes in the same order.
        frame.append(char(crc >> 8));
        frame.append(char(crc & 0xFF));
    }
    return frame;
}

int ModbusFunction::responseWaitMs() const
{
    // The time passes through float, and int() cuts the fraction: 0.1 becomes about 0.1000000015,
    // which gives 100 ms.
    return int(double(float(responseWaitTime)) * 1000.0);
}

// ---- answers -----------------------------------------------------------------------------

qsizetype ModbusFunction::rtuAnswerLength(const QByteArray& answer) const
{
    // Slave and code, then the function's data, then the CRC.
    if (answer.size() >= 2 && int(quint8(answer.at(1))) == functionCode + 0x80)
        return 5;
    switch (functionCode) {
    case 1:
    case 2:
        // Slave, code, byte count, one data byte and two CRC bytes.
        return 6;
    case 3:
    case 4:
        // Slave, code, byte count and CRC make 5 bytes, so a dataSize of 4 gives 9. A dataSize
        // that is not positive gives 0, like an unsupported function code.
        return dataSize > 0 ? 5 + qsizetype(dataSize) : 0;
    case 5:
    case 6:
        // A write is echoed: slave, code, two address bytes, two value bytes and the CRC.
        return 8;
    default:
        return 0;
    }
}

QString ModbusFunction::exceptionText(int code)
{
    switch (code) {
    case 1:
        return QStringLiteral("illegal function");
    case 2:
        return QStringLiteral("illegal data address");
    case 3:
        return QStringLiteral("illegal data value");
    case 4:
        return QStringLiteral("server device failure");
    case 5:
        return QStringLiteral("acknowledge");
    case 6:
        return QStringLiteral("server device busy");
    case 8:
        return QStringLiteral("memory parity error");
    case 10:
        return QStringLiteral("gateway path unavailable");
    case 11:
        return QStringLiteral("gateway target device failed to respond");
    // Codes without a case of their own, such as 7 and 9, end here.
    default:
        return QStringLiteral("unknown");
    }
}

double ModbusFunction::decodeRegisters(const QByteArray& bytes) const
{
    const double nan = modbusfunctionimpl::kNaN;
    // Only widths of one, two or four registers can be decoded. The length check also protects the
    // bytes.at() calls in the loop below.
    if ((dataSize != 2 && dataSize != 4 && dataSize != 8) || bytes.size() < dataSize)
        return nan;
    if (endianness < 0 || endianness > 3)
        return 0.0;
    // Bytes from most to least significant.
    QByteArray ordered(dataSize, char(0));
    const int words = dataSize / 2;
    for (int i = 0; i < dataSize; ++i) {
        int from = i;
        // Finds the received position of each byte of the result. For the value 11 22 33 44, order
        // 0 expects 11 22 33 44, order 1 expects 22 11 44 33, order 2 expects 33 44 11 22 and
        // order 3 expects 44 33 22 11.
        switch (endianness) {
        case 1: // each word's bytes swapped
            from = i ^ 1;
            break;
        case 2: // words reversed, each word big-endian
            from = (words - 1 - i / 2) * 2 + (i % 2);
            break;
        case 3:
            from = dataSize - 1 - i;
            break;
        default:
            break;
        }
        ordered[i] = bytes.at(from);
    }
    quint64 bits = 0;
    // The cast to quint8 matters: where char is signed, a byte of 0x80 or more would be
    // sign-extended and overwrite the higher bits.
    for (char c : std::as_const(ordered))
        bits = (bits << 8) | quint8(c);

    switch (dataType) {
    case 0:
        return double(bits);
    case 1:
        // The bits are narrowed to the data's width before they are read as signed, so FF FE gives
        // -2 and not 65534.
        if (dataSize == 2)
            return double(qint16(quint16(bits)));
        if (dataSize == 4)
            return double(qint32(quint32(bits)));
        return double(qint64(bits));
    case 2:
        if (dataSize == 4) {
            const quint32 word = quint32(bits);
            float f;
            // Takes over the bit pattern instead of converting the number: 0x3F800000 becomes 1.0.
            std::memcpy(&f, &word, sizeof f);
            return double(f);
        }
        if (dataSize == 8) {
            double d;
            std::memcpy(&d, &bits, sizeof d);
            return d;
        }
        // There is no two-byte floating-point form, so that combination gives NaN.
        return nan;
    default:
        return nan;
    }
}

// Checks the link's frame first, then slave and function code, then the data. The caller's answer
// is cut down in place along the way, so afterwards it no longer holds the full frame.
double ModbusFunction::parseResponse(int linkType, quint16 expectedTransactionId, QByteArray& answer,
                                     qint64 requestTime, bool* ok)
{
    double value = modbusfunctionimpl::kNaN;
    bool good = true;
    QString interpretation;
    auto fail = [&](const QString& text) {
        good = false;
        interpretation = text;
    };
    auto byteAt = [&answer](int i) { return quint8(answer.at(i)); };

    if (linkType == TcpLink) {
        // At least 9 bytes must arrive: 6 of header, then slave, code and one more byte. That last
        // byte makes the later read of an exception code valid.
        if (answer.size() <= 8)
            fail(QStringLiteral("Response too short"));
        else if (quint16((byteAt(0) << 8) | byteAt(1)) != expectedTransactionId)
            fail(QStringLiteral("Transaction ID mismatch"));
        else if (byteAt(2) != 0 || byteAt(3) != 0)
            fail(QStringLiteral("Incorrect protocol ID"));
        else if (int((byteAt(4) << 8) | byteAt(5)) != answer.size() - 6)
            fail(QStringLiteral("Invalid response length"));
        // Removed even after a failed check, so that the test display shows the answer without its
        // header. remove() copes with an answer shorter than 6 bytes.
        answer.remove(0, 6);
    } else {
        // At least 5 bytes are needed, which leaves three after the CRC is cut off: slave, code
        // and one more, the size of an exception answer.
        if (answer.size() <= 4) {
            fail(QStringLiteral("Response too short"));
        } else {
            const qsizetype n = answer.size();
            // The CRC covers everything except its own two bytes at the end.
            const quint16 crc = modbusCrc16(reinterpret_cast<const quint8*>(answer.constData()), quint16(n - 2));
            if (byteAt(int(n - 2)) != (crc >> 8) || byteAt(int(n - 1)) != (crc & 0xFF))
                fail(QStringLiteral("CRC error"));
        }
        answer.chop(2);
    }

    if (good) {
        if (int(byteAt(0)) != slaveId) {
            fail(QStringLiteral("Slave ID mismatch"));
        } else if (int(byteAt(1)) == functionCode + 0x80) {
            // An exception answer sets the high bit of the function code, so 3 comes back as 0x83,
            // and the next byte holds the reason.
            fail(QStringLiteral("Exception: ") + exceptionText(byteAt(2)));
        } else if (int(byteAt(1)) != functionCode) {
            fail(QStringLiteral("Function code mismatch"));
        } else {
            // From here on index 0 is the byte count of a read or the high address byte of a
            // write's echo.
            answer.remove(0, 2);
            double raw = modbusfunctionimpl::kNaN;
            bool reading = false;
            switch (functionCode) {
            case 1:
            case 2:
                if (answer.size() != 2)
                    fail(QStringLiteral("Invalid response length"));
                else if (byteAt(0) != 1)
                    fail(QStringLiteral("Response length mismatch"));
                else {
                    raw = double(qint8(answer.at(1)));
                    reading = true;
                }
                break;
            case 3:
            case 4:
                // One count byte precedes the data: a dataSize of 4 requires 5 bytes here.
                if (answer.size() != dataSize + 1)
                    fail(QStringLiteral("Invalid response length"));
                else if (int(byteAt(0)) != dataSize)
                    fail(QStringLiteral("Response length mismatch"));
                else {
                    raw = decodeRegisters(answer.mid(1, dataSize));
                    reading = true;
                }
                break;
            case 5:
            case 6:
                // Two address bytes and two value bytes. When both match, the result is the
                // argument's value from before scaling and clamping, not the echoed integer.
                if (answer.size() != 4)
                    fail(QStringLiteral("Invalid response length"));
                // The echo names the address too: another write's late echo is no confirmation.
                else if (quint16((byteAt(2) << 8) | byteAt(3)) != writtenWireValue
                         || quint16((byteAt(0) << 8) | byteAt(1)) != quint16(address))
                    fail(QStringLiteral("Data write confirmation mismatch"));
                else
                    value = lastWrittenValue;
                break;
            default:
                qDebug().noquote() << Q_FUNC_INFO << name() << "not supported Modbus function" << functionCode;
                fail(QStringLiteral("Function code not supported"));
                break;
            }
            // A raw value of 250 with multiplier 1, divider 10 and offset -5 gives 20 in the input
            // unit, which is then converted to SI. Writes skip this step because their value is
            // not a decoded one.
            if (reading)
                value = modbusfunctionimpl::toSIFrom(inputUnit, raw * multiplier / divider + offset);
        }
    }

    if (testMode) {
        QString response = bytesToHex(answer);
        emit signal_responseString(response);
        if (good) {
            // Shows the value in the setup's unit, else in the default unit of its quantity, else
            // without a unit if there is no setup.
            const Unit* shown
                = setup && setup->unit ? setup->unit : (setup ? Units::defaultUnit(setup->unitType) : nullptr);
            interpretation = QStringLiteral("OK, value = ")
                + formatNumber(modbusfunctionimpl::fromSIInto(shown, value), setup ? setup->decimals : 0)
                + QLatin1Char(' ') + (shown ? shown->name : QString());
            // For a write the integer made from the value is added, which reveals any truncation
            // or clamping.
            if (functionCode == 5 || functionCode == 6)
                interpretation += QStringLiteral(" : ") + QString::number(writtenRawValue);
        }
        emit signal_responseInterpretation(interpretation);
    }
    // The value is stored under the time of the request, not that of the answer. After a failure
    // nothing is stored, and the channel keeps its earlier data.
    if (good)
        slot_setData(value, requestTime);
    // The flag is optional. It can be true while the value is NaN, for example when the registers
    // hold a floating-point NaN.
    if (ok)
        *ok = good;
    return value;
}
