/*
 * Prints built-in report templates from generated run files to PDF and checks the result. Each
 * test writes its runs with RecalcRunWriter, loads them into an AnalyzeWidget, hands that tab to a
 * ReportEditor and emits the preview dialog's paint signal, so that the editor fills the printer
 * without the dialog being run. One test then inspects the dialog's document and the captured
 * messages, the other reads the PDF back with Poppler. The set-up made once in initTestCase is
 * shared by both, as are the run directory and the global openedRunsManager.
 */
#include "../projects/ProjectDatabaseFixture.h"
#include "AnalysisSuiteSetup.h"
#include "PopplerTools.h"
#include "RecalcRunWriter.h"
#include "TestMain.h"
#include "TestUtil.h"

#include "analysis/AbstractAMdiWidget.h"
#include "analysis/AnalyzeWidget.h"
#include "analysis/LoadedRunListModel.h"
#include "app/MySettings.h"
#include "desktops/DesktopsModule.h"
#include "lib/MessageCapture.h"
#include "reports/AnalyzeReportSource.h"
#include "reports/PrintDialog.h"
#include "reports/ReportEditor.h"
#include "runs/OpenedRunsManager.h"
#include "runs/RunData.h"

#include <QComboBox>
#include <QDir>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include <memory>

// QTest::addColumn and QFETCH need the type known to Qt's meta-type system; the page1 and page2
// columns hold such lists.
Q_DECLARE_METATYPE(QList<QRectF>)

// The built-in graph report over the default analysis desktop: both graphs are found by print id.
class TestGraphReport : public QObject
{
    Q_OBJECT

private:
    // The home, and the field catalogues (titles and labels) over a real database.
    std::unique_ptr<ProjectDatabaseFixture> database;
    // Holds the run files and the PDFs. It is removed with the test object, so only after
    // cleanupTestCase has closed the runs.
    QTemporaryDir runDir;
    std::unique_ptr<RecalcTestSchema> schema;

private slots:
    void initTestCase()
    {
        database = std::make_unique<ProjectDatabaseFixture>();
        database->buildModels();
        // A failure here stops the whole test, as QTest runs no test function after a failed
        // initTestCase.
        QVERIFY(runDir.isValid());
        setUpAnalysisSuite();
        schema = std::make_unique<RecalcTestSchema>();
        DesktopsModule::install();
    }

    void cleanupTestCase()
    {
        // The database is released last, once the desktop manager factory is reset and the runs
        // are closed.
        AnalyzeWidget::desktopManagerFactory().reset();
        openedRunsManager.closeAllRuns();
        database.reset();
    }

