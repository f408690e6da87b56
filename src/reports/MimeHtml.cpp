/*
 * Sends HTML as one base64 part, and holds the line splitting that attachments use too.
 */
#include "reports/MimeHtml.h"

MimeHtml::MimeHtml(const QString& html)
    : html(html)
{ }

QByteArray AbstractMimePart::base64Lines(const QByteArray& data)
{
    const QByteArray encoded = data.toBase64();
    QByteArray lines;
    // Two bytes of CRLF for each full line, and two more for a shorter last one.
    lines.reserve(encoded.size() + encoded.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < encoded.size(); i += 76)
        lines += encoded.mid(i, 76) + "\r\n";
    return lines;
}

bool MimeHtml::write(const Sink& sink) const
{
    sink("Content-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n");
    sink(base64Lines(html.toUtf8()));
    return true;
}
