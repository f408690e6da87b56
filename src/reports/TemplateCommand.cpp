#include "reports/TemplateCommand.h"

#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

TemplateCommand::Search TemplateCommand::find(const QString& text, qsizetype from, qsizetype* opening,
                                              qsizetype* closing)
{
    const qsizetype start = text.indexOf(QLatin1String("${"), from);
    if (start < 0)
        return NoCommand;
    if (opening)
        *opening = start;
    // Quotes do not protect a "}", and a "${" inside is plain text.
    const qsizetype end = text.indexOf(QLatin1Char('}'), start + 2);
    if (end < 0)
        return Unterminated;
    if (closing)
        *closing = end;
    return Found;
}

namespace {

struct Attribute_t
{
    QString name;              // lower case, as spelled (the text's own clamp edits only plain names)
    QString key;               // lower case, as the parser reads it
    QString value;             // as the parser reads it, references resolved
    qsizetype valueStart = -1; // -1: no value
    qsizetype valueLength = 0;
};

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
// Returns the index after the '>' (the text's end when there is none).
qsizetype scanAttributes(const QString& text, qsizetype i, QList<Attribute_t>* attributes, bool* selfClosing)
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
            attribute.value = readWord(text, &i, &attribute.valueStart, &attribute.valueLength);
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

// The markup of a template, one tag at a time, as the rich-text parser reads
// it: every '<' opens a tag, whatever follows (blanks, references, quotes or
// nothing spell its name), and the contents of <style> and <script> are
// markup too; comments and "<!...>" declarations are passed over.
class TagScanner
{
public:
    explicit TagScanner(const QString& text)
        : text(text)
    { }
    // The next tag from the current position; false at the end.
    bool next()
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
            } else {
                name = readWord(text, &i, &rawStart, &rawLength).toLower();
                position = scanAttributes(text, i, &attributes, &selfClosing);
            }
            return true;
        }
        return false;
    }

    const QString& text;
    qsizetype position = 0;
    qsizetype start = 0;
    bool closing = false;
    bool selfClosing = false;
    QString name;
    QList<Attribute_t> attributes;
};

} // namespace

int TemplateCommand::tableNesting(const QString& text)
{
    int depth = 0;
    int deepest = 0;
    for (TagScanner tags(text); tags.next();) {
        if (tags.name != QLatin1String("table") || tags.selfClosing)
            continue;
        if (tags.closing)
            depth = qMax(0, depth - 1);
        else
            deepest = qMax(deepest, ++depth);
    }
    return deepest;
}

qint64 TemplateCommand::tableCells(const QString& text)
{
    struct Table_t
    {
        qint64 rows = 0;
        qint64 columns = 0;
        qint64 rowColumns = 0; // of the row being read
    };
    QList<Table_t> open;
    qint64 cells = 0;
    const auto closeTable = [&open, &cells] {
        const Table_t table = open.takeLast();
        cells += qMax<qint64>(1, table.rows) * qMax(table.columns, table.rowColumns);
    };
    for (TagScanner tags(text); tags.next();) {
        if (tags.name == QLatin1String("table")) {
            if (tags.closing && !open.isEmpty())
                closeTable();
            else if (!tags.closing && !tags.selfClosing)
                open.append(Table_t());
            continue;
        }
        if (open.isEmpty() || tags.closing)
            continue;
        Table_t& table = open.last();
        if (tags.name == QLatin1String("tr")) {
            table.columns = qMax(table.columns, table.rowColumns);
            table.rowColumns = 0;
            ++table.rows;
        } else if (tags.name == QLatin1String("td") || tags.name == QLatin1String("th")) {
            // The parser makes room for a cell's whole span in every row.
            int span = 1;
            for (const Attribute_t& a : std::as_const(tags.attributes)) {
                bool ok = false;
                const int value = a.value.toInt(&ok);
                if (a.key == QLatin1String("colspan") && ok)
                    span = qMax(1, value);
            }
            table.rowColumns += span;
        }
    }
    while (!open.isEmpty())
        closeTable();
    return cells;
}

int TemplateCommand::elementNesting(const QString& text)
{
    static const QSet<QString> levelless{
        // void elements
        QStringLiteral("area"), QStringLiteral("base"), QStringLiteral("br"), QStringLiteral("col"),
        QStringLiteral("embed"), QStringLiteral("hr"), QStringLiteral("img"), QStringLiteral("input"),
        QStringLiteral("link"), QStringLiteral("meta"), QStringLiteral("param"), QStringLiteral("source"),
        QStringLiteral("track"), QStringLiteral("wbr"),
        // closed by the next of their kind
        QStringLiteral("p"), QStringLiteral("li"), QStringLiteral("dt"), QStringLiteral("dd"), QStringLiteral("tr"),
        QStringLiteral("td"), QStringLiteral("th"), QStringLiteral("thead"), QStringLiteral("tbody"),
        QStringLiteral("tfoot")};
    QStringList open;
    QHash<QString, int> openCount;
    int deepest = 0;
    for (TagScanner tags(text); tags.next();) {
        if (levelless.contains(tags.name) || tags.selfClosing)
            continue;
        if (!tags.closing) {
            open.append(tags.name);
            ++openCount[tags.name];
            deepest = qMax(deepest, int(open.size()));
            continue;
        }
        if (openCount.value(tags.name) == 0)
            continue;
        for (;;) {
            const QString last = open.takeLast();
            --openCount[last];
            if (last == tags.name)
                break;
        }
    }
    return deepest;
}

