/*
 * Decodes one signal out of 64-bit CAN payload words, watches it for timeouts, and reads and
 * writes its definition as XML. processFrame hands the payload to extractValue, which first asks
 * carriesSignal, and that in turn hasValidLayout; only a frame that passes both changes the value,
 * which then goes to the channel itself and to the vehicle parameter it overrides. checkTimeout
 * works against the timestamp of the last value, so both need times in milliseconds from the same
 * clock. The text methods at the end of the chain read the same definition fields and change
 * nothing.
 */
#include "can/CanInput.h"

#include "channels/ChannelFlag.h"
#include "channels/ChannelSetup.h"
#include "channels/Channels.h"
#include "lib/Unit.h"
#include "lib/Units.h"
#include "lib/XmlAttributes.h"

#include <QDebug>
#include <QDomDocument>
#include <QDomElement>
#include <QPointer>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace caninputimpl {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

QString flagText(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// 17 significant digits bring a double back bit for bit when it is read again; 0.1 is written as
// 0.10000000000000001.
QString doubleText(double value)
{
    return QString::number(value, 'g', 17);
}

// A missing attribute and text that is no number both give 0 from toInt, so both read as false;
// the word "true" does too.
bool flagAttribute(const QDomElement& element, const QString& name)
{
    return element.attribute(name).toInt() != 0;
}

// The fewest decimals, up to `most`, that write x exactly; -1 when none do (1/3).
int exactDecimals(double x, int most)
{
    // The sign needs no decimals, and the relative tolerance below needs a positive number. For
    // 0.25 the loop tests 0.25, 2.5 and 25 and returns 2; zero passes at once and returns 0.
    x = std::abs(x);
    if (!std::isfinite(x))
        return 0;
    double scaled = x;
    for (int decimals = 0; decimals <= most; ++decimals, scaled *= 10.0)
        if (std::abs(scaled - std::round(scaled)) <= 1e-12 * scaled)
            return decimals;
    return -1;
}

// Three significant digits of a step tell every step from its neighbours;
// more (1/255 written out to ten places) would only show noise.
int stepDecimals(double step)
{
    // For 0.0843 the logarithm rounds up to 2, so three digits need 4 places, and it is exact with
    // 4. For 0.5 three digits would take 3 places, but 1 is exact and wins. 1/255 has no exact
    // form within 10 places, so its 5 significant places stand. A step of 1000 comes to -1, which
    // the clamp lifts to 0.
    step = std::abs(step);
    const int significant = step > 0 && std::isfinite(step) ? int(std::ceil(-std::log10(step))) + 2 : 0;
    const int exact = exactDecimals(step, 10);
    return std::clamp(exact >= 0 ? std::min(exact, significant) : significant, 0, 10);
}

} // namespace caninputimpl

CanInput::CanInput()
    : RunChannel(CanInputChannel, QString(), 0, QString(), QuantityUnitless)
    , inputUnit(Units::unitlessUnit())
{
    available = false;
}

// Starts from the default constructor so that the base class is built as for a fresh input; copy
// then takes over the definition. The new input therefore starts not live, whatever the state of
// the other one.
CanInput::CanInput(const CanInput& other)
    : CanInput()
{
    copy(other);
}

CanInput::~CanInput() = default;

void CanInput::copy(const CanInput& other)
{
    channelId = other.channelId;
    canMask = other.canMask;
    canId = other.canId;
    compoundMessage = other.compoundMessage;
    compoundId = other.compoundId;
    compoundIdBitOffset = other.compoundIdBitOffset;
    compoundIdBitCount = other.compoundIdBitCount;
    compoundIdEndianness = other.compoundIdEndianness;
    bitCount = other.bitCount;
    byteOffset = other.byteOffset;
    bitOffset = other.bitOffset;
    endianness = other.endianness;
    isSigned = other.isSigned;
    valueType = other.valueType;
    multiplier = other.multiplier;
    divider = other.divider;
    offset = other.offset;
    // Only the pointer is taken over: both inputs then refer to the same unit object.
    inputUnit = other.inputUnit;
    timeoutEnable = other.timeoutEnable;
    timeoutTime = other.timeoutTime;
    timeoutValue = other.timeoutValue;
    vehicleParamId = other.vehicleParamId;
    // The setup's contents are copied into this input's own setup object, so whoever is connected
    // to that object stays connected and hears of the change through the signal.
    if (setup && other.setup) {
        setup->copy(*other.setup);
        emit setup->signal_setupChanged();
    }
    manufacturerLock = other.manufacturerLock;
}

