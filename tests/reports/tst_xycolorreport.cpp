/*
 * Exercises the report path end to end: a generated run is loaded into an analysis tab, a report
 * editor looks up the tab's printable widgets, and a template embedding them is rendered. The
 * first half checks the widgets and the HTML and pixmap obtained for them directly; the second
 * writes template files, fills a print dialog from them and inspects the resulting document. Both
 * halves use the same tab, so the table found in the first supplies the text expected in the
 * second.
 */
#include "AnalysisSuiteSetup.h"
#include "RecalcRunWriter.h"
#include "TestMain.h"
#include "TestUtil.h"

#include "analysis/AMdiColorMap.h"
#include "analysis/AMdiXYTable.h"
#include "analysis/AMdiXYTableModel.h"
#include "analysis/AnalyzeWidget.h"
#include "analysis/LoadedRunListModel.h"
#include "desktops/DesktopsModule.h"
#include "lib/MessageCapture.h"
#include "reports/AnalyzeReportSource.h"
#include "reports/PrintDialog.h"
#include "reports/ReportEditor.h"
#include "runs/OpenedRunsManager.h"
#include "widgets/buttons/VerticalLabel.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <qcustomplot.h>

#include <memory>

// The default analysis desktop's XY table and colour map reach the report
// commands "xy_table" and "color_map" by their print id.
class TestXYColorReport : public QObject
{
    Q_OBJECT

private:
    // Declared first and so destroyed last, after the run directory and the schema.
    std::unique_ptr<TestUtil::TemporaryHome> home;
    QTemporaryDir runDir;
    std::unique_ptr<RecalcTestSchema> schema;

private slots:
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        QVERIFY(runDir.isValid());
        setUpAnalysisSuite();
        schema = std::make_unique<RecalcTestSchema>();
        DesktopsModule::install();
    }

    // Runs are closed here, while the schema and both temporary directories still exist; the
    // members go only when the test object does.
    void cleanupTestCase() { openedRunsManager.closeAllRuns(); }

    void defaultDesktopWidgets()
    {
        // Declared before the tab that is given its address, so it is destroyed after the tab.
        QComboBox master;
        master.addItems({"Engine speed", "Road speed", "Time"});
        AnalyzeWidget tab;
        tab.setMasterChannelSelector(&master);
        tab.init();
        const QString path = runDir.filePath(QStringLiteral("pull.h5"));
        QVERIFY(RecalcRunWriter::write(path, RecalcRunWriter::rollerPull(2.0)));
        QVERIFY(tab.loadedRuns()->loadRun(path, true));

        ReportEditor editor;
        editor.setAnalyzeTab(&tab);
        const QList<QWidget*> tables = editor.source()->printWidgets(AbstractReportSource::XYTable);
        const QList<QWidget*> maps = editor.source()->printWidgets(AbstractReportSource::ColorMap);
        // The sizes are checked before first() is called, which needs a non-empty list.
        QCOMPARE(tables.size(), 1);
        QCOMPARE(maps.size(), 1);
        auto* table = qobject_cast<AMdiXYTable*>(tables.first());
        auto* map = qobject_cast<AMdiColorMap*>(maps.first());
        QVERIFY(table && map);
        // This id is the argument of the xy_table command in the template below.
        QCOMPARE(editor.source()->printId(table), 0);
        // The default desktop's setup reached both widgets.
        QVERIFY(table->getModel()->invertY);
        QCOMPARE(table->displayedChannelKeys(),
                 QStringList({"engine_correctedPower_P", "engine_speed_ω", "dyno_lossPower_P"}));
        QCOMPARE(map->bottomAxis.channelKey(), QStringLiteral("selectedTime_t"));
        QCOMPARE(map->leftAxis.getBinCount(), 100);
        QCOMPARE(editor.source()->xyTableHtml(table), table->toHtml());
        QVERIFY(table->toHtml().startsWith(QStringLiteral("<center><table")));
        QVERIFY(!editor.source()->plotPixmap(map, 200, 100, 1).isNull());

        const QString folder = editor.reportFolder().path();
        // Both orientations get the same text. Each QFile closes at the end of its pass, so the
        // contents are written out before the second editor is created.
        for (const char* suffix : {"_portrait.html", "_landscape.html"}) {
            QFile file(folder + QStringLiteral("/report_xy") + QLatin1String(suffix));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("<p>start</p>${xy_table 0}<p>middle</p>${color_map 60,40 96 0}<p>end</p>");
        }
        ReportEditor page;
        page.setAnalyzeTab(&tab);
        page.setCurrentTemplate(QStringLiteral("xy"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(runDir.filePath(QStringLiteral("report.pdf")));
        PrintDialog dialog(&printer);
        connect(&dialog, &QPrintPreviewDialog::paintRequested, &page, &ReportEditor::slot_fillPrinterDialog);
        MessageCapture capture;
        // Emitting the signal by hand fills the document without showing the dialog. The
        // connection is direct within one thread, so the slot has finished when the next line
        // runs.
        emit dialog.paintRequested(&printer);
        QCOMPARE(capture.errorCount(), 0);
        const QString text = dialog.document()->toPlainText();
        // The joined axis labels show that the command was replaced by the table; on failure the
        // whole text is printed.
        QVERIFY2(text.contains(table->yLabel()->text() + " \\ " + table->xLabel()->text()), qPrintable(text));
        int images = 0;
        // Qt keeps an inline image as a text fragment with an image format, so every block's
        // fragments are walked. One image is expected, for the colour map, as the table arrives as
        // HTML.
        for (QTextBlock b = dialog.document()->begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().isImageFormat())
                    ++images;
        QCOMPARE(images, 1);
    }
};

VARNIX_TEST_MAIN(TestXYColorReport)
#include "tst_xycolorreport.moc"
