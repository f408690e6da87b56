/*
 * Builds a user graph over generated runs and checks what it draws, scales, saves and offers in
 * its menu. Each test calls makeGraph, which writes roller pulls to a temporary directory, loads
 * them into an AnalyzeWidget's run list and attaches an AMdiUserGraph, set up from the default
 * desktop, to that list. The tests then change a selection, axis channel, table cell, setting or
 * menu entry and compare curves, axis ranges or XML with the run's own channels. initTestCase
 * prepares the application-wide units, channels, settings and colours that they share, and cleanup
 * closes the opened runs between tests. The range scan is also tested directly on hand-made lists.
 */
#include "RecalcRunWriter.h"
#include "TestMain.h"
#include "TestUtil.h"

#include "analysis/AMdiUserGraph.h"
#include "analysis/AMdiUserGraphItem.h"
#include "analysis/AbstractAMdiGraphItem.h"
#include "analysis/AnalyzeWidget.h"
#include "analysis/ComparePlot.h"
#include "analysis/ComparePlotAxis.h"
#include "analysis/LoadedRunListModel.h"
#include "analysis/PixelReducedCurve.h"
#include "app/MySettings.h"
#include "channels/ChannelSetup.h"
#include "channels/ChannelSetupModel.h"
#include "channels/ChannelSetupTables.h"
#include "channels/Channels.h"
#include "channels/ChannelsModule.h"
#include "channels/DeviceProfile.h"
#include "lib/Units.h"
#include "lib/ui/AppColors.h"
#include "lib/ui/AppIcons.h"
#include "runs/OpenedRunsManager.h"
#include "runs/RunData.h"
#include "runs/VectorChannel.h"
#include "widgets/menu/MyMenu.h"

#include <QComboBox>
#include <QDomDocument>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <cstring>
#include <memory>
#include <qcustomplot.h>

namespace {

// The graph items' range scan, reached as the items reach it.
struct RangeScan : AbstractAMdiGraphItem
{
    using AbstractAMdiGraphItem::RangeRequest_t;
    using AbstractAMdiGraphItem::valueRanges;
};

// A list of n values v (NaN by default) with some set.
QList<double> valuesWith(qsizetype n, const QList<QPair<qsizetype, double>>& set,
                         double v = std::numeric_limits<double>::quiet_NaN())
{
    // Fill first, then overwrite, so a later pair for the same index wins. The indexes are not
    // checked here and must lie in 0 to n - 1.
    QList<double> values(n, v);
    for (const auto& [i, x] : set)
        values[i] = x;
    return values;
}

QStringList userGraphMenuTexts(QMenu* menu)
{
    // Depth first, with each entry listed before its submenu. Entries below a submenu carry the
    // path of their parents, such as "Axis synchronization > sync all scales", so a test can check
    // where an entry sits as well as that it exists.
    QStringList texts;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        // Untrimmed: the axis symbols tell the axes apart.
        texts << action->text();
        if (action->menu())
            for (const QString& sub : userGraphMenuTexts(action->menu()))
                texts << action->text() + " > " + sub;
    }
    return texts;
}

QAction* userGraphMenuAction(QMenu* menu, const QString& text)
{
    // Returns the first exact match in depth-first order, so an equal text further down is not
    // reached. The text is the entry's own, without the path that userGraphMenuTexts puts before
    // it.
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
        if (action->menu())
            if (QAction* found = userGraphMenuAction(action->menu(), text))
                return found;
    }
    return nullptr;
}

// The user graph's element of the default analysis desktop.
QDomElement defaultUserGraphSetup(QDomDocument& document)
{
    // The caller supplies the document, so the tree outlives this function. A resource that cannot
    // be opened or parsed, or that lacks one of the two elements, gives a null element without a
    // message.
    QFile file(QStringLiteral(":/resources/desktops_analyze/defaultMdi.xml"));
    if (!file.open(QIODevice::ReadOnly) || !document.setContent(&file))
        return {};
    return document.documentElement().firstChildElement("userGraph").firstChildElement("setup");
}

} // namespace

