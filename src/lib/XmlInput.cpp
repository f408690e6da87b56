#include "lib/XmlInput.h"

#include "lib/RegularFile.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QSysInfo>
#include <QXmlStreamReader>

#include <optional>

namespace {

QString xmlInputText(const char* text)
{
    return QCoreApplication::translate("XmlInput", text);
}

// Reads up to the end, the first error or the first element deeper than `limit`.
// Prefixes are names here, as for QDomDocument::setContent: an undeclared one
// must not end the scan before the depth is known.
bool readerNestsTooDeep(QXmlStreamReader& reader, int limit)
{
    reader.setNamespaceProcessing(false);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth > limit)
                return true;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Invalid:
            return false;
        default:
            break;
        }
    }
    return false;
}

// One code unit of either kind of text.
char16_t unitAt(QStringView text, qsizetype at)
{
    return text[at].unicode();
}

char16_t unitAt(QByteArrayView text, qsizetype at)
{
    return uchar(text[at]);
}

// One pass over the text, without the parser: Qt's reader compares each
// attribute with all before it on the same element, so 10^5 of them take a
// minute. Counts the '=' outside quoted values of each start tag; comments,
// CDATA sections, processing instructions and declarations are skipped.
template<typename Text> bool textHasTooManyAttributes(Text text, int limit)
{
    const qsizetype size = text.size();
    auto startsAt = [text, size](qsizetype at, const char* what) {
        for (qsizetype k = 0; what[k]; ++k)
            if (at + k >= size || unitAt(text, at + k) != char16_t(what[k]))
                return false;
        return true;
    };
    // The index just past the next `end`, or `size` when there is none.
    auto skipPast = [text, size, &startsAt](qsizetype from, const char* end) {
        const char16_t first = char16_t(end[0]);
        for (qsizetype at = from; at < size; ++at)
            if (unitAt(text, at) == first && startsAt(at, end))
                return at + qsizetype(qstrlen(end));
        return size;
    };
    qsizetype at = 0;
    while (at < size) {
        if (unitAt(text, at) != u'<') {
            ++at;
        } else if (startsAt(at, "<!--")) {
            at = skipPast(at + 4, "-->");
        } else if (startsAt(at, "<![CDATA[")) {
            at = skipPast(at + 9, "]]>");
        } else if (startsAt(at, "<?")) {
            at = skipPast(at + 2, "?>");
        } else if (startsAt(at, "<!") || startsAt(at, "</")) {
            at = skipPast(at + 2, ">");
        } else {
            int count = 0;
            char16_t quote = 0;
            for (++at; at < size; ++at) {
                const char16_t c = unitAt(text, at);
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == u'"' || c == u'\'') {
                    quote = c;
                } else if (c == u'=') {
                    if (++count > limit)
                        return true;
                } else if (c == u'>') {
                    break;
                }
            }
        }
    }
    return false;
}

// What the document type declarations of a text hold.
struct Doctypes_t
{
    bool internalSubset = false;
    bool entities = false;
};

