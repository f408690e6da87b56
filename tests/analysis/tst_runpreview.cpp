/*
 * Checks the plot that the ANALYZE tab puts into a run preview pop-up, reached through the
 * installed hook and not by calling the tab. Setup loads one synthetic run, computes its preview
 * and keeps the power and torque channel setups, which the tests then modify to steer units and
 * filtering. The tests compare the points read back from the curves with the run's preview data
 * converted to the setups' units. Because run and setups are shared, a test that changes them for
 * its own purpose has to put them back or set what it needs first.
 */
#include "AnalysisSuiteSetup.h"
#include "RecalcRunWriter.h"
#include "TestMain.h"
#include "TestUtil.h"

#include "analysis/AnalysisModule.h"
#include "analysis/AnalyzeWidget.h"
#include "analysis/LoadedRunListModel.h"
#include "analysis/VectorScatterPlot.h"
#include "channels/ChannelSetup.h"
#include "channels/ChannelSetupModel.h"
#include "channels/ChannelSetupTables.h"
#include "lib/Unit.h"
#include "projects/AnalyzeRunsHook.h"
#include "runs/OpenedRunsManager.h"
#include "runs/RunData.h"
#include "runs/RunFieldCatalogue.h"

#include <QComboBox>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Returns the y coordinates in the order the curve stores its points, so the list can be compared
// index by index with the preview data. Points left out by a filter stay in the list as NaN.
QList<double> curveValues(const QCPCurve* curve)
{
    QList<double> values;
    for (auto it = curve->data()->constBegin(); it != curve->data()->constEnd(); ++it)
        values << it->value;
    return values;
}

VectorScatterPlot* previewPlot(QWidget& popup)
{
    return popup.findChild<VectorScatterPlot*>();
}

QList<double> inUnit(const Unit* unit, const QList<double>& si)
{
    QList<double> out;
    unit->fromSI(si, out);
    return out;
}

} // namespace

// The runs table's preview pop-up as the ANALYZE tab fills it.
class TestRunPreview : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestUtil::TemporaryHome> home;
    QTemporaryDir runDir;
    std::unique_ptr<RecalcTestSchema> schema;
    // Declared before the tab, which receives it as a raw pointer: members are destroyed in
    // reverse order, so the selector outlives the tab.
    std::unique_ptr<QComboBox> master;
    std::unique_ptr<AnalyzeWidget> tab;
    // Not deleted by this class. It is set once in initTestCase and stays in use until the opened
    // runs are closed in cleanupTestCase.
    RunData* run = nullptr;
    ChannelSetup* powerSetup = nullptr;
    ChannelSetup* torqueSetup = nullptr;

    bool fill(QWidget* popup) { return AnalyzeRunsHook::hooks().fillPreview(run, popup); }