// QtTest runs initTestCase once and cleanup after each test function or data row. The graphs are
// locals of the tests, so they are gone before cleanup closes the runs they showed.
class TestUserGraph : public QObject
{
    Q_OBJECT

private:
    // Created first in initTestCase, so it is in place before the settings are first touched
    // there.
    std::unique_ptr<TestUtil::TemporaryHome> home;
    QTemporaryDir runDir;
    std::unique_ptr<RecalcTestSchema> schema;
    // Not reset between tests. All of them write to the same directory, and the growing number
    // keeps the file names apart: user1.h5, user2.h5 and so on.
    int runCounter = 0;

    // Everything one graph needs to live, in an order that matters: members are destroyed from the
    // last to the first. The graph goes before the tab whose run model and selection model it is
    // attached to, and the tab before the combo box it was given as selector.
    struct Graph_t
    {
        std::unique_ptr<QComboBox> master = std::make_unique<QComboBox>();
        std::unique_ptr<AnalyzeWidget> tab = std::make_unique<AnalyzeWidget>();
        std::unique_ptr<AMdiUserGraph> graph;
        LoadedRunListModel* model() const { return tab->loadedRuns(); }
        ComparePlotAxis& axis(PlotAxis a) const { return graph->getPlot()->plotAxis(a); }
    };

    QString writePull(double seconds)
    {
        // A failed write only logs a warning. The path is returned all the same, and makeGraph
        // then tries to load it.
        const QString path = runDir.filePath(QStringLiteral("user%1.h5").arg(++runCounter));
        if (!RecalcRunWriter::write(path, RecalcRunWriter::rollerPull(seconds)))
            qWarning() << "cannot write" << path;
        return path;
    }

    // A graph set up as on the default desktop, over pulls of those lengths.
    std::unique_ptr<Graph_t> makeGraph(const QList<double>& pulls)
    {
        // The tab gets its selector and is initialised before runs are loaded into its model, and
        // the graph has its setup before the runs are attached. An empty list of pulls gives a
        // graph without runs, which is enough for the watermark and setup tests.
        auto g = std::make_unique<Graph_t>();
        g->master->addItems({"Engine speed", "Road speed", "Time"});
        g->tab->setMasterChannelSelector(g->master.get());
        g->tab->init();
        for (double seconds : pulls)
            if (!g->model()->loadRun(writePull(seconds), true))
                qWarning() << "run not loaded";
        g->graph = std::make_unique<AMdiUserGraph>(nullptr);
        // Must stay alive while loadSetup reads the element, which is a node of this document.
        QDomDocument document;
        g->graph->loadSetup(defaultUserGraphSetup(document));
        g->graph->attachRuns(g->model(), g->tab->runTable()->selectionModel());
        // A fixed size gives the menu tests a plot with real pixel positions to aim at.
        g->graph->resize(800, 500);
        // Fills the curves and ranges once, so a test can read them straight after makeGraph
        // returns.
        g->graph->updateContent();
        return g;
    }