// One pass over the text, before any reader sees it: the reader parses a
// document type declaration whole, its internal subset included, when it
// reaches it. Every "<!DOCTYPE" outside comments, CDATA sections and
// processing instructions counts, in any case and wherever it stands (the
// reader refuses it after the first element, but a text that has one anywhere
// is none of ours); within it, quoted literals may hold '[' and '>'. Entities
// are declared only inside a subset, where literals, comments and processing
// instructions may hold "<!ENTITY" and ']' too. Without `entities` the first
// subset ends the scan.
Doctypes_t scanDoctypes(QStringView text, bool entities)
{
    Doctypes_t found;
    const qsizetype size = text.size();
    auto startsAt = [text](qsizetype at, QLatin1StringView what, Qt::CaseSensitivity cs = Qt::CaseSensitive) {
        return text.sliced(at).startsWith(what, cs);
    };
    auto skipPast = [text, size](qsizetype from, QLatin1StringView end) {
        const qsizetype found = text.indexOf(end, from);
        return found < 0 ? size : found + end.size();
    };
    // The index just past the closing quote of the literal opening at `at`; -1 without one.
    auto skipLiteral = [text](qsizetype at) {
        const qsizetype end = text.indexOf(text[at], at + 1);
        return end < 0 ? -1 : end + 1;
    };
    // From just past '[' to just past its ']'; -1 when the text ends first.
    auto skipSubset = [&](qsizetype at) -> qsizetype {
        while (at < size) {
            const QChar c = text[at];
            if (c == u'"' || c == u'\'') {
                at = skipLiteral(at);
                if (at < 0)
                    return -1;
            } else if (c == u']') {
                return at + 1;
            } else if (startsAt(at, QLatin1StringView("<!--"))) {
                at = skipPast(at + 4, QLatin1StringView("-->"));
            } else if (startsAt(at, QLatin1StringView("<?"))) {
                at = skipPast(at + 2, QLatin1StringView("?>"));
            } else if (startsAt(at, QLatin1StringView("<!ENTITY"), Qt::CaseInsensitive)) {
                found.entities = true;
                return -1;
            } else {
                ++at;
            }
        }
        return -1;
    };
    qsizetype at = 0;
    while ((at = text.indexOf(u'<', at)) >= 0) {
        if (startsAt(at, QLatin1StringView("<!--"))) {
            at = skipPast(at + 4, QLatin1StringView("-->"));
        } else if (startsAt(at, QLatin1StringView("<![CDATA["))) {
            at = skipPast(at + 9, QLatin1StringView("]]>"));
        } else if (startsAt(at, QLatin1StringView("<?"))) {
            at = skipPast(at + 2, QLatin1StringView("?>"));
        } else if (startsAt(at, QLatin1StringView("<!DOCTYPE"), Qt::CaseInsensitive)) {
            for (at += 9; at < size; ++at) {
                const QChar c = text[at];
                if (c == u'"' || c == u'\'') {
                    at = skipLiteral(at) - 1;
                    if (at < 0)
                        return found;
                } else if (c == u'[') {
                    found.internalSubset = true;
                    if (!entities)
                        return found;
                    at = skipSubset(at + 1);
                    if (at < 0)
                        return found;
                    --at;
                } else if (c == u'>') {
                    break;
                }
            }
        } else {
            ++at;
        }
    }
    return found;
}

QString tooManyAttributesText(const QString& sourceName)
{
    return xmlInputText("%1 has an element with more than %2 attributes, which no file of this program has.")
        .arg(sourceName)
        .arg(XmlInput::maxAttributes);
}

QString refusalOf(const QString& text, const QString& sourceName)
{
    if (XmlInput::declaresEntities(text))
        return xmlInputText("%1 declares XML entities, which this program does not read.").arg(sourceName);
    if (XmlInput::hasInternalSubset(text))
        return xmlInputText("%1 has a document type declaration with an internal subset, which no file of this "
                            "program has.")
            .arg(sourceName);
    if (XmlInput::hasTooManyAttributes(text))
        return tooManyAttributesText(sourceName);
    if (XmlInput::nestsTooDeep(text))
        return xmlInputText("%1 nests its elements deeper than %2 levels, which no file of this program does.")
            .arg(sourceName)
            .arg(XmlInput::maxDepth);
    return QString();
}

} // namespace

bool XmlInput::declaresEntities(QStringView text)
{
    return scanDoctypes(text, true).entities;
}

bool XmlInput::declaresEntities(const QByteArray& text)
{
    return declaresEntities(readerText(text));
}

bool XmlInput::hasInternalSubset(QStringView text)
{
    return scanDoctypes(text, false).internalSubset;
}

bool XmlInput::hasInternalSubset(const QByteArray& text)
{
    return hasInternalSubset(readerText(text));
}

