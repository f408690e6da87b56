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

namespace {

const QString markPrefix = QStringLiteral("varnix-rows-whole-");
constexpr int markProperty = QTextFormat::UserProperty + 0x5257;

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

qreal topPadding(const QTextTable* table, const QTextTableCell& cell)
{
    const QTextTableCellFormat format = cell.format().toTableCellFormat();
    return format.hasProperty(QTextFormat::TableCellTopPadding) ? format.topPadding() : table->format().cellPadding();
}

Row_t rowOf(const QTextDocument* document, QTextTable* table, int row, qreal unitsPerPixel)
{
    QAbstractTextDocumentLayout* layout = document->documentLayout();
    Row_t extent;
    for (int column = 0; column < table->columns(); ++column) {
        const QTextTableCell cell = table->cellAt(row, column);
        if (!cell.isValid() || cell.row() != row || cell.column() != column)
            continue;
        const QTextBlock first = document->findBlock(cell.firstPosition());
        const QTextBlock last = document->findBlock(cell.lastPosition());
        if (!first.isValid() || !last.isValid())
            continue;
        const qreal top = layout->blockBoundingRect(first).top() - topPadding(table, cell) / unitsPerPixel;
        const qreal bottom = layout->blockBoundingRect(last).bottom();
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
    bool inTable = false;
    while (tags.next()) {
        if (tags.incompleteAt >= 0 || tags.closing)
            continue;
        if (tags.name == QLatin1String("table"))
            inTable = true;
        else if (inTable && (tags.name == QLatin1String("td") || tags.name == QLatin1String("th")))
            return html.left(tags.position) + QStringLiteral("<a name=\"%1%2\"></a>").arg(markPrefix).arg(mark)
                + html.mid(tags.position);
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
            bool ok = false;
            int mark = -1;
            for (qsizetype i = names.size() - 1; i >= 0; --i)
                if (names.at(i).startsWith(markPrefix)) {
                    mark = names.takeAt(i).mid(markPrefix.size()).toInt(&ok);
                }
            if (!ok)
                continue;
            QTextCursor cursor(document);
            cursor.setPosition(fragment.position());
            if (QTextTable* table = cursor.currentTable(); table && !table->format().hasProperty(markProperty)) {
                QTextTableFormat marked = table->format();
                marked.setProperty(markProperty, mark);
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

QList<RowsKeptWhole::Split_t> RowsKeptWhole::keepOnPages(QTextDocument* document, qreal pageHeight, qreal topMargin,
                                                         qreal bottomMargin, qreal unitsPerPixel, int maxMoves)
{
    QList<Split_t> split;
    if (pageHeight <= 0 || unitsPerPixel <= 0)
        return split;
    QList<QTextTable*> tables;
    collectTables(document->rootFrame(), tables);
    tables.erase(std::remove_if(tables.begin(), tables.end(),
                                [](const QTextTable* table) { return !table->format().hasProperty(markProperty); }),
                 tables.end());
    if (tables.isEmpty())
        return split;
    const qreal pageContent = pageHeight - topMargin - bottomMargin;
    QAbstractTextDocumentLayout* layout = document->documentLayout();
    // The empty row's own line, in type of 1 pt.
    QFont small = document->defaultFont();
    small.setPointSizeF(1);
    const qreal emptyLine = QFontMetricsF(small, layout->paintDevice()).height();
    // Rows left as they are, by table and row; the empty row put in last.
    QList<QPair<const QTextTable*, int>> left;
    const QTextTable* movedTable = nullptr;
    int spacer = -1;
    for (int moves = 0; moves <= maxMoves;) {
        layout->documentSize(); // lays it out
        QTextTable* table = nullptr;
        int row = -1;
        Row_t extent;
        for (QTextTable* candidate : std::as_const(tables)) {
            for (int r = 0; r < candidate->rows() && !table; ++r) {
                if ((candidate == movedTable && r == spacer)
                    || left.contains(qMakePair(static_cast<const QTextTable*>(candidate), r)))
                    continue;
                const Row_t at = rowOf(document, candidate, r, unitsPerPixel);
                if (at.empty)
                    continue;
                const qreal page = std::floor(at.top / pageHeight);
                const qreal contentTop = page * pageHeight + topMargin, contentBottom = contentTop + pageContent;
                if (at.top >= contentTop - 0.5 && at.bottom <= contentBottom + 0.5)
                    continue;
                table = candidate;
                row = r;
                extent = at;
            }
            if (table)
                break;
        }
        if (!table)
            break;
        const Split_t splitRow{table->format().property(markProperty).toInt(), row};
        // The row just moved is not whole yet: Qt did not set it so, and it stays as Qt breaks it.
        if (table == movedTable && row == spacer + 1) {
            table->removeRows(spacer, 1);
            movedTable = nullptr;
            left.append(qMakePair(static_cast<const QTextTable*>(table), spacer));
            split.append(Split_t{splitRow.mark, spacer});
            continue;
        }
        movedTable = nullptr;
        const qreal page = std::floor(extent.top / pageHeight);
        const qreal contentBottom = (page + 1) * pageHeight - bottomMargin;
        // An empty row that ends a little above the page's bottom: the row's
        // first lines then cross it, and Qt sets the row on the next page.
        const qreal gap = contentBottom - extent.top - emptyLine - extent.firstLine / 2;
        if (extent.bottom - extent.top > pageContent || extent.top < page * pageHeight + topMargin - 0.5
            || contentBottom - extent.top - emptyLine <= 0 || moves == maxMoves) {
            left.append(qMakePair(static_cast<const QTextTable*>(table), row));
            split.append(splitRow);
            continue;
        }
        table->insertRows(row, 1);
        for (int column = 0; column < table->columns(); ++column) {
            QTextTableCell cell = table->cellAt(row, column);
            QTextTableCellFormat format;
            format.setTopPadding(std::max<qreal>(0, gap) * unitsPerPixel);
            format.setBottomPadding(0);
            format.setLeftPadding(0);
            format.setRightPadding(0);
            // The cell's format is its first block's character format: its small type too.
            format.setFontPointSize(1);
            cell.setFormat(format);
        }
        // The rows of that table left as they are below it move down one.
        for (auto& [leftTable, leftRow] : left)
            if (leftTable == table && leftRow >= row)
                ++leftRow;
        movedTable = table;
        spacer = row;
        ++moves;
    }
    return split;
}
