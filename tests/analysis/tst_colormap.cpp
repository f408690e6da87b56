/*
 * Checks the colour map from the sample values up to the mouse: how the samples of the selected
 * runs are averaged into cells, and what the widget makes of them in ranges, colours, labels,
 * menus, stored setup and cross-hair. A typical test builds a tab and a shown map with makeMap,
 * ties three channels to it with bind, overwrites their samples with mapFill, selects a row and
 * calls compute before it reads anything back. That order counts, since mapFill converts with the
 * units that bind sets, and the map reads the selection when it computes.
 */
#include "AnalysisSuiteSetup.h"
#include "RecalcRunWriter.h"
#include "TestMain.h"
#include "TestUtil.h"

#include "analysis/AMdiColorMap.h"
#include "analysis/AnalyzeWidget.h"
#include "analysis/ColorMapCells.h"
#include "analysis/ColorMapTrackingLine.h"
#include "analysis/LoadedRunListModel.h"
#include "channels/ChannelId.h"
#include "channels/ChannelSetup.h"
#include "channels/ChannelSetupModel.h"
#include "channels/ChannelSetupTables.h"
#include "lib/Unit.h"
#include "lib/ui/AppColors.h"
#include "runs/OpenedRunsManager.h"
#include "runs/RunData.h"
#include "runs/VectorChannel.h"
#include "widgets/menu/MyMenu.h"

#include <QComboBox>
#include <QDomDocument>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMouseEvent>
#include <QRubberBand>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <limits>
#include <memory>
#include <qcustomplot.h>

namespace {

// Serves two ends: as a sample value it keeps the sample out of the map, and as an expected value
// it stands for an empty cell.
constexpr double mapNaN = std::numeric_limits<double>::quiet_NaN();

struct MapChannels_t
{
    VectorChannel* bottom = nullptr;
    VectorChannel* left = nullptr;
    VectorChannel* color = nullptr;
};

// The run must have all three channels, as the callers use the pointers without a check. They
// belong to the run and are valid while it stays loaded.
MapChannels_t mapChannelsOf(RunData* run)
{
    MapChannels_t c;
    c.bottom = run->getVectorChannel(ChannelId::engineSpeed, 0);
    c.left = run->getVectorChannel(ChannelId::engineCorrectedPower, 0);
    c.color = run->getVectorChannel(ChannelId::dynoLossPower, 0);
    return c;
}

// Display-unit values from sample 0 (the whole run is selected); later bottom
// samples are NaN and so left out.
void mapFill(RunData* run, const QList<double>& x, const QList<double>& y, const QList<double>& c)
{
    // The runs written here last 2 s, so an upper end of 1e6 takes in every sample.
    run->setSelection({0.0, 1e6});
    const MapChannels_t ch = mapChannelsOf(run);
    const auto fill = [](VectorChannel* channel, const QList<double>& values, double rest) {
        // With filtering off, neighbouring samples cannot blend and a cell mean can be worked out
        // by hand.
        channel->setup->filter = 0;
        QList<double>& raw = channel->getRawValuesForWrite();
        // The number of samples stays as recorded, so the time vector still fits. Values beyond
        // the end of the recording would be dropped.
        for (int i = 0; i < raw.size(); ++i) {
            const double v = i < values.size() ? values[i] : rest;
            // NaN skips the unit conversion and is stored as it is.
            raw[i] = std::isfinite(v) ? channel->setup->unit->toSI(v) : v;
        }
    };
    // The NaN tail on the bottom channel is enough to drop the remaining samples, so the zeros
    // that fill up the other two channels never reach a cell.
    fill(ch.bottom, x, mapNaN);
    fill(ch.left, y, 0);
    fill(ch.color, c, 0);
}

// A fixed display range on a setup.
void mapFixRange(ChannelSetup* setup, double lower, double upper)
{
    // The limits come in display units and are stored in SI, so the unit has to be set on the
    // setup before this call.
    setup->autorangeMin = setup->autorangeMax = false;
    setup->rangeMin = setup->unit->toSI(lower);
    setup->rangeMax = setup->unit->toSI(upper);
}

// Hands both ends back to the data. The stored limits stay in the setup but no longer count.
void mapFreeRange(ChannelSetup* setup)
{
    setup->autorangeMin = setup->autorangeMax = true;
}

// Takes the top level of the menu in display order; entries inside a submenu are not listed.
QStringList mapMenuTexts(QMenu* menu)
{
    QStringList texts;
    for (QAction* action : menu->actions())
        if (!action->isSeparator())
            texts << action->text();
    return texts;
}

// Emits the plot's mouse signals directly instead of sending an event, so the slots connected to
// them run while the plot's own event handlers are left out. Any type other than press or move is
// emitted as a release. The event lives on the stack, so a receiver must be done with it when the
// emit returns.
void mapMouse(QCustomPlot* plot, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, QPointF(pos), QPointF(plot->mapToGlobal(pos)), button, buttons, modifiers);
    if (type == QEvent::MouseButtonPress)
        emit plot->mousePress(&event);
    else if (type == QEvent::MouseMove)
        emit plot->mouseMove(&event);
    else
        emit plot->mouseRelease(&event);
}

} // namespace

