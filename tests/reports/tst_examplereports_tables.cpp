// Run tables nested in user templates keep the margins and their rows whole
// (ExampleReportsFixture::keepTheSetMargins); tables too wide for their place
// are brought within the sheet or named. Run tables across page breaks:
// tst_examplereports_acrossa4 and _acrossletter.
#include "ExampleReportsFixture.h"
#include "TestMain.h"

class TestExampleReportsTables : public QObject, public ExampleReportsFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { openRuns(); }
    void cleanupTestCase() { closeRuns(); }

    void reportsKeepTheSetMargins_data() { keepTheSetMarginsRows(NestedRows); }
    void reportsKeepTheSetMargins() { keepTheSetMargins(); }

    // A run table placed where its columns cannot fit even in the smallest type
    // keeps the words of the columns it prints whole (those it leaves out the
    // notice names), a result table whose single run is wider than its
    // place is printed whole, and the preview says so above its pages (naming
    // the result table); one that fits says nothing, and a result table then
    // keeps every word on the sheet.
    void tableTooWideIsNoticed_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("tooWide");
        for (const char* command : {"run_table", "result_table"}) {
            QTest::addRow("%s across the page", command) << QString::fromLatin1(command) << false;
            QTest::addRow("%s in a narrow cell", command) << QString::fromLatin1(command) << true;
        }
    }

    void tableTooWideIsNoticed()
    {
        QFETCH(QString, command);
        QFETCH(bool, tooWide);
        VARNIX_REQUIRE_POPPLER();
        const QString placed = QStringLiteral("${%1}").arg(command);
        QVERIFY(writeTemplate(QStringLiteral("placed"),
                              tooWide ? QStringLiteral("<table width='200'><tr><td>%1</td></tr></table>").arg(placed)
                                      : placed));
        QString notice;
        bool above = false;
        QPageLayout printed;
        const QString pdf = print(QStringLiteral("placed"), &notice, false, nullptr, {}, &printed, &above);
        QVERIFY(!pdf.isEmpty());
        // Kept to be looked at.
        const QString tag
            = QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression("[^A-Za-z0-9]+"), "-");
        if (const QString folder = TestUtil::screenshotDir(); !folder.isEmpty())
            PopplerTools::page(pdf, 1, 60).save(QDir(folder).filePath(QStringLiteral("placed-%1.png").arg(tag)));
        QCOMPARE(!notice.isEmpty(), tooWide);
        // Where the user looks first.
        QCOMPARE(above, tooWide);
        const bool runTable = command == QLatin1String("run_table");
        if (tooWide && !runTable)
            QVERIFY2(notice.contains(QStringLiteral("result table with print id 0")), qPrintable(notice));
        const QList<QRectF> printable{printableArea(printed)};
        QStringList pageWords, outside;
        for (int page = 1; page <= PopplerTools::pageCount(pdf); ++page) {
            const QList<PopplerTools::Word_t> words = PopplerTools::words(pdf, page);
            for (const PopplerTools::Word_t& word : words)
                pageWords << word.text;
            outside << PopplerTools::wordsOutside(words, page, printable);
        }
        if (runTable) {
            // Less the columns the notice says it leaves out.
            static const QRegularExpression without(
                QStringLiteral("Printed without the columns (.*), as no more fits"));
            const QStringList leftOut
                = without.match(notice).captured(1).split(QStringLiteral(", "), Qt::SkipEmptyParts);
            const QStringList broken = brokenTexts(tableTexts(leftOut), pageWords);
            QVERIFY2(broken.isEmpty(), qPrintable(QStringLiteral("broken: ") + broken.join(QStringLiteral(", "))));
            return;
        }
        QVERIFY(!pageWords.isEmpty());
        // Kept whole, a table whose single run is too wide may run past the sheet.
        if (!tooWide)
            QVERIFY2(outside.isEmpty(), qPrintable(outside.mid(0, 20).join(QStringLiteral(", "))));
    }

    // Cells and tables a user template asks to be far wider than the page are
    // brought within the printable width, the sum across a row as well as
    // each one: every cell's text is on the sheet, and no word or ink stands
    // past a margin. A row that cannot be made narrow enough (1400 cells of a
    // digit each) prints what fits, and the notice names the table and the
    // columns cut.
    void wideCellsStayOnTheSheet_data()
    {
        QTest::addColumn<int>("size");      // QPageSize::PageSizeId
        QTest::addColumn<qreal>("margins"); // mm
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("texts"); // the cells' texts, one character each
        QTest::addColumn<bool>("fits");
        const auto cells = [](int count, const QString& attributes, QString* texts) {
            QString row;
            for (int i = 0; i < count; ++i) {
                const QChar digit(u'0' + i % 10);
                row += QStringLiteral("<td %1>%2</td>").arg(attributes, digit);
                texts->append(digit);
            }
            return row;
        };
        struct Variant_t
        {
            const char* tag;
            QString body;
            QString texts;
            bool fits;
        };
        QList<Variant_t> variants;
        {
            Variant_t v{"50 cells of width 1000000", {}, {}, true};
            v.body = QStringLiteral("<table border=1><tr>%1</tr></table>")
                         .arg(cells(50, QStringLiteral("width=1000000"), &v.texts));
            variants.append(v);
        }
        {
            Variant_t v{"1400 cells of width 1000000", {}, {}, false};
            v.body = QStringLiteral("<table border=1><tr>%1</tr></table>")
                         .arg(cells(1400, QStringLiteral("width=1000000"), &v.texts));
            variants.append(v);
        }
        {
            // Percentages of 60 each beside fixed widths, in a table of 1000 %.
            Variant_t v{"percent widths past 100 %", {}, {}, true};
            const QString percent = cells(10, QStringLiteral("width=60%"), &v.texts);
            v.body = QStringLiteral("<table border=1 width=1000%><tr>%1%2</tr></table>")
                         .arg(percent, cells(10, QStringLiteral("width=5000"), &v.texts));
            variants.append(v);
        }
        {
            Variant_t v{"nested table of wide cells", {}, QStringLiteral("ab"), true};
            v.body = QStringLiteral("<table border=1 cellpadding=4><tr><td>a</td><td><table border=1><tr>%1</tr>"
                                    "</table></td><td>b</td></tr></table>")
                         .arg(cells(30, QStringLiteral("width=1000000"), &v.texts));
            variants.append(v);
        }
        {
            Variant_t v{"table of width 5000", {}, {}, true};
            v.body
                = QStringLiteral("<table border=1 width=5000><tr>%1</tr></table>").arg(cells(10, QString(), &v.texts));
            variants.append(v);
        }
        const struct
        {
            const char* tag;
            QPageSize::PageSizeId size;
        } sheets[] = {{"A4", QPageSize::A4}, {"Letter", QPageSize::Letter}};
        for (const Variant_t& v : std::as_const(variants))
            for (const auto& sheet : sheets)
                for (qreal margins : {7.0, 20.0})
                    QTest::addRow("%s, %s, %g mm", v.tag, sheet.tag, margins)
                        << int(sheet.size) << margins << v.body << v.texts << v.fits;
    }

    void wideCellsStayOnTheSheet()
    {
        QFETCH(int, size);
        QFETCH(qreal, margins);
        QFETCH(QString, body);
        QFETCH(QString, texts);
        QFETCH(bool, fits);
        VARNIX_REQUIRE_POPPLER();
        QVERIFY(writeTemplate(QStringLiteral("cells"), body));
        QString notice;
        QPageLayout printed;
        const QString pdf
            = print(QStringLiteral("cells"), &notice, false, nullptr, {QPageSize::PageSizeId(size), margins}, &printed);
        QVERIFY(!pdf.isEmpty());
        const int pages = PopplerTools::pageCount(pdf);
        QVERIFY(pages >= 1);
        QString printedText = PopplerTools::text(pdf);
        printedText.remove(QRegularExpression(QStringLiteral("\\s")));
        if (!fits) {
            // What fits is printed, from the first cell on, and the notice says what is cut.
            QVERIFY2(printedText.startsWith(texts.left(20)), qPrintable(printedText.left(80)));
            QVERIFY2(notice.contains(QStringLiteral("1400 columns")) && notice.contains(QStringLiteral("right margin")),
                     qPrintable(notice));
            return;
        }
        QVERIFY2(!notice.contains(QStringLiteral("right margin")), qPrintable(notice));
        // Each cell's text once, wherever the reader puts it in its lines.
        std::sort(printedText.begin(), printedText.end());
        std::sort(texts.begin(), texts.end());
        QCOMPARE(printedText, texts);
        const QRectF printable = printableArea(printed);
        constexpr int dpi = 100;
        // Anti-aliasing spreads an edge over a pixel: ink may reach this far past a margin.
        constexpr qreal inkTolerance = 0.3;
        const QRectF sheet = printed.fullRect(QPageLayout::Millimeter);
        const QRectF inside = sheet.marginsRemoved(printed.margins(QPageLayout::Millimeter))
                                  .adjusted(-inkTolerance, -inkTolerance, inkTolerance, inkTolerance);
        QStringList outside, inked;
        for (int page = 1; page <= pages; ++page) {
            outside << PopplerTools::wordsOutside(PopplerTools::words(pdf, page), page, {printable});
            const QRect ink = inkedArea(PopplerTools::page(pdf, page, dpi));
            const QRectF reached(ink.left() * 25.4 / dpi, ink.top() * 25.4 / dpi, ink.width() * 25.4 / dpi,
                                 ink.height() * 25.4 / dpi);
            if (!ink.isEmpty() && !inside.contains(reached))
                inked << QStringLiteral("page %1: ink %2 mm from the left, %3 from the right edge")
                             .arg(page)
                             .arg(reached.left(), 0, 'f', 2)
                             .arg(sheet.width() - reached.right(), 0, 'f', 2);
        }
        QVERIFY2(outside.isEmpty(), qPrintable(outside.mid(0, 10).join(QStringLiteral(", "))));
        QVERIFY2(inked.isEmpty(), qPrintable(inked.join(QStringLiteral("; "))));
    }
};

VARNIX_TEST_MAIN(TestExampleReportsTables)
#include "tst_examplereports_tables.moc"
