#include "reports/EmailAddress.h"

#include "reports/MimeMessage.h"

EmailAddress::EmailAddress(const QString& address, const QString& name)
    : address(address)
    , name(name)
{ }

bool EmailAddress::isSafe() const
{
    for (const QChar c : address)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('<') || c == QLatin1Char('>'))
            return false;
    return true;
}

QString EmailAddress::shown() const
{
    QString text = address;
    text.replace(QLatin1Char('\r'), QLatin1String("\\r")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return text;
}

QByteArray EmailAddress::toHeader() const
{
    const QByteArray angle = "<" + address.toUtf8() + ">";
    if (name.isEmpty())
        return angle;
    return MimeMessage::encodeWords(name) + " " + angle;
}
