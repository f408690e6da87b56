// The analysis plots whose axes follow a channel setup, as a user sees them,
// rendered offscreen: the main graph over time (a run and none), the colour
// map with its scale and the range selection after a run without engine speed.
// The picture must show more than a blank plot; with VARNIX_SCREENSHOT_DIR set it is
// saved there as PNG.

#include "AnalysisSuiteSetup.h"
#include "RecalcRunWriter.h"
#include "TestMain.h"
#include "TestUtil.h"

#include "analysis/AMdiColorMap.h"
#include "analysis/AMdiMainGraph.h"
#include "analysis/AnalyzeWidget.h"
#include "analysis/ComparePlot.h"
#include "analysis/LoadedRunListModel.h"
#include "analysis/RangeSelectionPlot.h"
#include "channels/ChannelId.h"
#include "channels/ChannelSetup.h"
#include "channels/ChannelSetupModel.h"
#include "channels/ChannelSetupTables.h"
#include "lib/MessageCapture.h"
#include "runs/OpenedRunsManager.h"
#include "runs/RunData.h"
#include "runs/VectorChannel.h"

#include <QComboBox>
#include <QDir>
#include <QDomDocument>
#include <QImage>
#include <QItemSelectionModel>
#include <QSet>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <qcustomplot.h>

#include <memory>

class TestAxisShots : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestUtil::TemporaryHome> home;
    // Members are destroyed in reverse order, so the schema goes before the temporary home that
    // was set up ahead of it.
    std::unique_ptr<RecalcTestSchema> schema;
    QTemporaryDir dir;
    // Numbers the run files through the whole suite: the first is shot1.h5, the next shot2.h5, so
    // a later test never writes over an earlier file in the shared directory.
    int runCounter = 0;

    // The member order matters: the tab holds a raw pointer to the combo box, and reverse
    // destruction takes the tab down first.
    struct Tab_t
    {
        std::unique_ptr<QComboBox> master = std::make_unique<QComboBox>();
        std::unique_ptr<AnalyzeWidget> tab = std::make_unique<AnalyzeWidget>();
    };

    // Builds a tab with the given number of freshly written runs; with 0 the loop is skipped and
    // the list stays empty. A failed write or load leaves a warning, because QVERIFY returns
    // without a value and cannot be used in a function that returns one.
    std::unique_ptr<Tab_t> makeTab(int runs, double seconds)
    {
        auto t = std::make_unique<Tab_t>();
        t->master->addItems({"Engine speed", "Road speed", "Time"});
        t->tab->setMasterChannelSelector(t->master.get());
        t->tab->init();
        for (int i = 0; i < runs; ++i) {
            const QString path = dir.filePath(QStringLiteral("shot%1.h5").arg(++runCounter));
            if (!RecalcRunWriter::write(path, RecalcRunWriter::rollerPull(seconds))
                || !t->tab->loadedRuns()->loadRun(path, true))
                qWarning() << "run not loaded" << path;
        }
        return t;
    }

    // A failing QVERIFY2 in here leaves just this helper. The caller carries on after the call, so
    // its clean-up lines still run, while the test is already marked as failed.
    void shoot(QWidget* widget, const QString& name)
    {
        const QImage image = TestUtil::shoot(widget, name);
        QVERIFY2(!image.isNull(), qPrintable(name));
        // Three sampled colours or fewer count as a blank plot.
        QVERIFY2(TestUtil::sampledColours(image) > 3, qPrintable(name));
    }

