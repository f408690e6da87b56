/*
 * Builds a multipart mail message and streams it to a sink: the head goes out in one piece, then
 * each part writes itself after a boundary line, in the order the parts were added. The message
 * owns its parts, and its boundary is made once, so that the head and the separators agree. A part
 * that fails ends the writing at once, without the closing boundary, when the sink has already
 * received the beginning.
 */
#include "reports/MimeMessage.h"

#include <QDateTime>
#include <QLocale>
#include <QUuid>

MimeMessage::MimeMessage()
    : boundary("=_varnix_" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces))
{ }

MimeMessage::~MimeMessage() = default;

void MimeMessage::setSubject(const QString& text)
{
    subject = text;
    subject.remove(QLatin1Char('\r'));
    subject.remove(QLatin1Char('\n'));
}

void MimeMessage::addPart(std::unique_ptr<AbstractMimePart> part)
{
    if (part)
        parts.push_back(std::move(part));
}

QByteArray MimeMessage::encodeWords(const QString& text)
{
    bool plain = true;
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            plain = false;
    if (plain)
        return text.toLatin1();
    // Each word holds whole characters and at most 45 bytes (60 base64 characters),
    // so an encoded word stays within 75 characters; words are folded onto lines of their own.
    QByteArray result;
    QByteArray word;
    auto flush = [&]() {
        if (word.isEmpty())
            return;
        if (!result.isEmpty())
            result += "\r\n ";
        result += "=?UTF-8?B?" + word.toBase64() + "?=";
        word.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        QString character(text.at(i));
        // Both halves of a surrogate pair are taken together, as neither has a UTF-8 form alone.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size())
            character += text.at(++i);
        const QByteArray bytes = character.toUtf8();
        // With 44 bytes in the word, a two-byte character would make 46, so it starts the next
        // word.
        if (word.size() + bytes.size() > 45)
            flush();
        word += bytes;
    }
    flush();
    return result;
}

bool MimeMessage::write(const AbstractMimePart::Sink& sink) const
{
    QByteArray head;
    head += "From: " + sender.toHeader() + "\r\n";
    QByteArray to;
    for (const EmailAddress& address : recipients)
        to += (to.isEmpty() ? "" : ",\r\n ") + address.toHeader();
    head += "To: " + to + "\r\n";
    head += "Subject: " + encodeWords(subject) + "\r\n";
    const QDateTime now = QDateTime::currentDateTime();
    // Minutes from UTC, with the sign written apart from the digits: -210 gives -0330.
    const int offset = now.offsetFromUtc() / 60;
    head += "Date: " + QLocale::c().toString(now, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss ")).toLatin1()
        + QByteArray(offset < 0 ? "-" : "+") + QByteArray::number(qAbs(offset) / 60).rightJustified(2, '0')
        + QByteArray::number(qAbs(offset) % 60).rightJustified(2, '0') + "\r\n";
    head += "MIME-Version: 1.0\r\n";
    head += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    sink(head);
    for (const auto& part : parts) {
        sink("--" + boundary + "\r\n");
        if (!part->write(sink))
            return false;
    }
    sink("--" + boundary + "--\r\n");
    return true;
}
