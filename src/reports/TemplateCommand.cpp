#include "reports/TemplateCommand.h"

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
