#include "reports/TemplateCommand.h"

#include "reports/MarkupNesting.h"
#include "reports/TagScanner.h"

#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {
using Attribute_t = TagScanner::Attribute_t;
} // namespace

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

// A rule of a style sheet as Qt tries it: against the elements of its name
// (empty: against every element), walking all ancestors when it has a
// descendant part.
struct StyleRule_t
{
    QString name;
    bool descendant = false;
};

// The selector `selector` of a rule that has `selectors` of them.
StyleRule_t readSelector(QStringView selector, qsizetype selectors)
{
    StyleRule_t rule;
    int brackets = 0;
    qsizetype lastPart = 0;
    for (qsizetype i = 0; i < selector.size(); ++i) {
        const QChar c = selector.at(i);
        if (c == QLatin1Char('[') || c == QLatin1Char('('))
            ++brackets;
        else if ((c == QLatin1Char(']') || c == QLatin1Char(')')) && brackets > 0)
            --brackets;
        if (brackets > 0)
            continue;
        if (c == QLatin1Char('~')) {
            rule.descendant = true;
            lastPart = i + 1;
        } else if (c == QLatin1Char('>') || c == QLatin1Char('+')) {
            lastPart = i + 1;
        } else if (c.isSpace()) {
            qsizetype before = i - 1, after = i + 1;
            while (after < selector.size() && selector.at(after).isSpace())
                ++after;
            const auto combinator
                = [](QChar x) { return x == QLatin1Char('>') || x == QLatin1Char('+') || x == QLatin1Char('~'); };
            if (before >= 0 && after < selector.size() && !combinator(selector.at(before))
                && !combinator(selector.at(after)))
                rule.descendant = true;
            lastPart = after;
            i = after - 1;
        }
    }
    if (selectors != 1)
        return rule; // Qt indexes only rules of one selector
    for (qsizetype i = lastPart; i < selector.size(); ++i) {
        const QChar c = selector.at(i);
        if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('_'))
            break;
        rule.name += c.toLower();
    }
    return rule;
}

// The rules of a style sheet, as far as the matching goes; "@" blocks hold
// rules of their own.
void readRules(const QString& sheet, QList<StyleRule_t>* rules)
{
    static const QRegularExpression comments(QStringLiteral("/\\*.*?(\\*/|$)"),
                                             QRegularExpression::DotMatchesEverythingOption);
    const QString css = QString(sheet).remove(comments);
    QString part;
    for (qsizetype i = 0; i < css.size(); ++i) {
        const QChar c = css.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const qsizetype close = css.indexOf(c, i + 1);
            i = close < 0 ? css.size() : close;
            continue;
        }
        if (c == QLatin1Char(';') || c == QLatin1Char('}')) {
            part.clear();
            continue;
        }
        if (c != QLatin1Char('{')) {
            part += c;
            continue;
        }
        const QString selectors = part.trimmed();
        part.clear();
        if (selectors.startsWith(QLatin1Char('@')))
            continue;
        const QStringList list = selectors.split(QLatin1Char(','));
        for (const QString& selector : list)
            rules->append(readSelector(QStringView(selector).trimmed(), list.size()));
        // Past its declarations.
        for (int braces = 1; braces > 0 && ++i < css.size();) {
            if (css.at(i) == QLatin1Char('{'))
                ++braces;
            else if (css.at(i) == QLatin1Char('}'))
                --braces;
        }
    }
}

} // namespace

qint64 TemplateCommand::depthWeight(int tables)
{
    // Beyond the nesting limit the template is refused anyway.
    return qint64(1) << std::clamp(tables, 0, 2 * maxTableNesting);
}

