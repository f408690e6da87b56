/*
 * Judges hexadecimal text by its length first and its value second.
 */
#include "lib/validators/HexNumberValidator.h"

#include "lib/validators/UnsignedText.h"

HexNumberValidator::HexNumberValidator(QObject* parent)
    : QValidator(parent)
{ }

QValidator::State HexNumberValidator::validate(QString& input, int& pos) const
{
    Q_UNUSED(pos)
    if (input.isEmpty())
        return Intermediate;
    // Leading zeros count as digits: with a maximum of 0x7FF, "0001" is refused although its value
    // would fit.
    if (input.size() > UnsignedText::digitCount(maximum, 16))
        return Invalid;
    bool ok = false;
    const quint64 value = UnsignedText::toNumber(input, 16, &ok);
    if (!ok || value > maximum)
        return Invalid;
    return value == 0 ? Intermediate : Acceptable;
}
