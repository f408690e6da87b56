#pragma once
// The structure of a report document as the rich-text parser built it from its
// HTML, whatever the HTML spelled: how deep its tables nest, how many cells
// they hold and how many paragraphs, pictures and tables there are. The
// template text's own checks (TemplateCommand) read the markup as the parser
// does; these count what it made, before anything is laid out, so that the
// bound holds for any spelling.

#include <QString>

class QTextDocument;

class DocumentStructure
{
public:
    struct Counts_t
    {
        int tableNesting = 0;
        qint64 tableCells = 0;    // rows times columns, of every table
        qint64 tableCellCost = 0; // the same by TemplateCommand::cellCost
        qint64 textCost = 0;      // of the characters, as TemplateCommand::maxTextCost counts them
        // What the HTML's markup cost the parser (TemplateCommand::measure),
        // counted on the HTML before it was parsed; count() leaves them 0.
        int elementNesting = 0;
        qint64 styleCost = 0;
        // A style sheet it names that is not read (LinkedStyleSheets::read).
        QString sheetRefused;

        // Two pieces of a document one after the other.
        void add(const Counts_t& other);
        // Paragraphs outside tables (list items among them), pictures and tables.
        qint64 elements = 0;
    };

    static Counts_t count(const QTextDocument* document);
    // Why counts beyond a limit are refused, naming the template; empty when they are not.
    static QString refusal(const Counts_t& counts, const QString& sourceName);
    // Why the document built from the template `sourceName` is refused, with
    // TemplateCommand's limits and messages; empty when it is not.
    static QString refusal(const QTextDocument* document, const QString& sourceName);
};
