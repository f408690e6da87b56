#include "reports/RowsKeptWhole.h"

#include "reports/TagScanner.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QString markPrefix = QStringLiteral("varnix-rows-whole-");
// After the prefix, before the number: the table's first row is its header.
const QString headerMark = QStringLiteral("header-");
constexpr int markProperty = QTextFormat::UserProperty + 0x5257;
constexpr int headerProperty = QTextFormat::UserProperty + 0x5258;

void collectTables(QTextFrame* frame, QList<QTextTable*>& tables)
{
    for (QTextFrame* child : frame->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(child))
            tables.append(table);
        collectTables(child, tables);
    }
}

// The row's extent on the layout: from the top of its cells (their first
// block less the padding above it) to the bottom of their last blocks, and
// the height of the first line a cell of it starts with.
struct Row_t
{
    qreal top = 0;
    qreal bottom = 0;
    qreal firstLine = 0;
    bool empty = true;
};

qreal padding(const QTextTable* table, const QTextTableCell& cell, QTextFormat::Property side)
{
    const QTextTableCellFormat format = cell.format().toTableCellFormat();
    return format.hasProperty(side) ? format.doubleProperty(side) : table->format().cellPadding();
}

Row_t rowOf(const QTextDocument* document, QTextTable* table, int row, qreal unitsPerPixel)
{
    QAbstractTextDocumentLayout* layout = document->documentLayout();
    // Qt keeps a cell's padding and the border below it on the page with its last line.
    const qreal border = table->format().border();
    Row_t extent;
    for (int column = 0; column < table->columns(); ++column) {
        const QTextTableCell cell = table->cellAt(row, column);
        if (!cell.isValid() || cell.row() != row || cell.column() != column)
            continue;
        const QTextBlock first = document->findBlock(cell.firstPosition());
        const QTextBlock last = document->findBlock(cell.lastPosition());
        if (!first.isValid() || !last.isValid())
            continue;
        const qreal top = layout->blockBoundingRect(first).top()
            - padding(table, cell, QTextFormat::TableCellTopPadding) / unitsPerPixel;
        const qreal bottom = layout->blockBoundingRect(last).bottom()
            + (padding(table, cell, QTextFormat::TableCellBottomPadding) + border) / unitsPerPixel;
        const qreal line = first.layout() && first.layout()->lineCount() > 0 ? first.layout()->lineAt(0).height() : 0;
        if (extent.empty) {
            extent = Row_t{top, bottom, line, false};
            continue;
        }
        extent.top = std::min(extent.top, top);
        extent.bottom = std::max(extent.bottom, bottom);
        if (line > 0)
            extent.firstLine = extent.firstLine > 0 ? std::min(extent.firstLine, line) : line;
    }
    return extent;
}

} // namespace

QString RowsKeptWhole::marked(const QString& html, int mark)
{
    TagScanner tags(html);
    bool inTable = false, inHead = false, headerRow = false, firstRow = true;
    while (tags.next()) {
        if (tags.incompleteAt >= 0)
            continue;
        if (tags.closing) {
            if (tags.name == QLatin1String("thead"))
                inHead = false;
            continue;
        }
        if (tags.name == QLatin1String("table")) {
            inTable = true;
        } else if (inTable && tags.name == QLatin1String("thead")) {
            inHead = true;
        } else if (inTable && tags.name == QLatin1String("tr") && firstRow) {
            firstRow = false;
            for (const TagScanner::Attribute_t& attribute : std::as_const(tags.attributes))
                if (attribute.key == QLatin1String("class")
                    && attribute.value.split(QLatin1Char(' '), Qt::SkipEmptyParts).contains(QLatin1String("header")))
                    headerRow = true;
        } else if (inTable && (tags.name == QLatin1String("td") || tags.name == QLatin1String("th"))) {
            const bool header = inHead || headerRow || tags.name == QLatin1String("th");
            return html.left(tags.position)
                + QStringLiteral("<a name=\"%1%2%3\"></a>").arg(markPrefix, header ? headerMark : QString()).arg(mark)
                + html.mid(tags.position);
        }
    }
    return html;
}

