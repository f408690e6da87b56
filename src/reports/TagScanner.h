#pragma once
// The markup of a template, one tag at a time, as the rich-text parser reads
// it: every '<' opens a tag, whatever follows (blanks, references, quotes or
// nothing spell its name), and the contents of <style> and <script> are
// markup too; comments and "<!...>" declarations are passed over.

#include <QList>
#include <QString>

class TagScanner
{
public:
    struct Attribute_t
    {
        QString name;              // lower case, as spelled (the text's own clamp edits only plain names)
        QString key;               // lower case, as the parser reads it
        QString value;             // as the parser reads it, references resolved
        qsizetype valueStart = -1; // -1: no value
        qsizetype valueLength = 0;
    };

    explicit TagScanner(const QString& text, qsizetype from = 0)
        : text(text)
        , position(from)
    { }
    // The next tag from the current position; false at the end.
    bool next();

    const QString& text;
    qsizetype position = 0; // after the tag read
    qsizetype start = 0;    // of the tag read, at its '<'
    bool closing = false;
    bool selfClosing = false;
    QString name;
    QList<Attribute_t> attributes;
    // Where a tag, comment or declaration without its end began (the text may
    // still grow to end it); -1 while there is none.
    qsizetype incompleteAt = -1;
    // Where an attribute value's quote opened that never closes: the rest of
    // the text is that value. -1 while there is none.
    qsizetype unclosedQuoteAt = -1;
};