int TemplateCommand::elementCount(const QString& text)
{
    int count = 0;
    for (TagScanner tags(text); tags.next();)
        count += tags.closing ? 0 : 1;
    return count;
}

QString TemplateCommand::limitRefusal(Limit limit, const QString& sourceName)
{
    switch (limit) {
    case TableNestingLimit:
        return QCoreApplication::translate("TemplateCommand",
                                           "The report template %1 nests tables deeper than %2 levels (an unclosed "
                                           "<table> counts as open to the end).")
            .arg(sourceName)
            .arg(maxTableNesting);
    case ElementNestingLimit:
        return QCoreApplication::translate("TemplateCommand",
                                           "The report template %1 nests elements deeper than %2 levels (an "
                                           "unclosed element counts as open to the end).")
            .arg(sourceName)
            .arg(maxElementNesting);
    case ElementLimit:
        return QCoreApplication::translate("TemplateCommand", "The report template %1 holds more than %2 elements.")
            .arg(sourceName)
            .arg(maxElements);
    case TableCellLimit:
        return QCoreApplication::translate("TemplateCommand",
                                           "The report template %1 holds tables of more than %2 cells (rows times "
                                           "columns).")
            .arg(sourceName)
            .arg(maxTableCells);
    case RunTableLimit:
        return QCoreApplication::translate("TemplateCommand", "The report template %1 holds more than %2 run tables.")
            .arg(sourceName)
            .arg(maxRunTables);
    }
    return QString();
}

QString TemplateCommand::refusal(const QString& text, const QString& sourceName, qint64 byteSize)
{
    if ((byteSize >= 0 ? byteSize : text.size()) > maxTemplateBytes)
        return QCoreApplication::translate(
                   "TemplateCommand", "The report template %1 is too large (templates of at most %2 KiB are read).")
            .arg(sourceName)
            .arg(maxTemplateBytes >> 10);
    if (tableNesting(text) > maxTableNesting)
        return limitRefusal(TableNestingLimit, sourceName);
    if (elementNesting(text) > maxElementNesting)
        return limitRefusal(ElementNestingLimit, sourceName);
    if (elementCount(text) > maxElements)
        return limitRefusal(ElementLimit, sourceName);
    if (tableCells(text) > maxTableCells)
        return limitRefusal(TableCellLimit, sourceName);
    return QString();
}

