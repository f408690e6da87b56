/*
 * Reads number attributes, testing for presence before parsing because a missing attribute and an
 * empty one both read as empty text.
 */
#include "lib/XmlAttributes.h"

#include <QDomElement>

int XmlAttributes::intValue(const QDomElement& element, const QString& name, int absent)
{
    if (!element.hasAttribute(name))
        return absent;
    bool ok = false;
    // With the base fixed, "010" is 10 and "0x10" gives 0.
    const int value = element.attribute(name).toInt(&ok, 10);
    return ok ? value : 0;
}

double XmlAttributes::doubleValue(const QDomElement& element, const QString& name, double absent)
{
    if (!element.hasAttribute(name))
        return absent;
    bool ok = false;
    const double value = element.attribute(name).toDouble(&ok);
    return ok ? value : 0.0;
}
