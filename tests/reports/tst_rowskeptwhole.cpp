// Tables whose rows stay whole on a page: every line of a row on one page and
// inside its margins, found in one pass over the table, and the notice naming
// a row too tall for a page as the reader counts it.
#include "PopplerTools.h"
#include "TestMain.h"
#include "TestUtil.h"

#include "lib/MessageCapture.h"
#include "reports/PrintDialog.h"
#include "reports/RowsKeptWhole.h"
#include "reports/DocumentStructure.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

#include <cmath>

namespace {

// A table of `rows` rows of `columns` cells, each of `lines` lines that say
// their row ("r12"), the row `tall` of `tallLines` lines, but for the cells
// after the first when `restLines` says; with a header row ("hd") of class
// header or none.
QString tableHtml(int rows, int columns, int lines, bool header, int tall = -1, int tallLines = 0, int restLines = -1)
{
    QString html = QStringLiteral("<table border='1' cellspacing='0' cellpadding='4'>");
    if (header) {
        html += QStringLiteral("<tr class='header'>");
        for (int column = 0; column < columns; ++column)
            html += QStringLiteral("<td>hd title %1</td>").arg(column);
        html += QStringLiteral("</tr>");
    }
    for (int row = 0; row < rows; ++row) {
        html += QStringLiteral("<tr>");
        for (int column = 0; column < columns; ++column) {
            QStringList cell;
            const int count = column > 0 && restLines >= 0 ? restLines : row == tall ? tallLines : lines;
            for (int line = 0; line < count; ++line)
                cell << QStringLiteral("r%1 line %2").arg(row).arg(line);
            html += QStringLiteral("<td>") + cell.join(QStringLiteral("<br>")) + QStringLiteral("</td>");
        }
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}

void collectTables(QTextFrame* frame, QList<QTextTable*>& tables)
{
    for (QTextFrame* child : frame->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(child))
            tables.append(table);
        collectTables(child, tables);
    }
}

// The rows (by the text their lines start with) some line of which is on
// another page than the row's first line or inside a page's margins, read
// off the document's layout line by line.
QStringList rowsNotWhole(QTextDocument* document, qreal pageHeight, qreal margin)
{
    QAbstractTextDocumentLayout* layout = document->documentLayout();
    QList<QTextTable*> tables;
    collectTables(document->rootFrame(), tables);
    QStringList torn;
    for (QTextTable* table : std::as_const(tables))
        for (int row = 0; row < table->rows(); ++row) {
            QString name;
            int firstPage = -1;
            bool whole = true;
            for (int column = 0; column < table->columns(); ++column) {
                const QTextTableCell cell = table->cellAt(row, column);
                for (QTextBlock block = document->findBlock(cell.firstPosition());
                     block.isValid() && block.position() <= cell.lastPosition(); block = block.next()) {
                    if (name.isEmpty())
                        name = block.text().section(QLatin1Char(' '), 0, 0);
                    const QRectF box = layout->blockBoundingRect(block);
                    for (int i = 0; i < block.layout()->lineCount(); ++i) {
                        const QTextLine line = block.layout()->lineAt(i);
                        const qreal top = box.top() + line.y(), bottom = top + line.height();
                        const int page = int(std::floor(top / pageHeight));
                        if (firstPage < 0)
                            firstPage = page;
                        const qreal pageTop = page * pageHeight;
                        if (page != firstPage || top < pageTop + margin - 0.5
                            || bottom > pageTop + pageHeight - margin + 0.5)
                            whole = false;
                    }
                }
            }
            // The empty rows the layout was given hold no text.
            if (!name.isEmpty() && !whole)
                torn << name;
        }
    return torn;
}

} // namespace

