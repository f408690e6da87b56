#include "reports/TemplateCommand.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <functional>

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

// Clamps every number with a length unit (or none) in a piece of CSS.
QString clampCss(const QString& css, QStringList* changes)
{
    static const QRegularExpression length(QStringLiteral("(?<![\\w#.-])(\\d+(?:\\.\\d*)?(?:[eE][+-]?\\d+)?)"
                                                          "(px|pt|pc|em|ex|mm|cm|in|%)?(?![\\w.])"),
                                           QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype from = 0;
    for (QRegularExpressionMatchIterator it = length.globalMatch(css); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString unit = m.captured(2).toLower();
        const double limit = lengthLimit(unit);
        if (m.captured(1).toDouble() <= limit)
            continue;
        const QString clamped = QString::number(limit) + m.captured(2);
        changes->append(m.captured(0) + QStringLiteral(" \u2192 ") + clamped);
        out += css.mid(from, m.capturedStart(0) - from) + clamped;
        from = m.capturedEnd(0);
    }
    return from == 0 ? css : out + css.mid(from);
}

} // namespace

QStringList TemplateCommand::clampLengths(QString& text)
{
    static const QRegularExpression tag(QStringLiteral("<[A-Za-z][^>]*>"));
    static const QRegularExpression attribute(
        QStringLiteral(
            "\\b(cellpadding|cellspacing|border|width|height|style)(\\s*=\\s*)(\"([^\"]*)\"|'([^']*)'|([^\\s>]+))"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression styleBlock(QStringLiteral("(<style\\b[^>]*>)(.*?)(</style\\s*>)"),
                                               QRegularExpression::CaseInsensitiveOption
                                                   | QRegularExpression::DotMatchesEverythingOption);
    QStringList changes;
    const auto rewrite = [&changes](const QString& piece, const QRegularExpression& pattern,
                                    const std::function<QString(const QRegularExpressionMatch&)>& replace) {
        QString out;
        qsizetype from = 0;
        for (QRegularExpressionMatchIterator it = pattern.globalMatch(piece); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString replaced = replace(m);
            if (replaced == m.captured(0))
                continue;
            out += piece.mid(from, m.capturedStart(0) - from) + replaced;
            from = m.capturedEnd(0);
        }
        return from == 0 ? piece : out + piece.mid(from);
    };
    text = rewrite(text, styleBlock, [&](const QRegularExpressionMatch& m) {
        return m.captured(1) + clampCss(m.captured(2), &changes) + m.captured(3);
    });
    text = rewrite(text, tag, [&](const QRegularExpressionMatch& t) {
        return rewrite(t.captured(0), attribute, [&](const QRegularExpressionMatch& a) {
            const int valueGroup = a.capturedLength(4) > 0 ? 4 : (a.capturedLength(5) > 0 ? 5 : 6);
            const QString value = a.captured(valueGroup);
            QStringList found;
            const QString clamped = clampCss(value, &found);
            if (found.isEmpty())
                return a.captured(0);
            for (const QString& change : std::as_const(found))
                changes.append(a.captured(1) + QLatin1Char('=') + change);
            return a.captured(0).left(a.capturedStart(valueGroup) - a.capturedStart(0)) + clamped
                + a.captured(0).mid(a.capturedEnd(valueGroup) - a.capturedStart(0));
        });
    });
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
