/*
 * Feeds HTML through Qt's parser and checks what DocumentLengths and DocumentStructure make of the
 * resulting document. DocumentLengths::clamp changes the document in place and returns one text
 * per change. Without a page it holds each length to its own limit; with a page size it also
 * weighs lengths against the room they share, and some tests then lay the document out to measure
 * what is left. DocumentStructure::refusal is only asked for a reason, where an empty string means
 * accepted. Each test takes its rows from the _data function of the same name.
 */
#include "TestMain.h"

#include "reports/DocumentLengths.h"
#include "reports/DocumentStructure.h"
#include "reports/TemplateCommand.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>

#include <algorithm>

class TestDocumentLengths : public QObject
{
    Q_OBJECT

private slots:
    // Each kind of length the parser reads, whatever the HTML spells, comes
    // back within its limit; a second pass finds nothing left.
    void clamp_data()
    {
        QTest::addColumn<QString>("html");
        // The whole text of a change is compared: name, old value, arrow, new value. Numbers
        // appear with six significant digits, so 100000 stays as it is while 1000000 reads 1e+06.
        QTest::addColumn<QString>("change");
        const QString cell = QStringLiteral("<tr><td>x</td></tr>");
        // The reference &#49; is the digit 1, so the parser reads 1e9 although the source text
        // never spells that number. Only a check on the parsed document can see it.
        QTest::newRow("cellpadding from a reference") << QStringLiteral("<table cellpadding=\"&#49;e9\">") + cell
                + QStringLiteral("</table>") << QStringLiteral("cellpadding 1e+09 \u2192 2000");
        QTest::newRow("infinite cellspacing") << QStringLiteral("<table cellspacing=\"inf\">") + cell
                + QStringLiteral("</table>") << QStringLiteral("cellspacing inf \u2192 2000");
        // NaN compares false with both limits, so it needs a result of its own: 0, where infinity
        // goes to the upper limit.
        QTest::newRow("undefined border")
            << QStringLiteral("<table border=\"nan\">") + cell + QStringLiteral("</table>")
            << QStringLiteral("border nan \u2192 0");
        // Percentages have a limit of their own, 1000, where pixels have 2000.
        QTest::newRow("percentage width of a table") << QStringLiteral("<table width=\"1e9%\">") + cell
                + QStringLiteral("</table>") << QStringLiteral("width 1e+09 \u2192 1000");
        QTest::newRow("column width") << QStringLiteral("<table><tr><td width=\"1e9\">x</td></tr></table>")
                                      << QStringLiteral("column width 1e+09 \u2192 2000");
        // The shorthand sets the padding of all four sides; the row looks for the top one only.
        QTest::newRow("cell padding from a style sheet")
            << QStringLiteral("<style>td { padding: 1e9px }</style><table>") + cell + QStringLiteral("</table>")
            << QStringLiteral("padding-top 1e+09 \u2192 2000");
        // The outer table carries no excessive length, so the change is found only if clamp goes
        // down into nested tables.
        QTest::newRow("table in a table") << QStringLiteral("<table><tr><td><table cellpadding=\"1e9\">") + cell
                + QStringLiteral("</table></td></tr></table>")
                                          << QStringLiteral("cellpadding 1e+09 \u2192 2000");
        // The limit holds in both directions: a large negative length stops at -2000 and does not
        // become 0.
        QTest::newRow("negative margin of a paragraph") << QStringLiteral("<p style=\"margin-left: -1e9px\">x</p>")
                                                        << QStringLiteral("margin-left -1e+09 \u2192 -2000");
        QTest::newRow("font size in pixels") << QStringLiteral("<p style=\"font-size: 100000px\">x</p>")
                                             << QStringLiteral("font-size 100000 \u2192 2000");
        QTest::newRow("font size in points") << QStringLiteral("<p><span style=\"font-size: 1e6pt\">x</span></p>")
                                             << QStringLiteral("font-size 1e+06 \u2192 2000");
        QTest::newRow("line height") << QStringLiteral("<p style=\"line-height: 1e9px\">x</p>")
                                     << QStringLiteral("line-height 1e+09 \u2192 2000");
        // Indents count levels, not pixels. At Qt's default indent width of 40 pixels, 50 levels
        // make 2000 pixels.
        QTest::newRow("block indent levels") << QStringLiteral("<p style=\"-qt-block-indent: 1000000\">x</p>")
                                             << QStringLiteral("-qt-block-indent 1e+06 \u2192 50");
        QTest::newRow("list indent levels") << QStringLiteral("<ul style=\"-qt-list-indent: 100\"><li>x</li></ul>")
                                            << QStringLiteral("-qt-list-indent 100 \u2192 50");
        // Pictures may be larger than other lengths, up to 10000. The height of 20 is within the
        // limit and stays.
        QTest::newRow("picture beyond its limit")
            << QStringLiteral("<p><img src=\"a.png\" width=\"1e9\" height=\"20\"></p>")
            << QStringLiteral("width 1e+09 \u2192 10000");
    }

