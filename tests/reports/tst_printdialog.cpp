/*
 * Drives the print preview and checks it at both ends: the HTML it holds back and lays out, and
 * the PDF a real QPrinter writes from it. The tests queue paragraphs, page breaks, pictures and
 * plots, call flushHtml to turn the queue into document content, then print and read the file back
 * through PopplerTools as text, page count or rendered pixels. Tests that read a PDF back start
 * with VARNIX_REQUIRE_POPPLER. One temporary folder serves the whole run, so tests that print give
 * their files different names.
 */
#include "PopplerTools.h"
#include "TestMain.h"
#include "TestUtil.h"

#include "lib/MessageCapture.h"
#include "reports/PrintDialog.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <qcustomplot.h>

#include <memory>

namespace {
// Fixes the paper to A4 portrait, so that widths and page counts do not hang on the default
// printer of the machine. The dialogs below work with the raw pointer, so the printer is declared
// before the dialog and goes after it.
std::unique_ptr<QPrinter> makePdfPrinter(const QString& path)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(path);
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setPageOrientation(QPageLayout::Portrait);
    return printer;
}

// Four pages whose texts say which page they are.
void buildFourPages(PrintDialog& dialog)
{
    // The break goes in front of pages 2 to 4, three breaks for four pages, so no blank page
    // follows the last one.
    for (int page = 1; page <= 4; ++page) {
        if (page > 1)
            dialog.insertPageBreak();
        dialog.appendHtml(QStringLiteral("<p>PAGE%1</p>").arg(page));
    }
    dialog.flushHtml();
}

// Finds only sources in single quotes: "<img src='/tmp/a.png' width='5'>" gives "/tmp/a.png",
// while a tag with double quotes gives no entry.
QStringList imageSources(const QString& html)
{
    QStringList sources;
    QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("src='([^']+)'")).globalMatch(html);
    while (it.hasNext())
        sources.append(it.next().captured(1));
    return sources;
}

// Compares channel by channel, since a rendered page need not return the exact colour. With the
// default of 40, a green of (0, 200, 0) accepts a green channel of 160 to 240 and a red or blue of
// at most 40, so white cannot pass for it.
bool isNear(QRgb pixel, QColor color, int tolerance = 40)
{
    return qAbs(qRed(pixel) - color.red()) <= tolerance && qAbs(qGreen(pixel) - color.green()) <= tolerance
        && qAbs(qBlue(pixel) - color.blue()) <= tolerance;
}
} // namespace

class TestPrintDialog : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestUtil::TemporaryHome> home;
    // Removed with the PDFs in it when the test object goes.
    QTemporaryDir dir;

