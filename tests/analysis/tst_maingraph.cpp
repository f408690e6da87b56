/*
 * Checks the main graph of the analysis window against runs that are written to disk, loaded and
 * drawn for real. A test builds its own tab and graph through makeGraph, then reads back curves,
 * axis ranges, table texts, setup XML, menus or a rendered picture. Expected curve values and
 * tracking texts come from the run's own channels, so they follow the generated pull instead of
 * being fixed numbers. The temporary home, the run directory and the schema are made once and
 * shared by the tests, while the opened runs are closed after each one.
 */
#include "AnalysisSuiteSetup.h"
#include "RecalcRunWriter.h"
#include "LogCapture.h"
#include "TestMain.h"
#include "TestUtil.h"

#include "analysis/AMdiMainGraph.h"
#include "analysis/AMdiMainGraphItem.h"
#include "analysis/AnalyzeWidget.h"
#include "analysis/ComparePlot.h"
#include "analysis/ComparePlotAxis.h"
#include "analysis/LoadedRunListModel.h"
#include "analysis/PixelReducedCurve.h"
#include "channels/Channels.h"
#include "channels/RunChannel.h"
#include "channels/ChannelSetup.h"
#include "channels/ChannelSetupModel.h"
#include "channels/ChannelSetupTables.h"
#include "runs/OpenedRunsManager.h"
#include "runs/RunData.h"
#include "runs/VectorChannel.h"
#include "widgets/menu/MyMenu.h"

#include <QComboBox>
#include <QDomDocument>
#include <QImage>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <qcustomplot.h>

namespace {

// Lists the menu depth first, leaving out separators. An entry with a submenu appears once by
// itself and once more in front of each text below it, so a "Clear markers" menu holding "Run 1"
// gives "Clear markers" and "Clear markers > Run 1". Deeper levels chain up the same way, as each
// call prepends its own entry.
QStringList mainGraphMenuTexts(QMenu* menu)
{
    QStringList texts;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        texts << action->text().trimmed();
        if (action->menu())
            for (const QString& sub : mainGraphMenuTexts(action->menu()))
                texts << action->text().trimmed() + " > " + sub;
    }
    return texts;
}

// A pixel near the colour, for lines drawn thick enough to hold their pen colour.
bool mainGraphImageHasColor(const QImage& image, QColor color)
{
    // Largest difference allowed in each of red, green and blue, bounds included: for #780000 a
    // red of 96 to 144 passes, with green and blue up to 24.
    constexpr int tolerance = 24;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor p = image.pixelColor(x, y);
            if (std::abs(p.red() - color.red()) <= tolerance && std::abs(p.green() - color.green()) <= tolerance
                && std::abs(p.blue() - color.blue()) <= tolerance)
                return true;
        }
    return false;
}

} // namespace

class TestMainGraph : public QObject
{
    Q_OBJECT

private:
    // Null until initTestCase makes it. Declared first, so it is destroyed last, after the schema
    // and the run directory.
    std::unique_ptr<TestUtil::TemporaryHome> home;
    QTemporaryDir runDir;
    std::unique_ptr<RecalcTestSchema> schema;
    // Raised before use and not reset between tests, so the files are pull1.h5, pull2.h5 and so
    // on, and no two runs share a path in the common directory.
    int runCounter = 0;

    // The graph is handed the tab's run model and selection model, and the tab a raw pointer to
    // the combo box. Members are destroyed in reverse order, so graph, tab and combo box go in
    // turn and none outlives what it was given; keep this order.
    struct Graph_t
    {
        std::unique_ptr<QComboBox> master = std::make_unique<QComboBox>();
        std::unique_ptr<AnalyzeWidget> tab = std::make_unique<AnalyzeWidget>();
        std::unique_ptr<AMdiMainGraph> graph;
    };

