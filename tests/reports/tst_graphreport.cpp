#include "AnalysisSuiteSetup.h"
#include "RecalcRunWriter.h"
#include "TestMain.h"
#include "TestUtil.h"

#include "analysis/AbstractAMdiWidget.h"
#include "analysis/AnalyzeWidget.h"
#include "analysis/LoadedRunListModel.h"
#include "desktops/DesktopsModule.h"
#include "lib/MessageCapture.h"
#include "reports/AnalyzeReportSource.h"
#include "reports/PrintDialog.h"
#include "reports/ReportEditor.h"
#include "runs/OpenedRunsManager.h"
#include "runs/RunData.h"

#include <QComboBox>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include <memory>

// The built-in graph report over the default analysis desktop: both graphs are found by print id.
class TestGraphReport : public QObject
{
    Q_OBJECT

private:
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

    void cleanupTestCase()
    {
        AnalyzeWidget::desktopManagerFactory().reset();
        openedRunsManager.closeAllRuns();
    }

    void graphTemplateFindsBothGraphs()
    {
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
        MessageCapture capture;
        emit dialog.paintRequested(&printer);
        for (const auto& m : capture.messages())
            QVERIFY2(!m.text.startsWith(QStringLiteral("Widget not found")), qPrintable(m.text));
        QCOMPARE(capture.errorCount(), 0);
        // A picture for each graph.
        QVERIFY2(dialog.document()->toHtml().count(QStringLiteral("<img")) >= 2,
                 qPrintable(dialog.document()->toHtml()));
    }
};

VARNIX_TEST_MAIN(TestGraphReport)
#include "tst_graphreport.moc"