QString CanInput::name() const
{
    // Drops the two characters of the "C_" prefix that setName puts in front: the key "C_Speed"
    // gives the name "Speed".
    return setup ? setup->key.mid(2) : QString();
}

void CanInput::setName(const QString& name)
{
    if (!setup)
        return;
    setup->key = QStringLiteral("C_") + name;
    emit setup->signal_setupChanged();
}

QDialog* CanInput::editorDialog()
{
    qDebug() << "virtual AbstractParameterEditorDialog* CanInput::editorDialog()"
             << "not available in viewer";
    // Callers have to expect null here.
    return nullptr;
}

quint32 CanInput::frameKey() const
{
    // The shift leaves only the lowest bit of channelId, in bit 31, so the key tells channels 0
    // and 1 apart. Bits 29 and 30 are zero in every key. Channel 1 with identifier 0x123 gives
    // 0x80000123.
    return (quint32(channelId) << 31) | (quint32(canId) & 0x1FFFFFFFu);
}

bool CanInput::hasValidLayout() const
{
    // Only the sum of the offsets must not be negative: byteOffset 1 with bitOffset -3 starts at
    // bit 5 and is valid. A start beyond bit 63 also passes; extractValue then reads a raw 0.
    if (bitCount < 1 || bitCount > 64 || bitOffset + 8 * byteOffset < 0)
        return false;
    // The bits of a float are its IEEE 754 form: no other width reads as one.
    if (valueType != CanValueInteger && !(valueType == CanValueFloat && bitCount == 32)
        && !(valueType == CanValueDouble && bitCount == 64))
        return false;
    if (compoundMessage
        && (compoundIdBitCount < 1 || compoundIdBitCount > 64 || compoundIdBitOffset < 0 || compoundIdBitOffset > 63))
        return false;
    return true;
}

bool CanInput::carriesSignal(quint64 data) const
{
    // Shift counts stay within 0..63 on every path: anything else is undefined in C++.
    if (!hasValidLayout())
        return false;
    if (!compoundMessage)
        return true;
    // The byte order of the multiplexer field may differ from that of the signal. The swap below
    // changes only this method's own copy of the word, so extractValue starts again from the
    // unswapped one.
    const int muxOrder = compoundIdEndianness < 0 ? endianness : compoundIdEndianness;
    if (muxOrder == EndiannessIntel)
        data = qbswap(data);
    // Shifting left and back by the unused width clears everything above the field. With 8 bits at
    // offset 56, a word starting with byte 0x0A gives 0x0A. Bits past the top of the word read as
    // zero.
    const int drop = 64 - compoundIdBitCount;
    const quint64 field = ((data >> compoundIdBitOffset) << drop) >> drop;
    // The identifier is sign-extended to 64 bits, so a negative compoundId can equal only a field
    // 64 bits wide; a narrower field has zeros on top.
    return field == quint64(qint64(compoundId));
}

