#pragma once
// Tables whose rows each stay on one page: Qt's layout moves the lines of a
// cell that cross the page's bottom to the next page one by one, so a row
// crossing a page break is torn (its cells at different heights, centred
// text in the margins). A marked table's row that would cross gets an empty
// row before it that takes the rest of the page, and Qt then sets the row
// whole on the next one. Rows taller than a page stay as Qt breaks them.
// The rows' heights come from one layout without pages, so the empty rows of
// every marked table go in at once and the pages are laid out again only to
// see where Qt set them: a few layouts, whatever the number of pages.

#include <QList>
#include <QString>

class QTextDocument;

class RowsKeptWhole
{
public:
    // `html` with its first table marked by `mark` (0 or more): an empty
    // anchor in its first cell, which the parser keeps with the cell's text.
    // A first row in a <thead>, of class "header" or of <th> cells is the
    // table's header.
    static QString marked(const QString& html, int mark);
    // Turns the marks in `document` (as read from marked HTML) into a
    // property of their tables and takes the anchors out.
    static void takeMarks(QTextDocument* document);

    struct Split_t
    {
        int mark = -1;
        int row = 0;        // of the table, from 0
        int headerRows = 0; // the table's header, before its first row of content
    };
    // What a call did: whole layouts of the document it asked for and rows it
    // read off a layout.
    struct Stats_t
    {
        int layouts = 0;
        qint64 rowsRead = 0;
    };
    // Keeps the rows of the marked tables of `document`, laid out in pages of
    // `pageHeight` pixels of its device with the margins given, whole on one
    // page; `unitsPerPixel` converts those pixels to the lengths of its formats
    // (PrintDialog::marginUnitsPerPixel). Returns the rows too tall for a
    // page, and those the layout would not set whole. At most `maxMoves` rows
    // are moved. `stats`, when given, takes what it did.
    static QList<Split_t> keepOnPages(QTextDocument* document, qreal pageHeight, qreal topMargin, qreal bottomMargin,
                                      qreal unitsPerPixel, int maxMoves = 256, Stats_t* stats = nullptr);
};
