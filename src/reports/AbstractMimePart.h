#pragma once
// One part of a multipart message: its headers and its encoded body, written
// in whole lines (each ending in CRLF) to a sink.

#include <QByteArray>
#include <functional>

class AbstractMimePart
{
public:
    using Sink = std::function<void(const QByteArray& lines)>;

    virtual ~AbstractMimePart() = default;
    // False when the body cannot be read (an attachment file).
    virtual bool write(const Sink& sink) const = 0;

    // Base64 in lines of 76 characters, each with CRLF.
    static QByteArray base64Lines(const QByteArray& data);
};
