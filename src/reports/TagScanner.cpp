#include "reports/TagScanner.h"

#include <QHash>

#include <algorithm>

namespace {

using Attribute_t = TagScanner::Attribute_t;

// The blanks the parser passes over between the parts of a tag.
qsizetype skipBlanks(const QString& text, qsizetype i)
{
    while (i < text.size() && text.at(i).isSpace() && text.at(i) != QChar::ParagraphSeparator)
        ++i;
    return i;
}

// The character reference or entity whose '&' is at `i`, as the parser reads
// it: a name or number of at most eight characters up to a ';', no blank in
// it; anything else is a plain '&'. Moves `i` past what was read.
QString readReference(const QString& text, qsizetype* i)
{
    const qsizetype n = text.size();
    const qsizetype recover = *i + 1;
    qsizetype j = recover;
    qsizetype length = 0;
    bool failed = false;
    while (j < n) {
        const QChar c = text.at(j++);
        if (c.isSpace() || j - recover > 9) {
            failed = true;
            break;
        }
        if (c == QLatin1Char(';'))
            break;
        ++length;
    }
    if (!failed && length > 0) {
        QStringView entity = QStringView(text).mid(recover, length);
        if (entity.size() > 1 && entity.at(0) == QLatin1Char('#')) {
            entity = entity.mid(1);
            int base = 10;
            if (entity.at(0) == QLatin1Char('x') || entity.at(0) == QLatin1Char('X')) {
                entity = entity.mid(1);
                base = 16;
            }
            bool ok = false;
            const uint code = entity.toUInt(&ok, base);
            if (ok) {
                *i = j;
                const char32_t ucs4 = char32_t(code);
                return QString::fromUcs4(&ucs4, 1);
            }
        } else if (std::all_of(entity.begin(), entity.end(),
                               [](QChar c) { return c.isDigit() || (c.unicode() < 128 && c.isLetter()); })) {
            static const QHash<QString, QString> plain{{QStringLiteral("amp"), QStringLiteral("&")},
                                                       {QStringLiteral("lt"), QStringLiteral("<")},
                                                       {QStringLiteral("gt"), QStringLiteral(">")},
                                                       {QStringLiteral("quot"), QStringLiteral("\"")},
                                                       {QStringLiteral("apos"), QStringLiteral("'")}};
            *i = j;
            // The other named entities stand for characters no element name holds.
            return plain.value(entity.toString(), QString(QChar::ReplacementCharacter));
        }
    }
    *i = recover;
    return QStringLiteral("&");
}

// A word of a tag (its name, an attribute's name or value) from `i`, as the
// parser reads it: in quotes up to the closing quote, else up to a blank, '<',
// '=', '>' or "/>"; references resolved. `rawStart` and `rawLength` receive
// the span of its text without the quotes.
QString readWord(const QString& text, qsizetype* i, qsizetype* rawStart, qsizetype* rawLength)
{
    const qsizetype n = text.size();
    QString word;
    qsizetype j = *i;
    if (j < n && (text.at(j) == QLatin1Char('"') || text.at(j) == QLatin1Char('\''))) {
        const QChar quote = text.at(j++);
        *rawStart = j;
        while (j < n && text.at(j) != quote) {
            if (text.at(j) == QLatin1Char('&'))
                word += readReference(text, &j);
            else
                word += text.at(j++);
        }
        *rawLength = j - *rawStart;
        *i = j < n ? j + 1 : n;
        return word;
    }
    *rawStart = j;
    while (j < n) {
        const QChar c = text.at(j);
        if (c == QLatin1Char('>') || (c == QLatin1Char('/') && j + 1 < n && text.at(j + 1) == QLatin1Char('>'))
            || c == QLatin1Char('<') || c == QLatin1Char('=') || c.isSpace())
            break;
        if (c == QLatin1Char('&')) {
            word += readReference(text, &j);
        } else {
            word += c;
            ++j;
        }
    }
    *rawLength = j - *rawStart;
    *i = j;
    return word;
}

// Reads the attributes of a tag from `i` (just after its name) to its '>' as
// the parser does: an attribute without a name ends them, and the tag then
// ends at the next '>', quotes or not; a '/' after them closes the element.
// Returns the index after the '>' (the text's end when there is none);
// `unclosedQuote` receives where a value's quote opened that never closes.
qsizetype scanAttributes(const QString& text, qsizetype i, QList<Attribute_t>* attributes, bool* selfClosing,
                         qsizetype* unclosedQuote)
{
    const qsizetype n = text.size();
    *selfClosing = false;
    for (;;) {
        i = skipBlanks(text, i);
        if (i >= n || text.at(i) == QLatin1Char('>') || text.at(i) == QLatin1Char('/'))
            break;
        const qsizetype nameStart = i;
        qsizetype rawStart = 0, rawLength = 0;
        Attribute_t attribute;
        attribute.key = readWord(text, &i, &rawStart, &rawLength).toLower();
        if (attribute.key.isEmpty())
            break;
        attribute.name = text.mid(nameStart, i - nameStart).toLower();
        attribute.value = QStringLiteral("1");
        i = skipBlanks(text, i);
        if (i < n && text.at(i) == QLatin1Char('=')) {
            i = skipBlanks(text, i + 1);
            const QChar first = i < n ? text.at(i) : QChar();
            const qsizetype quoteAt = i;
            attribute.value = readWord(text, &i, &attribute.valueStart, &attribute.valueLength);
            if ((first == QLatin1Char('"') || first == QLatin1Char('\''))
                && attribute.valueStart + attribute.valueLength == n && *unclosedQuote < 0)
                *unclosedQuote = quoteAt;
        }
        if (attribute.value.isEmpty())
            continue; // the parser drops it
        if (attributes)
            attributes->append(attribute);
    }
    while (i < n && text.at(i) != QLatin1Char('>')) {
        if (text.at(i) == QLatin1Char('/'))
            *selfClosing = true;
        ++i;
    }
    return i < n ? i + 1 : n;
}

} // namespace

bool TagScanner::next()
{
    const qsizetype n = text.size();
    while ((start = text.indexOf(QLatin1Char('<'), position)) >= 0) {
        qsizetype i = skipBlanks(text, start + 1);
        if (i < n && text.at(i) == QLatin1Char('!')) {
            qsizetype close = -1;
            if (QStringView(text).mid(i + 1, 2) == QLatin1String("--")) {
                close = text.indexOf(QLatin1String("-->"), i + 3);
                position = close < 0 ? n : close + 3;
            } else {
                close = text.indexOf(QLatin1Char('>'), i + 1);
                position = close < 0 ? n : close + 1;
            }
            if (close < 0)
                incompleteAt = start;
            continue;
        }
        closing = i < n && text.at(i) == QLatin1Char('/');
        attributes.clear();
        selfClosing = false;
        qsizetype rawStart = 0, rawLength = 0;
        if (closing) {
            ++i; // no blank may follow the '/': "</ b>" closes nothing
            name = readWord(text, &i, &rawStart, &rawLength).toLower().trimmed();
            const qsizetype close = text.indexOf(QLatin1Char('>'), i);
            position = close < 0 ? n : close + 1;
            if (close < 0)
                incompleteAt = start;
        } else {
            name = readWord(text, &i, &rawStart, &rawLength).toLower();
            position = scanAttributes(text, i, &attributes, &selfClosing, &unclosedQuoteAt);
            if (position == n && !text.endsWith(QLatin1Char('>')))
                incompleteAt = start;
        }
        return true;
    }
    return false;
}
