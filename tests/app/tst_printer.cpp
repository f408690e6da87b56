/*
 * Checks how printer settings are stored and applied again, using real QPrinter objects and no
 * dialog. savePrinterSettings() writes page size, margins, orientation and colour mode under
 * "Printer/..." and remembers the folder of the output file. loadPrinterSettings() puts these on
 * another printer and builds its output path from that folder and a document name, which a
 * callback may supply. The longest test drops the settings object in between, so the values must
 * come from the file, and then measures a PDF made with them.
 */
#include "TestMain.h"
#include "app/MySettings.h"
#include "app/paths/PathSaver.h"

#include "TestUtil.h"

#include <QDir>
#include <QFileInfo>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>
#include <memory>

class TestPrinterSettings : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestUtil::TemporaryHome> m_home;

    // Asks PathSaver each time, so it shows the folder left by the latest save. Printer settings
    // and print dialog share this one remembered folder.
    QString pdfFolder() const { return pathSaver.folder(PathSaver::SavePdf); }

private slots:
    void init() { m_home = std::make_unique<TestUtil::TemporaryHome>(); }
    // The name callback is reached without a settings instance, so it is cleared on its own; left
    // in place, it would name the documents of the next test.
    void cleanup()
    {
        MySettings::printDocumentNameProvider().reset();
        MySettings::destroyInstance();
        m_home.reset();
    }

    // Letter, landscape, greyscale and four unequal margins are chosen so that a load which filled
    // in defaults for missing settings would be noticed.
    void emptySettingsKeepPrinterValues()
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::Letter));
        printer.setPageOrientation(QPageLayout::Landscape);
        printer.setColorMode(QPrinter::GrayScale);
        printer.setPageMargins(QMarginsF(7, 8, 9, 10), QPageLayout::Millimeter);
        // Taken from the printer after the margins are set, so the comparison uses what the
        // printer accepted and not the requested numbers.
        const QPageLayout before = printer.pageLayout();

        MySettings::instance().loadPrinterSettings(&printer);

        const QPageLayout after = printer.pageLayout();
        // The test never asks for full page, so it is the load that switches it on, even with
        // nothing stored.
        QVERIFY(printer.fullPage());
        QCOMPARE(printer.outputFormat(), QPrinter::PdfFormat);
        QCOMPARE(printer.colorMode(), QPrinter::GrayScale);
        QCOMPARE(after.orientation(), QPageLayout::Landscape);
        QCOMPARE(after.pageSize().id(), QPageSize::Letter);
        const QMarginsF margins = after.margins(QPageLayout::Millimeter);
        const QMarginsF expected = before.margins(QPageLayout::Millimeter);
        QVERIFY2(qAbs(margins.left() - expected.left()) < 0.01 && qAbs(margins.bottom() - expected.bottom()) < 0.01,
                 "margins changed");
        QCOMPARE(QFileInfo(printer.outputFileName()).absoluteFilePath(),
                 QDir(pdfFolder()).absoluteFilePath(QStringLiteral("print.pdf")));
    }

    // The install column separates having no callback from having one that returns an empty name.
    // Both must end in "print.pdf".
    void documentName_data()
    {
        QTest::addColumn<bool>("install");
        QTest::addColumn<QString>("provided");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("no provider") << false << QString() << "print.pdf";
        QTest::newRow("no run loaded") << true << QString() << "print.pdf";
        QTest::newRow("first run") << true << "Full load 2026-12-17_10-30"
                                   << "Full load 2026-12-17_10-30.pdf";
        // Only the separators are replaced, so "../../etc/x" turns into the single file name
        // ".._.._etc_x". The dots stay, unlike in PathSaver::proposedFileName(), which cuts at the
        // first one.
        QTest::newRow("separators stay in the folder") << true << "../../etc/x"
                                                       << ".._.._etc_x.pdf";
    }
    void documentName()
    {
        QFETCH(bool, install);
        QFETCH(QString, provided);
        QFETCH(QString, fileName);
        if (install)
            MySettings::setPrintDocumentNameProvider([provided]() { return provided; });
        QPrinter printer;
        MySettings::instance().loadPrinterSettings(&printer);
        const QFileInfo output(printer.outputFileName());
        QCOMPARE(output.fileName(), fileName);
        QCOMPARE(output.absolutePath(), QFileInfo(pdfFolder()).absoluteFilePath());
    }

    // Stored A5 landscape with 20 mm margins reaches a PDF after a restart.
    void roundTripThroughSettingsFileAndPdf()
    {
        const QString outDir = m_home->path() + QStringLiteral("/reports");
        QVERIFY(QDir().mkpath(outDir));
        {
            // The inner block destroys this printer before the load, so the settings are the only
            // way for its values to reach the second one.
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(outDir + QStringLiteral("/first.pdf"));
            printer.setColorMode(QPrinter::GrayScale);
            QPageLayout layout(QPageSize(QPageSize::A5), QPageLayout::Landscape, QMarginsF(20, 20, 20, 20),
                               QPageLayout::Millimeter);
            // setPageLayout() returns false if the printer refuses the layout; without this check
            // a refused layout would only show up later as wrong stored values.
            QVERIFY(printer.setPageLayout(layout));
            MySettings::instance().savePrinterSettings(&printer);
        }
        MySettings& stored = MySettings::instance();
        QCOMPARE(stored.value(QStringLiteral("Printer/PageSize")).metaType(), QMetaType::fromType<QSizeF>());
        QCOMPARE(stored.value(QStringLiteral("Printer/Margins")).metaType(), QMetaType::fromType<QMarginsF>());
        QCOMPARE(stored.value(QStringLiteral("Printer/Orientation")).toInt(), int(QPageLayout::Landscape));
        QCOMPARE(stored.value(QStringLiteral("Printer/ColorMode")).toInt(), int(QPrinter::GrayScale));
        // Saving also took the folder from the output file: ".../reports/first.pdf" leaves
        // ".../reports".
        QCOMPARE(QFileInfo(pdfFolder()).absoluteFilePath(), QFileInfo(outDir).absoluteFilePath());
        MySettings::destroyInstance(); // from the file from here on

        QPrinter printer(QPrinter::HighResolution);
        MySettings::instance().loadPrinterSettings(&printer);
        const QPageLayout layout = printer.pageLayout();
        QCOMPARE(printer.colorMode(), QPrinter::GrayScale);
        QCOMPARE(layout.orientation(), QPageLayout::Landscape);
        QCOMPARE(layout.mode(), QPageLayout::FullPageMode);
        const QSizeF size = layout.pageSize().size(QPageSize::Millimeter);
        // The page size is reported upright, 148 x 210 mm, even in landscape, because the layout
        // keeps the orientation apart from the size.
        QVERIFY2(qAbs(size.width() - 148) < 0.5 && qAbs(size.height() - 210) < 0.5, "page size not A5");
        QVERIFY(qAbs(layout.margins(QPageLayout::Millimeter).left() - 20) < 0.01);
        QVERIFY(qAbs(layout.margins(QPageLayout::Millimeter).bottom() - 20) < 0.01);
        const QString pdf = printer.outputFileName();
        QCOMPARE(QFileInfo(pdf).absolutePath(), QFileInfo(outDir).absoluteFilePath());
        {
            QPainter painter;
            QVERIFY(painter.begin(&printer));
            painter.drawText(QPointF(100, 100), QStringLiteral("page"));
            // The PDF is only complete once the painter has ended, so this must come before the
            // file is examined.
            painter.end();
        }
        QVERIFY(QFileInfo::exists(pdf));

        const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
        if (pdfinfo.isEmpty())
            VARNIX_MISSING_TOOL("pdfinfo (poppler-utils) is not installed");
        QProcess process;
        process.start(pdfinfo, {pdf});
        QVERIFY(process.waitForFinished(10000));
        const QString info = QString::fromLocal8Bit(process.readAllStandardOutput());
        // Takes the two numbers from a line such as "Page size: 595.3 x 419.5 pts". Here the sides
        // are those of the turned page, unlike the upright size checked above.
        const QRegularExpressionMatch match
            = QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts")).match(info);
        QVERIFY2(match.hasMatch(), qPrintable(info));
        const double width = match.captured(1).toDouble();
        const double height = match.captured(2).toDouble();
        // A5 is 419.5 x 595.3 pt; landscape puts the long side across.
        QVERIFY2(qAbs(width - 595.3) < 1.5 && qAbs(height - 419.5) < 1.5, qPrintable(info));
    }

    void paperPrintKeepsPdfFolder()
    {
        const QString outDir = m_home->path() + QStringLiteral("/pdfs");
        QVERIFY(QDir().mkpath(outDir));
        QPrinter toFile;
        toFile.setOutputFormat(QPrinter::PdfFormat);
        toFile.setOutputFileName(outDir + QStringLiteral("/a.pdf"));
        MySettings::instance().savePrinterSettings(&toFile);
        QCOMPARE(QFileInfo(pdfFolder()).absoluteFilePath(), QFileInfo(outDir).absoluteFilePath());

        QPrinter paper;
        // An empty output name stands for printing on paper. Saving such a printer has no folder
        // to offer and must leave the one from the PDF print alone.
        paper.setOutputFileName(QString());
        QVERIFY(paper.outputFileName().isEmpty());
        MySettings::instance().savePrinterSettings(&paper);
        QCOMPARE(QFileInfo(pdfFolder()).absoluteFilePath(), QFileInfo(outDir).absoluteFilePath());

        QPrinter next;
        MySettings::instance().loadPrinterSettings(&next);
        QCOMPARE(QFileInfo(QFileInfo(next.outputFileName()).absolutePath()).absoluteFilePath(),
                 QFileInfo(outDir).absoluteFilePath());
    }

    // Stores a text where a size belongs, an orientation outside the two valid values 0 and 1, and
    // a text where a number belongs. Each must be ignored.
    void brokenStoredValuesLeavePrinterValues()
    {
        MySettings& settings = MySettings::instance();
        settings.setValue(QStringLiteral("Printer/PageSize"), QStringLiteral("large"));
        settings.setValue(QStringLiteral("Printer/Orientation"), 7);
        settings.setValue(QStringLiteral("Printer/ColorMode"), QStringLiteral("x"));
        QPrinter printer;
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageOrientation(QPageLayout::Portrait);
        // Colour is the telling choice here: converting "x" to a number gives 0, which is the
        // value of GrayScale, so a load that skipped the conversion check would change the mode.
        printer.setColorMode(QPrinter::Color);
        settings.loadPrinterSettings(&printer);
        QCOMPARE(printer.pageLayout().pageSize().id(), QPageSize::A4);
        QCOMPARE(printer.pageLayout().orientation(), QPageLayout::Portrait);
        QCOMPARE(printer.colorMode(), QPrinter::Color);
    }
};

VARNIX_TEST_MAIN(TestPrinterSettings)
#include "tst_printer.moc"
