#include "reports/TemplateCommand.h"

#include <QCoreApplication>
#include <QRegularExpression>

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
