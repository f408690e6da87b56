#pragma once
// How a "${...}" command is found in a template text and split into words. The
// report engine, the mail templates and the result-screen page share it; each
// decides itself what a faulty or unknown command means.

#include <QString>
#include <QStringList>

class TemplateCommand
{
public:
    enum Search {
        NoCommand,   // no "${" at or after the start
        Found,       // a command from "${" to its "}"
        Unterminated // a "${" without a "}" after it
    };

    // Looks for the next command from `from` on. `opening` receives the index of
    // its "${" (also when unterminated), `closing` the index of its "}".
    static Search find(const QString& text, qsizetype from, qsizetype* opening, qsizetype* closing);

    // Splits at whitespace outside double quotes, keeping empty words, then
    // drops every double quote. An empty text gives one empty word.
    static QStringList splitWords(const QString& commandText);

    // Decimal integer word at `index`; the default when absent or not a number.
    static int intArgument(const QStringList& words, int index, int defaultValue);
    // As intArgument, but a negative number reads as 0 (print ids, pages).
    static int indexArgument(const QStringList& words, int index, int defaultValue);
};