class TestRowsKeptWhole : public QObject
{
    Q_OBJECT

private slots:
    // Marked tables on pages of A4 at 96 dpi with margins of 20 mm, below a
    // paragraph: no row crosses a page break, but for the rows taller than a
    // page. The document is laid out a few times whatever the number of
    // pages, and each row read off a layout a few times.
    void rowsStayOnOnePage_data()
    {
        QTest::addColumn<QStringList>("tables"); // HTML, each marked
        QTest::addColumn<QStringList>("split");  // rows left as Qt breaks them, "mark:row"
        QTest::addColumn<QStringList>("torn");   // rows (their text) left over two pages
        QTest::addColumn<int>("layouts");        // at most
        QTest::newRow("250 rows of 7-line cells")
            << QStringList{tableHtml(250, 3, 7, true)} << QStringList{} << QStringList{} << 4;
        QTest::newRow("1000 rows of 2-line cells")
            << QStringList{tableHtml(1000, 4, 2, true)} << QStringList{} << QStringList{} << 4;
        QTest::newRow("5 rows of 7-line cells, one page")
            << QStringList{tableHtml(5, 3, 7, true)} << QStringList{} << QStringList{} << 1;
        // A row of 80 lines takes more than the 971 pixels between the margins.
        QTest::newRow("a row taller than a page among 120")
            << QStringList{tableHtml(120, 3, 7, true, 40, 80)} << QStringList{QStringLiteral("0:41")}
            << QStringList{QStringLiteral("r40")} << 7;
        QTest::newRow("two tables of 90 rows") << QStringList{tableHtml(90, 3, 7, true), tableHtml(90, 2, 5, false)}
                                               << QStringList{} << QStringList{} << 6;
    }

    void rowsStayOnOnePage()
    {
        QFETCH(QStringList, tables);
        QFETCH(QStringList, split);
        QFETCH(QStringList, torn);
        QFETCH(int, layouts);
        constexpr qreal width = 794, height = 1123, margin = 76;
        QString html = QStringLiteral("<p>Runs of the day</p>");
        for (qsizetype i = 0; i < tables.size(); ++i)
            html += RowsKeptWhole::marked(tables.at(i), int(i)) + QStringLiteral("<p>Below</p>");
        QTextDocument document;
        document.setPageSize(QSizeF(width, height));
        document.setHtml(html);
        QTextFrameFormat frame = document.rootFrame()->frameFormat();
        frame.setMargin(margin);
        document.rootFrame()->setFrameFormat(frame);
        RowsKeptWhole::takeMarks(&document);
        const int pages = document.pageCount();
        RowsKeptWhole::Stats_t stats;
        QElapsedTimer clock;
        clock.start();
        const QList<RowsKeptWhole::Split_t> found
            = RowsKeptWhole::keepOnPages(&document, height, margin, margin, 1, 256, &stats);
        const qint64 ms = clock.elapsed();
        QStringList named;
        for (const RowsKeptWhole::Split_t& row : found)
            named << QStringLiteral("%1:%2").arg(row.mark).arg(row.row);
        qInfo("%d pages before, %d after; %d layouts, %lld rows read, %lld ms", pages, document.pageCount(),
              stats.layouts, stats.rowsRead, ms);
        QCOMPARE(named, split);
        QCOMPARE(rowsNotWhole(&document, height, margin), torn);
        qsizetype rows = 0;
        for (const QString& table : std::as_const(tables))
            rows += table.count(QStringLiteral("<tr"));
        QVERIFY2(stats.layouts <= layouts, qPrintable(QString::number(stats.layouts)));
        QVERIFY2(stats.rowsRead <= 4 * rows, qPrintable(QStringLiteral("%1 of %2").arg(stats.rowsRead).arg(rows)));
        // Only against a hang: a layout of the 1000 rows takes some 0.3 s.
        QVERIFY2(ms < TestUtil::hangBoundMs(20000), qPrintable(QStringLiteral("%1 ms").arg(ms)));
    }

