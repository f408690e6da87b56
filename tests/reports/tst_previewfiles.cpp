/*
 * Drives a PrintDialog against real output, checking its image button, the PDFs it prints and the
 * pictures it saves. Each test builds its own QPrinter and dialog, fills the dialog with HTML,
 * then prints or saves and reads the result back through PopplerTools or QImage. The tests share
 * one temporary directory, so the pictures they save there have different names. The file dialog
 * is replaced by a callback in the test that needs one, and it is removed again after each test.
 */
#include "PopplerTools.h"
#include "TestMain.h"
#include "TestUtil.h"

#include "app/paths/PathSaver.h"
#include "lib/MessageCapture.h"
#include "reports/PrintDialog.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <memory>

class TestPreviewFiles : public QObject
{
    Q_OBJECT

private:
    // Created in initTestCase rather than with the object, and kept until the test object is
    // destroyed, so the tests all run under it.
    std::unique_ptr<TestUtil::TemporaryHome> home;
    QTemporaryDir dir;

    static void fill(PrintDialog& dialog)
    {
        dialog.appendHtml(QStringLiteral("<h1>Preview output check</h1><p>Brake torque 123.4 Nm</p>"));
        dialog.flushHtml();
    }

private slots:
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        QVERIFY(dir.isValid());
    }

    // The callback set by saveAsImage holds references to that call's local variables, so it must
    // be gone before a later test could open a file dialog. Qt Test also runs this after each data
    // row and after a failed check that left the test early.
    void cleanup() { PathSaver::setFileDialogRunner({}); }

    void toolbarHasImageButton()
    {
        QPrinter printer;
        PrintDialog dialog(&printer);
        auto* toolbar = dialog.findChild<QToolBar*>();
        QVERIFY(toolbar);
        // The button is found by its object name, so renaming it in the dialog breaks this lookup.
        auto* button = toolbar->findChild<QToolButton*>(QStringLiteral("saveAsImageButton"));
        QVERIFY(button);
        QCOMPARE(button->toolTip(), QString("Save as image"));
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    }

    void pdfInPrivateFolder()
    {
        VARNIX_REQUIRE_POPPLER();
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageSize(QPageSize(QPageSize::A4));
        const QString earlier = dir.filePath(QStringLiteral("chosen.pdf"));
        // Printing to PDF has to use its own path and then put this one back; the check after
        // printToPdf compares the printer's file name with it.
        printer.setOutputFileName(earlier);
        // Declared outside the block so that the path can still be checked once the dialog, whose
        // destruction must remove the PDF, is gone.
        QString path;
        {
            PrintDialog dialog(&printer);
            fill(dialog);
            path = dialog.printToPdf();
            QCOMPARE(QFileInfo(path).fileName(), QString("Varnix-report.pdf"));
            QCOMPARE(printer.outputFileName(), earlier);
            const QFileInfo folder(QFileInfo(path).absolutePath());
            // The PDF's folder must sit directly in the system's temporary directory, and the next
            // check wants no read or enter permission for group and others.
            QCOMPARE(folder.absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
            QCOMPARE(folder.permissions() & (QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther),
                     QFile::Permissions());
            QCOMPARE(PopplerTools::pageCount(path), 1);
            // A4 is 210 mm wide, and 210 / 25.4 * 72 is about 595.28 points. Comparing only the
            // start leaves the decimals open.
            QVERIFY2(PopplerTools::pageSize(path).startsWith(QStringLiteral("595")),
                     qPrintable(PopplerTools::pageSize(path)));
            QVERIFY(PopplerTools::text(path).contains(QStringLiteral("Brake torque 123.4 Nm")));
            // A second PDF replaces the first with its folder.
            const QString second = dialog.printToPdf();
            QVERIFY(!second.isEmpty());
            QVERIFY(!QFile::exists(path));
            path = second;
            QVERIFY(QFile::exists(path));
        }
        QVERIFY2(!QFile::exists(path), "report PDF outlived the preview");
    }

    // The report engine fills the document anew on every paint request; a
    // picture saved in between must not change what the next fill lays out.
    void savingAnImageKeepsThePages_data()
    {
        QTest::addColumn<bool>("imageFirst");
        QTest::newRow("print, then image") << false;
        QTest::newRow("image, then print") << true;
    }

    void savingAnImageKeepsThePages()
    {
        VARNIX_REQUIRE_POPPLER();
        QFETCH(bool, imageFirst);
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageSize(QPageSize(QPageSize::A4));
        PrintDialog dialog(&printer);
        QImage graph(600, 300, QImage::Format_RGB32);
        graph.fill(Qt::darkRed);
        // Stands in for one paint request: it empties the document first, or the pages would pile
        // up, and the page break makes two pages.
        auto refill = [&dialog, &graph] {
            dialog.clearDocument();
            dialog.appendHtml(QStringLiteral("<p>Page one</p>"));
            dialog.insertImage(graph, QSize(160, 100), 120);
            dialog.insertPageBreak();
            dialog.appendHtml(QStringLiteral("<p>Page two</p>"));
            dialog.insertImage(graph, QSize(160, 100), 120);
            dialog.flushHtml();
        };
        const QString png = dir.filePath(QStringLiteral("between.png"));
        refill();
        // With imageFirst the order is fill, image, fill, print, fill, print; otherwise it is
        // fill, fill, print, image, fill, print. Either way a fill and a print follow the image,
        // and both prints must give two pages.
        if (imageFirst)
            QVERIFY(dialog.saveImage(png, 100));
        refill();
        const int pages = PopplerTools::pageCount(dialog.printToPdf());
        QCOMPARE(pages, 2);
        if (!imageFirst)
            QVERIFY(dialog.saveImage(png, 100));
        refill();
        QCOMPARE(PopplerTools::pageCount(dialog.printToPdf()), pages);
        QVERIFY(!QImage(png).isNull());
    }

    // The picture starts where the page's background does (inside the print
    // margins): the text must sit on it where it sits on the printed page.
    void savedImagePlacesTextAsThePrint()
    {
        VARNIX_REQUIRE_POPPLER();
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
        PrintDialog dialog(&printer);
        // The margins move the red cell away from the corner, and the image of zero width gives it
        // height without covering the colour.
        dialog.appendHtml(QStringLiteral("<table style='margin-left: 150px; margin-top: 100px;' cellspacing='0'>"
                                         "<tr><td bgcolor='#ff0000' width='120'><img src='' width='0' height='80'>"
                                         "</td></tr></table>"));
        dialog.flushHtml();
        // Scans row by row, so the first hit is the cell's top left corner. The limits allow for
        // slight colour shifts but pass over blended edge pixels such as (255, 128, 128). Without
        // a hit it returns (-1, -1).
        const auto firstRed = [](const QImage& image) {
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QRgb p = image.pixel(x, y);
                    if (qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60)
                        return QPoint(x, y);
                }
            return QPoint(-1, -1);
        };
        constexpr int dpi = 100;
        const QString png = dir.filePath(QStringLiteral("placed.png"));
        QVERIFY(dialog.saveImage(png, dpi));
        const QPoint inImage = firstRed(QImage(png));
        const QPoint onPage = firstRed(PopplerTools::page(dialog.printToPdf(), 1, dpi));
        QVERIFY(inImage.x() >= 0 && onPage.x() >= 0);
        // 12 mm at 100 dpi is 47.24, rounded to 47 pixels.
        const int margin = qRound(12 / 25.4 * dpi);
        // A corner at (200, 150) on the page belongs at (153, 103) in the picture. The two offsets
        // are added, so 2 and 1 pass but 2 and 2 fail.
        QVERIFY2((onPage - QPoint(margin, margin) - inImage).manhattanLength() <= 3,
                 qPrintable(QStringLiteral("image (%1, %2), page (%3, %4), margin %5")
                                .arg(inImage.x())
                                .arg(inImage.y())
                                .arg(onPage.x())
                                .arg(onPage.y())
                                .arg(margin)));
    }

    void saveAsImage_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("saved");
        QTest::newRow("png") << QString("report picture.png") << true;
        QTest::newRow("missing folder") << QString("no such folder/report.png") << false;
        // An empty name stands for the user closing the file dialog without a choice.
        QTest::newRow("cancelled") << QString() << false;
    }

    void saveAsImage()
    {
        QFETCH(QString, name);
        QFETCH(bool, saved);
        // filePath of an empty name would give the directory itself, so the empty case is kept
        // apart for the callback to recognise.
        const QString target = name.isEmpty() ? QString() : dir.filePath(name);
        QStringList proposed;
        QString caption;
        // Takes the place of the user: it notes what the dialog proposes before selecting another
        // file, then accepts or rejects.
        PathSaver::setFileDialogRunner([&](QFileDialog& fileDialog) {
            proposed = fileDialog.selectedFiles();
            caption = fileDialog.windowTitle();
            if (target.isEmpty())
                return int(QDialog::Rejected);
            fileDialog.selectFile(target);
            return int(QDialog::Accepted);
        });
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageSize(QPageSize(QPageSize::A4));
        MessageCapture capture;
        PrintDialog dialog(&printer);
        fill(dialog);
        dialog.slot_printToImage();
        QCOMPARE(caption, QString("Save report as image"));
        QCOMPARE(proposed.size(), 1);
        QCOMPARE(QFileInfo(proposed.first()).fileName(), QString("report.png"));
        QCOMPARE(QFile::exists(target), saved);
        // Only a chosen file that could not be written is an error to report. Cancelling must stay
        // silent, so it expects no message.
        const bool refused = !saved && !target.isEmpty();
        QCOMPARE(capture.errorCount(), refused ? 1 : 0);
        if (refused)
            QVERIFY2(capture.lastText().contains(target), qPrintable(capture.lastText()));
        if (saved) {
            // The document's text is on the white picture.
            const QImage picture = QImage(target).convertToFormat(QImage::Format_RGB32);
            QVERIFY(!picture.isNull());
            QVERIFY(picture.pixelColor(0, 0) == Qt::white);
            // Counts pixels darker than grey 100; more than 50 of them show that text was drawn
            // and the picture is not just blank paper.
            int dark = 0;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    dark += qGray(picture.pixel(x, y)) < 100 ? 1 : 0;
            QVERIFY(dark > 50);
        }
    }
};

VARNIX_TEST_MAIN(TestPreviewFiles)
#include "tst_previewfiles.moc"
