/*
 * Drops unwanted control characters from a text in one pass, after a first scan that returns the
 * text as it is when there is nothing to remove.
 */
#include "lib/ControlCharacters.h"

#include <algorithm>

QString withoutControlCharacters(const QString& text)
{
    const auto isControl = [](QChar c) {
        return c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r');
    };
    if (std::none_of(text.cbegin(), text.cend(), isControl))
        return text;
    QString result;
    result.reserve(text.size());
    for (QChar c : text)
        if (!isControl(c))
            result.append(c);
    return result;
}