private slots:
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        QVERIFY(runDir.isValid());
        setUpAnalysisSuite();
        schema = std::make_unique<RecalcTestSchema>();
        master = std::make_unique<QComboBox>();
        master->addItems({"Engine speed", "Road speed", "Time"});
        tab = std::make_unique<AnalyzeWidget>();
        tab->setMasterChannelSelector(master.get());
        tab->init();
        AnalysisModule::install(tab.get());
        QVERIFY(AnalyzeRunsHook::hooks().fillPreview.isSet());

        const QString path = runDir.filePath(QStringLiteral("preview.h5"));
        QVERIFY(RecalcRunWriter::write(path, RecalcRunWriter::rollerPull(20.0)));
        run = tab->loadedRuns()->loadRun(path, true);
        QVERIFY(run);
        // The selection comes first because the preview is computed from the run's current state.
        // The check for 100 points matters later too, as filterNeedsSelectionLength converts
        // points to seconds with that number.
        run->setSelection({2.0, 18.0});
        run->updatePreviewData();
        QCOMPARE(run->getPreviewPower().size(), 100);
        powerSetup = analyzeSetupModel->getSetup(QStringLiteral("mainCompareGraph_power"));
        torqueSetup = analyzeSetupModel->getSetup(QStringLiteral("mainCompareGraph_torque"));
        QVERIFY(powerSetup && torqueSetup);
    }

    void cleanupTestCase()
    {
        // The hook was installed with a pointer to the tab, so it is cleared before the tab is
        // destroyed. The runs are closed last, once the tab that loaded them is gone.
        AnalyzeRunsHook::hooks().fillPreview.reset();
        tab.reset();
        openedRunsManager.closeAllRuns();
    }

    // Power is curve 1 and torque curve 0 over the master, in the setups' units, named by them.
    void drawsPowerAndTorque()
    {
        // All three filters are switched off, since the checks below expect the plotted values to
        // match the converted preview data without smoothing or gaps.
        powerSetup->filter = 0.0;
        torqueSetup->filter = 0.0;
        tab->masterChannelSetup(0)->filter = 0.0;
        QWidget popup(nullptr, Qt::ToolTip);
        popup.resize(300, 200);
        QVERIFY(fill(&popup));
        const QList<VectorScatterPlot*> plots = popup.findChildren<VectorScatterPlot*>();
        QCOMPARE(plots.size(), 1);
        VectorScatterPlot* plot = plots.first();
        QCOMPARE(curveValues(plot->curve(1)), inUnit(powerSetup->unit, run->getPreviewPower()));
        QCOMPARE(curveValues(plot->curve(0)), inUnit(torqueSetup->unit, run->getPreviewTorque()));
        QCOMPARE(plot->yAxis2->label(), powerSetup->getDisplayNameWithUnit());
        QCOMPARE(plot->yAxis->label(), torqueSetup->getDisplayNameWithUnit());
        QVERIFY2(plot->yAxis2->label().startsWith(QStringLiteral("Engine power ["), Qt::CaseInsensitive),
                 qPrintable(plot->yAxis2->label()));
        const ChannelSetup* masterSetup = tab->masterChannelSetup(0);
        QCOMPARE(plot->xAxis->label(), masterSetup->getDisplayNameWithUnit());
        // One sample from inside the curve shows that the x values are the master channel in its
        // setup's unit, matching the axis label.
        QCOMPARE(plot->curve(1)->data()->at(10)->key, masterSetup->unit->fromSI(run->getPreviewMaster().at(10)));
        QCOMPARE(plot->yAxis->range().lower, 0.0);
        QCOMPARE(plot->yAxis2->range().lower, 0.0);
        QVERIFY(plot->yAxis2->range().upper > 0.0);
        QCOMPARE(plot->xAxis->ticker()->tickCount(), 3);

        // The next run into the same pop-up reuses its plot.
        QVERIFY(fill(&popup));
        QCOMPARE(popup.findChildren<VectorScatterPlot*>().size(), 1);
    }

    // A setup's filter acts over the selection's seconds; without a selection length nothing is filtered.
    void filterNeedsSelectionLength()
    {
        QWidget popup(nullptr, Qt::ToolTip);
        // Kept as the original QVariant so that the shared run gets exactly this value back at the
        // end.
        const QVariant length = run->getRunInfo(RunField_selectionLength);
        const double seconds = length.toDouble();
        QVERIFY(seconds > 5.0);
        powerSetup->filter = 0.5;
        QVERIFY(fill(&popup));
        const QList<double> filtered = curveValues(previewPlot(popup)->curve(1));
        const QList<double> raw = inUnit(powerSetup->unit, run->getPreviewPower());
        // NaN never equals anything, so leading gaps alone make the lists differ; the check below
        // measures how long that gap is.
        QVERIFY(filtered != raw);
        // The filter's warm-up of four time constants (2 s) leaves the first
        // points out: 2 s of the selection's seconds that the 100 points span.
        const qsizetype warmUp = std::find_if(filtered.begin(), filtered.end(), [](double v) { return !std::isnan(v); })
            - filtered.begin();
        // Converts the count of leading NaN points to seconds. With a length of 16 s, for example,
        // 13 points give 13 * 16 / 100 = 2.08 s, and counts from 10 (1.6 s) to 15 (2.4 s) would
        // pass.
        QVERIFY2(warmUp * seconds / 100 >= 1.5 && warmUp * seconds / 100 <= 2.5, qPrintable(QString::number(warmUp)));

        // The filter is still 0.5 here, so getting the raw values back shows that the zero length
        // alone turns filtering off.
        QCOMPARE(run->setRunInfo(RunField_selectionLength, 0.0), 0);
        QVERIFY(fill(&popup));
        QCOMPARE(curveValues(previewPlot(popup)->curve(1)), raw);
        // Length and filter are both restored because the run and the setup are shared with the
        // other tests.
        QCOMPARE(run->setRunInfo(RunField_selectionLength, length), 0);
        powerSetup->filter = 0.0;
    }

    // A run whose file holds no preview shows nothing.
    void runWithoutPreview()
    {
        const QString path = runDir.filePath(QStringLiteral("bare.h5"));
        QVERIFY(RecalcRunWriter::write(path, RecalcRunWriter::rollerPull(2.0)));
        // Opened directly through the manager, and updatePreviewData() is not called on it, unlike
        // the run in initTestCase.
        RunData* bare = openedRunsManager.openRun(path);
        QVERIFY(bare);
        QWidget popup(nullptr, Qt::ToolTip);
        // Refusal has two parts: the hook returns false, and the pop-up is left without a plot. A
        // null run must be refused in the same way.
        QVERIFY(!AnalyzeRunsHook::hooks().fillPreview(bare, &popup));
        QVERIFY(popup.findChildren<VectorScatterPlot*>().isEmpty());
        QVERIFY(!AnalyzeRunsHook::hooks().fillPreview(nullptr, &popup));
    }
};

VARNIX_TEST_MAIN(TestRunPreview)
#include "tst_runpreview.moc"