class TestColorMap : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestUtil::TemporaryHome> home;
    QTemporaryDir runDir;
    std::unique_ptr<RecalcTestSchema> schema;
    // Gives each written run its own file name, since the directory is shared by the whole suite.
    int runCounter = 0;

    // Destruction runs upwards through the members: the map goes first, then the tab whose run
    // list and selection model it is attached to, then the combo box the tab points to.
    struct Map_t
    {
        std::unique_ptr<QComboBox> master = std::make_unique<QComboBox>();
        std::unique_ptr<AnalyzeWidget> tab = std::make_unique<AnalyzeWidget>();
        std::unique_ptr<AMdiColorMap> map;
        RunData* run(int row) const { return tab->loadedRuns()->runAt(row); }
        // Adds the row to the selection without clearing it, so select(0) followed by select(1)
        // leaves both runs selected.
        void select(int row) const
        {
            tab->runTable()->selectionModel()->select(tab->loadedRuns()->index(row, 0),
                                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        QCustomPlot* plot() const { return map->getPlot(); }
    };

    // Returns the path even when writing failed; loading it then fails too and makeMap warns.
    QString writePull()
    {
        const QString path = runDir.filePath(QStringLiteral("map%1.h5").arg(++runCounter));
        if (!RecalcRunWriter::write(path, RecalcRunWriter::rollerPull(2.0)))
            qWarning() << "cannot write" << path;
        return path;
    }

    // Leaves the runs loaded but none selected, and the map without channels. Problems are logged
    // rather than verified, because QVERIFY cannot be used in a function that returns a value.
    std::unique_ptr<Map_t> makeMap(int runs)
    {
        auto t = std::make_unique<Map_t>();
        t->master->addItems({"Engine speed", "Road speed", "Time"});
        t->tab->setMasterChannelSelector(t->master.get());
        t->tab->init();
        for (int i = 0; i < runs; ++i)
            if (!t->tab->loadedRuns()->loadRun(writePull(), true))
                qWarning() << "run not loaded";
        t->map = std::make_unique<AMdiColorMap>(nullptr);
        t->map->attachRuns(t->tab->loadedRuns(), t->tab->runTable()->selectionModel());
        t->map->resize(600, 400);
        // The map has to be on screen: isVisible() on the info label, the rubber band or the
        // cross-hair is false as long as a parent is hidden.
        t->map->show();
        if (!QTest::qWaitForWindowExposed(t->map.get()))
            qWarning() << "map not exposed";
        return t;
    }

    // Binds the map to the run's channels with fixed ranges 0..100 (x) and 0..10 (y).
    static MapChannels_t bind(Map_t& t, int xBins, int yBins)
    {
        // Needs at least one loaded run. The channels are prepared before the setup is loaded, so
        // the axes find the units and ranges already in place.
        const MapChannels_t ch = prepareChannels(t.run(0));
        QDomDocument doc;
        // The grid is on for the left axis and off for the bottom one, and the bin counts can
        // differ, so a mix-up of the two axes shows in the menu and XML tests. The arg() calls are
        // chained because keys and numbers are mixed; each fills the lowest placeholder left.
        doc.setContent(QStringLiteral("<setup><left channelKey='%1' binCount='%2' showGrid='1' tickCount='5'/>"
                                      "<bottom channelKey='%3' binCount='%4' showGrid='0' tickCount='3'/>"
                                      "<color channelKey='%5' binCount='100' showGrid='1' tickCount='5'/></setup>")
                           .arg(ch.left->setup->key)
                           .arg(yBins)
                           .arg(ch.bottom->setup->key)
                           .arg(xBins)
                           .arg(ch.color->setup->key));
        t.map->loadWidgetSetup(doc.documentElement());
        return ch;
    }

    // The run's three channels in units of factor 1 (the values reach the map
    // exactly as written) with fixed ranges 0..100 (x) and 0..10 (y).
    static MapChannels_t prepareChannels(RunData* run)
    {
        const MapChannels_t ch = mapChannelsOf(run);
        // Units come first, because mapFixRange converts its limits with the unit that is set at
        // that moment.
        ch.bottom->setup->setUnitByName(QStringLiteral("rad/s"));
        ch.left->setup->setUnitByName(QStringLiteral("W"));
        ch.color->setup->setUnitByName(QStringLiteral("W"));
        mapFixRange(ch.bottom->setup, 0, 100);
        mapFixRange(ch.left->setup, 0, 10);
        // The colour scale follows the cell means unless a test fixes it, and without colour steps
        // the map uses its default gradient.
        mapFreeRange(ch.color->setup);
        ch.color->setup->colorSteps.clear();
        return ch;
    }

    // The replot matters to tests that read pixels, tick labels or axis positions: ticks and
    // layout are worked out while drawing.
    static void compute(Map_t& t)
    {
        t.map->updateContent();
        t.plot()->replot();
    }

private slots:
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        QVERIFY(runDir.isValid());
        setUpAnalysisSuite();
        schema = std::make_unique<RecalcTestSchema>();
    }

    // Runs after each test function and each data row. The test's own map and tab are locals and
    // already gone by then.
    void cleanup() { openedRunsManager.closeAllRuns(); }

    void binning_data()
    {
        QTest::addColumn<int>("xBins");
        QTest::addColumn<QList<double>>("x");
        QTest::addColumn<QList<double>>("c");
        QTest::addColumn<QList<double>>("expected"); // per column, at the column's centre; NaN empty

        // Ten cells over 0..100: 0 and 9.99 in column 0, 10 in column 1, 100 nowhere.
        QTest::newRow("edges") << 10 << QList<double>{0, 9.99, 10, 100} << QList<double>{1, 3, 5, 7}
                               << QList<double>{(1 + 3) / 2.0, 5,      mapNaN, mapNaN, mapNaN,
                                                mapNaN,        mapNaN, mapNaN, mapNaN, mapNaN};
        // Less than one cell below the lower end is outside, not in column 0.
        QTest::newRow("below lower end") << 2 << QList<double>{-5, -49.9, 10, 60} << QList<double>{100, 100, 2, 4}
                                         << QList<double>{2, 4};
        // The mean is (1 + 2 + 3) / 3 = 2. The two samples coloured 50 lie outside and would lift
        // it to 21.2. For -0.1 the cell position is -0.001, which a bare cast to int would round
        // to cell 0.
        QTest::newRow("single cell") << 1 << QList<double>{0, 50, 99.9, 100, -0.1} << QList<double>{1, 2, 3, 50, 50}
                                     << QList<double>{2};
        // The NaN sample at 20 is skipped rather than spoiling its cell: column 0 keeps the mean 2
        // from the sample at 10.
        QTest::newRow("colour nan") << 2 << QList<double>{10, 20, 70} << QList<double>{2, mapNaN, 8}
                                    << QList<double>{2, 8};
    }

    void binning()
    {
        QFETCH(int, xBins);
        QFETCH(QList<double>, x);
        QFETCH(QList<double>, c);
        QFETCH(QList<double>, expected);
        auto t = makeMap(1);
        bind(*t, xBins, 1);
        // Each sample sits at height 5, inside the single row over 0..10, so the result depends on
        // x alone.
        mapFill(t->run(0), x, QList<double>(x.size(), 5.0), c);
        t->select(0);
        compute(*t);
        QVERIFY(t->map->getInfoLabel()->isHidden());
        const double width = 100.0 / xBins;
        for (int column = 0; column < xBins; ++column) {
            // Asks at the middle of the column: with ten columns the width is 10 and column 1 is
            // read at x = 15.
            const double v = t->map->valueAt((column + 0.5) * width, 5);
            // NaN compares unequal to everything, itself included, so an empty cell needs a check
            // of its own.
            if (std::isnan(expected[column]))
                QVERIFY2(std::isnan(v), qPrintable(QString("column %1: %2").arg(column).arg(v)));
            else
                QVERIFY2(std::abs(v - expected[column]) < 1e-6,
                         qPrintable(QString("column %1: %2").arg(column).arg(v)));
        }
        // Off the map: 0.
        QCOMPARE(t->map->valueAt(-0.01, 5), 0.0);
        // The upper end is exclusive here just as in the binning. A point off the map gives 0,
        // while an empty cell on the map gives NaN.
        QCOMPARE(t->map->valueAt(100.0, 5), 0.0);
        QCOMPARE(t->map->valueAt(50, 10.5), 0.0);
        // The extent is the fixed range of the setup, not the span of the samples.
        QVERIFY(t->map->xRange.has_value());
        QCOMPARE(t->map->xRange->first, 0.0);
        QCOMPARE(t->map->xRange->second, 100.0);
    }

    // The cells need the runs alone: no tab, no plot.
    void cellsWithoutWidget()
    {
        LoadedRunListModel runs(nullptr);
        QVERIFY(runs.loadRun(writePull(), true));
        const MapChannels_t ch = prepareChannels(runs.runAt(0));
        // With two by two cells of 50 by 5, the samples at 10 and 20 share the lower left cell and
        // give (1 + 3) / 2 = 2. Those at 70 and 80 share the upper right one, where the NaN colour
        // is skipped and the mean stays 5.
        mapFill(runs.runAt(0), {10, 20, 70, 80}, {2, 2, 7, 7}, {1, 3, 5, mapNaN});
        const ChannelSetup* x = ch.bottom->setup;
        const ChannelSetup* y = ch.left->setup;
        const ChannelSetup* c = ch.color->setup;

        // The second argument lists the selected rows. With none selected there is no x data
        // either, although the setups are passed in.
        ColorMapCells cells = ColorMapCells::compute(&runs, {}, x, y, c, 2, 2);
        QCOMPARE(cells.message(), QStringLiteral("Select a run in the table above"));
        QVERIFY(!cells.hasX());
        QVERIFY(!cells.hasData());

        cells = ColorMapCells::compute(&runs, {0}, x, y, c, 2, 2);
        QVERIFY(cells.message().isEmpty());
        QVERIFY(cells.hasX() && cells.hasY() && cells.hasColor() && cells.hasData());
        // Row-major: the lower left cell holds the first two samples, the upper right the third.
        QCOMPARE(cells.means().size(), 4);
        // The index is row times 2 plus column, so index 1 is the lower right cell and index 2 the
        // upper left one, both without a sample.
        QCOMPARE(cells.means().at(0), 2.0);
        QVERIFY(std::isnan(cells.means().at(1)));
        QVERIFY(std::isnan(cells.means().at(2)));
        QCOMPARE(cells.means().at(3), 5.0);
        QCOMPARE(*cells.xExtent(), ColorMapCells::Range_t(0, 100));
        QCOMPARE(cells.valueAt(75, 7.5), 5.0);
        QCOMPARE(cells.valueAt(101, 7.5), 0.0);
        // The scale is laid out over the cell means, 2 to 5, and not over the single samples,
        // which start at 1.
        const QCPRange cr = c->getAxisRange(2, 5);
        QCOMPARE(*cells.colorRange(), ColorMapCells::Range_t(cr.lower, cr.upper));

        // Without a colour channel: the message, and no extent to draw.
        cells = ColorMapCells::compute(&runs, {0}, x, y, nullptr, 2, 2);
        QCOMPARE(cells.message(), QStringLiteral("Select color channel"));
        QVERIFY(!cells.xExtent());
        // The same point gave 5 above; without an extent it counts as off the map.
        QCOMPARE(cells.valueAt(75, 7.5), 0.0);
    }

    void pooledRunsAndExtent()
    {
        auto t = makeMap(2);
        const MapChannels_t ch = bind(*t, 2, 1);
        // The speeds below lie far beyond the fixed range 0..100, so the axis has to follow the
        // data.
        mapFreeRange(ch.bottom->setup);
        mapFill(t->run(0), {1000, 2000}, {5, 5}, {1, 3});
        mapFill(t->run(1), {3000, 1000}, {5, 5}, {6, 10});
        // The second run lacks nothing here; its samples pool with the first's.
        t->select(0);
        t->select(1);
        compute(*t);
        const QCPRange xr = ch.bottom->setup->getAxisRange(1000, 3000);
        QCOMPARE(t->map->xRange->first, xr.lower);
        QCOMPARE(t->map->xRange->second, xr.upper);
        // With two columns the centre of the left one lies a quarter of the way along the axis.
        const double leftCentre = xr.lower + xr.size() / 4;
        // Samples are matched by position, not by run: 1000 occurs as the first sample of run 0
        // and the second of run 1, which gives (1 + 10) / 2 = 5.5.
        QCOMPARE(t->map->valueAt(leftCentre, 5), (1 + 10) / 2.0);
        QCOMPARE(t->map->valueAt(xr.upper - xr.size() / 4, 5), (3 + 6) / 2.0);
        const QCPRange cr = ch.color->setup->getAxisRange(3, 5.5);
        QCOMPARE(t->map->colorRange->first, cr.lower);
        QCOMPARE(t->map->colorRange->second, cr.upper);
        mapFixRange(ch.bottom->setup, 0, 100);
    }

    void messagesAndRescale()
    {
        auto t = makeMap(1);
        // No channel is bound and no run selected yet, so all four hints appear, one per line,
        // channels first.
        compute(*t);
        QCOMPARE(t->map->getInfoLabel()->text(),
                 QStringLiteral("Select bottom channel\nSelect left channel\nSelect color channel\nSelect a run in "
                                "the table above"));
        bind(*t, 10, 10);
        mapFill(t->run(0), {10, 90}, {1, 9}, {1, 2});
        t->select(0);
        compute(*t);
        QVERIFY(t->map->getInfoLabel()->isHidden());
        // The sample (10, 1) falls in the cell over 10..20 and 1..2, which is read at its centre.
        QVERIFY(!std::isnan(t->map->valueAt(15, 1.5)));
        const QCPRange shown = t->plot()->xAxis->range();

        // Moves the view away first; without this the check that the full view comes back would
        // pass with nothing done.
        t->plot()->xAxis->setRange(40, 50);
        t->tab->runTable()->selectionModel()->clearSelection();
        compute(*t);
        QCOMPARE(t->map->getInfoLabel()->text(), QStringLiteral("Select a run in the table above"));
        QVERIFY(t->map->getInfoLabel()->isVisible());
        // The map is empty; the rescale brought back the last full view.
        QVERIFY(std::isnan(t->map->valueAt(15, 1.5)));
        QCOMPARE(t->plot()->xAxis->range().lower, shown.lower);
        QCOMPARE(t->plot()->xAxis->range().upper, shown.upper);
    }

    // A computation without samples remembers nothing: before any data the axes
    // keep their own ranges (not the setups' range for no data, (0, 1) under
    // autorange), later the last full view stays, and without colour samples the
    // scale keeps its range.
    void noDataKeepsRanges()
    {
        auto t = makeMap(1);
        const MapChannels_t ch = bind(*t, 10, 10);
        // Under a fixed range the setup would supply proper limits even without data, and the case
        // described above could not show.
        mapFreeRange(ch.bottom->setup);
        mapFreeRange(ch.left->setup);
        QCPAxis* colorAxis = t->map->getColorScale()->axis();
        const QCPRange xStart = t->plot()->xAxis->range();
        const QCPRange yStart = t->plot()->yAxis->range();
        const QCPRange cStart = colorAxis->range();
        compute(*t);
        // All three ranges are optionals and stay unset until a computation has had samples.
        QVERIFY(!t->map->xRange && !t->map->yRange && !t->map->colorRange);
        QCOMPARE(t->plot()->xAxis->range(), xStart);
        QCOMPARE(t->plot()->yAxis->range(), yStart);
        QCOMPARE(colorAxis->range(), cStart);

        mapFill(t->run(0), {10, 90}, {1, 9}, {1, 2});
        t->select(0);
        compute(*t);
        QVERIFY(t->map->xRange && t->map->colorRange);
        const QCPRange xShown = t->plot()->xAxis->range();
        const QCPRange yShown = t->plot()->yAxis->range();
        const QCPRange cShown = colorAxis->range();
        // Makes sure the data really moved the axes. Otherwise the comparisons below would also
        // hold if the ranges never changed.
        QVERIFY(!(xShown == xStart) && !(cShown == cStart));

        t->tab->runTable()->selectionModel()->clearSelection();
        compute(*t);
        QCOMPARE(t->plot()->xAxis->range(), xShown);
        QCOMPARE(t->plot()->yAxis->range(), yShown);
        QCOMPARE(colorAxis->range(), cShown);

        // The run is selected and its positions are valid, but no cell gets a mean, so there is
        // nothing to derive a colour range from.
        mapFill(t->run(0), {20, 60}, {1, 9}, {mapNaN, mapNaN});
        t->select(0);
        compute(*t);
        QCOMPARE(colorAxis->range(), cShown);
        QVERIFY(std::isnan(t->map->valueAt(30, 5)));
        // The setups do not belong to the map, so the ranges are put back to the fixed values used
        // by bind.
        mapFixRange(ch.bottom->setup, 0, 100);
        mapFixRange(ch.left->setup, 0, 10);
    }

    void pixels()
    {
        auto t = makeMap(1);
        const MapChannels_t ch = bind(*t, 2, 1);
        // With the scale fixed at 0..10 a mean of 0 lands on the very first colour of the
        // gradient. Under autorange the expected colour would depend on the rounding of the range.
        mapFixRange(ch.color->setup, 0, 10);
        // Column 0 low, column 1 empty.
        mapFill(t->run(0), {10, 20}, {5, 5}, {0, 0});
        t->select(0);
        compute(*t);
        const QImage image = t->plot()->toPixmap().toImage();
        const QCPAxis* x = t->plot()->xAxis;
        const QCPAxis* y = t->plot()->yAxis;
        // The points lie inside column 0 (0..50) and column 1 (50..100) but off the round values,
        // where a grid line could cover the cell colour.
        const QPoint low(int(x->coordToPixel(23)), int(y->coordToPixel(4.3)));
        const QPoint empty(int(x->coordToPixel(71)), int(y->coordToPixel(4.3)));
        const QColor expectedLow = QColor(QCPColorGradient(QCPColorGradient::gpJet).color(0, QCPRange(0, 10)));
        QCOMPARE(image.pixelColor(low).name(), expectedLow.name());
        // An empty cell shows the window colour, so it cannot be mistaken for a cell with the
        // lowest value.
        QCOMPARE(image.pixelColor(empty).name(), AppColors::windowColor.name());
        // The report engine finds this plot.
        QCOMPARE(t->map->findChild<QCustomPlot*>(), t->plot());
        mapFreeRange(ch.color->setup);
    }

    void scaleLabelsNameTheirTicks_data()
    {
        QTest::addColumn<double>("upper");
        QTest::addColumn<int>("decimals");
        // A tick at 0.2 written without decimals would read 0 and name the wrong value, so here
        // the scale has to use more decimals than the setup asks for.
        QTest::newRow("0..1, whole numbers") << 1.0 << 0;
        QTest::newRow("0..10, whole numbers") << 10.0 << 0;
        QTest::newRow("0..0.01, two decimals") << 0.01 << 2;
        // Decimals of -1 select the exponent form, which must name its ticks just as well.
        QTest::newRow("exponent form") << 1500.0 << -1;
    }

    // The colour scale labels its ticks in the colour setup's decimals, or with
    // as many as its step needs.
    void scaleLabelsNameTheirTicks()
    {
        QFETCH(double, upper);
        QFETCH(int, decimals);
        auto t = makeMap(1);
        const MapChannels_t ch = bind(*t, 2, 1);
        ChannelSetup* cs = ch.color->setup;
        const int oldDecimals = cs->decimals;
        cs->decimals = decimals;
        mapFixRange(cs, 0, upper);
        // The fields are written directly, which notifies nobody, so the signal is sent by hand
        // for the scale to pick up the new decimals and range.
        emit cs->signal_setupChanged();
        mapFill(t->run(0), {10, 60}, {5, 5}, {0, upper});
        t->select(0);
        compute(*t);
        const QCPAxis* scale = t->map->getColorScale()->axis();
        // With fewer than two ticks the label check would prove next to nothing.
        QVERIFY(scale->tickVector().size() >= 2);
        QString why;
        QVERIFY2(TestUtil::labelsNameValues(scale->tickVectorLabels(), scale->tickVector(), &why), qPrintable(why));
        cs->decimals = oldDecimals;
        mapFreeRange(cs);
    }

    void colourStepsFollowScale()
    {
        auto t = makeMap(1);
        const MapChannels_t ch = bind(*t, 2, 1);
        ChannelSetup* cs = ch.color->setup;
        mapFixRange(cs, 0, 10);
        // The first step is absolute: it holds a value in SI, here 5. The second is relative: 1.0
        // is the upper end of the scale, whatever its range.
        cs->colorSteps = {{0, cs->unit->toSI(5), QColor(Qt::red)}, {1, 1.0, QColor(Qt::blue)}};
        mapFill(t->run(0), {10, 60}, {5, 5}, {0, 10});
        t->select(0);
        compute(*t);
        // Gradient stops are fractions of the scale, so the absolute step lies at 5 / 10 = 0.5.
        QCOMPARE(t->map->getColorMap()->gradient().colorStops().keys(), QList<double>({0.5, 1.0}));
        // Dragging the scale to 0..20: the absolute step stays at 5, the relative at the end.
        t->map->getColorScale()->axis()->setRange(0, 20);
        // No compute in between: the range change alone rebuilds the gradient, and the absolute
        // step moves to 5 / 20 = 0.25.
        QCOMPARE(t->map->getColorMap()->gradient().colorStops().keys(), QList<double>({0.25, 1.0}));
        QCOMPARE(t->map->getColorMap()->gradient().colorInterpolation(), QCPColorGradient::ciHSV);
        cs->colorSteps.clear();
        // Clearing the list notifies nobody; it is the range change that makes the map build its
        // gradient again, now the default one.
        t->map->getColorScale()->axis()->setRange(0, 10);
        QCOMPARE(t->map->getColorMap()->gradient(), QCPColorGradient(QCPColorGradient::gpJet));
        mapFreeRange(cs);
    }

    void keysZoomAndPan()
    {
        auto t = makeMap(1);
        bind(*t, 2, 2);
        mapFill(t->run(0), {10, 90}, {1, 9}, {1, 2});
        t->select(0);
        compute(*t);
        const QCPRange start = t->plot()->xAxis->range();
        QTest::keyClick(t->map.get(), Qt::Key_Plus);
        QTest::keyClick(t->map.get(), Qt::Key_Plus);
        // Each plus halves the visible range around its centre, so two of them leave a quarter,
        // and one minus doubles that to a half.
        QCOMPARE(t->plot()->xAxis->range().size(), start.size() / 4);
        QCOMPARE(t->plot()->xAxis->range().center(), start.center());
        QTest::keyClick(t->map.get(), Qt::Key_Minus);
        QCOMPARE(t->plot()->xAxis->range().size(), start.size() / 2);
        const QCPRange before = t->plot()->xAxis->range();
        QTest::keyClick(t->map.get(), Qt::Key_Right);
        // An arrow key moves the view by a tenth of what is visible at the time, not of the full
        // range.
        QCOMPARE(t->plot()->xAxis->range().lower, before.lower + before.size() / 10);
        // The top axis has to follow, or the two x axes would disagree after a pan.
        QCOMPARE(t->plot()->xAxis2->range().lower, t->plot()->xAxis->range().lower);
        const QCPRange yBefore = t->plot()->yAxis->range();
        QTest::keyClick(t->map.get(), Qt::Key_Up);
        QCOMPARE(t->plot()->yAxis->range().lower, yBefore.lower + yBefore.size() / 10);
        // Keys typed on the plot reach the widget.
        const QCPRange onPlot = t->plot()->xAxis->range();
        // The plot covers the map and may hold the focus, so its key presses must get through to
        // the map.
        QTest::keyClick(t->plot(), Qt::Key_Plus);
        QCOMPARE(t->plot()->xAxis->range().size(), onPlot.size() / 2);
    }

    void rubberBand()
    {
        auto t = makeMap(1);
        bind(*t, 2, 2);
        mapFill(t->run(0), {10, 90}, {1, 9}, {1, 2});
        t->select(0);
        compute(*t);
        QCustomPlot* plot = t->plot();
        const QPoint c = plot->axisRect()->rect().center();
        const QCPRange start = plot->xAxis->range();

        mapMouse(plot, QEvent::MouseButtonPress, c, Qt::LeftButton, Qt::LeftButton);
        QVERIFY(t->map->getRubberBand()->isVisible());
        // A drag of 2 pixels counts as a click: the band appears and goes again, but the range
        // stays the same.
        mapMouse(plot, QEvent::MouseMove, c + QPoint(2, 2), Qt::NoButton, Qt::LeftButton);
        mapMouse(plot, QEvent::MouseButtonRelease, c + QPoint(2, 2), Qt::LeftButton, Qt::NoButton);
        QVERIFY(!t->map->getRubberBand()->isVisible());
        QCOMPARE(plot->xAxis->range(), start);

        mapMouse(plot, QEvent::MouseButtonPress, c, Qt::LeftButton, Qt::LeftButton);
        mapMouse(plot, QEvent::MouseMove, c + QPoint(40, 30), Qt::NoButton, Qt::LeftButton);
        // Read before the release, because the release changes the axis ranges and the same pixel
        // would then mean another coordinate.
        const double right = plot->xAxis->pixelToCoord(c.x() + 40);
        // Pixels count downwards, so 30 pixels below the centre is the lower end of the new y
        // range.
        const double bottom = plot->yAxis->pixelToCoord(c.y() + 30);
        mapMouse(plot, QEvent::MouseButtonRelease, c + QPoint(40, 30), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(plot->xAxis->range().upper, right);
        QCOMPARE(plot->yAxis->range().lower, bottom);

        // The middle button pans.
        const QCPRange zoomed = plot->xAxis->range();
        // Dragging to the right moves the content along with the pointer, so the range shifts to
        // lower values and dx is negative. It is measured before the drag, at the scale the drag
        // starts from.
        const double dx = plot->xAxis->pixelToCoord(c.x()) - plot->xAxis->pixelToCoord(c.x() + 20);
        mapMouse(plot, QEvent::MouseButtonPress, c, Qt::MiddleButton, Qt::MiddleButton);
        mapMouse(plot, QEvent::MouseMove, c + QPoint(20, 0), Qt::NoButton, Qt::MiddleButton);
        mapMouse(plot, QEvent::MouseButtonRelease, c + QPoint(20, 0), Qt::MiddleButton, Qt::NoButton);
        QVERIFY(std::abs(plot->xAxis->range().lower - (zoomed.lower + dx)) < 1e-9 * (1 + std::abs(dx)));
        QVERIFY(!t->map->getRubberBand()->isVisible());
    }

    void contextMenu()
    {
        auto t = makeMap(1);
        compute(*t);
        const int w = t->map->width();
        const int h = t->map->height();
        // The arrow in the texts names the axis nearest to the position; 3 pixels above the lower
        // edge that is the bottom one. The second argument tells which widget the position refers
        // to. The caller owns the menu.
        std::unique_ptr<MyMenu> bottomEmpty(t->map->buildContextMenu(QPoint(w / 2, h - 3), t->map.get()));
        QStringList texts = mapMenuTexts(bottomEmpty.get());
        QCOMPARE(texts.first(), QStringLiteral("↓  Choose channel"));
        QVERIFY(texts.contains("↓  Quick choose channel"));
        QVERIFY(texts.contains("Rescale"));
        QVERIFY(texts.contains("Close widget"));

        bind(*t, 2, 2);
        // The colour scale on the right edge has neither grid nor bin count to offer, although its
        // setup element carries both attributes.
        std::unique_ptr<MyMenu> right(t->map->buildContextMenu(QPoint(w - 3, h / 2), t->map.get()));
        texts = mapMenuTexts(right.get());
        QVERIFY(texts.contains("→  Edit color scale"));
        QVERIFY(!texts.contains("→  Set bin count"));
        QVERIFY(!texts.contains("→  Hide grid") && !texts.contains("→  Show grid"));
        QVERIFY(!texts.contains("→  Quick choose channel"));

        // From the plot's own request position.
        const QPoint inPlot = t->plot()->mapFrom(t->map.get(), QPoint(3, h / 2));
        std::unique_ptr<MyMenu> left(t->map->buildContextMenu(inPlot, t->plot()));
        texts = mapMenuTexts(left.get());
        // The first 22 characters are the fixed part of the text; the channel's name follows.
        // Before a channel was bound this entry read "Choose channel".
        QCOMPARE(texts.first().left(22), QStringLiteral("←  Configure channel: "));
        QVERIFY(texts.contains("←  Set bin count"));
        // The entry names the action and not the state: bind switches the left grid on, so the
        // menu offers to hide it.
        QVERIFY(texts.contains("←  Hide grid"));

        // Compares addresses, so the result must be the map's own axis object and not a copy.
        QCOMPARE(t->map->nearestAxis(QPoint(10, 10)), &t->map->leftAxis);
        QCOMPARE(t->map->nearestAxis(QPoint(w / 2, h - 5)), &t->map->bottomAxis);
    }

    void setupXml()
    {
        auto t = makeMap(1);
        const MapChannels_t ch = bind(*t, 7, 3);
        QCOMPARE(t->map->bottomAxis.getBinCount(), 7);
        QCOMPARE(t->map->leftAxis.getBinCount(), 3);
        // The order is left, bottom, colour, the same as the elements in the saved setup.
        QCOMPARE(t->map->displayedChannelKeys(),
                 QStringList({ch.left->setup->key, ch.bottom->setup->key, ch.color->setup->key}));
        QDomDocument out;
        QDomElement setup = out.createElement("setup");
        // The axes are written as children of the element passed in, which the caller has to
        // create.
        t->map->saveWidgetSetup(setup);
        QStringList children;
        for (QDomElement e = setup.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            children << e.tagName() + ":" + e.attribute("channelKey") + ":" + e.attribute("binCount") + ":"
                    + e.attribute("showGrid");
        QCOMPARE(children,
                 QStringList({"left:" + ch.left->setup->key + ":3:1", "bottom:" + ch.bottom->setup->key + ":7:0",
                              "color:" + ch.color->setup->key + ":100:1"}));
        // A missing element leaves its axis alone.
        QDomDocument doc;
        // Just the bottom axis is named here, so the left one has to keep its channel and its 3
        // bins.
        QVERIFY(doc.setContent(QStringLiteral("<setup><bottom channelKey='selectedTime_t' binCount='4'/></setup>")));
        t->map->loadWidgetSetup(doc.documentElement());
        QCOMPARE(t->map->bottomAxis.channelKey(), QStringLiteral("selectedTime_t"));
        QCOMPARE(t->map->leftAxis.channelKey(), ch.left->setup->key);
        QCOMPARE(t->map->leftAxis.getBinCount(), 3);
    }

    void crossHair()
    {
        auto t = makeMap(1);
        const MapChannels_t ch = bind(*t, 2, 1);
        mapFill(t->run(0), {10, 60}, {5, 5}, {1, 2});
        t->select(0);
        compute(*t);
        QCustomPlot* plot = t->plot();
        ColorMapTrackingLine* line = t->map->getCrossHair();
        QSignalSpy xy(line, &ColorMapTrackingLine::signal_newXYValue);
        QSignalSpy sync(t->tab->loadedRuns(), &LoadedRunListModel::signal_trackingLineSync);
        const QRect rect = plot->axisRect()->rect();

        // The first pixel column of the axis rectangle does not count as inside: no value is sent
        // and the position stays at (-1, -1), which means no cross-hair.
        mapMouse(plot, QEvent::MouseMove, QPoint(rect.left(), rect.center().y()), Qt::NoButton, Qt::NoButton);
        QCOMPARE(xy.count(), 0);
        QCOMPARE(line->crossHairPosition(), QPoint(-1, -1));

        const QPoint inside = rect.center();
        mapMouse(plot, QEvent::MouseMove, inside, Qt::NoButton, Qt::NoButton);
        QCOMPARE(xy.count(), 1);
        QCOMPARE(xy.first().at(0).toDouble(), plot->xAxis->pixelToCoord(inside.x()));
        QCOMPARE(xy.first().at(1).toDouble(), plot->yAxis->pixelToCoord(inside.y()));
        QCOMPARE(line->crossHairPosition(), inside);
        // Waits in the event loop, since the line need not be visible as soon as the move returns.
        QTRY_VERIFY(line->isVisible());
        // Paints at once instead of queueing an update, so the drawing code runs in exactly this
        // state.
        line->repaint();

        // Ctrl+left drag still measures.
        mapMouse(plot, QEvent::MouseButtonPress, inside, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
        QVERIFY(line->isMeasuring());
        mapMouse(plot, QEvent::MouseButtonRelease, inside, Qt::LeftButton, Qt::NoButton, Qt::ControlModifier);
        QVERIFY(!line->isMeasuring());

        // Following a run: the point of the first sample at or after the time.
        RunData* run = t->run(0);
        const QList<double>& times = ch.bottom->getTimeVector()->getRawValues();
        // A hair before the second sample, the first one at or after the time is sample 1, at x =
        // 60 and y = 5. Taking the sample before the time would give x = 10.
        line->slot_syncTrackingLines(run, times[1] - 1e-9);
        const QPoint expected(int(plot->xAxis->coordToPixel(60)), int(plot->yAxis->coordToPixel(5)));
        QCOMPARE(line->crossHairPosition(), expected);
        line->repaint();
        // Past the last sample there is nothing at or after the time, so the cross-hair is taken
        // away.
        line->slot_syncTrackingLines(run, times.last() + 1);
        QCOMPARE(line->crossHairPosition(), QPoint(-1, -1));
        // A run without the left channel leaves no cross-hair.
        t->map->leftAxis.setChannelKey(QStringLiteral("no_such_channel_x"));
        // This time gave a position before the key was changed, so the missing channel alone
        // removes the cross-hair.
        line->slot_syncTrackingLines(run, times[1]);
        QCOMPARE(line->crossHairPosition(), QPoint(-1, -1));
        line->repaint();
        // Neither the mouse moves nor the sync calls above sent the signal on; a follower that
        // answered a sync with another could set off a loop.
        QCOMPARE(sync.count(), 0);
    }

    void crossHairValue()
    {
        auto t = makeMap(1);
        const MapChannels_t ch = bind(*t, 2, 1);
        mapFill(t->run(0), {10, 60}, {5, 5}, {1.5, 2});
        t->select(0);
        compute(*t);
        // The value is formatted by the setup of the channel on that axis, so the read-out has the
        // channel's own decimals and unit handling.
        QCOMPARE(t->map->formatAxisValue(t->map->getColorScale()->axis(), 1.5), ch.color->setup->getValueText(1.5));
        QCOMPARE(t->map->formatAxisValue(t->plot()->xAxis, 25), ch.bottom->setup->getValueText(25));
        // Not one of the three: the axis' own tick label.
        QCOMPARE(t->map->formatAxisValue(t->plot()->xAxis2, 25), QStringLiteral("25"));
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// after it.
VARNIX_TEST_MAIN(TestColorMap)
#include "tst_colormap.moc"