double CanInput::extractValue(quint64 data, bool& ok) const
{
    // Has to come first: it vouches for the shift counts used below, and leaves NaN as the result
    // for a frame that is not this signal's.
    ok = carriesSignal(data);
    if (!ok)
        return caninputimpl::NaN;
    if (endianness == EndiannessIntel)
        data = qbswap(data);
    const int position = bitOffset + 8 * byteOffset;
    // Stays 0 when the signal starts beyond the payload, because shifting by 64 or more is
    // undefined; the result is then the converted offset alone.
    double raw = 0.0;
    if (position <= 63) {
        const int drop = 64 - bitCount;
        // The field is pushed against the top of the word, which puts its sign bit into bit 63.
        // Byte 0xFF at position 0 becomes 0xFF00000000000000: read as signed that is -2^56, as
        // unsigned 255 * 2^56, and the scale 2^-56 turns these into -1 and 255. No separate sign
        // extension is needed.
        const quint64 x = (data >> position) << drop;
        if (valueType == CanValueFloat) {
            raw = double(std::bit_cast<float>(quint32(x >> 32)));
        } else if (valueType == CanValueDouble) {
            raw = std::bit_cast<double>(x);
        } else {
            // 2^-drop built from its exponent bits: exact, and cheaper than ldexp.
            const double scale = std::bit_cast<double>(quint64(1023 - drop) << 52);
            raw = (isSigned ? double(qint64(x)) : double(x)) * scale;
        }
    }
    const double inUnit = raw * multiplier / divider + offset;
    // The definition's scale yields a number in inputUnit; this line turns it into SI. With a unit
    // factor of 3.6 and no unit offset, 36 becomes 10. inputUnit is read without a check, so it
    // must never be set to null.
    return (inUnit - inputUnit->offset) / inputUnit->factor;
}

void CanInput::processFrame(quint64 data, qint64 timestamp)
{
    bool ok = false;
    const double value = extractValue(data, ok);
    // A frame with another multiplexer value leaves value, timestamp and live flag alone, so it
    // does not hold off the timeout either.
    if (!ok)
        return;
    // What reacts to the new value may delete this input.
    const QPointer<CanInput> self(this);
    slot_setData(value, timestamp);
    if (!self)
        return;
    // A negative vehicleParamId overrides nothing. Otherwise the parameter gets the value as this
    // channel holds it after slot_setData, with the same timestamp.
    if (vehicleParamId >= 0)
        if (RunChannel* parameter = channels.getVehicleParameterChannel(vehicleParamId))
            parameter->slot_setData(getValue(), timestamp);
    available = true;
}

void CanInput::checkTimeout(qint64 now)
{
    if (!timeoutEnable)
        return;
    // The times are in milliseconds and timeoutTime is in seconds. With 1.0, a value 1000 ms old
    // is still in time and one of 1001 ms is not.
    if (double(now - getTimestamp()) <= 1000.0 * timeoutTime)
        return;
    // Cleared before the comparison below, so the live mark goes out even when the value already
    // equals timeoutValue and nothing else is left to do.
    available = false;
    const double current = getValue();
    // Keeps an expired input from announcing the same value again at each check. A value that is
    // still NaN goes on and receives timeoutValue.
    if (!std::isnan(current) && current == timeoutValue)
        return;
    const QPointer<CanInput> self(this);
    slot_setData(timeoutValue, now);
    if (!self)
        return;
    if (vehicleParamId >= 0)
        if (RunChannel* parameter = channels.getVehicleParameterChannel(vehicleParamId))
            parameter->slot_setData(timeoutValue, now);
}

int CanInput::scaleDecimals() const
{
    using namespace caninputimpl;
    // A zero divider is left out to avoid an infinite step. The unit conversion plays no part: the
    // decimals are counted in the input's own unit.
    const double scale = divider != 0 ? multiplier / divider : multiplier;
    // A floating-point field steps by no whole unit: its value shows three decimals of
    // its own, moved by the scale (a float in millimetres scaled to metres needs six).
    const int step = valueType == CanValueInteger ? stepDecimals(scale) : std::min(10, 3 + stepDecimals(scale));
    // An offset moves every value by its fraction (0.5 turns 77 into 77.5).
    const int shift = exactDecimals(offset, 6);
    // The finer of the two needs wins: a scale of 1/4 asks for 2 decimals and an offset of 0.5 for
    // 1, which gives 2. An offset that six decimals cannot write exactly counts as 6.
    return std::max(step, shift >= 0 ? shift : 6);
}

QString CanInput::idDescription() const
{
    // Identifier 291 with multiplexer value 5 reads "0x123, C:5".
    QString text = QStringLiteral("0x") + QString::number(quint32(canId), 16).toUpper();
    if (compoundMessage)
        text += QStringLiteral(", C:%1").arg(compoundId);
    return text;
}