void RowsKeptWhole::takeMarks(QTextDocument* document)
{
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextCharFormat format = fragment.charFormat();
            QStringList names = format.anchorNames();
            bool ok = false, header = false;
            int mark = -1;
            for (qsizetype i = names.size() - 1; i >= 0; --i)
                if (names.at(i).startsWith(markPrefix)) {
                    QString number = names.takeAt(i).mid(markPrefix.size());
                    header = number.startsWith(headerMark);
                    if (header)
                        number = number.mid(headerMark.size());
                    mark = number.toInt(&ok);
                }
            if (!ok)
                continue;
            QTextCursor cursor(document);
            cursor.setPosition(fragment.position());
            if (QTextTable* table = cursor.currentTable(); table && !table->format().hasProperty(markProperty)) {
                QTextTableFormat marked = table->format();
                marked.setProperty(markProperty, mark);
                marked.setProperty(headerProperty, header ? 1 : 0);
                table->setFormat(marked);
            }
            // The anchor was only the mark.
            if (names.isEmpty())
                format.clearProperty(QTextFormat::AnchorName);
            else
                format.setAnchorNames(names);
            if (names.isEmpty() && format.anchorHref().isEmpty())
                format.setAnchor(false);
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(format);
            // The block's fragments changed: read it again from its start.
            it = block.begin();
        }
}

namespace {

// A marked table's rows as the passes see them, by their row in the table as
// read (the empty rows put in not counted).
struct Table_t
{
    QTextTable* table = nullptr;
    int mark = -1;
    int headerRows = 0;
    QList<Row_t> natural; // on the layout without pages
    QList<qreal> wanted;  // the empty row's top padding before each row, in pixels; less than 0: none
    QList<qreal> placed;  // what the document holds of those
    QList<bool> measured; // the padding comes from the row's own place on a layout, not from the heights
    QList<bool> left;     // as Qt breaks it
    qreal landing = 0;    // of a row moved to a page, below its top margin
    bool landingKnown = false;
    qreal landingGuess = 0; // before one is seen: below its border
};

class Pages
{
public:
    Pages(QTextDocument* document, qreal pageHeight, qreal topMargin, qreal bottomMargin, qreal unitsPerPixel,
          int maxMoves, RowsKeptWhole::Stats_t& stats)
        : document(document)
        , layout(document->documentLayout())
        , pageHeight(pageHeight)
        , topMargin(topMargin)
        , bottomMargin(bottomMargin)
        , unitsPerPixel(unitsPerPixel)
        , maxMoves(maxMoves)
        , stats(stats)
    {
        // The empty row's own line, in type of 1 pt.
        QFont small = document->defaultFont();
        small.setPointSizeF(1);
        emptyLine = QFontMetricsF(small, layout->paintDevice()).height();
    }

    void layOut()
    {
        layout->documentSize();
        ++stats.layouts;
        stale = false;
    }

    Row_t read(const Table_t& table, int row)
    {
        ++stats.rowsRead;
        return rowOf(document, table.table, row, unitsPerPixel);
    }

    qreal pageTop(qreal y) const { return std::floor(y / pageHeight) * pageHeight; }
    qreal contentTop(qreal y) const { return pageTop(y) + topMargin; }
    qreal contentBottom(qreal y) const { return pageTop(y) + pageHeight - bottomMargin; }
    bool whole(qreal top, qreal bottom) const
    {
        return top >= contentTop(top) - 0.5 && bottom <= contentBottom(top) + 0.5;
    }
    qreal content() const { return pageHeight - topMargin - bottomMargin; }
    // An empty row that ends a little above the page's bottom: the row's
    // first lines then cross it, and Qt sets the row on the next page.
    qreal gap(qreal top, const Row_t& row) const
    {
        return std::max<qreal>(0, contentBottom(top) - top - emptyLine - row.firstLine / 2);
    }
    // Where a row standing at `top` is set on the next page.
    qreal landing(const Table_t& table, qreal top) const
    {
        return contentTop(top) + pageHeight + (table.landingKnown ? table.landing : table.landingGuess);
    }

    // The heights of every marked table's rows, from one layout without
    // pages: in pages Qt tears a row crossing a break, and what follows it
    // moves by what the tearing added. The pages come back for the next layout.
    void readNatural(QList<Table_t>& tables)
    {
        if (naturalRead)
            return;
        naturalRead = true;
        const QSizeF paged = document->pageSize();
        document->setPageSize(QSizeF(paged.width(), 0));
        layOut();
        for (Table_t& table : tables) {
            table.natural.clear();
            for (int row = 0; row < table.table->rows(); ++row)
                table.natural.append(read(table, row));
        }
        document->setPageSize(paged);
        stale = true;
    }