    void clamp()
    {
        QFETCH(QString, html);
        QFETCH(QString, change);
        QTextDocument document;
        document.setHtml(html);
        const QStringList changes = DocumentLengths::clamp(&document);
        QVERIFY2(changes.contains(change), qPrintable(changes.join(QStringLiteral(", "))));
        // removeDuplicates works in place and returns how many entries it removed, so 0 means that
        // no change is reported twice. The copy leaves the list itself alone.
        QStringList distinct = changes;
        QCOMPARE(distinct.removeDuplicates(), 0);
        QCOMPARE(DocumentLengths::clamp(&document), QStringList());
    }

    // Against a page, lengths within their limits that together would leave
    // the text no room (five nested tables at a cell padding of 2000 took
    // 50 s) are scaled down: along any path of nesting they take at most
    // DocumentLengths::pageShare of the page, and the text keeps the rest.
    void boundAgainstThePage_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("change");
        // Repeats the opening tags, then sets one paragraph, then repeats the closing tags, so the
        // paragraph lies inside all the levels. Its text is what the test searches for to measure
        // the room left.
        const auto nested = [](const QString& table, const QString& cell, int levels) {
            return QStringLiteral("<table width=\"100%\" %1><tr><td %2>").arg(table, cell).repeated(levels)
                + QStringLiteral("<p>marker</p>") + QStringLiteral("</td></tr></table>").repeated(levels);
        };
        // Each padding is within its own limit, but five of them take 10000 pixels on the left
        // side alone, on a page 794 wide.
        QTest::newRow("cell paddings of nested tables")
            << nested(QStringLiteral("cellpadding=\"2000\""), {}, 5) << "cellpadding 2000";
        QTest::newRow("cell spacing and borders")
            << nested(QStringLiteral("cellspacing=\"2000\" border=\"2000\""), {}, 3) << "cellspacing 2000";
        QTest::newRow("paddings of each cell")
            << nested({}, QStringLiteral("style=\"padding: 2000px\""), 5) << "padding-left 2000";
        QTest::newRow("table margins") << nested(QStringLiteral("style=\"margin: 2000px\""), {}, 4)
                                       << "margin-left 2000";
        // Lengths of different kinds add up here: the cell's padding, the paragraph's margin and
        // its first line indent all take from the same line.
        QTest::newRow("paragraph margins and indent")
            << QStringLiteral("<table width=\"100%\" cellpadding=\"300\"><tr><td><p style=\"margin-left: 2000px; "
                              "text-indent: 2000px\">marker</p></td></tr></table>")
            << "margin-left 2000";
        // 50 levels of 40 pixels are 2000 pixels, more than twice the width of the page, with no
        // table involved.
        QTest::newRow("list indent") << QStringLiteral("<ul style=\"-qt-list-indent: 50\"><li>marker</li></ul>")
                                     << "-qt-list-indent 50";
    }

    void boundAgainstThePage()
    {
        QFETCH(QString, html);
        QFETCH(QString, change);
        const QSizeF page(794, 1123); // A4 in pixels of 1/96 inch
        QTextDocument document;
        QTextCursor(&document).insertHtml(html);
        const QStringList changes = DocumentLengths::clamp(&document, page);
        // Only the start is compared, because the value a length is scaled down to depends on what
        // else lies on its path.
        QVERIFY2(std::any_of(changes.cbegin(), changes.cend(), [&](const QString& c) { return c.startsWith(change); }),
                 qPrintable(changes.join(QStringLiteral(", "))));
        document.setPageSize(page);
        // Asking for the size makes the layout finish; before that the marker's block may have no
        // lines to measure.
        document.documentLayout()->documentSize();
        QTextBlock marker = document.begin();
        while (marker.isValid() && marker.text() != QLatin1String("marker"))
            marker = marker.next();
        QVERIFY(marker.isValid() && marker.layout()->lineCount() > 0);
        // What the text must keep: the share of the page that the lengths may not take, less the
        // document's margin on both sides. At Qt's default margin of 4 that is 8 pixels less.
        const qreal room = page.width() * (1 - DocumentLengths::pageShare) - 2 * document.documentMargin();
        // The width of a line is the room it was given, not the length of the word in it, so the
        // short marker text is enough. One pixel is allowed for rounding.
        QVERIFY2(marker.layout()->lineAt(0).width() >= room - 1,
                 qPrintable(QString::number(marker.layout()->lineAt(0).width())));
        // Within the page nothing is left to change.
        QCOMPARE(DocumentLengths::clamp(&document, page), QStringList());
    }

    // Widths of tables and columns that add up to more than the page (each
    // within its limit) become shares of what the page leaves: every cell of
    // a row lies on the page, nested tables too, and the changes say so.
    // Widths that fit stay.
    void widthsWithinThePage_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("change"); // how a change starts; empty: none
        const auto cells = [](int count, const QString& attributes) {
            return QStringLiteral("<td %1>x</td>").arg(attributes).repeated(count);
        };
        // Both arguments are filled in at once, so a percent sign inside the attributes or the row
        // is not taken for a place marker.
        const auto table = [](const QString& attributes, const QString& row) {
            return QStringLiteral("<table border=\"1\" %1><tr>%2</tr></table>").arg(attributes, row);
        };
        QTest::newRow("50 columns of 2000")
            << table({}, cells(50, QStringLiteral("width=\"2000\""))) << QStringLiteral("column width 2000 \u2192 ");
        QTest::newRow("1400 columns of 2000")
            << table({}, cells(1400, QStringLiteral("width=\"2000\""))) << QStringLiteral("column width 2000 \u2192 ");
        // The shares alone come to 120 %, before the 4000 pixels of fixed width are added, so the
        // shares have to shrink too.
        QTest::newRow("shares beside fixed widths")
            << table({}, cells(2, QStringLiteral("width=\"60%\"")) + cells(2, QStringLiteral("width=\"2000\"")))
            << QStringLiteral("column width 60% \u2192 ");
        QTest::newRow("table of 2000") << table(QStringLiteral("width=\"2000\""), cells(3, {}))
                                       << QStringLiteral("width 2000 \u2192 100%");
        QTest::newRow("table of 1000 %") << table(QStringLiteral("width=\"1000%\""), cells(3, {}))
                                         << QStringLiteral("width 1000% \u2192 100%");
        // Both %1 are replaced by the same inner table, which gives two tables of 20000 pixels
        // side by side, in columns that name no width.
        QTest::newRow("nested tables beside each other") << table(
            {}, QStringLiteral("<td>%1</td><td>%1</td>").arg(table({}, cells(10, QStringLiteral("width=\"2000\"")))))
                                                         << QStringLiteral("column width 2000 \u2192 ");
        // The outer columns take 600 pixels and fit the page. The inner ones take 400 in a column
        // of 300, so they must be measured against that column and not against the page.
        QTest::newRow("nested table in a column of fixed width")
            << table({},
                     QStringLiteral("<td width=\"300\">%1</td><td width=\"300\">y</td>")
                         .arg(table({}, cells(2, QStringLiteral("width=\"200\"")))))
            << QStringLiteral("column width 200 \u2192 ");
        // 500 pixels of columns leave room for borders and spacing on a page of 794, so nothing
        // may be changed.
        QTest::newRow("fixed widths that fit") << table({}, cells(5, QStringLiteral("width=\"100\""))) << QString();
        // The margins beside a full width must not make the table count as too wide.
        QTest::newRow("table of 100 % with margins")
            << table(QStringLiteral("width=\"100%\" style=\"margin: 40px\""), cells(5, {})) << QString();
    }

    void widthsWithinThePage()
    {
        QFETCH(QString, html);
        QFETCH(QString, change);
        const QSizeF page(794, 1123); // A4 in pixels of 1/96 inch
        QTextDocument document;
        // Without a margin the text area is as wide as the page, so the right edge of a cell can
        // be compared with the page width directly.
        document.setDocumentMargin(0);
        QTextCursor(&document).insertHtml(html);
        const QStringList changes = DocumentLengths::clamp(&document, page);
        // An empty change demands that nothing is altered. Otherwise one change has to begin as
        // given and end in a percent sign, since widths that do not fit become shares.
        if (change.isEmpty())
            QCOMPARE(changes, QStringList());
        else
            QVERIFY2(std::any_of(changes.cbegin(), changes.cend(),
                                 [&](const QString& c) { return c.startsWith(change) && c.endsWith(u'%'); }),
                     qPrintable(changes.mid(0, 10).join(QStringLiteral(", "))));
        document.setPageSize(page);
        QAbstractTextDocumentLayout* layout = document.documentLayout();
        QStringList past;
        // A list of frames still to visit, starting at the root. Each frame taken adds its
        // children, so tables inside cells are reached as well. Frames that are not tables give a
        // null cast and skip the column loop.
        QList<QTextFrame*> frames{document.rootFrame()};
        while (!frames.isEmpty()) {
            QTextFrame* frame = frames.takeLast();
            frames.append(frame->childFrames());
            const auto* table = qobject_cast<QTextTable*>(frame);
            for (int column = 0; table && column < table->columns(); ++column) {
                // The first row is enough, as every table built above has just one. The rectangle
                // is in document coordinates, so cells of nested tables compare with the page in
                // the same way.
                const QRectF cell = layout->blockBoundingRect(table->cellAt(0, column).firstCursorPosition().block());
                if (cell.right() > page.width() + 0.5)
                    past << QStringLiteral("column %1 to %2").arg(column + 1).arg(cell.right());
            }
        }
        // Only 1400 columns of a letter each cannot fit: their content alone is wider.
        if (QByteArray(QTest::currentDataTag()).startsWith("1400"))
            return;
        QVERIFY2(past.isEmpty(), qPrintable(past.mid(0, 10).join(QStringLiteral(", "))));
    }

    // Type and its spacing are bounded against the page as well.
    void typeAgainstThePage_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("change");
        // 99.25 is 794 / 8, so the size is bounded by the width of the page.
        QTest::newRow("font size in pixels")
            << QStringLiteral("<p style=\"font-size: 2000px\">x</p>") << QStringLiteral("font-size 2000 \u2192 99.25");
        // 12.40625 is 794 / 64, or an eighth of the largest font size, and is rounded to six
        // digits in the text.
        QTest::newRow("letter spacing") << QStringLiteral("<p style=\"letter-spacing: 2000px\">x</p>")
                                        << QStringLiteral("letter-spacing 2000 \u2192 12.4063");
        // 198.5 is 794 / 4, twice the largest font size.
        QTest::newRow("fixed line height") << QStringLiteral("<p style=\"line-height: 2000px\">x</p>")
                                           << QStringLiteral("line-height 2000 \u2192 198.5");
    }

    void typeAgainstThePage()
    {
        QFETCH(QString, html);
        QFETCH(QString, change);
        QTextDocument document;
        QTextCursor(&document).insertHtml(html);
        const QStringList changes = DocumentLengths::clamp(&document, QSizeF(794, 1123));
        QVERIFY2(changes.contains(change), qPrintable(changes.join(QStringLiteral(", "))));
    }

    // The lengths a layout reads as whole numbers stay whole numbers.
    void integerLengthsStayIntegers()
    {
        QTextDocument document;
        document.setHtml(QStringLiteral("<p style=\"font-size: 100000px; -qt-block-indent: 1000000\">x</p>"));
        QVERIFY(!DocumentLengths::clamp(&document).isEmpty());
        const QTextBlock block = document.begin();
        const QVariant pixels = block.begin().fragment().charFormat().property(QTextFormat::FontPixelSize);
        // The type is checked before the value because toInt() would convert a double without
        // complaint, while QTextFormat::intProperty() returns 0 for a property that is not stored
        // as an integer. A clamped length stored as a double would then be read as 0.
        QCOMPARE(pixels.typeId(), int(QMetaType::Int));
        QCOMPARE(pixels.toInt(), int(TemplateCommand::maxLengthPixels));
        const QVariant levels = block.blockFormat().property(QTextFormat::BlockIndent);
        QCOMPARE(levels.typeId(), int(QMetaType::Int));
        QCOMPARE(levels.toInt(), 50);
    }

    // Real templates, lengths at their limits and a picture larger than a page
    // keep every length.
    void saneDocumentsStay_data()
    {
        QTest::addColumn<QString>("html");
        for (const char* name : {"report_graph_portrait.html", "report_graph_landscape.html",
                                 "report_table_portrait.html", "report_certificate_portrait.html"}) {
            QFile file(QStringLiteral(":/resources/report/") + QLatin1String(name));
            QVERIFY2(file.open(QIODevice::ReadOnly), name);
            QTest::newRow(name) << QString::fromUtf8(file.readAll());
        }
        // Together these lengths are far wider than a page. They stay because clamp is called
        // without a page here, so each is held only to its own limit, and a value equal to the
        // limit passes.
        QTest::newRow("lengths at their limits")
            << QStringLiteral("<table cellpadding=\"2000\" cellspacing=\"-2000\" width=\"1000%\"><tr>"
                              "<td style=\"padding: 2000px\"><img src=\"a.png\" width=\"10000\" height=\"10000\"></td>"
                              "</tr></table><p style=\"margin-left: -2000px; font-size: 2000px\">x</p>");
        QTest::newRow("picture larger than a page")
            << QStringLiteral("<p><img src=\"a.png\" width=\"9000\" height=\"6000\"></p>");
    }

    void saneDocumentsStay()
    {
        QFETCH(QString, html);
        QTextDocument document;
        document.setHtml(html);
        // Comparing the HTML before and after also finds a change that clamp made but did not
        // report.
        const QString before = document.toHtml();
        QCOMPARE(DocumentLengths::clamp(&document), QStringList());
        QCOMPARE(document.toHtml(), before);
    }

    // The limits on what the parser built: real templates and documents at
    // the limits pass, one beyond is refused naming the template.
    void structure_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("reason"); // empty: accepted
        for (const char* name :
             {"report_graph_portrait.html", "report_table_landscape.html", "report_certificate_portrait.html"}) {
            QFile file(QStringLiteral(":/resources/report/") + QLatin1String(name));
            QVERIFY2(file.open(QIODevice::ReadOnly), name);
            QTest::newRow(name) << QString::fromUtf8(file.readAll()) << QString();
        }
        // The tags are left open; the parser closes them at the end of the text.
        const auto nested
            = [](int levels) { return QStringLiteral("<table><tr><td>").repeated(levels) + QStringLiteral("x"); };
        QTest::newRow("tables nested to the limit") << nested(TemplateCommand::maxTableNesting) << QString();
        QTest::newRow("tables nested one deeper") << nested(TemplateCommand::maxTableNesting + 1) << "nests tables";
        const auto list = [](int items) {
            return QStringLiteral("<ul>") + QStringLiteral("<li>x</li>").repeated(items) + QStringLiteral("</ul>");
        };
        QTest::newRow("list items at the limit") << list(TemplateCommand::maxElements) << QString();
        QTest::newRow("list items beyond the limit") << list(TemplateCommand::maxElements + 1) << "elements";
        // All the pictures lie in a single paragraph, so counting paragraphs alone would miss
        // them.
        QTest::newRow("pictures in one paragraph beyond the limit") << QStringLiteral("<p>")
                + QStringLiteral("<img src=\"a.png\" width=\"1\" height=\"1\">")
                      .repeated(TemplateCommand::maxElements + 1) << "elements";
        const auto grid = [](int rows, int columns) {
            return QStringLiteral("<table>")
                + (QStringLiteral("<tr>") + QStringLiteral("<td>x</td>").repeated(columns)).repeated(rows)
                + QStringLiteral("</table>");
        };
        // Paragraphs and line breaks take a line each, as much as a line of text.
        const auto inCell = [](const QString& html) {
            return QStringLiteral("<table><tr><td>") + html + QStringLiteral("</td></tr></table>");
        };
        QTest::newRow("50000 empty lines in a cell")
            << inCell(QStringLiteral("<pre>") + QString(50000, QLatin1Char('\n')) + QStringLiteral("</pre>"))
            << "more text";
        // Together with the next row this brackets the limit: 190 lines in a cell pass and 2500 do
        // not, though neither holds any visible text.
        QTest::newRow("2500 line breaks in a cell") << inCell(QStringLiteral("<br>").repeated(2500)) << "more text";
        QTest::newRow("190 line breaks in a cell") << inCell(QStringLiteral("<br>").repeated(190)) << QString();
        // Type is costed at the size Qt gives it, size adjustments included.
        const QString text = QStringLiteral("Brake torque ").repeated(50000 / 13);
        // 50000 / 13 repeats of the 13 characters give 49998 characters. At normal size they are
        // accepted, which makes this the baseline for the rows below.
        QTest::newRow("50000 characters two tables deep") << inCell(inCell(text)) << QString();
        // The same text at the same depth, so the larger type alone leads to the refusal. The tag
        // doubles as the name of the row.
        for (const char* size :
             {"<font size=\"7\">", "<h1>", "<span style=\"font-size:xx-large\">", "<span style=\"font-size:24px\">"})
            QTest::newRow(size) << inCell(inCell(QLatin1String(size) + text)) << "more text";
        // 100 x 100 is 10000 cells and passes; one more row makes 10100 and is refused.
        QTest::newRow("cells at the limit") << grid(100, 100) << QString();
        QTest::newRow("cells beyond the limit") << grid(101, 100) << "cells";
    }

    void structure()
    {
        QFETCH(QString, html);
        QFETCH(QString, reason);
        QTextDocument document;
        QTextCursor(&document).insertHtml(html);
        // The name only has to come back in the message, so that a user can tell which template
        // was refused.
        const QString refusal = DocumentStructure::refusal(&document, QStringLiteral("report_x_portrait.html"));
        if (reason.isEmpty()) {
            QCOMPARE(refusal, QString());
            return;
        }
        QVERIFY2(refusal.contains(reason) && refusal.contains(QStringLiteral("report_x_portrait.html")),
                 qPrintable(refusal));
    }
};

VARNIX_TEST_MAIN(TestDocumentLengths)
#include "tst_documentlengths.moc"