TemplateCommand::Markup_t TemplateCommand::measure(const QString& text, int depth, const QStringList& linkedSheets)
{
    Markup_t markup;
    MarkupNesting nesting;
    struct Table_t
    {
        qint64 rows = 0;
        qint64 columns = 0;
        qint64 rowColumns = 0; // of the row being read
    };
    QList<Table_t> tables; // as the nesting has them open
    const auto closeTable = [&tables, &markup, depth] {
        const int level = depth + int(tables.size());
        const Table_t table = tables.takeLast();
        const qint64 made = qMax<qint64>(1, table.rows) * qMax(table.columns, table.rowColumns);
        markup.tableCells += made;
        markup.tableCellCost += TemplateCommand::cellCost(made, level);
    };
    // The elements by name: how many, and their depths and squares added up.
    struct Depths_t
    {
        double levels = 0;
        double squares = 0;
    };
    QHash<QString, Depths_t> byName;
    Depths_t all;
    QList<StyleRule_t> rules;
    qsizetype styleFrom = -1;
    for (TagScanner tags(text); tags.next();) {
        nesting.take(tags);
        while (tables.size() > nesting.tableDepth())
            closeTable();
        const QString& name = tags.name;
        if (tags.closing) {
            if (name == QLatin1String("style") && styleFrom >= 0) {
                readRules(text.mid(styleFrom, tags.start - styleFrom), &rules);
                styleFrom = -1;
            }
            continue;
        }
        ++markup.elements;
        const double level = double(nesting.open().size() + 1);
        Depths_t& named = byName[name];
        for (Depths_t* depths : {&named, &all}) {
            depths->levels += level;
            depths->squares += level * level;
        }
        if (name == QLatin1String("style") && !tags.selfClosing && styleFrom < 0)
            styleFrom = tags.position;
        if (name == QLatin1String("table")) {
            if (!tags.selfClosing && tables.size() < nesting.tableDepth())
                tables.append(Table_t());
            continue;
        }
        if (tables.isEmpty())
            continue;
        Table_t& table = tables.last();
        if (name == QLatin1String("tr")) {
            table.columns = qMax(table.columns, table.rowColumns);
            table.rowColumns = 0;
            ++table.rows;
        } else if (name == QLatin1String("td") || name == QLatin1String("th")) {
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
    while (!tables.isEmpty())
        closeTable();
    if (styleFrom >= 0)
        readRules(text.mid(styleFrom), &rules);
    markup.tableNesting = nesting.deepestTables();
    markup.elementNesting = nesting.deepest();
    double style = 0;
    for (const QString& sheet : linkedSheets) {
        readRules(sheet, &rules);
        style += 16.0 * double(sheet.size());
    }
    for (const StyleRule_t& rule : std::as_const(rules)) {
        const Depths_t depths = rule.name.isEmpty() ? all : byName.value(rule.name);
        style += 16 * depths.levels + (rule.descendant ? depths.squares : 0);
    }
    markup.styleCost = qint64(std::min(style, 1e18));
    return markup;
}

QString TemplateCommand::standIn(const QString& text, qint64* frameCost)
{
    static const QSet<QString> tables{
        QStringLiteral("run_table"), QStringLiteral("result_table"),      QStringLiteral("result_table_transposed"),
        QStringLiteral("xy_table"),  QStringLiteral("main_graph_legend"), QStringLiteral("user_graph_legend")};
    static const QSet<QString> pictures{QStringLiteral("main_graph"), QStringLiteral("user_graph"),
                                        QStringLiteral("color_map"), QStringLiteral("img"),
                                        QStringLiteral("project_picture")};
    QString html;
    QList<qsizetype> tablePlaces; // where the table commands' tables stand in it
    qsizetype position = 0, opening = 0, closing = 0;
    while (find(text, position, &opening, &closing) == Found) {
        html += QStringView(text).mid(position, opening - position);
        const QString name = splitWords(text.mid(opening + 2, closing - opening - 2)).first();
        if (tables.contains(name)) {
            tablePlaces.append(html.size());
            html += QStringLiteral("<table><tr><td>x</td></tr></table>");
        } else if (pictures.contains(name)) {
            html += QStringLiteral("<img>");
        }
        position = closing + 1;
    }
    html += QStringView(text).mid(position);
    // Each table around the place lays the table out again.
    *frameCost = 0;
    MarkupNesting nesting;
    TagScanner tags(html);
    bool read = false; // a tag read and not yet taken
    for (const qsizetype place : std::as_const(tablePlaces)) {
        for (;;) {
            if (!read && !(read = tags.next()))
                break;
            if (tags.start >= place)
                break;
            nesting.take(tags);
            read = false;
        }
        *frameCost += depthWeight(nesting.tableDepth());
    }
    return html;
}

int TemplateCommand::tableNesting(const QString& text)
{
    return measure(text).tableNesting;
}

qint64 TemplateCommand::tableCells(const QString& text)
{
    return measure(text).tableCells;
}

qint64 TemplateCommand::tableCellCost(const QString& text, int depth)
{
    return measure(text, depth).tableCellCost;
}

qint64 TemplateCommand::cellCost(qint64 cells, int level)
{
    return cells * depthWeight(level - 1);
}

int TemplateCommand::elementNesting(const QString& text)
{
    return measure(text).elementNesting;
}

int TemplateCommand::elementCount(const QString& text)
{
    return measure(text).elements;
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
                                           "columns, each level of nesting counting twice, the tables the commands "
                                           "write included).")
            .arg(sourceName)
            .arg(maxTableCells);
    case FrameCommandLimit:
        return QCoreApplication::translate("TemplateCommand",
                                           "The report template %1 holds more than %2 commands that place a table "
                                           "(run tables, result tables, legends and XY tables; one inside "
                                           "a table counts twice, inside two tables four times).")
            .arg(sourceName)
            .arg(maxFrameCommands);
    case StyleLimit:
        return QCoreApplication::translate("TemplateCommand",
                                           "The report template %1 holds style sheets that take the report too long "
                                           "to match against its elements (each rule against each element it may "
                                           "apply to, deeper elements counting more); use fewer rules, simpler "
                                           "selectors or style attributes.")
            .arg(sourceName);
    case TextLimit:
        return QCoreApplication::translate("TemplateCommand",
                                           "The report of the template %1 holds more text than a report lays out in "
                                           "time: %2 characters at most, each table around them and larger or "
                                           "wider-spaced type counting more.")
            .arg(sourceName)
            .arg(maxTextCost);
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
    return markupRefusal(measure(text), sourceName);
}

QString TemplateCommand::markupRefusal(const Markup_t& markup, const QString& sourceName)
{
    if (markup.tableNesting > maxTableNesting)
        return limitRefusal(TableNestingLimit, sourceName);
    if (markup.elementNesting > maxElementNesting)
        return limitRefusal(ElementNestingLimit, sourceName);
    if (markup.elements > maxElements)
        return limitRefusal(ElementLimit, sourceName);
    if (markup.tableCellCost > maxTableCells)
        return limitRefusal(TableCellLimit, sourceName);
    if (markup.styleCost > maxStyleCost)
        return limitRefusal(StyleLimit, sourceName);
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