namespace {

// The largest sane value of a length in `unit` (lower case; empty: pixels).
double lengthLimit(const QString& unit)
{
    const double px = TemplateCommand::maxLengthPixels;
    if (unit.isEmpty() || unit == QLatin1String("px") || unit == QLatin1String("pt"))
        return px;
    if (unit == QLatin1String("%"))
        return 1000;
    if (unit == QLatin1String("mm"))
        return px / 4;
    if (unit == QLatin1String("cm"))
        return px / 40;
    if (unit == QLatin1String("in"))
        return px / 100;
    return px / 16; // em, ex, pc and the like
}

// `value` within [-limit, limit]; a NaN reads as 0. Null when it already is.
QString clampedNumber(double value, double limit)
{
    if (std::isnan(value))
        return QStringLiteral("0");
    if (value > limit)
        return QString::number(limit);
    if (value < -limit)
        return QString::number(-limit);
    return QString();
}

// Clamps every number with a length unit (or none) in a piece of CSS; numbers
// in url(), strings and comments are no lengths.
QString clampCss(const QString& css, QStringList* changes)
{
    static const QRegularExpression skipped(QStringLiteral("/\\*.*?\\*/|\"[^\"]*\"|'[^']*'|\\burl\\s*\\([^)]*\\)"),
                                            QRegularExpression::CaseInsensitiveOption
                                                | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression length(
        QStringLiteral("(?<![\\w#.-])([+-]?(?:\\d+(?:\\.\\d*)?|\\.\\d+)(?:[eE][+-]?\\d+)?)"
                       "(px|pt|pc|em|ex|mm|cm|in|%)?(?![\\w.])"),
        QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype copied = 0;
    const auto clampPiece = [&](qsizetype from, qsizetype to) {
        const QString piece = css.mid(from, to - from);
        for (QRegularExpressionMatchIterator it = length.globalMatch(piece); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString number = clampedNumber(m.captured(1).toDouble(), lengthLimit(m.captured(2).toLower()));
            if (number.isNull())
                continue;
            const QString clamped = number + m.captured(2);
            changes->append(m.captured(0) + QStringLiteral(" \u2192 ") + clamped);
            out += css.mid(copied, from + m.capturedStart(0) - copied) + clamped;
            copied = from + m.capturedEnd(0);
        }
    };
    qsizetype from = 0;
    for (QRegularExpressionMatchIterator it = skipped.globalMatch(css); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        clampPiece(from, m.capturedStart(0));
        from = m.capturedEnd(0);
    }
    clampPiece(from, css.size());
    return copied == 0 ? css : out + css.mid(copied);
}

// What Qt reads from a table attribute: a number (it takes even an overflowing
// one), for width and height also one followed by "%". Null when it is sane.
QString clampedTableAttribute(const QString& name, const QString& value)
{
    QString number = value.trimmed();
    QString unit;
    if ((name == QLatin1String("width") || name == QLatin1String("height")) && number.endsWith(QLatin1Char('%'))) {
        number.chop(1);
        unit = QStringLiteral("%");
    }
    bool ok = false;
    const double read = number.toDouble(&ok);
    if (!ok && std::isfinite(read))
        return QString();
    const QString clamped = clampedNumber(read, lengthLimit(unit));
    return clamped.isNull() ? clamped : clamped + unit;
}

} // namespace

QStringList TemplateCommand::clampLengths(QString& text)
{
    static const QRegularExpression styleBlock(QStringLiteral("(<style\\b[^>]*>)(.*?)(</style\\s*>)"),
                                               QRegularExpression::CaseInsensitiveOption
                                                   | QRegularExpression::DotMatchesEverythingOption);
    static const QSet<QString> tableAttributes{QStringLiteral("cellpadding"), QStringLiteral("cellspacing"),
                                               QStringLiteral("border"), QStringLiteral("width"),
                                               QStringLiteral("height")};
    QStringList changes;
    {
        QString out;
        qsizetype from = 0;
        for (QRegularExpressionMatchIterator it = styleBlock.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString css = clampCss(m.captured(2), &changes);
            if (css == m.captured(2))
                continue;
            out += text.mid(from, m.capturedStart(2) - from) + css;
            from = m.capturedEnd(2);
        }
        if (from > 0)
            text = out + text.mid(from);
    }
    struct Edit_t
    {
        qsizetype start;
        qsizetype length;
        QString replacement;
    };
    QList<Edit_t> edits;
    for (TagScanner tags(text); tags.next();) {
        if (tags.closing)
            continue;
        for (const Attribute_t& a : std::as_const(tags.attributes)) {
            if (a.valueStart < 0)
                continue;
            const QString value = text.mid(a.valueStart, a.valueLength);
            QString replacement;
            if (a.name == QLatin1String("style")) {
                QStringList found;
                replacement = clampCss(value, &found);
                if (found.isEmpty())
                    continue;
                for (const QString& change : std::as_const(found))
                    changes.append(a.name + QLatin1Char('=') + change);
            } else if (tableAttributes.contains(a.name)) {
                replacement = clampedTableAttribute(a.name, value);
                if (replacement.isNull())
                    continue;
                changes.append(a.name + QLatin1Char('=') + value + QStringLiteral(" \u2192 ") + replacement);
            } else {
                continue;
            }
            edits.append({a.valueStart, a.valueLength, replacement});
        }
    }
    for (auto it = edits.crbegin(); it != edits.crend(); ++it)
        text.replace(it->start, it->length, it->replacement);
    return changes;
}

QString TemplateCommand::clampNotice(const QStringList& changes, const QString& sourceName)
{
    constexpr qsizetype shown = 5;
    QString list = changes.mid(0, shown).join(QStringLiteral(", "));
    if (changes.size() > shown)
        list += QCoreApplication::translate("TemplateCommand", " and %1 more").arg(changes.size() - shown);
    return QCoreApplication::translate("TemplateCommand",
                                       "The report template %1 asks for lengths far beyond a page; the preview "
                                       "lays them out smaller (the template itself is unchanged): %2")
        .arg(sourceName, list);
}

QStringList TemplateCommand::splitWords(const QString& commandText)
{
    // A whitespace run splits only when an even number of quotes follows it.
    static const QRegularExpression separator(QStringLiteral("\\s+(?=([^\"]*\"[^\"]*\")*[^\"]*$)"));
    QStringList words = commandText.split(separator);
    for (QString& word : words)
        word.remove(QLatin1Char('"'));
    return words;
}

int TemplateCommand::intArgument(const QStringList& words, int index, int defaultValue)
{
    if (index < 0 || index >= words.size())
        return defaultValue;
    bool ok = false;
    const int value = words.at(index).toInt(&ok);
    return ok ? value : defaultValue;
}

int TemplateCommand::indexArgument(const QStringList& words, int index, int defaultValue)
{
    const int value = intArgument(words, index, defaultValue);
    return value < 0 ? 0 : value;
}
