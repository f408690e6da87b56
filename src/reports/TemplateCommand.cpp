#include "reports/TemplateCommand.h"

#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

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

int TemplateCommand::tableNesting(const QString& text)
{
    static const QRegularExpression tag(QStringLiteral("<\\s*(/?)\\s*table\\b"),
                                        QRegularExpression::CaseInsensitiveOption);
    int depth = 0;
    int deepest = 0;
    for (QRegularExpressionMatchIterator it = tag.globalMatch(text); it.hasNext();) {
        if (it.next().capturedLength(1) > 0)
            depth = qMax(0, depth - 1);
        else
            deepest = qMax(deepest, ++depth);
    }
    return deepest;
}

namespace {

struct Attribute_t
{
    QString name;              // lower case
    qsizetype valueStart = -1; // -1: no value
    qsizetype valueLength = 0;
};

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char(':');
}

// Reads the attributes of a tag from `i` (just after its name) to its '>', as
// the parser does: quoted values may hold '>' and blanks. Returns the index
// after the '>' (the text's end when there is none).
qsizetype scanAttributes(const QString& text, qsizetype i, QList<Attribute_t>* attributes, bool* selfClosing)
{
    const qsizetype n = text.size();
    *selfClosing = false;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('>'))
            return i + 1;
        if (c == QLatin1Char('/')) {
            *selfClosing = i + 1 < n && text.at(i + 1) == QLatin1Char('>');
            ++i;
            continue;
        }
        if (c.isSpace()) {
            ++i;
            continue;
        }
        Attribute_t attribute;
        const qsizetype nameStart = i;
        while (i < n && !text.at(i).isSpace() && text.at(i) != QLatin1Char('=') && text.at(i) != QLatin1Char('>')
               && text.at(i) != QLatin1Char('/'))
            ++i;
        attribute.name = text.mid(nameStart, i - nameStart).toLower();
        qsizetype j = i;
        while (j < n && text.at(j).isSpace())
            ++j;
        if (j < n && text.at(j) == QLatin1Char('=')) {
            ++j;
            while (j < n && text.at(j).isSpace())
                ++j;
            if (j < n && (text.at(j) == QLatin1Char('"') || text.at(j) == QLatin1Char('\''))) {
                const QChar quote = text.at(j);
                const qsizetype close = text.indexOf(quote, j + 1);
                attribute.valueStart = j + 1;
                attribute.valueLength = (close < 0 ? n : close) - attribute.valueStart;
                i = close < 0 ? n : close + 1;
            } else {
                attribute.valueStart = j;
                while (j < n && !text.at(j).isSpace() && text.at(j) != QLatin1Char('>'))
                    ++j;
                attribute.valueLength = j - attribute.valueStart;
                i = j;
            }
        }
        if (attributes)
            attributes->append(attribute);
        if (i == nameStart)
            ++i;
    }
    return n;
}

// The markup of a template, one tag at a time: comments and the contents of
// <style> and <script> are passed over.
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
            if (QStringView(text).mid(start, 4) == QLatin1String("<!--")) {
                const qsizetype close = text.indexOf(QLatin1String("-->"), start + 4);
                position = close < 0 ? n : close + 3;
                continue;
            }
            qsizetype i = start + 1;
            closing = i < n && text.at(i) == QLatin1Char('/');
            if (closing)
                ++i;
            if (i >= n || !text.at(i).isLetter()) {
                position = start + 1;
                continue;
            }
            const qsizetype nameStart = i;
            while (i < n && isNameChar(text.at(i)))
                ++i;
            name = text.mid(nameStart, i - nameStart).toLower();
            attributes.clear();
            position = scanAttributes(text, i, &attributes, &selfClosing);
            end = position;
            if (!closing && !selfClosing && (name == QLatin1String("style") || name == QLatin1String("script"))) {
                static const QRegularExpression close(QStringLiteral("</\\s*(style|script)\\s*>"),
                                                      QRegularExpression::CaseInsensitiveOption);
                const QRegularExpressionMatch m = close.match(text, position);
                position = m.hasMatch() ? m.capturedStart(0) : n;
            }
            return true;
        }
        return false;
    }

    const QString& text;
    qsizetype position = 0;
    qsizetype start = 0;
    qsizetype end = 0;
    bool closing = false;
    bool selfClosing = false;
    QString name;
    QList<Attribute_t> attributes;
};

} // namespace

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

QString TemplateCommand::refusal(const QString& text, const QString& sourceName, qint64 byteSize)
{
    if ((byteSize >= 0 ? byteSize : text.size()) > maxTemplateBytes)
        return QCoreApplication::translate(
                   "TemplateCommand", "The report template %1 is too large (templates of at most %2 KiB are read).")
            .arg(sourceName)
            .arg(maxTemplateBytes >> 10);
    if (tableNesting(text) > maxTableNesting)
        return QCoreApplication::translate("TemplateCommand",
                                           "The report template %1 nests tables deeper than %2 levels (an unclosed "
                                           "<table> counts as open to the end).")
            .arg(sourceName)
            .arg(maxTableNesting);
    if (elementNesting(text) > maxElementNesting)
        return QCoreApplication::translate("TemplateCommand",
                                           "The report template %1 nests elements deeper than %2 levels (an "
                                           "unclosed element counts as open to the end).")
            .arg(sourceName)
            .arg(maxElementNesting);
    if (elementCount(text) > maxElements)
        return QCoreApplication::translate("TemplateCommand", "The report template %1 holds more than %2 elements.")
            .arg(sourceName)
            .arg(maxElements);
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