QString CanInput::timeoutDescription() const
{
    if (!timeoutEnable)
        return QString();
    const QString value = setup ? setup->formatValueWithUnit(timeoutValue) : QString::number(timeoutValue);
    // Both arguments go in with one call, so a percent sign inside the formatted value is not
    // taken for a placeholder. The text reads like "after 1.5s set 0".
    return (tr("after") + QStringLiteral(" %1s ") + tr("set") + QStringLiteral(" %2"))
        .arg(QString::number(timeoutTime, 'g', 6), value);
}

void CanInput::writeDomElement(QDomElement& element) const
{
    using namespace caninputimpl;
    element.setAttribute(QStringLiteral("manufacturerLock"), flagText(manufacturerLock));
    element.setAttribute(QStringLiteral("name"), name());
    element.setAttribute(QStringLiteral("channelId"), QString::number(channelId));
    element.setAttribute(QStringLiteral("canMask"), QString::number(canMask));
    element.setAttribute(QStringLiteral("canId"), QString::number(canId));
    element.setAttribute(QStringLiteral("compoundMessage"), flagText(compoundMessage));
    element.setAttribute(QStringLiteral("compoundId"), QString::number(compoundId));
    element.setAttribute(QStringLiteral("bitCount"), QString::number(bitCount));
    element.setAttribute(QStringLiteral("byteOffset"), QString::number(byteOffset));
    element.setAttribute(QStringLiteral("bitOffset"), QString::number(bitOffset));
    element.setAttribute(QStringLiteral("endianness"), QString::number(endianness));
    element.setAttribute(QStringLiteral("isSigned"), QString::number(isSigned));
    // Written only for a floating-point field: an integer one reads as before without it.
    if (valueType != CanValueInteger)
        element.setAttribute(QStringLiteral("valueType"), QString::number(valueType));
    element.setAttribute(QStringLiteral("multiplier"), doubleText(multiplier));
    element.setAttribute(QStringLiteral("divider"), doubleText(divider));
    element.setAttribute(QStringLiteral("offset"), doubleText(offset));
    element.setAttribute(QStringLiteral("inputUnit"), inputUnit ? inputUnit->name : QString());
    element.setAttribute(QStringLiteral("timeoutEnable"), flagText(timeoutEnable));
    element.setAttribute(QStringLiteral("timeoutTime"), doubleText(timeoutTime));
    element.setAttribute(QStringLiteral("timeoutValue"), doubleText(timeoutValue));
    element.setAttribute(QStringLiteral("compoundIdBitCount"), QString::number(compoundIdBitCount));
    element.setAttribute(QStringLiteral("compoundIdBitOffset"), QString::number(compoundIdBitOffset));
    // Left out at -1, which the reader also assumes for a missing attribute, so "same order as the
    // signal" survives a round trip.
    if (compoundIdEndianness >= 0)
        element.setAttribute(QStringLiteral("compoundIdEndianness"), QString::number(compoundIdEndianness));
    element.setAttribute(QStringLiteral("vehicleParamId"), QString::number(vehicleParamId));
    // Appended even without a setup, then as an empty element. The new element is created by the
    // document that owns the given one, so that one must already belong to a document.
    QDomElement setupElement = element.ownerDocument().createElement(QStringLiteral("variableSetup"));
    if (setup)
        setup->writeXml(setupElement);
    element.appendChild(setupElement);
}

void CanInput::parseDomElement(const QDomElement& element)
{
    parseDomElement(element, false);
}

