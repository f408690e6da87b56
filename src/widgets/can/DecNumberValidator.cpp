/*
 * Judges decimal input by length, then by value, so that a field accepts 1 to maximum and still
 * lets the user pass through empty or zero text.
 */
#include "widgets/can/DecNumberValidator.h"

#include "lib/validators/UnsignedText.h"

DecNumberValidator::DecNumberValidator(QObject* parent)
    : QValidator(parent)
{ }

QValidator::State DecNumberValidator::validate(QString& input, int& pos) const
{
    Q_UNUSED(pos)
    if (input.isEmpty())
        return Intermediate;
    // With maximum 255, "0012" is refused for its length although 12 would fit.
    if (input.size() > UnsignedText::digitCount(maximum, 10))
        return Invalid;
    bool ok = false;
    const quint64 value = UnsignedText::toNumber(input, 10, &ok);
    if (!ok || value > maximum)
        return Invalid;
    return value == 0 ? Intermediate : Acceptable;
}
