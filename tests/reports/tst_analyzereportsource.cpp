/*
 * Compares the picture a report takes of a plot with the plot's own rendering, pixel by pixel,
 * then prints a template filled from a run loaded into a real analysis tab and reads the result
 * back as text. Both tests rest on the temporary home, analysis suite and schema that initTestCase
 * sets up once. The printing test writes its template files into the editor's report folder,
 * connects a print dialog to a second editor and emits the paint signal by hand, so the report is
 * filled without a dialog being opened.
 */
#include "AnalysisSuiteSetup.h"
#include "RecalcRunWriter.h"
#include "TestMain.h"
#include "TestUtil.h"

#include "analysis/AnalyzeWidget.h"
#include "analysis/LoadedRunListModel.h"
#include "lib/MessageCapture.h"
#include "reports/AnalyzeReportSource.h"
#include "reports/PrintDialog.h"
#include "reports/ReportEditor.h"
#include "runs/OpenedRunsManager.h"
#include "runs/RunData.h"

#include <QComboBox>
#include <QImage>
#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include <cmath>
#include <memory>

#include <qcustomplot.h>

// The report engine on the real ANALYZE tab: its loaded runs reach the commands.
class TestAnalyzeReportSource : public QObject
{
    Q_OBJECT

private:
    // Members are destroyed in reverse order, so the schema and the run directory go before the
    // home they were set up under.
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
    }

    // Runs while the members still exist, so the runs are closed before their directory and the
    // schema go.
    void cleanupTestCase() { openedRunsManager.closeAllRuns(); }

    // A curve with far more points than the picture has pixels is drawn from
    // fewer points for the picture: the picture is the same, gaps stay gaps,
    // and the plot keeps its own data.
    void densePlotPictureMatchesThePlot_data()
    {
        QTest::addColumn<int>("points");
        QTest::addColumn<bool>("withGap");
        QTest::newRow("dense") << 300000 << false;
        QTest::newRow("dense with a gap") << 300000 << true;
        QTest::newRow("sparse") << 500 << true;
    }

    void densePlotPictureMatchesThePlot()
    {
        QFETCH(int, points);
        QFETCH(bool, withGap);
        QWidget holder;
        auto* plot = new QCustomPlot(&holder);
        plot->resize(400, 300);
        auto* curve = new QCPCurve(plot->xAxis, plot->yAxis);
        curve->setPen(QPen(QColor(200, 0, 0), 2));
        QVector<double> t(points), x(points), y(points);
        for (int i = 0; i < points; ++i) {
            t[i] = i;
            x[i] = 10.0 * i / points;
            // Both bounds are exclusive. With 500 points x is 0.02 * i, so points 201 to 299
            // become NaN and the points at exactly 4 and 6 are still drawn.
            const bool gap = withGap && x[i] > 4.0 && x[i] < 6.0;
            y[i] = gap ? qQNaN() : std::sin(3.0 * x[i]) + 0.01 * std::sin(2000.0 * x[i]);
        }
        // The last argument tells the curve that the data is already sorted by t, which holds
        // because t[i] is i.
        curve->setData(t, x, y, true);
        plot->xAxis->setRange(0, 10);
        plot->yAxis->setRange(-1.2, 1.2);
        plot->replot();

        // The reference is drawn from all the points before the source touches the plot. At scale
        // 2 it is 800 x 600 pixels, so fewer than 4800 of the 480000 may differ below.
        const QImage expected = plot->toPixmap(400, 300, 2.0).toImage();
        AnalyzeReportSource source(nullptr);
        // The source is handed the holder, not the plot, so it has to reach the child plot itself.
        const QImage picture = source.plotPixmap(&holder, 400, 300, 2.0).toImage();
        QCOMPARE(picture.size(), expected.size());
        QCOMPARE(curve->dataCount(), points);
        qsizetype differing = 0;
        for (int row = 0; row < picture.height(); ++row)
            for (int column = 0; column < picture.width(); ++column)
                differing += picture.pixel(column, row) != expected.pixel(column, row);
        // Anti-aliased edges may shift by a shade; the strokes stay where they were.
        QVERIFY2(differing < picture.width() * picture.height() / 100, qPrintable(QString::number(differing)));
        if (withGap) {
            // No stroke inside the gap: the middle column reads the background.
            const int middle = picture.width() / 2;
            // The pen is (200, 0, 0). White and grey hold as much green as red, so neither passes
            // both thresholds, and grid lines are not counted as strokes.
            int red = 0;
            for (int row = 0; row < picture.height(); ++row)
                red += qRed(picture.pixel(middle, row)) > 150 && qGreen(picture.pixel(middle, row)) < 100;
            QCOMPARE(red, 0);
        }
    }

    void loadedRunsReachTheReport()
    {
        // Declared before the tab that keeps using it, so it is destroyed after the tab.
        QComboBox master;
        master.setObjectName(QStringLiteral("comboBox_analyze_masterChannel"));
        master.addItems({"Engine speed", "Road speed", "Time"});
        AnalyzeWidget tab;
        tab.setMasterChannelSelector(&master);
        tab.init();
        const QString path = runDir.filePath(QStringLiteral("pull.h5"));
        RecalcRunSpec_t spec;
        spec.runLength = 0.5;
        QVERIFY(RecalcRunWriter::write(path, spec));
        RunData* run = tab.loadedRuns()->loadRun(path, true);
        QVERIFY(run);
        // The angle brackets matter: a name put into the HTML unescaped would be read as a tag and
        // be lost from the plain text compared below.
        QCOMPARE(run->setRunInfo(RunField_name, QStringLiteral("Pull <1>")), 0);

        ReportEditor editor;
        editor.setAnalyzeTab(&tab);
        QCOMPARE(editor.source()->runCount(), 1);
        QCOMPARE(editor.source()->run(0), run);
        QVERIFY(editor.source()->run(1) == nullptr);
        QVERIFY(editor.source()->printWidgets(AbstractReportSource::MainGraph).isEmpty());

        const QString folder = editor.reportFolder().path();
        // Both orientations are written, so the template exists whichever way the printer's page
        // lies. Each file is closed at the end of its pass, which flushes it before the page reads
        // it.
        for (const char* suffix : {"_portrait.html", "_landscape.html"}) {
            QFile file(folder + QStringLiteral("/report_t") + QLatin1String(suffix));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("<p>${run_info 0 name}|${run_info 1 name}</p>${run_table}${xy_table 4}");
        }
        ReportEditor page;
        page.setAnalyzeTab(&tab);
        // The template goes by its bare name, without the report_ prefix or the orientation
        // suffix.
        page.setCurrentTemplate(QStringLiteral("t"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(runDir.filePath(QStringLiteral("report.pdf")));
        PrintDialog dialog(&printer);
        connect(&dialog, &QPrintPreviewDialog::paintRequested, &page, &ReportEditor::slot_fillPrinterDialog);
        MessageCapture capture;
        // The slot runs directly inside the emit, so the document and the messages are complete
        // when it returns.
        emit dialog.paintRequested(&printer);
        // No XY table on the (empty) desktops: reported, the rest is produced.
        QCOMPARE(capture.errorCount(), 1);
        QVERIFY(capture.lastText().startsWith(QStringLiteral("Widget not found with requested Print ID: xy_table 4")));
        // simplified() turns each run of line breaks and spaces into one space, so the text can be
        // compared without regard to the table's layout. The [] stands where run 1, which does not
        // exist, was asked for.
        const QString text = dialog.document()->toPlainText().simplified();
        // The run fields, then the run table with the run's name in its row.
        QVERIFY2(text.startsWith(QStringLiteral("Pull <1>|[] ")), qPrintable(text));
        // One occurrence comes from run_info, so at least one more has to come from the run table.
        QVERIFY2(text.count(QStringLiteral("Pull <1>")) >= 2, qPrintable(text));
        QVERIFY(QFile::exists(runDir.filePath(QStringLiteral("report.pdf"))));
    }
};

VARNIX_TEST_MAIN(TestAnalyzeReportSource)
#include "tst_analyzereportsource.moc"