namespace {

// An XML declaration at the very start of a text; the encoding it names is
// captured 1 (double quotes) or 2 (single quotes).
QRegularExpressionMatch declarationOf(const QString& text)
{
    static const QRegularExpression declaration(
        QStringLiteral("^<\\?xml[ \t\r\n][^>]*?\\bencoding[ \t\r\n]*=[ \t\r\n]*(?:\"([^\"]*)\"|'([^']*)')[^>]*?\\?>"));
    return declaration.match(text);
}

quint32 unitOf(QByteArrayView bytes, qsizetype at, int size, bool littleEndian)
{
    quint32 unit = 0;
    for (int k = 0; k < size; ++k)
        unit |= quint32(uchar(bytes[at + (littleEndian ? k : size - 1 - k)])) << (8 * k);
    return unit;
}

// Whether the bytes are whole and valid in the encoding. Qt's decoders of
// UTF-16 and UTF-32 pass lone surrogates through, read a code point above
// U+10FFFF as two and keep an incomplete last unit back without a word, so
// those are checked on the bytes; the others tell through their error flag.
bool validIn(QByteArrayView bytes, const char* encodingName)
{
    const std::optional<QStringConverter::Encoding> encoding = QStringConverter::encodingForName(encodingName);
    const auto byDecoder = [bytes, encodingName] {
        QStringDecoder decoder(encodingName, QStringConverter::Flag::Stateless);
        // The decoder's result is lazy: only taking the text decodes.
        const QString text = decoder(bytes);
        return !decoder.hasError();
    };
    if (!encoding)
        return byDecoder();
    int size = 2;
    bool littleEndian = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    switch (*encoding) {
    case QStringConverter::Utf32LE:
        size = 4;
        [[fallthrough]];
    case QStringConverter::Utf16LE:
        littleEndian = true;
        break;
    case QStringConverter::Utf32BE:
        size = 4;
        [[fallthrough]];
    case QStringConverter::Utf16BE:
        littleEndian = false;
        break;
    case QStringConverter::Utf32:
        size = 4;
        [[fallthrough]];
    case QStringConverter::Utf16:
        // Without a stated byte order a byte-order mark tells it, else the machine's.
        if (const auto marked = QStringConverter::encodingForData(bytes)) {
            const QByteArray name(QStringConverter::nameForEncoding(*marked));
            if (name.startsWith("UTF-16") || name.startsWith("UTF-32"))
                littleEndian = name.endsWith("LE");
        }
        break;
    default:
        return byDecoder();
    }
    if (bytes.size() % size)
        return false;
    bool highBefore = false;
    for (qsizetype at = 0; at < bytes.size(); at += size) {
        const quint32 unit = unitOf(bytes, at, size, littleEndian);
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        if (size == 4) {
            if (high || low || unit > 0x10FFFF)
                return false;
            continue;
        }
        if (low != highBefore)
            return false;
        highBefore = high;
    }
    return !highBefore;
}

enum class Decoded {
    Text,
    UnknownEncoding,
    InvalidBytes,
    // A byte-order mark of another encoding than the one declared.
    ContradictedMark,
    // More than one byte-order mark before the document.
    RepeatedMark
};

// Whether the declared encoding is another than a byte-order mark names. A
// declared "UTF-16" or "UTF-32" names the family alone, whose byte order the
// mark gives; the other byte order contradicts it, as another encoding does.
bool markContradicts(QStringConverter::Encoding marked, QByteArrayView declaredName)
{
    const QByteArrayView markName(QStringConverter::nameForEncoding(marked));
    if (declaredName.compare(markName, Qt::CaseInsensitive) == 0)
        return false;
    const bool wide = marked != QStringConverter::Utf8;
    return !(wide && declaredName.compare(markName.first(6), Qt::CaseInsensitive) == 0);
}

// decode's work: the text (with replacement characters where bytes are not
// valid, for the scans of readerText) and, on failure, the encoding's name
// (and for a contradicted mark, the mark's in `markName`; for repeated marks,
// their count in `markCount`).
Decoded decodeBytes(const QByteArray& bytes, QString* text, QString* encodingName, QString* markName = nullptr,
                    qsizetype* markCount = nullptr)
{
    const QStringConverter::Encoding initial
        = QStringConverter::encodingForData(bytes, u'<').value_or(QStringConverter::Utf8);
    QStringDecoder initialDecoder(initial);
    *text = initialDecoder(bytes);
    // The decoder drops the first mark. Given the bytes, the reader refuses a
    // second one; given the text, it skips it unseen and would read the file.
    if (text->startsWith(QChar(0xFEFF))) {
        qsizetype marks = 1;
        while (marks < text->size() && text->at(marks) == QChar(0xFEFF))
            ++marks;
        if (markCount)
            *markCount = marks + 1;
        *encodingName = QString::fromLatin1(QStringConverter::nameForEncoding(initial));
        return Decoded::RepeatedMark;
    }
    const QRegularExpressionMatch match = declarationOf(*text);
    if (!match.hasMatch()) {
        *encodingName = QString::fromLatin1(QStringConverter::nameForEncoding(initial));
        return validIn(bytes, QStringConverter::nameForEncoding(initial)) ? Decoded::Text : Decoded::InvalidBytes;
    }
    const QString name = match.captured(1) + match.captured(2);
    *encodingName = name;
    // A mark right after the declaration stays in the text, where the reader
    // refuses it as it does in the bytes.
    QStringDecoder declared(name.toLatin1().constData(), QStringConverter::Flag::ConvertInitialBom);
    if (!declared.isValid()) {
        text->clear();
        return Decoded::UnknownEncoding;
    }
    // XML makes a mark that contradicts the declaration an error, and the reader
    // refuses the document: read by the declaration, its text would be written
    // back garbled. The scans see the text as the mark reads it.
    if (const auto marked = QStringConverter::encodingForData(bytes);
        marked && markContradicts(*marked, declared.name())) {
        if (markName)
            *markName = QString::fromLatin1(QStringConverter::nameForEncoding(*marked));
        return Decoded::ContradictedMark;
    }
    // Only the first bytes tell the byte order of UTF-16 and UTF-32: a
    // declaration names the family, and the bytes are already read in it.
    const auto family = [](const char* encodingName) { return QByteArray(encodingName).left(6); };
    const bool sameFamily = initial != QStringConverter::Utf8
        && family(QStringConverter::nameForEncoding(initial)) == family(declared.name());
    if (sameFamily) {
        *encodingName = QString::fromLatin1(QStringConverter::nameForEncoding(initial));
        return validIn(bytes, QStringConverter::nameForEncoding(initial)) ? Decoded::Text : Decoded::InvalidBytes;
    }
    // What follows the declaration is read in the declared encoding, from
    // the byte after it (and after a byte-order mark before it).
    QStringEncoder markEncoder(initial);
    const QByteArray mark = markEncoder(QStringView(u"\uFEFF"));
    const qsizetype declarationEnd = match.capturedEnd(0);
    QStringEncoder encoder(initial);
    const QByteArray declarationBytes = encoder(QStringView(*text).first(declarationEnd));
    const qsizetype markSize = bytes.startsWith(mark) ? mark.size() : 0;
    const qsizetype rest = std::min(markSize + declarationBytes.size(), bytes.size());
    // The declaration's own bytes are valid where they encode back to themselves.
    const bool declarationValid = QByteArrayView(bytes).sliced(markSize).startsWith(declarationBytes);
    const QByteArrayView after = QByteArrayView(bytes).sliced(rest);
    *text = text->first(declarationEnd) + declared(after);
    if (!declarationValid)
        *encodingName = QString::fromLatin1(QStringConverter::nameForEncoding(initial));
    return declarationValid && validIn(after, declared.name()) ? Decoded::Text : Decoded::InvalidBytes;
}

} // namespace