private slots:
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        QVERIFY(dir.isValid());
        setUpAnalysisSuite();
        schema = std::make_unique<RecalcTestSchema>();
    }

    void cleanup() { openedRunsManager.closeAllRuns(); }

    // Time in whole seconds: a 10 s run, and no run at all, with a tick count
    // hint that asks for steps finer than a second.
    void mainGraphOverTime_data()
    {
        QTest::addColumn<int>("runs");
        QTest::addColumn<int>("ticks");
        QTest::newRow("main_graph_time") << 1 << 4;
        QTest::newRow("main_graph_empty") << 0 << 10;
    }

    void mainGraphOverTime()
    {
        QFETCH(int, runs);
        QFETCH(int, ticks);
        ChannelSetup* time = analyzeSetupModel->getSetup(QStringLiteral("mainCompareGraph_time"));
        QVERIFY(time);
        // The setup comes from the global model and outlives this data row, so its decimals are
        // kept here and put back at the end.
        const int decimals = time->decimals;
        time->decimals = 0;
        auto t = makeTab(runs, 10.0);
        // Declared after the tab so that it is destroyed first; it is attached to the tab's run
        // list and selection model.
        AMdiMainGraph graph(nullptr);
        graph.attachRuns(t->tab->loadedRuns(), t->tab->runTable()->selectionModel());
        graph.getPlot()->plotAxis(PlotAxis::Bottom).setChannelSetup(time);
        graph.getPlot()->plotAxis(PlotAxis::Bottom).setTickCount(ticks);
        graph.resize(800, 500);
        graph.updateContent();
        shoot(&graph, QString::fromLatin1(QTest::currentDataTag()));
        time->decimals = decimals;
    }

    // Engine speed over corrected power, coloured by the loss power on a 0..1 W scale.
    void colourMap()
    {
        auto t = makeTab(1, 4.0);
        RunData* run = t->tab->loadedRuns()->runAt(0);
        QVERIFY(run);
        VectorChannel* bottom = run->getVectorChannel(ChannelId::engineSpeed, 0);
        VectorChannel* left = run->getVectorChannel(ChannelId::engineCorrectedPower, 0);
        VectorChannel* colour = run->getVectorChannel(ChannelId::dynoLossPower, 0);
        QVERIFY(bottom && left && colour);
        colour->setup->setUnitByName(QStringLiteral("W"));
        colour->setup->decimals = 0;
        // Both ends have to be fixed, otherwise the range would follow the data instead of 0 and
        // 1.
        colour->setup->autorangeMin = colour->setup->autorangeMax = false;
        colour->setup->rangeMin = 0;
        colour->setup->rangeMax = 1;
        AMdiColorMap map(nullptr);
        map.attachRuns(t->tab->loadedRuns(), t->tab->runTable()->selectionModel());
        QDomDocument doc;
        // The three keys are passed in one arg() call, in the order left, bottom, colour. They are
        // replaced in a single pass, so a percent sign within a key could not be taken for another
        // placeholder.
        doc.setContent(QStringLiteral("<setup><left channelKey='%1' binCount='20' showGrid='1' tickCount='5'/>"
                                      "<bottom channelKey='%2' binCount='20' showGrid='1' tickCount='5'/>"
                                      "<color channelKey='%3' binCount='100' showGrid='1' tickCount='4'/></setup>")
                           .arg(left->setup->key, bottom->setup->key, colour->setup->key));
        map.loadWidgetSetup(doc.documentElement());
        // Loading a run does not select it, and the map draws selected runs, so the row is
        // selected before the update.
        t->tab->runTable()->selectionModel()->select(t->tab->loadedRuns()->index(0, 0),
                                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
        map.resize(700, 450);
        map.updateContent();
        shoot(&map, QStringLiteral("colour_map"));
    }

    // A run without engine speed, then one with it, in the same plot.
    void rangeSelectionAfterAnEmptyRun()
    {
        RecalcRunSpec_t empty = RecalcRunWriter::rollerPull(10.0);
        // The rest of the recording stays the same as in the full run below, so the two pictures
        // differ by this one channel.
        empty.freq[2].clear();
        empty.keepFreqEmpty[2] = true;
        const QString emptyPath = dir.filePath(QStringLiteral("noengine.h5"));
        const QString fullPath = dir.filePath(QStringLiteral("engine.h5"));
        QVERIFY(RecalcRunWriter::write(emptyPath, empty));
        QVERIFY(RecalcRunWriter::write(fullPath, RecalcRunWriter::rollerPull(10.0)));
        RunData without(emptyPath);
        RunData with(fullPath);
        MessageCapture boxes;
        // The first two calls report success with a false result and the recalculation with 0; the
        // && chain stops at the first step that fails.
        for (RunData* run : {&without, &with})
            QVERIFY(!run->openFile() && !run->loadAllRunData() && run->recalculate(false) == 0);
        // Declared after both runs, so it is gone before the runs it points to.
        RangeSelectionPlot plot;
        plot.resize(800, 300);
        plot.setRunData(&without);
        shoot(&plot, QStringLiteral("range_selection_empty"));
        // The plot is reused on purpose: anything the empty run left behind in it would show in
        // the second picture.
        plot.setRunData(&with);
        shoot(&plot, QStringLiteral("range_selection_after"));
    }
};

VARNIX_TEST_MAIN(TestAxisShots)
#include "tst_axisshots.moc"
