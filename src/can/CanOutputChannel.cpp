/*
 * Keeps one signal's operand, scaling and bit position, stores them as XML attributes and encodes
 * the current value into a 64-bit payload word. Encoding reads the operand, falls back when the
 * result is not finite, converts it to the output unit, scales it, clamps it to the field's range
 * and shifts it into place. The mask and the value use the same position and the same limits, so a
 * caller can combine them. Loading reads the operand before the units, because the units are
 * looked up within the operand's quantity.
 */
#include "can/CanOutputChannel.h"

#include "functions/Argument.h"
#include "lib/Unit.h"
#include "lib/Units.h"
#include "lib/XmlAttributes.h"

#include <QDomDocument>
#include <QDomElement>

#include <cmath>

namespace {

// Seventeen significant digits let a double survive the trip through text unchanged; 0.1 is
// written as 0.10000000000000001.
QString numberText(double value)
{
    return QString::number(value, 'g', 17);
}

// The low `bits` bits set; bits 1 to 64.
quint64 lowBits(int bits)
{
    // Shifting a 64-bit value by 64 is undefined, so the full width is handled apart. For 3 bits
    // the result is (1 << 3) - 1 = 7.
    return bits >= 64 ? ~quint64(0) : (quint64(1) << bits) - 1;
}

constexpr double justBelowOne = 0.9999999999999999; // 1 - 2^-53

} // namespace

CanOutputChannel::CanOutputChannel()
    : argument(new Argument(nullptr))
    , fallback(0.0, Units::getUnit(-1, QString()))
    , outputUnit(Units::getUnit(-1, QString()))
{ }

// Copying the bare pointer would make both destructors delete the same operand, so a new one is
// allocated and filled in the body.
CanOutputChannel::CanOutputChannel(const CanOutputChannel& other)
    : argument(new Argument(nullptr))
    , fallback(other.fallback)
    , outputUnit(other.outputUnit)
    , offset(other.offset)
    , multiplier(other.multiplier)
    , divider(other.divider)
    , isSigned(other.isSigned)
    , bitCount(other.bitCount)
    , byteOffset(other.byteOffset)
    , bitOffset(other.bitOffset)
    , comment(other.comment)
{
    argument->assign(*other.argument);
}

// Each record keeps its own operand: the other's is copied into it, never shared.
CanOutputChannel& CanOutputChannel::operator=(const CanOutputChannel& other)
{
    if (this == &other)
        return *this;
    // Assigning into the existing operand keeps its address, so a pointer taken from this record
    // earlier remains valid.
    argument->assign(*other.argument);
    fallback = other.fallback;
    outputUnit = other.outputUnit;
    offset = other.offset;
    multiplier = other.multiplier;
    divider = other.divider;
    isSigned = other.isSigned;
    bitCount = other.bitCount;
    byteOffset = other.byteOffset;
    bitOffset = other.bitOffset;
    comment = other.comment;
    return *this;
}

CanOutputChannel::~CanOutputChannel()
{
    delete argument;
}

void CanOutputChannel::writeDomElement(QDomElement& element) const
{
    QDomElement operand = element.ownerDocument().createElement(QStringLiteral("argument"));
    argument->writeDomElement(operand);
    element.appendChild(operand);
    element.setAttribute(QStringLiteral("fallbackValue"), numberText(fallback.first));
    // A missing unit is written as an empty name.
    element.setAttribute(QStringLiteral("fallbackUnit"), fallback.second ? fallback.second->name : QString());
    element.setAttribute(QStringLiteral("outputUnit"), outputUnit ? outputUnit->name : QString());
    element.setAttribute(QStringLiteral("multiplier"), numberText(multiplier));
    element.setAttribute(QStringLiteral("divider"), numberText(divider));
    element.setAttribute(QStringLiteral("offset"), numberText(offset));
    element.setAttribute(QStringLiteral("isSigned"), QString::number(isSigned));
    element.setAttribute(QStringLiteral("bitCount"), QString::number(bitCount));
    element.setAttribute(QStringLiteral("byteOffset"), QString::number(byteOffset));
    element.setAttribute(QStringLiteral("bitOffset"), QString::number(bitOffset));
    element.setAttribute(QStringLiteral("comment"), comment);
}

