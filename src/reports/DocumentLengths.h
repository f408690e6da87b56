#pragma once
// The lengths of a report document as the rich-text parser read them from its
// HTML, whatever the HTML spells (character references, named entities, CSS
// escapes, attribute and tag names written with references). A length far
// beyond any page takes the layout on pages minutes (a cell padding of 10^9
// more than 400 s, five nested tables with lengths of 20000 more than a
// minute), so each is set to the largest sane value before anything lays the
// document out (PrintDialog reads each piece of report HTML into a document
// of its own for it). The template text's own clamp (TemplateCommand) sees
// only what the file spells; this is what makes the bound hold.

#include <QStringList>

class QTextDocument;

class DocumentLengths
{
public:
    // Pictures may be larger than lengths: a picture command asks for its size
    // in millimetres, and a page-wide picture on a large sheet laid out at a
    // high screen resolution passes TemplateCommand::maxLengthPixels. Five
    // nested tables of pictures at this size still lay out in a fraction of a
    // second.
    static constexpr double maxPicturePixels = 10000;
    // Percentages (widths of tables, columns and rules), as the template clamp allows.
    static constexpr double maxPercent = 1000;

    // Sets every length of `document` beyond its limit (TemplateCommand::
    // maxLengthPixels, pictures maxPicturePixels, percentages maxPercent,
    // indents as many levels as fill that length) to the limit, a NaN to 0.
    // Returns what was changed, one "name value → value" entry per distinct
    // change.
    static QStringList clamp(QTextDocument* document);
};