    // Printed, a row too tall for a page is named in what the preview tells
    // by its place as the reader counts it: "its header row" only for a
    // header, the rows below from 1. The other rows of the 250 stay whole on
    // the pages printed.
    void splitRowsAreNamed_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("split");
        const QString rows = QStringLiteral("<tr><td>r%1 a<br>b</td><td>c</td></tr>");
        QString tall;
        for (int line = 0; line < 90; ++line)
            tall += QStringLiteral("tall %1<br>").arg(line);
        const QString tallRow = QStringLiteral("<tr><td>%1</td><td>c</td></tr>").arg(tall);
        QTest::newRow("no header, its first row too tall")
            << QStringLiteral("<table>%1%2</table>").arg(tallRow, rows.arg(1))
            << QStringList{QStringLiteral("the table, row 1")};
        QTest::newRow("no header, its third row too tall")
            << QStringLiteral("<table>%1%2%3</table>").arg(rows.arg(1), rows.arg(2), tallRow)
            << QStringList{QStringLiteral("the table, row 3")};
        QTest::newRow("a header row too tall")
            << QStringLiteral("<table>%1%2</table>")
                   .arg(QString(tallRow).replace("<tr>", "<tr class='header'>"), rows.arg(1))
            << QStringList{QStringLiteral("the table, its header row")};
        QTest::newRow("a header of th cells, its second row too tall")
            << QStringLiteral("<table><tr><th>A</th><th>B</th></tr>%1%2</table>").arg(rows.arg(1), tallRow)
            << QStringList{QStringLiteral("the table, row 2")};
        // A report holds text of some 260 000 characters at most, a line break counting a line.
        QTest::newRow("250 rows of 7-line cells, header")
            << tableHtml(250, 2, 7, true, -1, 0, 1)
                   .replace(QStringLiteral("<table"), QStringLiteral("<p>Runs</p><table"))
            << QStringList{};
    }

    void splitRowsAreNamed()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, split);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString pdf = folder.filePath(QStringLiteral("rows.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
        MessageCapture capture;
        PrintDialog dialog(&printer);
        dialog.appendRowsKeptWhole(table, QStringLiteral("the table"));
        dialog.flushHtml();
        // Within the limits of what a report holds.
        QCOMPARE(DocumentStructure::refusal(dialog.builtCounts(), QString()), QString());
        QElapsedTimer clock;
        clock.start();
        dialog.printDocument(&printer);
        const qint64 ms = clock.elapsed();
        QCOMPARE(capture.errorCount(), 0);
        QCOMPARE(dialog.rowsSplit(), split);
        // Only against a hang: the 250 rows print in about a second.
        QVERIFY2(ms < TestUtil::hangBoundMs(20000), qPrintable(QStringLiteral("%1 ms").arg(ms)));
        if (!table.contains(QLatin1String("r249 ")))
            return;
        VARNIX_REQUIRE_POPPLER();
        // Each row's lines, all of its cells, on one page of the printed ones.
        const QStringList pages = PopplerTools::text(pdf).split(QLatin1Char('\f'));
        QVERIFY2(
            pages.size() > 10,
            qPrintable(
                QStringLiteral("%1 pages of text, %2 printed").arg(pages.size()).arg(PopplerTools::pageCount(pdf))));
        static const QRegularExpression rowLine(QStringLiteral("\\br(\\d+) line"));
        QMap<int, QList<int>> pagesOf;
        for (qsizetype page = 0; page < pages.size(); ++page)
            for (const QRegularExpressionMatch& match : rowLine.globalMatch(pages.at(page)))
                pagesOf[match.captured(1).toInt()].append(int(page));
        QCOMPARE(pagesOf.size(), 250);
        QStringList torn;
        for (auto it = pagesOf.cbegin(); it != pagesOf.cend(); ++it)
            if (it->size() != 7 + 1 || it->count(it->first()) != it->size())
                torn << QStringLiteral("r%1").arg(it.key());
        QVERIFY2(torn.isEmpty(), qPrintable(torn.join(QStringLiteral(", "))));
    }
};

VARNIX_TEST_MAIN(TestRowsKeptWhole)
#include "tst_rowskeptwhole.moc"