void CanOutputChannel::parseDomElement(const QDomElement& element)
{
    const QDomElement operand = element.firstChildElement(QStringLiteral("argument"));
    // Without an "argument" child the record keeps its present operand, and that operand's
    // quantity then selects the units below.
    if (!operand.isNull()) {
        argument->parseDomElement(operand);
        argument->setChannelByKey();
    }
    fallback.first = XmlAttributes::doubleValue(element, QStringLiteral("fallbackValue"), 0.0);
    // Absent scale factors mean "no scaling", so older files never divide by 0.
    multiplier = XmlAttributes::doubleValue(element, QStringLiteral("multiplier"), 1.0);
    divider = XmlAttributes::doubleValue(element, QStringLiteral("divider"), 1.0);
    offset = XmlAttributes::doubleValue(element, QStringLiteral("offset"), 0.0);
    const int quantity = argument->quantity;
    fallback.second = Units::getUnit(quantity, element.attribute(QStringLiteral("fallbackUnit")));
    outputUnit = Units::getUnit(quantity, element.attribute(QStringLiteral("outputUnit")));
    isSigned = XmlAttributes::intValue(element, QStringLiteral("isSigned"), 0);
    // A missing bit count becomes 0, which fieldMask() and rawFieldValue() both answer with 0, so
    // such a field occupies no bits.
    bitCount = XmlAttributes::intValue(element, QStringLiteral("bitCount"), 0);
    byteOffset = XmlAttributes::intValue(element, QStringLiteral("byteOffset"), 0);
    bitOffset = XmlAttributes::intValue(element, QStringLiteral("bitOffset"), 0);
    comment = element.attribute(QStringLiteral("comment"));
}

quint64 CanOutputChannel::fieldMask() const
{
    // The two offsets add up to one position counted from the lowest bit: byte 1 and bit 4 give
    // 12. The sum is formed in 64 bits so that large stored offsets can't overflow.
    const qint64 p = 8 * qint64(byteOffset) + bitOffset;
    if (bitCount < 1 || bitCount > 64 || p < 0 || p > 63)
        return 0;
    // A field running past bit 63 is cut there. Position 60 with 8 bits leaves min(68, 64) - 60 =
    // 4 bits.
    const int width = int(qMin<qint64>(p + bitCount, 64) - p);
    return lowBits(width) << p;
}

quint64 CanOutputChannel::rawFieldValue() const
{
    const qint64 p = 8 * qint64(byteOffset) + bitOffset;
    const int n = bitCount;
    if (n < 1 || n > 64 || p < 0 || p > 63)
        return 0;

    double v = argument->getValue();
    if (!std::isfinite(v))
        v = fallback.first;
    const double factor = outputUnit ? outputUnit->factor : 1.0;
    const double unitOffset = outputUnit ? outputUnit->offset : 0.0;
    // The unit conversion comes first, then the record's own offset, multiplier and divider. With
    // a neutral unit, value 25, offset 40, multiplier 2 and divider 1 give 130.
    const double x = ((v * factor + unitOffset) + offset) * multiplier / divider;
    // NaN has no place in the range and converting it to an integer is undefined, so it is encoded
    // as 0. An infinite result goes on and is clamped to a limit.
    if (std::isnan(x))
        return 0;

    quint64 pattern = 0;
    if (isSigned) {
        double maximum = 0;
        double minimum = 0;
        if (n <= 53) {
            // Exact ranges; the formula below would lose one at n = 53.
            maximum = std::ldexp(1.0, n - 1) - 1;
            minimum = -std::ldexp(1.0, n - 1);
        } else {
            // Above 53 bits, 2^(n-1) - 1 may round up to 2^(n-1), which at n = 64 no longer fits
            // qint64. Scaling by the largest double below 1 stays under it: 2^63 becomes 2^63 -
            // 1024.
            maximum = std::trunc(std::ldexp(1.0, n - 1) * justBelowOne);
            minimum = std::floor(-(std::ldexp(1.0, n - 1) * justBelowOne));
        }
        const double clamped = std::trunc(qBound(minimum, x, maximum));
        // Going through qint64 gives negative numbers their two's complement form. For 8 bits,
        // -3.7 is truncated to -3 and ends as FD after the mask below.
        pattern = quint64(qint64(clamped));
    } else {
        // For 64 bits, double(lowBits(n)) rounds up to 2^64, which quint64 can't hold; the factor
        // brings it down to 2^64 - 2048.
        const double maximum = n <= 53 ? std::ldexp(1.0, n) - 1 : std::ceil(double(lowBits(n)) * justBelowOne);
        // Negative values become 0 and large ones stop at the maximum, so 300 in 8 bits gives 255
        // and does not wrap.
        pattern = quint64(std::trunc(qBound(0.0, x, maximum)));
    }
    // The mask removes the sign bits above the field. Bits shifted past 63 drop out, which matches
    // the width cut in fieldMask().
    return (pattern & lowBits(n)) << p;
}