    QString writePull(double seconds = 4.0)
    {
        const QString path = runDir.filePath(QStringLiteral("pull%1.h5").arg(++runCounter));
        RecalcRunSpec_t spec = RecalcRunWriter::rollerPull(seconds);
        // Dyno losses part the engine power curve from the wheel power curve it would cover.
        for (auto& setting : spec.settings)
            if (setting.first == "lossFromLoadFactor")
                setting.second = 0.1;
        // Only a warning, because QVERIFY returns without a value and cannot stand in a function
        // that returns one. The path is returned even when the write failed, which leaves it to
        // the load in makeGraph to report the missing run.
        if (!RecalcRunWriter::write(path, spec))
            qWarning() << "cannot write" << path;
        return path;
    }

    // The runs are loaded before the graph is attached, so the single updateContent at the end
    // finds them all. With 0 runs the graph has an empty model, which is enough for the setup and
    // key tests. A failed load only warns, so a caller that takes the first item depends on the
    // load having worked.
    std::unique_ptr<Graph_t> makeGraph(int runs)
    {
        auto g = std::make_unique<Graph_t>();
        // Adding to an empty combo box makes the first entry current, here the engine speed, which
        // is also the master the tests expect when they switch nothing.
        g->master->addItems({"Engine speed", "Road speed", "Time"});
        g->tab->setMasterChannelSelector(g->master.get());
        g->tab->init();
        for (int i = 0; i < runs; ++i)
            if (!g->tab->loadedRuns()->loadRun(writePull(), true))
                qWarning() << "run not loaded";
        g->graph = std::make_unique<AMdiMainGraph>(nullptr);
        g->graph->attachRuns(g->tab->loadedRuns(), g->tab->runTable()->selectionModel());
        g->graph->resize(800, 500);
        g->graph->updateContent();
        return g;
    }

private slots:
    // The temporary home comes first so that the suite setup and the schema already run inside it.
    // If a check fails here, Qt Test skips the test functions, so they may rely on these members
    // being set.
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        QVERIFY(runDir.isValid());
        setUpAnalysisSuite();
        schema = std::make_unique<RecalcTestSchema>();
    }

    // Runs after every test function and data row, when the test's local graph is already gone.
    // The manager is global, so runs left open would carry over into the next test.
    void cleanup() { openedRunsManager.closeAllRuns(); }

    // One curve point per selected sample, on the run's own vectors.
    void curvesFollowTheRun()
    {
        auto g = makeGraph(2);
        QCOMPARE(g->graph->getItems().size(), 2);
        for (AMdiMainGraphItem* item : g->graph->getItems()) {
            RunData* run = item->runData();
            const QPair<int, int> range = run->getSelectionIndexRange();
            // Both ends of the selection belong to it: 10 to 14 is 5 samples.
            const int n = range.second - range.first + 1;
            VectorChannel* power = run->getVectorChannel(50, 0);
            VectorChannel* master
                = run->findVectorChannelByKey(AnalyzeWidget::compareGraphVectorKey("mainCompareGraph_engineSpeed"));
            QVERIFY(power && master);
            QCPCurve* curve = item->curve(2);
            const PixelReducedCurve::Samples samples(curve);
            QCOMPARE(samples.size(), n);
            // The display values the channels give, bit for bit, though the curve converts them itself.
            const QList<double> values = power->getValues();
            const QList<double> keys = master->getValues();
            const QList<double> times = run->getTimeChannel()->getRawValues();
            for (int i = 0; i < n; ++i) {
                const QCPCurveData point = samples.at(i);
                // The channel vectors cover the whole run but the curve only the selection, so
                // with a selection starting at 100, curve sample 0 is channel sample 100. The
                // bytes are compared because QCOMPARE is fuzzy for doubles and would let a
                // difference in the last bits through.
                const double expected[3] = {times[range.first + i], keys[range.first + i], values[range.first + i]};
                const double got[3] = {point.t, point.key, point.value};
                QVERIFY2(std::memcmp(got, expected, sizeof(got)) == 0, qPrintable(QString::number(i)));
            }
            // Drawn from the channels: no copy of them in the curve.
            QVERIFY(curve->data()->isEmpty());
            QCOMPARE(curve->property("rundata").value<RunData*>(), run);
        }
        // A power curve: rises to its peak and falls after it.
        const PixelReducedCurve::Samples samples(g->graph->getItems().first()->curve(2));
        double peak = 0, first = samples.at(0).value, last = samples.at(samples.size() - 1).value;
        for (int i = 0; i < samples.size(); ++i)
            peak = std::max(peak, samples.at(i).value);
        // Strictly greater on both sides: a curve that only rises has its peak at the last sample
        // and fails.
        QVERIFY(peak > first && peak > last);
    }

    void masterSwitchRebuildsCurves_data()
    {
        QTest::addColumn<QString>("setupKey");
        QTest::newRow("road speed") << "mainCompareGraph_dynoSpeed";
        QTest::newRow("time") << "mainCompareGraph_time";
        QTest::newRow("engine speed") << "mainCompareGraph_engineSpeed";
    }

    void masterSwitchRebuildsCurves()
    {
        QFETCH(QString, setupKey);
        auto g = makeGraph(1);
        // The master is switched by the setup on the plot's bottom axis, not through the tab's
        // combo box; updateContent then has to bring the curves onto the new channel.
        g->graph->getPlot()->plotAxis(PlotAxis::Bottom).setChannelSetup(analyzeSetupModel->getSetup(setupKey));
        g->graph->updateContent();
        AMdiMainGraphItem* item = g->graph->getItems().first();
        VectorChannel* master = item->runData()->findVectorChannelByKey(AnalyzeWidget::compareGraphVectorKey(setupKey));
        QVERIFY(master);
        const int first = item->runData()->getSelectionIndexRange().first;
        QCOMPARE(PixelReducedCurve::Samples(item->curve(3)).at(0).key, master->getValues()[first]);
        QVERIFY(item->masterMin < item->masterMax);
        // The bottom axis shows the master's range as its setup rounds it.
        const QCPRange expected = analyzeSetupModel->getSetup(setupKey)->getAxisRange(item->masterMin, item->masterMax);
        QCOMPARE(g->graph->getPlot()->xAxis->range().lower, expected.lower);
        QCOMPARE(g->graph->getPlot()->xAxis->range().upper, expected.upper);
    }

    void trackingValues()
    {
        auto g = makeGraph(1);
        AMdiMainGraphItem* item = g->graph->getItems().first();
        RunData* run = item->runData();
        const QList<double> m
            = run->findVectorChannelByKey(AnalyzeWidget::compareGraphVectorKey("mainCompareGraph_engineSpeed"))
                  ->getValues();
        // An index into the whole run, halfway through the selection: 100 to 300 gives 200. Asking
        // for the master value of exactly this sample lets the texts be compared with that
        // sample's channel values.
        const int i = (run->getSelectionIndexRange().first + run->getSelectionIndexRange().second) / 2;
        const QStringList texts = item->getYValuesForXValue(m[i]);
        QCOMPARE(texts.size(), 4);
        VectorChannel* torque = run->getVectorChannel(52, 0);
        VectorChannel* power = run->getVectorChannel(50, 0);
        // The texts come from the filtered values, formatted by the channel's setup. Entry 0 is
        // torque and entry 2 is power; entries 1 and 3 stay in the list as empty strings.
        QCOMPARE(texts[0], torque->setup->formatValue(torque->getFilteredValues()[i]));
        QCOMPARE(texts[1], QString());
        QCOMPARE(texts[2], power->setup->formatValue(power->getFilteredValues()[i]));
        QCOMPARE(texts[3], QString());
        // Far below any engine speed there is no sample to show, and the result is an empty list,
        // not four empty strings.
        QVERIFY(item->getYValuesForXValue(-1e9).isEmpty());

        // The graph writes them into the table's axis columns.
        g->graph->slot_newTrackingLineXValue(m[i]);
        QCOMPARE(g->tab->loadedRuns()
                     ->data(g->tab->loadedRuns()->index(0, int(LoadedRunListField::LeftInnerAxis)))
                     .toString(),
                 texts[0]);
    }

    void setupRoundTrip_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<bool>("peaks");
        QTest::addColumn<int>("sync");
        QTest::addColumn<int>("normal");
        QTest::addColumn<int>("bold");
        QTest::newRow("all set")
            << R"(<setup showPeakLabels="1" axisSync="2" normalCurveThickness="3" boldCurveThickness="5"/>)" << true
            << 2 << 3 << 5;
        // A missing attribute gives its default, and for the bold thickness that is 2.
        QTest::newRow("missing") << "<setup/>" << false << 0 << 0 << 2;
        // Text that is not a number gives 0, so the bold thickness is 0 here and not its default
        // 2. The normal thickness is left out of this row and is 0 by default.
        QTest::newRow("not numbers") << R"(<setup showPeakLabels="x" axisSync="y" boldCurveThickness="z"/>)" << false
                                     << 0 << 0 << 0;
    }

    void setupRoundTrip()
    {
        QFETCH(QString, xml);
        QFETCH(bool, peaks);
        QFETCH(int, sync);
        QFETCH(int, normal);
        QFETCH(int, bold);
        auto g = makeGraph(0);
        QDomDocument in;
        QVERIFY(bool(in.setContent(xml)));
        QDomElement setup = in.documentElement();
        // Inner axes are always the power and torque setups, whatever the file says.
        QDomElement left = in.createElement("left_inner");
        left.setAttribute("channelKey", "mainCompareGraph_time");
        setup.appendChild(left);
        g->graph->loadWidgetSetup(setup);
        QCOMPARE(g->graph->peakLabelsShown(), peaks);
        QCOMPARE(g->graph->axisSyncMode(), sync);
        QCOMPARE(g->graph->normalThickness(), normal);
        QCOMPARE(g->graph->boldThickness(), bold);
        QCOMPARE(g->graph->axisChannelSetup(0)->key, QString("mainCompareGraph_torque"));
        QCOMPARE(g->graph->axisChannelSetup(1)->key, QString("mainCompareGraph_power"));

        // Saved into a fresh document, so whatever is found there was written by saveWidgetSetup
        // and not left over from the input.
        QDomDocument out;
        QDomElement written = out.createElement("setup");
        out.appendChild(written);
        g->graph->saveWidgetSetup(written);
        QCOMPARE(written.attribute("showPeakLabels"), QString::number(peaks ? 1 : 0));
        QCOMPARE(written.attribute("axisSync"), QString::number(sync));
        QCOMPARE(written.attribute("normalCurveThickness"), QString::number(normal));
        QCOMPARE(written.attribute("boldCurveThickness"), QString::number(bold));
        QStringList children;
        for (QDomElement c = written.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
            children << c.tagName();
        QCOMPARE(children, QStringList({"left_inner", "right_inner", "bottom", "left_outer", "right_outer"}));
    }

    void displayedKeys()
    {
        auto g = makeGraph(0);
        LoadedRunListModel* model = g->tab->loadedRuns();
        model->setColumnVisible(int(LoadedRunListField::WheelPower), false);
        const QStringList keys = g->graph->displayedChannelKeys();
        QCOMPARE(keys.first(), AnalyzeWidget::compareGraphVectorKey("mainCompareGraph_engineSpeed"));
        QVERIFY(keys.contains(channels.getChannel(ChannelId(50), 0)->getVectorKey(-1, QString(), -1)));
        QVERIFY(!keys.contains(channels.getChannel(ChannelId(28), 0)->getVectorKey(-1, QString(), -1)));
        QVERIFY(!keys.contains(channels.getChannel(ChannelId(34), 0)->getVectorKey(-1, QString(), -1)));
        // A set drops duplicates, so equal sizes mean that no key is listed twice: a, b, a would
        // give 3 against 2.
        QCOMPARE(keys.size(), QSet<QString>(keys.begin(), keys.end()).size());
    }

    void ownTrackingTextsChangeNothing()
    {
        auto g = makeGraph(1);
        AMdiMainGraphItem* item = g->graph->getItems().first();
        // Emptying the curve behind the graph's back makes a rebuild visible: points can only
        // return if the graph sets them again.
        qobject_cast<PixelReducedCurve*>(item->curve(2))->clearSource();
        LoadedRunListModel* model = g->tab->loadedRuns();
        // A change limited to columns 4 to 7 must leave the curve empty, while the wider change
        // below, from column 0 to the run object, must refill it. Nothing runs the event loop in
        // between, so the graph has to react within the signal itself.
        emit model->dataChanged(model->index(0, 4), model->index(0, 7), {});
        QCOMPARE(PixelReducedCurve::Samples(item->curve(2)).size(), 0);
        emit model->dataChanged(model->index(0, 0), model->index(0, int(LoadedRunListField::RunObject)), {});
        QVERIFY(PixelReducedCurve::Samples(item->curve(2)).size() > 0);
    }

    void reportPictureShowsRunColours()
    {
        auto g = makeGraph(1);
        AMdiMainGraphItem* item = g->graph->getItems().first();
        QList<QColor> colours;
        for (int k = 0; k < item->curveCount(); ++k) {
            QCPCurve* curve = item->curve(k);
            // Curves that are absent, hidden or without points leave no colour in the picture and
            // would fail the search below.
            if (!curve || !curve->visible() || PixelReducedCurve::Samples(curve).isEmpty())
                continue;
            if (!colours.contains(curve->pen().color()))
                colours << curve->pen().color();
            // A thick line keeps its pen colour inside whatever the rasteriser does at its edges.
            QPen pen = curve->pen();
            pen.setWidth(6);
            pen.setStyle(Qt::SolidLine);
            curve->setPen(pen);
        }
        // The run's colour is among them.
        QVERIFY(colours.contains(QColor("#780000")));
        const QImage image = g->graph->getPlot()->toPixmapEnhanced(800, 600, 1.0).toImage();
        QCOMPARE(image.size(), QSize(800, 600));
        for (const QColor& colour : std::as_const(colours))
            QVERIFY2(mainGraphImageHasColor(image, colour), qPrintable(colour.name()));
    }

    void contextMenu()
    {
        auto g = makeGraph(1);
        ComparePlot* plot = g->graph->getPlot();
        // Two pixels above the lower edge at half width, over the bottom axis; a plot of 800 by
        // 500 gives (400, 498).
        const QPoint nearBottom(plot->width() / 2, plot->height() - 2);
        std::unique_ptr<MyMenu> menu(g->graph->buildContextMenu(nearBottom));
        const QStringList texts = mainGraphMenuTexts(menu.get());
        // Only the end of the path is compared, so the channel submenu may sit under a parent
        // entry of any name.
        QVERIFY(std::any_of(texts.begin(), texts.end(),
                            [](const QString& t) { return t.endsWith("Choose channel > Time"); }));
        QVERIFY(!std::any_of(texts.begin(), texts.end(),
                             [](const QString& t) { return t.startsWith(QString::fromUtf8("←←")); }));
        QVERIFY(!texts.contains("Clear markers"));

        RunData* run = g->graph->getItems().first()->runData();
        run->addMarker(1.0, QString());
        // Built anew after the marker is added, since the first menu was filled while the run had
        // none; the entry for clearing markers is expected only now, with the run named by its
        // timestamp.
        std::unique_ptr<MyMenu> marked(g->graph->buildContextMenu(nearBottom));
        QVERIFY(mainGraphMenuTexts(marked.get()).contains("Clear markers > Run " + run->getTimestampString()));
    }
};

VARNIX_TEST_MAIN(TestMainGraph)
#include "tst_maingraph.moc"