bool XmlInput::decode(const QByteArray& bytes, const QString& sourceName, QString* text, QString* errorText,
                      bool* invalidBytes)
{
    QString decoded;
    QString encodingName;
    QString markName;
    qsizetype markCount = 0;
    const Decoded result = decodeBytes(bytes, &decoded, &encodingName, &markName, &markCount);
    if (invalidBytes)
        *invalidBytes = result != Decoded::Text && result != Decoded::UnknownEncoding;
    if (result == Decoded::Text) {
        if (text)
            *text = std::move(decoded);
        return true;
    }
    if (text)
        text->clear();
    if (errorText) {
        // The name is the file's: a message shows no more of it than a real one has.
        constexpr qsizetype shownLength = 64;
        const QString shown
            = encodingName.size() > shownLength ? encodingName.first(shownLength) + QChar(0x2026) : encodingName;
        if (result == Decoded::UnknownEncoding)
            *errorText
                = xmlInputText("%1 is in the encoding \"%2\", which this program cannot read.").arg(sourceName, shown);
        else if (result == Decoded::ContradictedMark)
            *errorText = xmlInputText("%1 has bytes that are not valid together: it begins with the byte-order "
                                      "mark of %2, and its XML declaration names the encoding \"%3\". Save the "
                                      "file in one encoding, with a mark and a declaration that agree.")
                             .arg(sourceName, markName, shown);
        else if (result == Decoded::RepeatedMark)
            *errorText = xmlInputText("%1 has bytes that are not valid at its start: %2 byte-order marks of %3, "
                                      "where an XML file has one at most. Save the file in one encoding, with one "
                                      "mark or none.")
                             .arg(sourceName, QString::number(markCount), shown);
        else
            *errorText = xmlInputText("%1 has bytes that are not valid %2 text.").arg(sourceName, shown);
    }
    return false;
}

QString XmlInput::readerText(const QByteArray& bytes)
{
    QString text;
    QString encodingName;
    decodeBytes(bytes, &text, &encodingName);
    return text;
}

QByteArray XmlInput::writtenBytes(const QString& text)
{
    const QRegularExpressionMatch match = declarationOf(text);
    if (!match.hasMatch())
        return text.toUtf8();
    const int quoted = match.hasCaptured(1) ? 1 : 2;
    QString rewritten = text;
    rewritten.replace(match.capturedStart(quoted), match.capturedLength(quoted), QStringLiteral("UTF-8"));
    return rewritten.toUtf8();
}