    // The rows from `start` on, each where its row of the layout without
    // pages lies moved by `shift`, get an empty row before them where they
    // would cross a page break; the first one's padding is `measured` when
    // its place was read off the layout. Planning ends at a row it cannot
    // place (too tall for a page, say): the layout shows where Qt puts it.
    void plan(Table_t& table, int start, qreal shift, bool measuredStart)
    {
        const qsizetype rows = table.natural.size();
        int row = start;
        for (; row < rows; ++row) {
            if (table.left.at(row))
                break;
            table.wanted[row] = -1;
            const Row_t& natural = table.natural.at(row);
            if (natural.empty)
                continue;
            const qreal top = natural.top + shift, bottom = natural.bottom + shift;
            if (whole(top, bottom))
                continue;
            if (natural.bottom - natural.top > content() || top < contentTop(top) - 0.5)
                break;
            // Starting at the page's bottom, its first lines cross it and Qt moves it itself.
            if (contentBottom(top) - top - emptyLine > 0) {
                if (table.placed.at(row) < 0 && moves >= maxMoves)
                    break;
                table.wanted[row] = gap(top, natural);
                table.measured[row] = measuredStart && row == start;
                if (table.placed.at(row) < 0)
                    ++moves;
            }
            shift = landing(table, top) - natural.top;
        }
        for (; row < rows; ++row)
            table.wanted[row] = -1;
    }

    // Puts the empty rows wanted into the table and takes out those no more
    // wanted, in one edit: Qt lays the table out again once.
    bool apply(Table_t& table)
    {
        QList<int> before(table.placed.size(), 0); // empty rows before each row's own
        int count = 0;
        bool changed = false;
        for (qsizetype row = 0; row < table.placed.size(); ++row) {
            before[row] = count;
            if (table.placed.at(row) >= 0)
                ++count;
            changed = changed || table.placed.at(row) != table.wanted.at(row);
        }
        if (!changed)
            return false;
        QTextCursor edit(document);
        edit.beginEditBlock();
        for (qsizetype row = table.placed.size() - 1; row >= 0; --row) {
            const qreal placed = table.placed.at(row), wanted = table.wanted.at(row);
            if (placed == wanted)
                continue;
            const int at = int(row) + before.at(row);
            if (wanted < 0) {
                table.table->removeRows(at, 1);
            } else {
                if (placed < 0)
                    table.table->insertRows(at, 1);
                for (int column = 0; column < table.table->columns(); ++column) {
                    QTextTableCell cell = table.table->cellAt(at, column);
                    QTextTableCellFormat format;
                    format.setTopPadding(wanted * unitsPerPixel);
                    format.setBottomPadding(0);
                    format.setLeftPadding(0);
                    format.setRightPadding(0);
                    // The cell's format is its first block's character format: its small type too.
                    format.setFontPointSize(1);
                    cell.setFormat(format);
                }
            }
            table.placed[row] = wanted;
        }
        edit.endEditBlock();
        return true;
    }

    // Walks the table's rows on the layout from `from` on; returns where the
    // next walk starts once the plans made are in, or -1 when every row is
    // whole or left as Qt breaks it.
    int walk(QList<Table_t>& tables, Table_t& table, int from)
    {
        int spacers = 0;
        for (int row = 0; row < table.placed.size(); ++row) {
            const bool spaced = table.placed.at(row) >= 0;
            spacers += spaced ? 1 : 0;
            if (row < from || table.left.at(row))
                continue;
            const int at = row + spacers;
            const Row_t extent = read(table, at);
            if (extent.empty)
                continue;
            if (whole(extent.top, extent.bottom)) {
                if (!spaced || !table.measured.at(row))
                    continue;
                // Where Qt set a row it moved: the rows planned below it go by that.
                const qreal landing = extent.top - contentTop(extent.top);
                if (table.landingKnown && std::abs(landing - table.landing) <= 0.5)
                    continue;
                table.landing = landing;
                table.landingKnown = true;
                if (row + 1 < table.natural.size() && !table.natural.at(row).empty) {
                    plan(table, row + 1, extent.top - table.natural.at(row).top, false);
                    if (table.wanted != table.placed)
                        return row + 1;
                }
                continue;
            }
            // Where it would stand without its empty row.
            const qreal top = spaced ? read(table, at - 1).top : extent.top;
            if (spaced && table.measured.at(row)) {
                // Moved from its own place, and still Qt did not set it whole.
                table.left[row] = true;
                for (int below = row; below < table.wanted.size(); ++below)
                    table.wanted[below] = -1;
                return row + 1;
            }
            const bool layoutKept = naturalRead;
            readNatural(tables);
            const Row_t& natural = table.natural.at(row);
            if (natural.empty || natural.bottom - natural.top > content() || top < contentTop(top) - 0.5
                || contentBottom(top) - top - emptyLine <= 0 || (!spaced && moves >= maxMoves)) {
                table.left[row] = true;
                for (int below = row; below < table.wanted.size(); ++below)
                    table.wanted[below] = -1;
                // What follows a row Qt tore stands where Qt puts it: read on.
                if (layoutKept && !spaced && table.wanted == table.placed)
                    continue;
                return row + 1;
            }
            plan(table, row, top - natural.top, true);
            if (table.wanted.at(row) < 0) {
                // Whole by its height alone, but not where Qt set it: moved by the layout's own.
                table.wanted[row] = gap(top, extent);
                table.measured[row] = true;
                if (!spaced)
                    ++moves;
            }
            return row;
        }
        return -1;
    }