void CanInput::parseDomElement(const QDomElement& element, bool analysisMode)
{
    Q_UNUSED(analysisMode)
    using namespace caninputimpl;
    manufacturerLock = flagAttribute(element, QStringLiteral("manufacturerLock"));
    // The setup is read before the unit, because its unitType selects the quantity in which the
    // unit's name is looked up.
    const QDomElement setupElement = element.firstChildElement(QStringLiteral("variableSetup"));
    if (!setupElement.isNull() && setup)
        setup->readXml(setupElement);
    inputUnit = Units::getUnit(setup ? int(setup->unitType) : 0, element.attribute(QStringLiteral("inputUnit")));
    // Keeps inputUnit from being null, which extractValue relies on, when the name is missing or
    // unknown to that quantity.
    if (!inputUnit)
        inputUnit = Units::unitlessUnit();

    // A missing number reads as 0. For bitCount this makes the layout invalid, so the input
    // decodes nothing instead of guessing a width.
    channelId = element.attribute(QStringLiteral("channelId")).toInt();
    canId = element.attribute(QStringLiteral("canId")).toInt();
    compoundId = element.attribute(QStringLiteral("compoundId")).toInt();
    bitCount = element.attribute(QStringLiteral("bitCount")).toInt();
    // With both offsets at the limit the position is 65536 + 8 * 65536 = 589824, well within int.
    byteOffset = std::clamp(element.attribute(QStringLiteral("byteOffset")).toInt(), -MaxStoredOffset, MaxStoredOffset);
    bitOffset = std::clamp(element.attribute(QStringLiteral("bitOffset")).toInt(), -MaxStoredOffset, MaxStoredOffset);
    endianness = element.attribute(QStringLiteral("endianness")).toInt();
    isSigned = element.attribute(QStringLiteral("isSigned")).toInt();
    valueType = XmlAttributes::intValue(element, QStringLiteral("valueType"), CanValueInteger);
    // A missing mask keeps the one the input already has, all ones in a new input; text that is no
    // unsigned number gives 0.
    if (element.hasAttribute(QStringLiteral("canMask"))) {
        bool ok = false;
        const uint mask = element.attribute(QStringLiteral("canMask")).toUInt(&ok);
        canMask = ok ? quint32(mask) : 0u;
    }
    compoundMessage = flagAttribute(element, QStringLiteral("compoundMessage"));
    timeoutEnable = flagAttribute(element, QStringLiteral("timeoutEnable"));
    // A scale that is not written is the neutral one, not 0 (which would make
    // every value constant or infinite).
    multiplier = XmlAttributes::doubleValue(element, QStringLiteral("multiplier"), 1.0);
    divider = XmlAttributes::doubleValue(element, QStringLiteral("divider"), 1.0);
    offset = XmlAttributes::doubleValue(element, QStringLiteral("offset"), 0.0);
    timeoutTime = XmlAttributes::doubleValue(element, QStringLiteral("timeoutTime"), 0.0);
    timeoutValue = XmlAttributes::doubleValue(element, QStringLiteral("timeoutValue"), 0.0);
    // Comes after readXml, so it wins over a sampling mode read there.
    if (element.hasAttribute(QStringLiteral("analysisMode")) && setup)
        setup->sampling = element.attribute(QStringLiteral("analysisMode")).toInt();
    vehicleParamId = XmlAttributes::intValue(element, QStringLiteral("vehicleParamId"), -1);
    if (element.hasAttribute(QStringLiteral("compoundIdBitCount"))) {
        compoundIdBitCount = element.attribute(QStringLiteral("compoundIdBitCount")).toInt();
        compoundIdBitOffset = element.attribute(QStringLiteral("compoundIdBitOffset")).toInt();
    } else {
        // Without a stored position the multiplexer is the top byte of the unswapped word: bits 56
        // to 63 in Motorola order, bits 0 to 7 once the Intel order has swapped the bytes.
        compoundIdBitCount = 8;
        compoundIdBitOffset = endianness == EndiannessMotorola ? 56 : 0;
    }
    compoundIdEndianness = XmlAttributes::intValue(element, QStringLiteral("compoundIdEndianness"), -1);
    // Such an input is kept with its numbers as read, and only reported; processFrame then ignores
    // every frame for it.
    if (!hasValidLayout())
        qDebug().noquote() << Q_FUNC_INFO << name() << "cannot be decoded: bit count" << bitCount << "at"
                           << bitOffset + 8 * byteOffset << ", value type" << valueType << ", multiplexer"
                           << compoundIdBitCount << "bits at" << compoundIdBitOffset;
}