bool XmlInput::hasTooManyAttributes(QStringView text, int limit)
{
    return textHasTooManyAttributes(text, limit);
}

bool XmlInput::hasTooManyAttributes(QByteArrayView text, int limit)
{
    return textHasTooManyAttributes(text, limit);
}

bool XmlInput::nestsTooDeep(const QString& text, int limit)
{
    QXmlStreamReader reader(text);
    return readerNestsTooDeep(reader, limit);
}

bool XmlInput::nestsTooDeep(const QByteArray& text, int limit)
{
    QXmlStreamReader reader(text);
    return readerNestsTooDeep(reader, limit);
}

bool XmlInput::isRefused(const QString& text)
{
    return declaresEntities(text) || hasInternalSubset(text) || hasTooManyAttributes(text) || nestsTooDeep(text);
}

bool XmlInput::isRefused(const QByteArray& text)
{
    return isRefused(readerText(text));
}

XmlInput::Check_t XmlInput::check(const QString& text, int limit)
{
    Check_t result;
    if (declaresEntities(text) || hasInternalSubset(text) || hasTooManyAttributes(text)) {
        result.refused = true;
        return result;
    }
    QXmlStreamReader reader(text);
    result.refused = readerNestsTooDeep(reader, limit);
    result.wellFormed = !result.refused && !reader.hasError();
    return result;
}

QString XmlInput::refusal(const QString& text, const QString& sourceName)
{
    return refusalOf(text, sourceName);
}

QString XmlInput::refusal(const QByteArray& text, const QString& sourceName)
{
    return refusalOf(readerText(text), sourceName);
}

bool XmlInput::read(QIODevice* device, const QString& sourceName, QByteArray* content, QString* errorText,
                    qint64 sizeCap)
{
    auto fail = [errorText](const QString& text) {
        if (errorText)
            *errorText = text;
        return false;
    };
    if (!device)
        return fail(xmlInputText("%1 cannot be opened.").arg(sourceName));
    const bool wasOpen = device->isOpen();
    // Opening a FIFO would wait for a writer: a file is read only when regular.
    if (auto* file = qobject_cast<QFile*>(device);
        file && !wasOpen && QFileInfo::exists(file->fileName()) && !RegularFile::isRegular(file->fileName()))
        return fail(RegularFile::refusal(file->fileName()));
    if (!wasOpen && !device->open(QIODevice::ReadOnly))
        return fail(xmlInputText("%1 cannot be opened: %2").arg(sourceName, device->errorString()));
    const qint64 size = device->isSequential() ? -1 : device->size() - device->pos();
    if (size > sizeCap) {
        if (!wasOpen)
            device->close();
        return fail(xmlInputText("%1 is too large (%2; files of at most %3 are read).")
                        .arg(sourceName, RegularFile::sizeText(size), RegularFile::sizeText(sizeCap)));
    }
    // A sequential device has no size: read one byte more than allowed to tell.
    QByteArray bytes = device->read(sizeCap + 1);
    if (!wasOpen)
        device->close();
    if (bytes.size() > sizeCap)
        return fail(xmlInputText("%1 is too large (files of at most %2 are read).")
                        .arg(sourceName, RegularFile::sizeText(sizeCap)));
    // The scan looks for ASCII marks: bytes of UTF-16 or UTF-32 are looked at as their text.
    const bool wide
        = QStringConverter::encodingForData(bytes, u'<').value_or(QStringConverter::Utf8) != QStringConverter::Utf8;
    if (wide ? hasTooManyAttributes(readerText(bytes)) : hasTooManyAttributes(bytes))
        return fail(tooManyAttributesText(sourceName));
    if (content)
        *content = std::move(bytes);
    return true;
}

bool XmlInput::readText(QIODevice* device, const QString& sourceName, QString* text, QString* errorText, qint64 sizeCap)
{
    QByteArray bytes;
    return read(device, sourceName, &bytes, errorText, sizeCap) && decode(bytes, sourceName, text, errorText);
}

bool XmlInput::parse(QDomDocument& document, const QString& text, const QString& sourceName, QString* errorText)
{
    const QString refused = refusal(text, sourceName);
    if (!refused.isEmpty()) {
        if (errorText)
            *errorText = refused;
        return false;
    }
    QString message;
    int line = 0;
    int column = 0;
    if (!document.setContent(text, &message, &line, &column)) {
        if (errorText)
            *errorText = xmlInputText("%1 is no readable XML document (line %2, column %3: %4).")
                             .arg(sourceName)
                             .arg(line)
                             .arg(column)
                             .arg(message);
        return false;
    }
    return true;
}
