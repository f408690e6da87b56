#pragma once
// Number attributes of the program's own XML files. An attribute that is not
// written gives the caller's default (older files lack newer settings); one
// that is written but is no number gives 0, as it always has.

#include <QString>

class QDomElement;

class XmlAttributes
{
public:
    // Decimal, C locale; the text must fit an int.
    static int intValue(const QDomElement& element, const QString& name, int absent);
    // C locale ("1.5", "1e-3"), as the files write it on every platform.
    static double doubleValue(const QDomElement& element, const QString& name, double absent);
};