    static QCPRange rangeOf(const Graph_t& g, PlotAxis a) { return g.axis(a).getAxis()->range(); }

private slots:
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        QVERIFY(runDir.isValid());
        Units::init();
        ChannelsModule::install();
        MySettings::instance().loadChannelSetups();
        deviceProfile.setDeviceCode(1);
        channels.initChannels();
        schema = std::make_unique<RecalcTestSchema>();
        // 200 samples a second is a step of 0.005 s. The point counts in shortSelections_data
        // depend on it.
        MySettings::instance().setValue(QStringLiteral("UserSetting/spinBox_settings_resampleFrequency"), 200);
        AppColors::init(false);
        AppIcons::load();
    }

    // The manager still holds the runs a test has loaded, so without this they would stay open
    // into the next test.
    void cleanup() { openedRunsManager.closeAllRuns(); }

    // The default desktop's channels, one point per selected sample, on the run's own vectors.
    void curvesFollowTheAxes()
    {
        auto g = makeGraph({4.0});
        QCOMPARE(g->graph->getItems().size(), 1);
        AMdiUserGraphItem* item = g->graph->getItems().first();
        RunData* run = item->runData();
        // Both indexes are inclusive, hence the + 1 in n. Point i of a curve is sample first + i
        // of the whole run, which is the shift used in the comparisons below.
        const auto [first, last] = run->getSelectionIndexRange();
        const int n = last - first + 1;
        QVERIFY(n > 10);
        VectorChannel* time = run->findVectorChannelByKey("selectedTime_t");
        VectorChannel* speed = run->findVectorChannelByKey("dyno_speed_v");
        VectorChannel* power = run->findVectorChannelByKey("engine_correctedPower_P");
        // A failed check leaves the function here, before the pointers are dereferenced.
        QVERIFY(time && speed && power);
        const struct
        {
            PlotAxis axis;
            VectorChannel* channel;
        } shown[2] = {{PlotAxis::LeftInner, speed}, {PlotAxis::LeftOuter, power}};
        for (const auto& s : shown) {
            QCPCurve* curve = item->curve(int(s.axis));
            QCOMPARE(curve->valueAxis(), g->axis(s.axis).getAxis());
            // Drawn from the channels' lists: the curve holds no copy of them.
            QVERIFY(curve->data()->isEmpty());
            const PixelReducedCurve::Samples samples(curve);
            QCOMPARE(samples.size(), n);
            // Kept in named const lists so that the addresses taken in the loop stay valid and
            // indexing does not detach them.
            const QList<double> times = time->getValues();
            const QList<double> values = s.channel->getValues();
            for (int i = 0; i < n; ++i) {
                const QCPCurveData point = samples.at(i);
                // The same bits as the whole-list conversion.
                QVERIFY(std::memcmp(&point.key, &times[first + i], sizeof(double)) == 0);
                QVERIFY(std::memcmp(&point.value, &values[first + i], sizeof(double)) == 0);
            }
            QCOMPARE(curve->property("rundata").value<RunData*>(), run);
            QCOMPARE(curve->property("channelKey").toString(), s.channel->setup->key);
        }
        // No channel on the right: no points, and the attention colour on its axes.
        QCOMPARE(PixelReducedCurve::Samples(item->curve(int(PlotAxis::RightInner))).size(), 0);
        QVERIFY(item->curve(int(PlotAxis::Bottom)) == nullptr);
        const QColor red = AppColors::darkRed;
        QCOMPARE(g->axis(PlotAxis::RightOuter).getAxis()->basePen().color(), red);
        QVERIFY(g->axis(PlotAxis::LeftInner).getAxis()->basePen().color() != red);

        // Tracking values in the table's axis order: left inner, left outer, right inner, right outer.
        const int i = (first + last) / 2;
        const QStringList texts = item->getYValuesForXValue(time->getValues()[i]);
        // An axis without a channel still takes its place as an empty string, so the texts stay
        // aligned with the table's columns. An x far outside the run gives no list at all, as
        // checked next. The texts come from the filtered values, while the curves above are
        // compared with getValues.
        QCOMPARE(texts,
                 QStringList({speed->setup->formatValue(speed->getFilteredValues()[i]),
                              power->setup->formatValue(power->getFilteredValues()[i]), QString(), QString()}));
        QVERIFY(item->getYValuesForXValue(-1e9).isEmpty());

        // The expected order is left inner, bottom, left outer. The right axes have no channel and
        // add no entry.
        QCOMPARE(g->graph->displayedChannelKeys(),
                 QStringList({"dyno_speed_v", "selectedTime_t", "engine_correctedPower_P"}));
    }

    void shortSelections_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("end");
        QTest::addColumn<int>("points");
        // At a step of 0.005 s, equal bounds still select the one sample at 1.0. The range 1.0 to
        // 1.0075 covers one and a half steps and so holds 1.0 and 1.005, and a full second holds
        // 200 steps, which makes 201 samples with both ends.
        QTest::newRow("one sample") << 1.0 << 1.0 << 1;
        QTest::newRow("two samples") << 1.0 << 1.0075 << 2;
        QTest::newRow("one second") << 1.0 << 2.0 << 201;
    }

    void shortSelections()
    {
        QFETCH(double, start);
        QFETCH(double, end);
        QFETCH(int, points);
        auto g = makeGraph({4.0});
        AMdiUserGraphItem* item = g->graph->getItems().first();
        // Changing the run's selection is followed by an explicit updateCurveData, and the count
        // is read after that.
        item->runData()->setSelection({start, end});
        item->updateCurveData();
        QCOMPARE(PixelReducedCurve::Samples(item->curve(int(PlotAxis::LeftInner))).size(), points);
    }

    // A missing master leaves every curve empty and the tracking values empty, without a message.
    void withoutMaster()
    {
        auto g = makeGraph({2.0});
        // Only the bottom axis loses its channel. Left inner keeps its own, yet its curve must
        // come out empty because its points have no key without a master.
        g->axis(PlotAxis::Bottom).setChannelSetup(nullptr);
        g->graph->updateContent();
        AMdiUserGraphItem* item = g->graph->getItems().first();
        QCOMPARE(PixelReducedCurve::Samples(item->curve(int(PlotAxis::LeftInner))).size(), 0);
        QVERIFY(item->getYValuesForXValue(1.0).isEmpty());
        QCOMPARE(g->axis(PlotAxis::Bottom).getAxis()->basePen().color(), QColor(AppColors::darkRed));
    }

    // The ranges of a long selection are scanned in slices side by side: each
    // bound is the first of its value one loop finds, also across slice borders
    // and past slices without a value.
    void rangesOverLongSelections_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<bool>("finiteOnly");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        // 300000 values cover four whole stretches of 65536 and part of a fifth. The rows place
        // values on both sides of the multiples of 65536 to test how the partial results are
        // joined.
        const qsizetype n = 300000;
        const qsizetype border = 65536;
        QTest::newRow("extremes in the first slice, the rest NaN")
            << valuesWith(n, {{10, 3.0}, {20, -2.0}}) << 0 << int(n - 1) << true << -2.0 << 3.0;
        QTest::newRow("extremes in the last slice")
            << valuesWith(n, {{n - 2, 7.0}, {n - 1, -7.0}}) << 0 << int(n - 1) << true << -7.0 << 7.0;
        // Both zeros compare equal, so a minimum or maximum has to keep the one met first. Joining
        // slices in another order could return the other sign, which shows only in the bits.
        QTest::newRow("+0 before -0 across a border")
            << valuesWith(n, {{border - 1, 0.0}, {border, -0.0}}) << 0 << int(n - 1) << true << 0.0 << 0.0;
        QTest::newRow("-0 before +0 across a border")
            << valuesWith(n, {{border - 1, -0.0}, {border, 0.0}}) << 0 << int(n - 1) << true << -0.0 << -0.0;
        QTest::newRow("infinities left out")
            << valuesWith(n, {{5, -inf}, {border + 5, 1.5}, {n - 3, inf}}) << 0 << int(n - 1) << true << 1.5 << 1.5;
        QTest::newRow("infinities taken")
            << valuesWith(n, {{5, -inf}, {border + 5, 1.5}, {n - 3, inf}}) << 0 << int(n - 1) << false << -inf << inf;
        // With finiteOnly set, a range without any usable value is NaN at both ends. With
        // infinities taken, the next row expects inf and -inf instead, the inverted pair a minimum
        // and maximum search starts from.
        QTest::newRow("no finite value") << valuesWith(n, {{border, inf}}) << 0 << int(n - 1) << true << nan << nan;
        QTest::newRow("only NaN, infinities taken") << valuesWith(n, {}) << 0 << int(n - 1) << false << inf << -inf;
        // Index 10 holds 100 and the last index -100, one step outside the selection of 11 to n -
        // 2. What remains is the fill of 1.5 with a 2.0 and a 1.0, so the range is 1 to 2.
        QTest::newRow("the selection leaves the extremes out")
            << valuesWith(n, {{10, 100.0}, {border, 2.0}, {2 * border, 1.0}, {n - 1, -100.0}}, 1.5) << 11 << int(n - 2)
            << true << 1.0 << 2.0;
        // A last index beyond the list is cut to its end: the final five values are 0.5 four times
        // and 9.0 once.
        QTest::newRow("the selection past the end")
            << valuesWith(n, {{n - 1, 9.0}}, 0.5) << int(n - 5) << int(n + 1000) << true << 0.5 << 9.0;
        QTest::newRow("an empty selection") << valuesWith(n, {}, 1.0) << 20 << 10 << true << nan << nan;
        // The negative first index is cut to 0. Indexes 0 to 2 hold 2.0, NaN and -1.0, so the
        // range is -1 to 2 and the 4.0 at index 3 stays out.
        QTest::newRow("a short list") << QList<double>{2.0, nan, -1.0, 4.0} << -3 << 2 << true << -1.0 << 2.0;
    }

    void rangesOverLongSelections()
    {
        QFETCH(QList<double>, values);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(bool, finiteOnly);
        QFETCH(double, low);
        QFETCH(double, high);
        // Beside a request over a shorter list of another unit, which must not disturb it.
        PixelReducedCurve::DisplayValues_t list{values};
        // The scan must apply each list's own conversion. With factor 2 and offset 1 the fill of
        // -1 stays -1 (-1 * 2 + 1), and the 50 at index 999 becomes 101 (50 * 2 + 1).
        PixelReducedCurve::DisplayValues_t shorter{valuesWith(1000, {{999, 50.0}}, -1.0), 2.0, 1.0, true};
        double range[2];
        double shorterRange[2];
        // Both requests share one index range, though the lists differ in length, so the range has
        // to be cut for each list separately. The results are written into the two arrays passed
        // in.
        RangeScan::valueRanges({{&shorter, shorterRange, true}, {&list, range, finiteOnly}}, first, last);
        // An ordinary comparison would take +0 for -0 and would never match an expected NaN. This
        // one tells the zeros apart by their bits and accepts any NaN for any other.
        const auto sameBits
            = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0 || (a != a && b != b); };
        QVERIFY2(sameBits(range[0], low), qPrintable(QString::number(range[0])));
        QVERIFY2(sameBits(range[1], high), qPrintable(QString::number(range[1])));
        // The second list is checked only when the selection starts inside it and reaches index
        // 999, where its maximum sits. Otherwise 101 is not among the scanned values, as in the
        // short row that ends at index 2.
        const bool shorterSelected = first <= 999 && last >= std::max(0, first);
        if (shorterSelected && last >= 999) {
            QCOMPARE(shorterRange[0], -1.0);
            QCOMPARE(shorterRange[1], 101.0);
        }
    }

    // The bottom range counts visible runs; a value axis the runs whose cell of that axis is shown.
    void rescaleCountsShownRuns()
    {
        // Items and table rows follow the loading order: index 0 is the 2 s pull and row 1 the 6 s
        // pull, whose longer time range makes its removal visible on the bottom axis.
        auto g = makeGraph({2.0, 6.0});
        LoadedRunListModel* model = g->model();
        const QList<AMdiUserGraphItem*> items = g->graph->getItems();
        ChannelSetup* timeSetup = g->axis(PlotAxis::Bottom).getChannelSetup();
        ChannelSetup* powerSetup = g->axis(PlotAxis::LeftOuter).getChannelSetup();
        // Joins the runs' ranges into one and passes it through the channel's getAxisRange, so
        // that the comparison includes whatever that makes of the bounds. Starting from an
        // inverted infinite pair lets the first range set both ends.
        auto expected = [](ChannelSetup* setup, const QList<const double*>& ranges) {
            double low = INFINITY, high = -INFINITY;
            for (const double* r : ranges) {
                low = std::min(low, r[0]);
                high = std::max(high, r[1]);
            }
            return setup->getAxisRange(low, high);
        };
        const int bottom = int(PlotAxis::Bottom), outer = int(PlotAxis::LeftOuter);
        QCOMPARE(rangeOf(*g, PlotAxis::Bottom),
                 expected(timeSetup, {items[0]->ranges[bottom], items[1]->ranges[bottom]}));

        // Hiding the long run's left-outer cell narrows only that axis.
        QVERIFY(model->isCellShown(1, int(LoadedRunListField::LeftOuterAxis)));
        // A double click on the cell toggles it. The axis range is read right after, with no
        // updateContent or rescale here, so the change has to reach the graph through the model.
        model->slot_indexDoubleClicked(model->index(1, int(LoadedRunListField::LeftOuterAxis)));
        QVERIFY(!model->isCellShown(1, int(LoadedRunListField::LeftOuterAxis)));
        QCOMPARE(rangeOf(*g, PlotAxis::LeftOuter), expected(powerSetup, {items[0]->ranges[outer]}));
        QCOMPARE(rangeOf(*g, PlotAxis::Bottom),
                 expected(timeSetup, {items[0]->ranges[bottom], items[1]->ranges[bottom]}));

        // Hiding the long run narrows the bottom axis.
        model->slot_indexDoubleClicked(model->index(1, int(LoadedRunListField::Visible)));
        QCOMPARE(rangeOf(*g, PlotAxis::Bottom), expected(timeSetup, {items[0]->ranges[bottom]}));
    }

    void syncAllScales()
    {
        auto g = makeGraph({3.0});
        // Only the synchronization mode is given, as an attribute on a bare setup element. The
        // channels from makeGraph stay in use, and the rescale that follows applies the mode.
        g->graph->loadWidgetSetup([] {
            QDomDocument d;
            d.setContent(QStringLiteral(R"(<setup axisSync="2"/>)"));
            return d.documentElement();
        }());
        g->graph->rescale();
        // The two linked value axes share one range covering both.
        const QCPRange inner = rangeOf(*g, PlotAxis::LeftInner);
        const QCPRange outer = rangeOf(*g, PlotAxis::LeftOuter);
        QCOMPARE(inner, outer);
        const AMdiUserGraphItem* item = g->graph->getItems().first();
        QVERIFY(inner.lower <= item->ranges[int(PlotAxis::LeftInner)][0]);
        QVERIFY(inner.upper >= item->ranges[int(PlotAxis::LeftOuter)][1]);

        // With every value axis hidden no range changes.
        for (PlotAxis a : {PlotAxis::LeftInner, PlotAxis::LeftOuter})
            g->axis(a).setChannelSetup(nullptr);
        const QCPRange before[2] = {rangeOf(*g, PlotAxis::LeftInner), rangeOf(*g, PlotAxis::RightOuter)};
        g->graph->rescale();
        QCOMPARE(rangeOf(*g, PlotAxis::LeftInner), before[0]);
        QCOMPARE(rangeOf(*g, PlotAxis::RightOuter), before[1]);
    }

    void watermarkOnlyWhenAppliedToAllPlots_data()
    {
        QTest::addColumn<bool>("allPlots");
        QTest::newRow("off") << false;
        QTest::newRow("on") << true;
    }

    void watermarkOnlyWhenAppliedToAllPlots()
    {
        QFETCH(bool, allPlots);
        auto g = makeGraph({});
        QPixmap picture(40, 30);
        picture.fill(Qt::blue);
        EnhancedPixmap background;
        background = picture;
        // Start with the setting on and the background shown. Otherwise the "off" row would also
        // pass on a plot that never had a background, without proving that the picture is removed.
        MySettings::instance().setValue("UserSetting/checkBox_branding_applyWatermarkToAllPlots", true);
        g->graph->slot_brandingChanged(background);
        QVERIFY(!g->graph->getPlot()->getBackground().isNull());
        // The settings object is shared by all rows and tests, so the value is set anew here and
        // not taken from an earlier row.
        MySettings::instance().setValue("UserSetting/checkBox_branding_applyWatermarkToAllPlots", allPlots);
        g->graph->slot_brandingChanged(background);
        QCOMPARE(g->graph->getPlot()->getBackground().isNull(), !allPlots);
    }

    void setupRoundTrip()
    {
        auto g = makeGraph({});
        QCOMPARE(g->graph->getPrintId(), 0);
        QCOMPARE(g->graph->axisChannelSetup(int(PlotAxis::LeftInner))->key, QString("dyno_speed_v"));
        QCOMPARE(g->graph->axisChannelSetup(int(PlotAxis::Bottom))->key, QString("selectedTime_t"));
        QVERIFY(g->graph->axisChannelSetup(int(PlotAxis::RightInner)) == nullptr);
        // Missing thickness attributes read as in the main graph.
        QCOMPARE(g->graph->normalThickness(), 0);
        QCOMPARE(g->graph->boldThickness(), 2);

        QDomDocument out;
        QDomElement written = out.createElement("setup");
        out.appendChild(written);
        g->graph->saveWidgetSetup(written);
        QVERIFY(!written.hasAttribute("showPeakLabels"));
        QCOMPARE(written.attribute("axisSync"), QString("0"));
        QStringList children;
        for (QDomElement c = written.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
            children << c.tagName() + "=" + c.attribute("channelKey");
        // The order of the elements is part of the check. An axis without a channel is still
        // written, with an empty key.
        QCOMPARE(children,
                 QStringList({"left_inner=dyno_speed_v", "right_inner=", "bottom=selectedTime_t",
                              "left_outer=engine_correctedPower_P", "right_outer="}));

        // A graph given its setup before the runs are attached writes it back unchanged meanwhile.
        AMdiUserGraph detached(nullptr);
        QDomDocument document;
        detached.loadWidgetSetup(defaultUserGraphSetup(document));
        QDomElement pending = out.createElement("setup");
        detached.saveWidgetSetup(pending);
        QCOMPARE(pending.firstChildElement("left_outer").attribute("channelKey"), QString("engine_correctedPower_P"));
    }

    void contextMenuOfAnUnlinkedInnerAxis()
    {
        auto g = makeGraph({2.0});
        ComparePlot* plot = g->graph->getPlot();
        // Lays out the axes, so that the axis rectangle read below has its final position.
        plot->replot();
        ComparePlotAxis& rightInner = g->axis(PlotAxis::RightInner);
        // Five pixels right of the axis rectangle, at half height, is where the right inner axis
        // is drawn. The check after it confirms the hit before the menu is built for that point.
        const QPoint onRightInner(plot->axisRect()->rect().right() + 5, plot->height() / 2);
        QCOMPARE(plot->plotAxisAt(onRightInner), &rightInner);
        std::unique_ptr<MyMenu> menu(g->graph->buildContextMenu(onRightInner));
        QStringList own;
        // Submenu entries begin with their parent's text, symbol included, and would be collected
        // too. The single expected entry therefore also shows that nothing is nested below it.
        for (const QString& text : userGraphMenuTexts(menu.get()))
            if (text.startsWith(rightInner.menuSymbol))
                own << text;
        QCOMPARE(own, QStringList({rightInner.menuSymbol + "Choose channel"}));
        const QStringList texts = userGraphMenuTexts(menu.get());
        QVERIFY(!texts.contains("Show peak labels") && !texts.contains("Hide peak labels"));
        QVERIFY(texts.contains("Axis synchronization > sync all scales"));
        QVERIFY(texts.contains("Axis synchronization > align inner ticks"));
    }

    void quickChooseOnTheBottomAxis_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("key");
        // The three entry texts are the same as the items makeGraph puts into the master selector.
        QTest::newRow("engine speed") << "Engine speed" << QString::fromUtf8("engine_speed_ω");
        QTest::newRow("road speed") << "Road speed"
                                    << "dyno_speed_v";
        QTest::newRow("time") << "Time"
                              << "selectedTime_t";
    }

    void quickChooseOnTheBottomAxis()
    {
        QFETCH(QString, entry);
        QFETCH(QString, key);
        auto g = makeGraph({2.0});
        ComparePlot* plot = g->graph->getPlot();
        // Two pixels above the lower edge, in the middle of the width, so that the menu is built
        // for the bottom axis.
        const QPoint nearBottom(plot->width() / 2, plot->height() - 2);
        std::unique_ptr<MyMenu> menu(g->graph->buildContextMenu(nearBottom));
        const QString prefix = g->axis(PlotAxis::Bottom).menuSymbol;
        QAction* action = userGraphMenuAction(menu.get(), entry);
        QVERIFY(action);
        // The action was found by its bare text, wherever it sits. This confirms that the entry is
        // listed under the quick choice of the bottom axis.
        QVERIFY(userGraphMenuTexts(menu.get()).contains(prefix + "Quick choose channel > " + entry));
        action->trigger();
        QCOMPARE(g->graph->axisChannelSetup(int(PlotAxis::Bottom))->key, key);
        // Triggering the entry changes the axis channel, and the update then rebuilds the curves
        // on the new master. The key of the first point must be the master's value at the first
        // selected sample, not at index 0 of the run.
        g->graph->updateContent();
        VectorChannel* master = g->graph->getItems().first()->runData()->findVectorChannelByKey(key);
        QVERIFY(master);
        const int first = g->graph->getItems().first()->runData()->getSelectionIndexRange().first;
        QCOMPARE(PixelReducedCurve::Samples(g->graph->getItems().first()->curve(0)).at(0).key,
                 master->getValues()[first]);
    }
};

// The moc output is included after this because the Q_OBJECT class is declared in a source file
// and not in a header.
VARNIX_TEST_MAIN(TestUserGraph)
#include "tst_usergraph.moc"
