#pragma once
// Reading the XML files the program keeps or imports. None of their formats
// declares entities, so a document that does is refused before it is parsed: an
// internal entity can expand a small file into gigabytes of text. Files far above
// any real size are refused as well, instead of freezing the program while read,
// and so are documents nested far deeper than any of the formats: the document
// model takes minutes over a few hundred thousand nested elements, and so are
// elements with far more attributes than any format has (the reader's check for
// a repeated attribute grows with the square of their count). None of the
// formats has a document type declaration with an internal subset either: the
// reader takes minutes over one that declares many attribute defaults, before
// it reaches the first element.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

class QDomDocument;
class QIODevice;

class XmlInput
{
public:
    // Far above the largest real file (channel setups, desktops, presets: < 1 MiB).
    static constexpr qint64 defaultSizeCap = qint64(32) << 20;

    // True when the internal subset of a document type declaration declares
    // entities; what comments, CDATA sections, processing instructions and
    // literals hold does not count, as for hasInternalSubset. Bytes are looked
    // at as readerText.
    static bool declaresEntities(QStringView text);
    static bool declaresEntities(const QByteArray& text);

    // True when the text has a document type declaration with an internal
    // subset ("<!DOCTYPE name [...]>"), however the prolog before it is spelled
    // (blanks, comments, processing instructions, a byte-order mark); a
    // declaration naming an external one alone is none. Bytes are looked at as
    // the reader decodes them (readerText).
    static bool hasInternalSubset(QStringView text);
    static bool hasInternalSubset(const QByteArray& text);

    // The text of a document's bytes: in the encoding a byte-order mark or the
    // first '<' tells (UTF-8 without either), and after an XML declaration
    // naming another encoding, in that one. A declared UTF-16 or UTF-32 keeps
    // the byte order the first bytes told. Checking and parsing this text sees
    // what the reader would see of the bytes, or more where the reader takes a
    // declared "UTF-16" for the machine's byte order. False, with a text naming
    // `sourceName` and the encoding, and no text, when the declared encoding is
    // one this program cannot decode, or when bytes are not valid in the
    // encoding (a byte UTF-8 has not, a lone surrogate, an incomplete last code
    // unit, a byte-order mark of another encoding or byte order than the one
    // declared, a second mark after the first); `invalidBytes` tells the
    // second. The reader refuses such a document too, and a text with
    // replacement characters (or read in the wrong encoding) written back would
    // lose the bytes. A mark right after the declaration stays in the text,
    // which then does not parse, as the reader finds of the bytes.
    static bool decode(const QByteArray& bytes, const QString& sourceName, QString* text, QString* errorText,
                       bool* invalidBytes = nullptr);
    // The text of decode, with replacement characters for bytes not valid in
    // the encoding; empty for an encoding this program cannot decode.
    static QString readerText(const QByteArray& bytes);
    // The bytes that store a text decode gave (or a document made from it):
    // UTF-8, with the encoding its XML declaration names rewritten to "UTF-8",
    // so that the file reads back as the text.
    static QByteArray writtenBytes(const QString& text);

    // Far above any element of the program's files (a few dozen attributes).
    static constexpr int maxAttributes = 1024;
    // True when a start tag has more than `limit` attributes; a scan of the text
    // alone, linear in its size.
    static bool hasTooManyAttributes(QStringView text, int limit = maxAttributes);
    static bool hasTooManyAttributes(QByteArrayView text, int limit = maxAttributes);

    // Deeper than any file of the program nests its elements (fewer than ten levels).
    static constexpr int maxDepth = 64;
    // True when elements nest deeper than `limit`; the scan stops there, or at
    // the first syntax error (the parser then reports it).
    static bool nestsTooDeep(const QString& text, int limit = maxDepth);
    static bool nestsTooDeep(const QByteArray& text, int limit = maxDepth);

    // Entities or an internal subset declared, too many attributes or nesting
    // too deep: such a text is never parsed. Bytes are checked as readerText.
    static bool isRefused(const QString& text);
    static bool isRefused(const QByteArray& text);
    // What one pass of the parser over a text finds: refused as above, or else
    // whether it parses to its end (what QDomDocument::setContent would accept).
    struct Check_t
    {
        bool refused = false;
        bool wellFormed = false;
    };
    static Check_t check(const QString& text, int limit = maxDepth);

    // The reason a text is refused, naming `sourceName`; empty when it is not.
    // Bytes are checked as readerText.
    static QString refusal(const QString& text, const QString& sourceName);
    static QString refusal(const QByteArray& text, const QString& sourceName);

    // Reads all of an opened or closed device (opened read-only here when closed).
    // False, with a text naming `sourceName`, when it cannot be opened, is larger
    // than `sizeCap` or has an element with too many attributes; then nothing is read.
    static bool read(QIODevice* device, const QString& sourceName, QByteArray* content, QString* errorText,
                     qint64 sizeCap = defaultSizeCap);
    // Reads as read and decodes the bytes as decode does.
    static bool readText(QIODevice* device, const QString& sourceName, QString* text, QString* errorText,
                         qint64 sizeCap = defaultSizeCap);

    // Parses `text` into `document`. False, with a text naming `sourceName`, for a
    // refused document or one that does not parse.
    static bool parse(QDomDocument& document, const QString& text, const QString& sourceName, QString* errorText);
};
