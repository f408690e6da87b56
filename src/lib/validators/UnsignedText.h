#pragma once
// Unsigned numbers typed as plain digits of base 16 or 10. Unlike
// QString::toULongLong, no "0x" prefix, sign or blanks are taken, so what a
// validator accepts and what an editor reads are the same text.

#include <QString>

namespace UnsignedText {

// True when text is not empty and holds only digits of base (16 or 10).
bool hasOnlyDigits(const QString& text, int base);
// The value of text; ok false (and 0) when it holds anything but digits of
// base or does not fit 64 bits.
quint64 toNumber(const QString& text, int base, bool* ok = nullptr);
// Digits of maximum written in base, counted exactly (1 for 0).
int digitCount(quint64 maximum, int base);

} // namespace UnsignedText
