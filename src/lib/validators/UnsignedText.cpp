/*
 * Strict digit parsing and digit counting. toNumber() converts only what hasOnlyDigits() has
 * passed, which leaves overflow as the failure to catch there.
 */
#include "lib/validators/UnsignedText.h"

namespace UnsignedText {

bool hasOnlyDigits(const QString& text, int base)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        // Compares ASCII ranges, since QChar::isDigit() would also take digits of other scripts.
        const char16_t u = c.unicode();
        const bool decimal = u >= u'0' && u <= u'9';
        const bool hex = (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
        if (!decimal && !(base == 16 && hex))
            return false;
    }
    return true;
}

quint64 toNumber(const QString& text, int base, bool* ok)
{
    bool converted = false;
    quint64 value = 0;
    if (hasOnlyDigits(text, base))
        value = text.toULongLong(&converted, base);
    if (ok)
        *ok = converted;
    return converted ? value : 0;
}

int digitCount(quint64 maximum, int base)
{
    int count = 0;
    // Runs once even for 0; 0x7FF in base 16 takes three rounds.
    do {
        ++count;
        maximum /= quint64(base);
    } while (maximum > 0);
    return count;
}

} // namespace UnsignedText