    void graphTemplateFindsBothGraphs()
    {
        // Declared before the tab that is given a pointer to it: locals are destroyed in reverse
        // order, so the selector outlives the tab.
        QComboBox master;
        master.setObjectName(QStringLiteral("comboBox_analyze_masterChannel"));
        master.addItems({"Engine speed", "Road speed", "Time"});
        AnalyzeWidget tab;
        tab.setMasterChannelSelector(&master);
        tab.init();
        tab.resize(1600, 1000);
        const QString path = runDir.filePath(QStringLiteral("pull.h5"));
        QVERIFY(RecalcRunWriter::write(path, RecalcRunWriter::rollerPull(3.0)));
        QVERIFY(tab.loadedRuns()->loadRun(path, true));

        ReportEditor editor;
        editor.setAnalyzeTab(&tab);
        const QList<QWidget*> userGraphs = editor.source()->printWidgets(AbstractReportSource::UserGraph);
        // The counts and the print id 0 rest on the default desktop: one user graph and one main
        // graph. A change to that desktop has to be followed here.
        QCOMPARE(userGraphs.size(), 1);
        QCOMPARE(editor.source()->printId(userGraphs.first()), 0);
        QVERIFY(editor.source()->hasPlot(userGraphs.first()));
        QCOMPARE(editor.source()->printWidgets(AbstractReportSource::MainGraph).size(), 1);

        editor.setCurrentTemplate(QStringLiteral("graph"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(runDir.filePath(QStringLiteral("graph.pdf")));
        PrintDialog dialog(&printer);
        connect(&dialog, &QPrintPreviewDialog::paintRequested, &editor, &ReportEditor::slot_fillPrinterDialog);
        // Has to exist before the signal is emitted, as the slot runs within the emit and its
        // messages would be missed otherwise.
        MessageCapture capture;
        emit dialog.paintRequested(&printer);
        // Checked ahead of the error count, so that a graph not found fails with its own message
        // rather than with a bare number.
        for (const auto& m : capture.messages())
            QVERIFY2(!m.text.startsWith(QStringLiteral("Widget not found")), qPrintable(m.text));
        QCOMPARE(capture.errorCount(), 0);
        // A picture for each graph.
        QVERIFY2(dialog.document()->toHtml().count(QStringLiteral("<img")) >= 2,
                 qPrintable(dialog.document()->toHtml()));
    }

    // Each page of the built-in templates, printed from loaded runs on A4 with
    // 7 mm margins, keeps every word inside its frame: the frames of the
    // certificate's backgrounds, the printable area of the graph report. The
    // run table holds every column, as it does by default.
    void builtInPagesKeepInsideFrames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<QRectF>>("page1");
        QTest::addColumn<QList<QRectF>>("page2"); // and the pages after it
        QTest::addColumn<int>("pages");
        // The first column names the template and also goes into the names of the PDF and the page
        // pictures. The last is the exact page count expected, so a layout that spills onto a
        // further page fails too.
        QTest::newRow("certificate") << QStringLiteral("certificate") << PopplerTools::certificateFrames(1)
                                     << PopplerTools::certificateFrames(2) << 2;
        // The printable area: the print keeps at least 5 mm from every edge.
        const double margin = 5 / 25.4 * 72;
        // In points, 72 to the inch, with A4 as 595.276 by 841.89: 5 mm are about 14.17 points,
        // which leaves an area of about 566.93 by 813.54.
        const QList<QRectF> printable{QRectF(margin, margin, 595.276 - 2 * margin, 841.89 - 2 * margin)};
        QTest::newRow("graph") << QStringLiteral("graph") << printable << printable << 2;
        QTest::newRow("table") << QStringLiteral("table") << printable << printable << 1;
    }

    void builtInPagesKeepInsideFrames()
    {
        QFETCH(QString, name);
        QFETCH(QList<QRectF>, page1);
        QFETCH(QList<QRectF>, page2);
        QFETCH(int, pages);
        VARNIX_REQUIRE_POPPLER();
        QComboBox master;
        master.setObjectName(QStringLiteral("comboBox_analyze_masterChannel"));
        master.addItems({"Engine speed", "Road speed", "Time"});
        AnalyzeWidget tab;
        tab.setMasterChannelSelector(&master);
        tab.init();
        tab.resize(1600, 1000);
        // Three pulls of one project, with long texts where the frames are narrow.
        for (int i = 0; i < 3; ++i) {
            const QString path = runDir.filePath(QStringLiteral("frames%1.h5").arg(i));
            // The second argument is 120000, 135000 and 150000 for the three runs, so their data
            // differ while the project texts below are the same.
            RecalcRunSpec_t spec = RecalcRunWriter::rollerPull(3.0, 120e3 + 15e3 * i);
            spec.extra = [i](RunFileFixture& f) {
                f.writeText("/runInfo", "name", QByteArray("Full-load pull number ") + QByteArray::number(i + 1));
                f.writeInt32("/projectInfo", "vehicleType", 3); // Motorcycle: the longest label
                f.writeText("/projectInfo", "customerName", "Maximilian Oberhauser-Wendelstein");
                f.writeText("/projectInfo", "brand", "Vexo");
                f.writeText("/projectInfo", "model", "GT Sport Turbo");
                f.writeText("/projectInfo", "vehicleId", "WVWZZZ1KZ6W000001");
                f.writeText("/projectInfo", "engineCode", "BWA-2.0-TFSI");
            };
            QVERIFY(RecalcRunWriter::write(path, spec));
            QVERIFY(tab.loadedRuns()->loadRun(path, true));
        }
        ReportEditor editor;
        editor.setAnalyzeTab(&tab);
        editor.setCurrentTemplate(name);
        const QString pdf = runDir.filePath(name + QStringLiteral("-frames.pdf"));
        // Stored before loadPrinterSettings is called below, so that the printer is loaded with
        // these margins in the settings.
        MySettings::instance().setValue(QStringLiteral("Printer/Margins"), QVariant::fromValue(QMarginsF(7, 7, 7, 7)));
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageSize(QPageSize(QPageSize::A4));
        MySettings::instance().loadPrinterSettings(&printer);
        // Set after the settings are loaded, so that no loaded orientation can replace it; the
        // expected frames are those of an upright sheet.
        printer.setPageOrientation(QPageLayout::Portrait);
        // The .pdf suffix makes QPrinter write PDF, so no output format is set here.
        printer.setOutputFileName(pdf);
        PrintDialog dialog(&printer);
        connect(&dialog, &QPrintPreviewDialog::paintRequested, &editor, &ReportEditor::slot_fillPrinterDialog);
        MessageCapture capture;
        emit dialog.paintRequested(&printer);
        QCOMPARE(capture.errorCount(), 0);
        // Compared before the loop, which can then count on every page up to this number being in
        // the file.
        QCOMPARE(PopplerTools::pageCount(pdf), pages);
        QStringList outside;
        for (int page = 1; page <= pages; ++page) {
            // Kept to be looked at.
            const QString folder = TestUtil::screenshotDir();
            if (!folder.isEmpty())
                PopplerTools::page(pdf, page, 100)
                    .save(QDir(folder).filePath(QStringLiteral("report-%1-%2.png").arg(name).arg(page)));
            // Gathered over all pages before the check, so that one failure lists the stray words
            // of the whole report.
            outside << PopplerTools::wordsOutside(PopplerTools::words(pdf, page), page, page == 1 ? page1 : page2);
        }
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QStringLiteral(", "))));
        // Each data row writes frames0.h5 to frames2.h5 again under the same paths, so the runs
        // are closed before the next row starts.
        openedRunsManager.closeAllRuns();
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// below it.
VARNIX_TEST_MAIN(TestGraphReport)
#include "tst_graphreport.moc"
