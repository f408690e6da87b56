#pragma once
// The elements open at a point of report HTML, nested as the rich-text parser
// nests them, fed one tag at a time (TagScanner): an end tag closes up to its
// element (one without an open element is ignored), a cell closes the cell
// before it in its row, a row the row before it, a paragraph an open
// paragraph that only inline elements stand in, a body a head it stands in;
// void elements and "<x/>" open nothing. Every check of the depth of report
// HTML reads it here. The parser itself leaves most void elements open (a
// <link> hides all that follows it, a <base> nests what follows):
// closeVoidElements has it read them as they are read here.

#include <QList>
#include <QString>

class TagScanner;

class MarkupNesting
{
public:
    struct Open_t
    {
        QString name;
        qsizetype start = 0; // of its start tag, at the '<'
        qsizetype end = 0;   // after its start tag
    };

    // Takes the tag the scanner read last.
    void take(const TagScanner& tags);

    // The elements open, the outermost first.
    const QList<Open_t>& open() const { return elements; }
    // The levels the limit counts: the open elements but those the next of
    // their kind closes (p, li, dt, dd, tr, td, th and the table sections).
    int depth() const { return levels; }
    int tableDepth() const { return tables; }
    int deepest() const { return deepestLevels; }
    int deepestTables() const { return deepestTableLevels; }

    // Elements a following one closes: they add no level.
    static bool isLevelless(const QString& name);
    // Elements that hold nothing.
    static bool isVoid(const QString& name);
    // `html` with each start tag of a void element closed ("<link ... />").
    static QString closeVoidElements(const QString& html);
    // Text of `html` that the parser reads but does not print.
    struct Lost_t
    {
        enum Kind_t {
            // Inside head, title, style or script (`element`), but for the own
            // text of a title, style sheet or script.
            InHidingElement,
            OutsideCells,    // the first text of a table or a row (`element`), before its cells
            UnclosedComment, // a comment or declaration never closed hides all after it
            UnclosedQuote,   // a quoted value never closed takes all after it
        };
        Kind_t kind = InHidingElement;
        QString element;
        // The text lost, simplified; for what is never closed, all from where it opens.
        QString text;
        qsizetype at = 0; // where in `html` the text, or what is never closed, starts
        QString opening;  // the first characters of `html` from there, as written
    };
    // The first of each kind, in the order of the kinds.
    static QList<Lost_t> lostText(const QString& html);

private:
    void closeFrom(qsizetype index);

    QList<Open_t> elements;
    int levels = 0;
    int tables = 0;
    int deepestLevels = 0;
    int deepestTableLevels = 0;
};