private slots:
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        QVERIFY(dir.isValid());
    }

    // A place depends only on what is open around the end of the pending
    // HTML (and on the style sheets): what lies closed before it, outside any
    // open table, leaves it where it is, and is not laid out again for it.
    void placeDependsOnWhatIsOpen_data()
    {
        // HTML left unclosed at its end; the width is measured at that open end.
        QTest::addColumn<QString>("open");
        QTest::addColumn<bool>("narrower"); // than the page's own place
        QTest::newRow("top of the page") << QString() << false;
        QTest::newRow("indented division") << QStringLiteral("<div style=\"margin-left: 200px\">") << true;
        QTest::newRow("list item") << QStringLiteral("<ul><li>item") << true;
        QTest::newRow("second cell of a half-page table")
            << QStringLiteral("<table width=\"50%\"><tr><td>first</td><td>") << true;
        QTest::newRow("cell of a table in a table")
            << QStringLiteral("<table><tr><td>x</td><td><table cellpadding=\"20\"><tr><td>") << true;
        QTest::newRow("style sheet for paragraphs")
            << QStringLiteral("<style>p { margin-left: 150px }</style>") << true;
    }

    void placeDependsOnWhatIsOpen()
    {
        QFETCH(QString, open);
        QFETCH(bool, narrower);
        // Nothing is painted on this printer, so it only lends the dialog its page.
        auto printer = makePdfPrinter(dir.filePath(QStringLiteral("place.pdf")));
        qint64 laidOut = 0; // by the last widthAfter
        // Builds a new dialog for each call, so that the width and the count come from this HTML
        // alone. The count is read after the width is asked for, because that request is what it
        // measures.
        const auto widthAfter = [&printer, &laidOut](const QString& html) {
            PrintDialog dialog(printer.get());
            dialog.appendHtml(html);
            const qreal width = dialog.pendingParagraphWidth(printer.get());
            laidOut = dialog.placeHtmlLaidOut();
            return width;
        };
        const qreal page = widthAfter(QString());
        const qreal alone = widthAfter(open);
        // Copied at once, because the next call of widthAfter overwrites laidOut.
        const qint64 aloneLaidOut = laidOut;
        // The count must be above zero, or the comparisons with it further down would also hold
        // for a counter that never moves.
        QVERIFY(alone > 0 && aloneLaidOut > 0);
        // One unit of slack keeps a rounding difference from counting as narrower.
        QCOMPARE(alone < page - 1, narrower);
        // The cell holds 200 times the ten characters "wide text ", so one copy is over 2000
        // characters and the 20 copies below over 40,000. Laying them out again would show clearly
        // in the count.
        const QString closed = QStringLiteral("<p>Brake torque</p><table border=\"1\"><tr><td>%1</td></tr></table>")
                                   .arg(QStringLiteral("wide text ").repeated(200));
        QCOMPARE(widthAfter(closed.repeated(20) + open), alone);
        QCOMPARE(laidOut, aloneLaidOut);

        // Each of many places after closed tables costs no more than the first
        // alone: the HTML laid out for it does not grow with what lies closed
        // before (the preview's own count of it).
        PrintDialog dialog(printer.get());
        QElapsedTimer clock;
        clock.start();
        // One dialog takes all rounds here, so its pending HTML grows to 500 closed tables, over a
        // million characters. Laying out everything pending for each place would make the total
        // grow with the square of the rounds.
        for (int i = 0; i < 100; ++i) {
            dialog.appendHtml(closed.repeated(5) + open);
            QCOMPARE(dialog.pendingParagraphWidth(printer.get()), alone);
            // One closing string serves each row that opens an element: it ends a list, a division
            // and tables nested two deep, and the end tags with no partner have no effect. Without
            // it the next round would start inside this one's cell or division and could be
            // measured narrower. A style sheet or an empty row leaves nothing open.
            if (!open.isEmpty() && !open.startsWith(QLatin1String("<style")))
                dialog.appendHtml(QStringLiteral("</ul></div></td></tr></table></td></tr></table>"));
        }
        QVERIFY2(dialog.placeHtmlLaidOut() <= 100 * aloneLaidOut,
                 qPrintable(QStringLiteral("%1 characters laid out for 100 places, %2 for the first alone")
                                .arg(dialog.placeHtmlLaidOut())
                                .arg(aloneLaidOut)));
        // Only ends a hang: the slowest row alone takes 0.1 s on two cores.
        QVERIFY2(clock.elapsed() < TestUtil::hangBoundMs(10000), qPrintable(QString::number(clock.elapsed())));
    }

    // The expected pixels are millimetres * dpi / 25.4, rounded: 100 mm at 96 dpi is 377.95, so
    // 378, and 50 mm at 150 dpi is 295.3, so 295. The expected oversampling fits the whole part of
    // 600 / dpi, so 96 dpi gives 6 and 120 dpi gives 5.
    void pictureSizes_data()
    {
        QTest::addColumn<QSize>("millimetres");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<int>("oversampling");
        QTest::newRow("96 dpi") << QSize(100, 50) << 96 << QSize(378, 189) << 6;
        QTest::newRow("150 dpi") << QSize(100, 50) << 150 << QSize(591, 295) << 4;
        QTest::newRow("300 dpi") << QSize(190, 100) << 300 << QSize(2244, 1181) << 2;
        // Here 600 / 601 has a whole part of 0, but the factor must stay at 1 or more: a picture
        // drawn at 0 times its size would have no pixels.
        QTest::newRow("601 dpi still draws") << QSize(10, 10) << 601 << QSize(237, 237) << 1;
        // A side of zero stays zero and is not raised to one pixel; the other side is still
        // converted, 20 * 120 / 25.4 = 94.5, just under the half, to 94.
        QTest::newRow("zero side") << QSize(0, 20) << 120 << QSize(0, 94) << 5;
    }

    void pictureSizes()
    {
        QFETCH(QSize, millimetres);
        QFETCH(int, dpi);
        QFETCH(QSize, pixels);
        QFETCH(int, oversampling);
        QCOMPARE(PrintDialog::pixelSize(millimetres, dpi), pixels);
        QCOMPARE(PrintDialog::oversampling(dpi), oversampling);
    }

    void imageTagAndTemporaryFile()
    {
        QPrinter printer;
        // Declared outside the block, so that the path is still known once the dialog is destroyed
        // and the file can be looked for.
        QString source;
        {
            PrintDialog dialog(&printer);
            QPaintDevice* device = dialog.document()->documentLayout()->paintDevice();
            QVERIFY(device);
            // The width and height in the tag are in pixels of the layout device, so the numbers
            // expected below hold only at 96 dpi.
            if (device->logicalDpiX() != 96)
                QSKIP("layout device is not 96 dpi here");
            QImage image(40, 20, QImage::Format_RGB32);
            image.fill(Qt::red);
            dialog.insertImage(image, QSize(100, 50), 96);
            const QString html = dialog.pendingText();
            QVERIFY2(html.contains(QStringLiteral("width='378' height='189'>")), qPrintable(html));
            const QStringList sources = imageSources(html);
            QCOMPARE(sources.size(), 1);
            source = sources.first();
            const QFileInfo info(source);
            QCOMPARE(info.absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
            QVERIFY(info.fileName().startsWith(QStringLiteral("Varnix.")));
            QVERIFY(info.fileName().endsWith(QStringLiteral(".png")));
            // Masks out the owner's bits and compares the rest with none: neither the group nor
            // others may read or write the file.
            QCOMPARE(info.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                     QFile::Permissions());
            // A tag at 120 dpi still gives the picture its millimetre size on the 96 dpi layout.
            dialog.insertImage(image, QSize(100, 50), 120);
            QVERIFY(dialog.pendingText().contains(QStringLiteral("width='378' height='189'>")));
            // Written in the background: complete once the preview waits for them (as printing does).
            dialog.flushHtml();
            dialog.finishPictureFiles();
            QCOMPARE(QImage(source).size(), QSize(40, 20));
            // The fast compression keeps every pixel.
            QCOMPARE(QImage(source).convertToFormat(QImage::Format_RGB32), image);
        }
        QVERIFY2(!QFile::exists(source), "temporary picture outlived the preview");
    }

    // A failure is told once for each build of the document: two failed inserts give one message,
    // and after clearDocument a third insert brings the count to 2.
    void unwritableTemporaryFolder()
    {
        // A regular file as the temporary folder: nothing can be created in it, whoever runs the test.
        const QString blocker = dir.filePath(QStringLiteral("blocker"));
        {
            // The inner block closes the file before its path is used as a folder.
            QFile file(blocker);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const QByteArray previous = qgetenv("TMPDIR");
        // On Unix, Qt takes the temporary folder from TMPDIR, so it has to be set before the first
        // picture is inserted. The variable belongs to the whole process, which is why the old
        // value is kept.
        qputenv("TMPDIR", QFile::encodeName(blocker));
        MessageCapture capture;
        QPrinter printer;
        {
            PrintDialog dialog(&printer);
            QImage image(4, 4, QImage::Format_RGB32);
            image.fill(Qt::red);
            dialog.insertImage(image, QSize(10, 10), 96);
            dialog.insertImage(image, QSize(10, 10), 96);
            QVERIFY(!dialog.pendingText().contains(QStringLiteral("<img")));
            QCOMPARE(capture.errorCount(), 1);
            QVERIFY(capture.lastText().contains(blocker));
            // The next rebuild tells the user again.
            dialog.clearDocument();
            dialog.insertImage(image, QSize(10, 10), 96);
            QCOMPARE(capture.errorCount(), 2);
        }
        // An unset variable reads as an empty array, so empty means removing it again and not
        // leaving an empty value behind.
        if (previous.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", previous);
    }

    void pageRange_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QList<int>>("pages");
        // A range of 0 to 0 is how QPrinter says that no range was set.
        QTest::newRow("0-0 all") << 0 << 0 << QList<int>{1, 2, 3, 4};
        QTest::newRow("1-3") << 1 << 3 << QList<int>{1, 2, 3};
        // The end lies beyond the document and is cut back to its last page; a start beyond it, as
        // in the next row, prints nothing.
        QTest::newRow("2-99") << 2 << 99 << QList<int>{2, 3, 4};
        QTest::newRow("5-9 nothing") << 5 << 9 << QList<int>{};
    }

    void pageRange()
    {
        VARNIX_REQUIRE_POPPLER();
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QList<int>, pages);
        // The range is part of the name, so a row cannot read the PDF of another row.
        const QString pdf = dir.filePath(QStringLiteral("range_%1_%2.pdf").arg(from).arg(to));
        auto printer = makePdfPrinter(pdf);
        printer->setFromTo(from, to);
        PrintDialog dialog(printer.get());
        buildFourPages(dialog);
        // Must be announced before printing. QtTest also fails a test whose announced message
        // never comes, so this checks that the empty range is logged.
        if (pages.isEmpty())
            QTest::ignoreMessage(QtDebugMsg,
                                 QRegularExpression(QStringLiteral("Requested to print page out of range")));
        dialog.printDocument(printer.get());
        const QString text = PopplerTools::text(pdf);
        if (pages.isEmpty()) {
            QVERIFY2(!text.contains(QStringLiteral("PAGE")), qPrintable(text));
            return;
        }
        QCOMPARE(PopplerTools::pageCount(pdf), int(pages.size()));
        // A form feed parts the pages in the text, so index i is the i-th printed page. For the
        // range 2-99, index 0 must hold PAGE2.
        const QStringList printed = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        for (int i = 0; i < pages.size(); ++i)
            QVERIFY2(printed.value(i).contains(QStringLiteral("PAGE%1").arg(pages.at(i))), qPrintable(text));
        // The preview's own document keeps its screen layout.
        QVERIFY(dialog.document()->documentLayout()->paintDevice() != printer.get());
    }

    // The print layout is kept between prints only while the document and the page stay.
    void printLayoutFollowsDocumentAndPage()
    {
        VARNIX_REQUIRE_POPPLER();
        const QString pdf = dir.filePath(QStringLiteral("relayout.pdf"));
        auto printer = makePdfPrinter(pdf);
        PrintDialog dialog(printer.get());
        // Enough lines that A6, with a sixteenth of the side-by-side room of A2 and a quarter of
        // the area of A4, needs more pages than A4.
        for (int line = 0; line < 60; ++line)
            dialog.appendHtml(QStringLiteral("<p>LINE%1</p>").arg(line));
        dialog.flushHtml();
        dialog.printDocument(printer.get());
        const int a4Pages = PopplerTools::pageCount(pdf);
        QVERIFY(a4Pages >= 1);
        // Added after a print, so a layout kept from that print would lack this line.
        dialog.appendHtml(QStringLiteral("<p>LATER</p>"));
        dialog.flushHtml();
        dialog.printDocument(printer.get());
        QVERIFY(PopplerTools::text(pdf).contains(QStringLiteral("LATER")));
        // Only the paper changes now, not the document: a layout kept for A4 would give the same
        // page count again.
        printer->setPageSize(QPageSize(QPageSize::A6));
        dialog.printDocument(printer.get());
        QVERIFY2(PopplerTools::pageCount(pdf) > a4Pages, qPrintable(QString::number(PopplerTools::pageCount(pdf))));
        QVERIFY(PopplerTools::text(pdf).contains(QStringLiteral("LATER")));
    }

    void backgroundOnItsPageOnly()
    {
        VARNIX_REQUIRE_POPPLER();
        const QString pdf = dir.filePath(QStringLiteral("background.pdf"));
        auto printer = makePdfPrinter(pdf);
        PrintDialog dialog(printer.get());
        dialog.appendHtml(QStringLiteral("<p>first</p>"));
        dialog.insertPageBreak();
        dialog.appendHtml(QStringLiteral("<p>second</p>"));
        dialog.flushHtml();
        QImage green(20, 30, QImage::Format_RGB32);
        green.fill(QColor(0, 200, 0));
        // Pages count from 0 here and from 1 in PopplerTools::page, so this is the page read back
        // as 1.
        dialog.setBackgroundImage(green, 0);
        QImage red = green;
        red.fill(Qt::red);
        // The document has two pages; a picture for index 5 must neither add a page nor land on an
        // existing one.
        dialog.setBackgroundImage(red, 5); // beyond the last page
        dialog.printDocument(printer.get());
        QCOMPARE(PopplerTools::pageCount(pdf), 2);
        const QImage first = PopplerTools::page(pdf, 1);
        const QImage second = PopplerTools::page(pdf, 2);
        QVERIFY(!first.isNull() && !second.isNull());
        // The single short line stands at the top of the page, so the middle shows the background
        // alone.
        const QPoint middle(first.width() / 2, first.height() / 2);
        QVERIFY(isNear(first.pixel(middle), QColor(0, 200, 0)));
        QVERIFY(isNear(second.pixel(middle), Qt::white));
    }

    void styleSheetEndsAtPageBreak()
    {
        VARNIX_REQUIRE_POPPLER();
        const QString pdf = dir.filePath(QStringLiteral("style.pdf"));
        auto printer = makePdfPrinter(pdf);
        PrintDialog dialog(printer.get());
        dialog.appendHtml(QStringLiteral("<style>p { color: #ff0000; }</style><p>REDTEXT</p>"));
        dialog.insertPageBreak();
        dialog.appendHtml(QStringLiteral("<p>PLAINTEXT</p>"));
        dialog.flushHtml();
        QColor red, plain;
        // Reads the colour from the document, where the format of a block's first fragment tells
        // which style rule reached it.
        for (QTextBlock block = dialog.document()->begin(); block.isValid(); block = block.next()) {
            if (block.text() == QLatin1String("REDTEXT"))
                red = block.begin().fragment().charFormat().foreground().color();
            if (block.text() == QLatin1String("PLAINTEXT"))
                plain = block.begin().fragment().charFormat().foreground().color();
        }
        QCOMPARE(red, QColor(255, 0, 0));
        QVERIFY(plain != QColor(255, 0, 0));
        dialog.printDocument(printer.get());
        QCOMPARE(PopplerTools::pageCount(pdf), 2);
        const QStringList pages = PopplerTools::text(pdf).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QVERIFY(pages.value(0).contains(QStringLiteral("REDTEXT")));
        QVERIFY(pages.value(1).contains(QStringLiteral("PLAINTEXT")));
    }

    void colorMapRenderedWhereTheTagStands()
    {
        VARNIX_REQUIRE_POPPLER();
        const QString pdf = dir.filePath(QStringLiteral("plot.pdf"));
        auto printer = makePdfPrinter(pdf);
        PrintDialog dialog(printer.get());
        QCustomPlot plot;
        // A solid blue lets the plot be found and measured by counting pixels.
        plot.setBackground(QBrush(QColor(0, 0, 255)));
        dialog.appendHtml(QStringLiteral("<p>above</p>"));
        dialog.insertColorMap(&plot, QSize(100, 50), 96);
        dialog.flushHtml();
        QVERIFY(dialog.document()->toHtml().contains(QStringLiteral("<img")));
        dialog.printDocument(printer.get());
        // Rendered at 50 dpi, the same 50 that pxPerMm divides below; the two have to change
        // together.
        const QImage page = PopplerTools::page(pdf, 1, 50);
        QVERIFY(!page.isNull());
        // 100 x 50 mm, centred across the page.
        const double pxPerMm = 50 / 25.4;
        int blue = 0;
        qint64 xSum = 0;
        for (int y = 0; y < page.height(); ++y) {
            for (int x = 0; x < page.width(); ++x) {
                if (isNear(page.pixel(x, y), QColor(0, 0, 255))) {
                    ++blue;
                    xSum += x;
                }
            }
        }
        // At 1.97 pixels per millimetre the plot is 196.9 by 98.4 pixels, about 19,375. The tenth
        // allowed either way leaves room for axes and grid drawn over the blue and for blended
        // edges.
        const double expected = 100 * pxPerMm * 50 * pxPerMm;
        QVERIFY2(qAbs(blue - expected) < 0.1 * expected, qPrintable(QString::number(blue)));
        // The mean x of the blue pixels is the plot's centre. A4 is about 413 pixels wide here, so
        // it must lie within 21 of 207. The check above has already ruled out a count of zero,
        // which would divide by zero.
        QVERIFY(qAbs(double(xSum) / blue - page.width() / 2.0) < 0.05 * page.width());
    }
};

VARNIX_TEST_MAIN(TestPrintDialog)
#include "tst_printdialog.moc"