    QTextDocument* document;
    QAbstractTextDocumentLayout* layout;
    const qreal pageHeight, topMargin, bottomMargin, unitsPerPixel;
    const int maxMoves;
    RowsKeptWhole::Stats_t& stats;
    qreal emptyLine = 0;
    int moves = 0;
    bool naturalRead = false;
    bool stale = false; // the pages need laying out again before anything is read
};

} // namespace

QList<RowsKeptWhole::Split_t> RowsKeptWhole::keepOnPages(QTextDocument* document, qreal pageHeight, qreal topMargin,
                                                         qreal bottomMargin, qreal unitsPerPixel, int maxMoves,
                                                         Stats_t* stats)
{
    Stats_t own;
    Stats_t& counted = stats ? *stats : own;
    QList<Split_t> split;
    if (pageHeight <= 0 || unitsPerPixel <= 0)
        return split;
    QList<QTextTable*> found;
    collectTables(document->rootFrame(), found);
    QList<Table_t> tables;
    for (QTextTable* table : std::as_const(found)) {
        const QTextTableFormat format = table->format();
        if (!format.hasProperty(markProperty))
            continue;
        Table_t marked;
        marked.table = table;
        marked.mark = format.property(markProperty).toInt();
        marked.headerRows = format.property(headerProperty).toInt() > 0 && table->rows() > 0 ? 1 : 0;
        const int rows = table->rows();
        marked.wanted = marked.placed = QList<qreal>(rows, -1);
        marked.measured = marked.left = QList<bool>(rows, false);
        marked.landingGuess = (format.border() + format.cellSpacing()) / unitsPerPixel;
        tables.append(marked);
    }
    if (tables.isEmpty())
        return split;
    Pages pages(document, pageHeight, topMargin, bottomMargin, unitsPerPixel, maxMoves, counted);
    pages.layOut();
    // Every table walked on each layout: a table's empty rows move only what
    // follows it, and a table whose place changed is walked again from its top.
    const qsizetype count = tables.size();
    QList<int> from(count, 0);
    QList<bool> done(count, false);
    QList<qreal> placedAt(count, std::numeric_limits<qreal>::quiet_NaN());
    // Each walk ends at a change, and each change settles a row for good or
    // the rows planned from the heights: the bound only ends a fault.
    for (int walks = 0; walks <= 2 * maxMoves + 4; ++walks) {
        bool walked = false;
        for (qsizetype t = 0; t < count && !pages.stale; ++t) {
            Table_t& table = tables[t];
            const Row_t first = pages.read(table, 0);
            if (!first.empty && !std::isnan(placedAt.at(t)) && std::abs(first.top - placedAt.at(t)) > 0.01) {
                // What stands above it changed: none of its rows is known to be whole there.
                from[t] = 0;
                done[t] = false;
                table.measured.fill(false);
            }
            placedAt[t] = first.empty ? std::numeric_limits<qreal>::quiet_NaN() : first.top;
            if (done.at(t))
                continue;
            from[t] = pages.walk(tables, table, from.at(t));
            done[t] = from.at(t) < 0;
            walked = walked || !done.at(t);
        }
        if (!walked && !pages.stale)
            break;
        for (Table_t& table : tables)
            pages.apply(table);
        pages.layOut();
    }
    for (const Table_t& table : std::as_const(tables))
        for (int row = 0; row < table.left.size(); ++row)
            if (table.left.at(row))
                split.append(Split_t{table.mark, row, table.headerRows});
    return split;
}
