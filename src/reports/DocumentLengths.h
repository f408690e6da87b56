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

#include <QSizeF>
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

    // Lengths within the limit still freeze the layout together: five nested
    // tables at a cell padding of 2000 with 60000 characters took 50 s, as
    // the text in the innermost cell wraps at every character. Along any path
    // of nesting (frames, tables with the paddings their rows share, lists,
    // blocks) the lengths take together at most this share of the page; the
    // rest is left to the text.
    static constexpr double pageShare = 0.5;
    // Type larger than a page takes a page for every character: against a
    // page, a font is at most this share of its smaller side high (a line
    // twice that, or this many percent of its font), letters and words at
    // most this share apart.
    static constexpr double maxFontShare = 0.125;
    static constexpr double maxLineHeightPercent = 400;
    static constexpr double maxSpacingShare = 1.0 / 64;

    // Sets every length of `document` beyond its limit (TemplateCommand::
    // maxLengthPixels, pictures maxPicturePixels, percentages maxPercent,
    // indents as many levels as fill that length) to the limit, a NaN to 0.
    // With a `page` (the printable area, in the document's pixels of 1/96
    // inch), fonts and their spacing are bounded by it too (maxFontShare,
    // maxSpacingShare), and the lengths of each path of nesting are then
    // scaled down to take at most pageShare of it together. Widths follow:
    // a frame wider than its room, and fixed column widths of a table that
    // add up to more than its room, become shares of it (a table grows to
    // its fixed columns, past the page; a share the layout fits to the room
    // it finds). Returns what was changed, one "name value → value" entry
    // per distinct change.
    static QStringList clamp(QTextDocument* document, const QSizeF& page = QSizeF());
};
