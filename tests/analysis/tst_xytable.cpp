/*
 * Exercises a table that averages a colour channel over cells formed by the bins of two other
 * channels, from the bin search up to the widget, its dialog, menus and exports. Runs are written
 * to files and loaded, then their samples are overwritten with known numbers so that each expected
 * cell can be worked out by hand. The usual path is to bind the channel setups to the model, fill
 * the samples, select runs and call recompute(), and then to read cells, labels, CSV or HTML.
 * Binding comes before filling because the fill converts with the unit the setup has at that
 * moment.
 */
#include "AnalysisSuiteSetup.h"
#include "RecalcRunWriter.h"
#include "TestMain.h"
#include "TestUtil.h"

#include "analysis/AMdiXYTable.h"
#include "analysis/AMdiXYTableController.h"
#include "analysis/AMdiXYTableModel.h"
#include "analysis/AnalyzeWidget.h"
#include "analysis/LoadedRunListModel.h"
#include "app/paths/PathSaver.h"
#include "channels/ChannelId.h"
#include "channels/ChannelSetup.h"
#include "channels/ChannelSetupModel.h"
#include "channels/ChannelSetupTables.h"
#include "lib/MessageCapture.h"
#include "lib/Unit.h"
#include "lib/signal/AxisCursor.h"
#include "lib/ui/AppColors.h"
#include "runs/OpenedRunsManager.h"
#include "runs/RunData.h"
#include "runs/VectorChannel.h"
#include "tables/SelectionDialog.h"
#include "widgets/buttons/VerticalLabel.h"
#include "widgets/menu/MyMenu.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QTimer>
#include <QClipboard>
#include <QComboBox>
#include <QDomDocument>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextTable>
#include <QtTest>
#include <qcustomplot.h>
#include <cmath>
#include <limits>
#include <memory>

namespace {

// Marks a sample to be skipped in the inputs and an empty cell in the expected lists. NaN is
// unequal to itself, so comparisons have to go through std::isnan.
constexpr double xyNaN = std::numeric_limits<double>::quiet_NaN();

// Separators become "--", so the order and the grouping of a menu can be compared as one string
// list.
QStringList xyMenuTexts(QMenu* menu)
{
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("--") : action->text());
    return texts;
}

// The three channels of a run the tests fill: bottom (columns), left (rows), colour.
struct XYChannels_t
{
    VectorChannel* bottom = nullptr;
    VectorChannel* left = nullptr;
    VectorChannel* color = nullptr;
};

// A null run yields three null pointers; callers that go on to use the channels need a loaded run.
XYChannels_t xyChannelsOf(RunData* run)
{
    XYChannels_t c;
    if (!run)
        return c;
    c.bottom = run->getVectorChannel(ChannelId::engineSpeed, 0);
    c.left = run->getVectorChannel(ChannelId::engineCorrectedPower, 0);
    c.color = run->getVectorChannel(ChannelId::dynoLossPower, 0);
    return c;
}

// Display-unit values from the selection's start; every later sample of the
// bottom channel becomes NaN (skipped). Sample i has time i * spacing.
void xyFill(RunData* run, const QList<double>& x, const QList<double>& y, const QList<double>& c, double spacing)
{
    // The wide selection is meant to span the run. The index of its first sample is taken while
    // the original times still stand, since they are rewritten at the end of this function.
    run->setSelection({0.0, 1e6});
    const XYChannels_t ch = xyChannelsOf(run);
    const int first = run->getSelectionIndexRange().first;
    const auto fill = [first](VectorChannel* channel, const QList<double>& values, double rest) {
        // Smoothing would mix neighbouring samples and spoil means that were worked out by hand
        // from single values.
        channel->setup->filter = 0;
        QList<double>& raw = channel->getRawValuesForWrite();
        for (int i = 0; i < raw.size(); ++i) {
            const int k = i - first;
            // Positions before the selection or past the end of the list get the filler. With five
            // values, k = 4 is the last one taken from the list and k = 5 already gets the filler.
            const double v = k >= 0 && k < values.size() ? values[k] : rest;
            // Raw samples are stored in SI, so finite values are converted back from the display
            // unit, while NaN is written as it is.
            raw[i] = std::isfinite(v) ? channel->setup->unit->toSI(v) : v;
        }
    };
    // The NaN filler in the bottom channel alone takes the remaining samples out of the table, so
    // the zeros that fill the other two channels cannot reach a cell.
    fill(ch.bottom, x, xyNaN);
    fill(ch.left, y, 0);
    fill(ch.color, c, 0);
    // Times count from raw index 0, not from the start of the selection. With a spacing of 0.03,
    // sample 7 lies at 0.21 s.
    QList<double>& times = ch.bottom->getTimeVector()->getRawValuesForWrite();
    for (int i = 0; i < times.size(); ++i)
        times[i] = i * spacing;
}

} // namespace

class TestXYTable : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestUtil::TemporaryHome> home;
    QTemporaryDir runDir;
    std::unique_ptr<RecalcTestSchema> schema;
    // Numbers the run files so that each one written to the shared directory gets a name of its
    // own.
    int runCounter = 0;

    // A table with the tab that supplies its runs and their selection. Members are destroyed in
    // reverse order, so the table goes before the tab it is attached to, and the tab before the
    // selector it was given.
    struct Table_t
    {
        std::unique_ptr<QComboBox> master = std::make_unique<QComboBox>();
        std::unique_ptr<AnalyzeWidget> tab = std::make_unique<AnalyzeWidget>();
        std::unique_ptr<AMdiXYTable> table;
        AMdiXYTableModel* model() const { return table->getModel(); }
        RunData* run(int row) const { return tab->loadedRuns()->runAt(row); }
        QItemSelectionModel* selection() const { return tab->runTable()->selectionModel(); }
        // Adds the whole row without clearing the selection, so repeated calls gather several
        // runs.
        void select(int row) const
        {
            selection()->select(tab->loadedRuns()->index(row, 0),
                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    };

    // Writes a fresh run file under the next number. A failed write gives just a warning and the
    // path is still returned, so the trouble shows up when the caller loads it.
    QString writePull()
    {
        const QString path = runDir.filePath(QStringLiteral("pull%1.h5").arg(++runCounter));
        if (!RecalcRunWriter::write(path, RecalcRunWriter::rollerPull(2.0)))
            qWarning() << "cannot write" << path;
        return path;
    }

    // Builds a tab with the given number of loaded runs and attaches a table to it. No channel is
    // bound and no run is selected here: a test that wants values still has to bind, fill, select
    // and recompute. A run that fails to load leaves a warning and a shorter list.
    std::unique_ptr<Table_t> makeTable(int runs)
    {
        auto t = std::make_unique<Table_t>();
        t->master->addItems({"Engine speed", "Road speed", "Time"});
        t->tab->setMasterChannelSelector(t->master.get());
        t->tab->init();
        for (int i = 0; i < runs; ++i)
            if (!t->tab->loadedRuns()->loadRun(writePull(), true))
                qWarning() << "run not loaded";
        t->table = std::make_unique<AMdiXYTable>(nullptr);
        t->table->attachRuns(t->tab->loadedRuns(), t->selection());
        t->table->resize(600, 400);
        return t;
    }

    // Binds the table to the run's three channels with the given bins.
    static void bind(Table_t& t, const QList<double>& xBins, const QList<double>& yBins)
    {
        // Takes the setups from run 0, so at least one run must be loaded.
        bindModel(*t.model(), t.run(0), xBins, yBins);
    }

    // Changes the setups of the run's own channels and hands those same objects to the model.
    // Tests use this later: they edit bins or colour steps on a setup and recompute without
    // binding again.
    static void bindModel(AMdiXYTableModel& model, RunData* run, const QList<double>& xBins, const QList<double>& yBins)
    {
        const XYChannels_t ch = xyChannelsOf(run);
        // Units of factor 1: the values reach the table exactly as written.
        ch.bottom->setup->setUnitByName(QStringLiteral("rad/s"));
        ch.left->setup->setUnitByName(QStringLiteral("W"));
        ch.color->setup->setUnitByName(QStringLiteral("W"));
        ch.bottom->setup->bins = xBins;
        ch.left->setup->bins = yBins;
        // Without steps of its own the colour channel falls back to the preset gradient, which the
        // colour test relies on.
        ch.color->setup->colorSteps.clear();
        model.setChannel(AMdiXYTableModel::Bottom, ch.bottom->setup);
        model.setChannel(AMdiXYTableModel::Left, ch.left->setup);
        model.setChannel(AMdiXYTableModel::Color, ch.color->setup);
    }

    static QList<double> cellsOf(const Table_t& t) { return t.model()->getCells(); }

    // Lists match if their lengths agree, NaN stands in the same places, and the other values
    // differ by at most 1e-6 * (1 + |expected|). The added 1 keeps a usable tolerance near zero;
    // for an expected 3 it is 4e-6.
    static bool sameCells(const QList<double>& actual, const QList<double>& expected)
    {
        if (actual.size() != expected.size())
            return false;
        for (int i = 0; i < actual.size(); ++i) {
            if (std::isnan(expected[i]) != std::isnan(actual[i]))
                return false;
            if (!std::isnan(expected[i]) && std::abs(actual[i] - expected[i]) > 1e-6 * (1 + std::abs(expected[i])))
                return false;
        }
        return true;
    }

private slots:
    void initTestCase()
    {
        // The temporary home is set up before the suite and the schema, so that whatever they
        // store goes there.
        home = std::make_unique<TestUtil::TemporaryHome>();
        QVERIFY(runDir.isValid());
        setUpAnalysisSuite();
        schema = std::make_unique<RecalcTestSchema>();
    }

    // Qt Test calls this after each test function and each data row. Tables and models are locals
    // of the tests, so they are gone before the runs are closed.
    void cleanup() { openedRunsManager.closeAllRuns(); }

    void binLookup_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("bin");
        QTest::addColumn<float>("q");
        // Bins 1000, 2000, 3000; the midpoint goes up.
        QTest::newRow("midpoint") << 1500.0 << 1 << 0.0f;
        // The measure is 1 on a bin and falls to 0 at the midpoint to its neighbour. Here the
        // distance is 499.9 of 1000, or 0.4999, which leaves 1 - 0.9998 = 0.0002.
        QTest::newRow("below midpoint") << 1499.9 << 0 << float(1 - 2 * 0.4999);
        // The outer bins take nothing from beyond themselves: 999 is just 1 away from the first
        // bin and still has none.
        QTest::newRow("below first") << 999.0 << -1 << 0.0f;
        QTest::newRow("above last") << 3001.0 << -1 << 0.0f;
        QTest::newRow("last") << 3000.0 << 2 << 1.0f;
        // The distance to 3000 is 250 of 1000, so the measure is 1 - 2 * 0.25 = 0.5.
        QTest::newRow("quarter below") << 2750.0 << 2 << 0.5f;
        QTest::newRow("nan") << xyNaN << -1 << 0.0f;
    }

    void binLookup()
    {
        QFETCH(double, value);
        QFETCH(int, bin);
        QFETCH(float, q);
        const QList<double> bins{1000, 2000, 3000};
        // From every remembered index the same answer.
        for (int start = 0; start < 3; ++start) {
            // The cursor carries the index of an earlier search as a starting point. It may speed
            // up the search but must not change its result, so each start is tried with a new
            // cursor.
            AxisCursor cursor;
            cursor.setAxis(&bins);
            cursor.index = start;
            // The start value lies outside 0 to 1, so a search that finds a bin but does not write
            // the measure fails the check. For values without a bin the measure is not compared.
            float measure = -5;
            QCOMPARE(AMdiXYTableModel::findBin(bins, value, cursor, &measure), bin);
            if (bin >= 0)
                QVERIFY2(std::abs(measure - q) < 1e-4f, qPrintable(QString::number(measure)));
        }
    }

    void cells_data()
    {
        QTest::addColumn<QList<double>>("xBins");
        QTest::addColumn<QList<double>>("yBins");
        QTest::addColumn<QList<double>>("x");
        QTest::addColumn<QList<double>>("y");
        QTest::addColumn<QList<double>>("c");
        QTest::addColumn<int>("centerFilter");
        QTest::addColumn<int>("transientFilter");
        QTest::addColumn<QList<double>>("expected"); // row-major: left bin x column count + bottom bin

        // 1500 goes up to bin 2000, 1499.9 stays in bin 1000, and 999 and 3001 are dropped. Were
        // 999 counted in the first cell, its mean would be (2 + 4) / 2 = 3 instead of 2.
        QTest::newRow("nearest bin") << QList<double>{1000, 2000, 3000} << QList<double>{50}
                                     << QList<double>{1500, 1499.9, 999, 3001, 3000}
                                     << QList<double>{50, 50, 50, 50, 50} << QList<double>{1, 2, 4, 8, 16} << 0 << 0
                                     << QList<double>{2, 1, 16};
        // Two columns make the cell index row * 2 + column. The samples (1000, 30) and (1100, 29)
        // share row 2, column 0, which is index 4 with mean 4. Nothing lies near left bin 20, so
        // indexes 2 and 3 stay empty.
        QTest::newRow("rows and columns")
            << QList<double>{1000, 2000} << QList<double>{10, 20, 30} << QList<double>{1000, 2000, 1000, 2000, 1100}
            << QList<double>{10, 10, 30, 30, 29} << QList<double>{1, 2, 3, 4, 5} << 0 << 0
            << QList<double>{1, 2, xyNaN, xyNaN, (3 + 5) / 2.0, 4};
        // The outer limits hold for the left channel too: 9 and 21 fall outside 10..20, so just
        // the sample at 20 with colour 6 remains.
        QTest::newRow("left outside") << QList<double>{1000} << QList<double>{10, 20} << QList<double>{1000, 1000, 1000}
                                      << QList<double>{9, 20, 21} << QList<double>{5, 6, 7} << 0 << 0
                                      << QList<double>{xyNaN, 6};
        // A single bin has no neighbour and hence no width: exactly 7 counts, while 6.9 and 7.1
        // are outside. A wrong hit would show at once through the colour 100.
        QTest::newRow("single cell") << QList<double>{7} << QList<double>{5} << QList<double>{7, 7, 6.9, 7.1}
                                     << QList<double>{5, 5, 5, 5} << QList<double>{3, 5, 100, 100} << 0 << 0
                                     << QList<double>{(3 + 5) / 2.0};
        // q(1249) = 0.502 passes, q(1260) = 0.48 does not; the left value sits on its bin.
        QTest::newRow("centre filter") << QList<double>{1000, 2000} << QList<double>{50}
                                       << QList<double>{1249, 1260, 2000} << QList<double>{50, 50, 50}
                                       << QList<double>{1, 2, 4} << 50 << 0 << QList<double>{1, 4};
        // The left bins are 20 apart. 44.9 is 4.9 away, giving 1 - 2 * 0.245 = 0.51, which passes
        // the limit of 0.5; 45.1 gives 0.49 and is dropped, although bin 40 is still the nearest.
        QTest::newRow("centre filter on left")
            << QList<double>{1000, 2000} << QList<double>{40, 60} << QList<double>{1000, 1000}
            << QList<double>{44.9, 45.1} << QList<double>{1, 2} << 50 << 0 << QList<double>{1, xyNaN, xyNaN, xyNaN};

        // 30 ms samples. A stay of samples 0..19 (0 to 0.57 s) in cell 0 keeps
        // those with 0.2 <= t <= 0.37 (7..12); the stay of 10 samples in cell 1 is
        // too short.
        QList<double> x, y, c;
        // The colour equals the sample number, so the mean tells which samples were kept.
        for (int i = 0; i < 30; ++i) {
            x << (i < 20 ? 1000.0 : 2000.0);
            y << 50;
            c << i;
        }
        // The filter of 200 ms cuts both ends of a stay: sample 7 at 0.21 s is the first kept and
        // sample 12 at 0.36 s the last, as 13 at 0.39 s is past 0.57 - 0.2. The second stay lasts
        // from 0.6 to 0.87 s, shorter than the two cuts together. The mean is 57 / 6 = 9.5.
        QTest::newRow("transient") << QList<double>{1000, 2000} << QList<double>{50} << x << y << c << 0 << 200
                                   << QList<double>{(7 + 8 + 9 + 10 + 11 + 12) / 6.0, xyNaN};
        // A NaN sample inside the stay changes neither the cell nor its entry time.
        QList<double> xNan = x;
        // Were the stay split here, its parts would last 0.27 s and 0.24 s, both too short, and
        // the cell would be empty. Instead just sample 10 is missing from the mean, 47 / 5 = 9.4.
        xNan[10] = xyNaN;
        QTest::newRow("transient nan") << QList<double>{1000, 2000} << QList<double>{50} << xNan << y << c << 0 << 200
                                       << QList<double>{(7 + 8 + 9 + 11 + 12) / 5.0, xyNaN};
        // Leaving the centre region restarts the timer: sample 10 is off-centre.
        QList<double> xOff = x;
        // 1400 still belongs to bin 1000, but its measure is 1 - 2 * 0.4 = 0.2, below the 0.5
        // asked for. The stay breaks into samples 0..9 and 11..19, and neither part outlasts the
        // 400 ms that the two cuts take.
        xOff[10] = 1400;
        QTest::newRow("transient off-centre") << QList<double>{1000, 2000} << QList<double>{50} << xOff << y << c << 50
                                              << 200 << QList<double>{xyNaN, xyNaN};
        // A colour NaN is passed over; the cell keeps the others.
        QTest::newRow("colour nan") << QList<double>{1000} << QList<double>{50} << QList<double>{1000, 1000, 1000}
                                    << QList<double>{50, 50, 50} << QList<double>{2, xyNaN, 4} << 0 << 0
                                    << QList<double>{3};
    }

    void cells()
    {
        QFETCH(QList<double>, xBins);
        QFETCH(QList<double>, yBins);
        QFETCH(QList<double>, x);
        QFETCH(QList<double>, y);
        QFETCH(QList<double>, c);
        QFETCH(int, centerFilter);
        QFETCH(int, transientFilter);
        QFETCH(QList<double>, expected);

        // The computation alone: the loaded runs, their selection and the model, no widget.
        LoadedRunListModel runs(nullptr);
        QVERIFY(runs.loadRun(writePull(), true));
        QItemSelectionModel selection(&runs);
        AMdiXYTableModel model;
        model.connectSources(&runs, &selection);
        // Units are set here and used by the fill on the next line; in the other order the samples
        // would be converted with the units the setups had before.
        bindModel(model, runs.runAt(0), xBins, yBins);
        xyFill(runs.runAt(0), x, y, c, 0.03);
        selection.select(runs.index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // The centre filter is a percentage of the measure (50 means 0.5) and the transient filter
        // is in milliseconds (200 means 0.2 s).
        model.setCenterFilter(centerFilter);
        model.setTransientFilter(transientFilter);
        model.recompute();
        QVERIFY2(sameCells(model.getCells(), expected), qPrintable(doublesToTextG(model.getCells())));
        // Left bins make the rows and bottom bins the columns, which is the layout the expected
        // lists are written in.
        QCOMPARE(model.rowCount(), int(yBins.size()));
        QCOMPARE(model.columnCount(), int(xBins.size()));
        // Nothing to choose: the widget hides its info label.
        QVERIFY(model.status().message.isEmpty());
    }

    // The computation needs the runs and their selection alone: no tab, no widget.
    void computationWithoutWidget()
    {
        LoadedRunListModel runs(nullptr);
        QVERIFY(runs.loadRun(writePull(), true));
        QItemSelectionModel selection(&runs);
        AMdiXYTableModel model(nullptr);
        model.connectSources(&runs, &selection);
        bindModel(model, runs.runAt(0), {1000, 2000}, {50});
        const XYChannels_t ch = xyChannelsOf(runs.runAt(0));
        xyFill(runs.runAt(0), {1000, 2000, 2000}, {50, 50, 50}, {1, 2, 4}, 0.01);
        // Both spies are created before the setup signal is sent. The count of exactly one
        // recomputation further down thus also shows that the request alone does not compute
        // anything.
        QSignalSpy recomputed(&model, &AMdiXYTableModel::signal_recomputed);
        // A setup change, as the setup dialog makes it, asks for a new computation.
        QSignalSpy updates(&model, &AMdiXYTableModel::signal_updateRequested);
        // Sent by hand, as no dialog is open. The model must have been listening to this setup
        // since it was bound.
        emit ch.color->setup->signal_setupChanged();
        QVERIFY(!updates.isEmpty());

        model.recompute();
        QCOMPARE(recomputed.size(), 1);
        // The run is loaded but not selected, so its channel counts as not found. The titles come
        // from the setups and are there all the same.
        QCOMPARE(model.status().message, QStringLiteral("Select a run in the table above"));
        QVERIFY(!model.status().found[AMdiXYTableModel::Bottom]);
        QCOMPARE(model.status().titles[AMdiXYTableModel::Color], ch.color->setup->getDisplayNameWithUnit());

        selection.select(runs.index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        model.recompute();
        // Bin 1000 holds the single colour 1, and bin 2000 holds 2 and 4 with mean 3.
        QVERIFY(sameCells(model.getCells(), {1, 3}));
        QVERIFY(model.status().message.isEmpty());
        for (int position = 0; position < 3; ++position)
            QVERIFY(model.status().found[position]);
        QVERIFY(model.toHtml().contains(ch.left->setup->getDisplayNameWithUnit().toHtmlEscaped()));
    }

    // The configuration dialog shows the model's filters and edits them, clamped to the boxes' ranges.
    void configurationDialog()
    {
        // The filters belong to the model and not to a run, so no run is loaded.
        auto t = makeTable(0);
        t->model()->setCenterFilter(20);
        AMdiXYTableController* controller = t->table->controller();
        // Neither -1 nor an empty title can come from the dialog, so both reveal a dialog that was
        // never reached.
        int shown = -1;
        QString title;
        // configure() does not return until the dialog is closed, so the edits are queued first
        // and run inside the dialog's own event loop.
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            title = dialog->windowTitle();
            shown = controller->centerFilterBox->value();
            // 120 lies above the range of the box, which holds it at 95; the 300 set next is
            // within range and arrives unchanged.
            controller->centerFilterBox->setValue(120);
            controller->transientFilterBox->setValue(300);
            dialog->accept();
        });
        controller->configure(QPoint(0, 0));
        QCOMPARE(title, QStringLiteral("Widget Configuration"));
        QCOMPARE(shown, 20);
        QCOMPARE(t->model()->centerFilter(), 95);
        QCOMPARE(t->model()->transientFilter(), 300);
    }

    void pooledMeanOfRuns()
    {
        auto t = makeTable(2);
        // The setups are taken from run 0, yet they also select the channels of run 1, whose
        // sample must enter the same cell.
        bind(*t, {1000}, {50});
        xyFill(t->run(0), {1000, 1000, 1000}, {50, 50, 50}, {1, 2, 3}, 0.01);
        xyFill(t->run(1), {1000}, {50}, {10}, 0.01);
        t->select(0);
        t->select(1);
        t->model()->recompute();
        // Over the four samples, not the mean of the two runs' means (6).
        QVERIFY(sameCells(cellsOf(*t), {(1 + 2 + 3 + 10) / 4.0}));
        // With both runs selected, the name proposed for exports is that of the second one.
        QCOMPARE(t->model()->exportName, t->run(1)->getExportFileName());
    }

    void messages()
    {
        auto t = makeTable(1);
        const XYChannels_t ch = xyChannelsOf(t->run(0));
        // Runs are loaded, but nothing is bound or selected, so the label lists each missing
        // choice on a line of its own, the run first and then bottom, left and colour.
        t->model()->recompute();
        QCOMPARE(t->table->infoLabel()->text(),
                 QStringLiteral("Select a run in the table above\nSelect bottom "
                                "channel\nSelect left channel\nSelect color channel"));
        QCOMPARE(t->table->xLabel()->text(), QStringLiteral("Channel not selected"));
        QCOMPARE(t->model()->exportName, QStringLiteral("xytable"));

        // With the channels bound, the missing x bins take the place of the three channel lines in
        // the message.
        bind(*t, {}, {10, 20});
        xyFill(t->run(0), {1000}, {10}, {1}, 0.01);
        t->model()->recompute();
        QCOMPARE(t->table->infoLabel()->text(), QStringLiteral("Select a run in the table above\nSet up x bins"));
        QVERIFY(!t->table->infoLabel()->isHidden());
        // Without x bins the model still reports a grid of 2 by 2, and its cells must read as
        // empty instead of reaching into cells that were not computed.
        QCOMPARE(t->model()->columnCount(), 2);
        QCOMPARE(t->model()->rowCount(), 2);
        for (int r = 0; r < 2; ++r)
            for (int col = 0; col < 2; ++col)
                QVERIFY(!t->model()->index(r, col).data().isValid());
        QCOMPARE(t->model()->exportName, QStringLiteral("xytable"));
        QCOMPARE(t->table->xLabel()->text(), ch.bottom->setup->getDisplayNameWithUnit());
        QCOMPARE(t->table->yLabel()->text(), ch.left->setup->getDisplayNameWithUnit());
        QCOMPARE(t->table->cLabel()->text(), ch.color->setup->getDisplayNameWithUnit());
        // No run: the labels stay in the alert colour.
        QCOMPARE(t->table->xLabel()->palette().color(QPalette::WindowText), AppColors::darkRed);

        // The bins are changed directly on the setup. The model picks them up at the next
        // recompute, with no new binding.
        ch.bottom->setup->bins = {1000};
        t->select(0);
        t->model()->recompute();
        QVERIFY(t->table->infoLabel()->isHidden());
        QCOMPARE(t->table->xLabel()->palette().color(QPalette::WindowText), AppColors::windowTextColor);
        QCOMPARE(t->model()->exportName, t->run(0)->getExportFileName());
        QCOMPARE(t->model()->index(0, 0).data().toString(), ch.color->setup->getValueText(1));
    }

    void colours()
    {
        auto t = makeTable(1);
        bind(*t, {1000, 2000, 3000}, {50});
        const XYChannels_t ch = xyChannelsOf(t->run(0));
        ChannelSetup* cs = ch.color->setup;
        // Fixed bounds of 0 and 10 replace the automatic range, so the expected colours do not
        // depend on the data. The bounds are stored in SI, hence the conversion.
        cs->autorangeMin = cs->autorangeMax = false;
        cs->rangeMin = cs->unit->toSI(0);
        cs->rangeMax = cs->unit->toSI(10);
        // The two samples sit exactly on the ends of the range, and bin 3000 gets none, to show
        // how an empty cell is painted.
        xyFill(t->run(0), {1000, 2000}, {50, 50}, {0, 10}, 0.01);
        t->select(0);
        t->model()->recompute();
        QCOMPARE(t->model()->minValue, 0.0);
        QCOMPARE(t->model()->maxValue, 10.0);
        // The jet preset: blue at the low end, dark red at the high end.
        const QColor low = t->model()->index(0, 0).data(Qt::BackgroundRole).value<QBrush>().color();
        const QColor high = t->model()->index(0, 1).data(Qt::BackgroundRole).value<QBrush>().color();
        QCPColorGradient jet(QCPColorGradient::gpJet);
        QCOMPARE(low, QColor(jet.color(0, QCPRange(0, 10))));
        QCOMPARE(high, QColor(jet.color(10, QCPRange(0, 10))));
        // The text colour follows from the background, so that the number stays readable on either
        // end of the gradient.
        QCOMPARE(t->model()->index(0, 0).data(Qt::ForegroundRole).value<QBrush>().color(),
                 AppColors::textColorFor(low));
        QCOMPARE(t->model()->index(0, 2).data(Qt::BackgroundRole).value<QBrush>().color(), AppColors::windowColor);

        // Colour steps: an absolute step at 5 (SI) and relative ends.
        cs->colorSteps = {{1, 0.0, QColor(Qt::black)}, {0, cs->unit->toSI(10), QColor(Qt::white)}};
        t->model()->recompute();
        // The value 10 meets the absolute step at 10 and turns white with black text; the value 0
        // lies at the relative low end and turns black.
        QCOMPARE(t->model()->index(0, 1).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::white));
        QCOMPARE(t->model()->index(0, 1).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::black));
        QCOMPARE(t->model()->index(0, 0).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::black));

        // Equal bounds: no usable range, the window colour.
        cs->rangeMax = cs->rangeMin;
        t->model()->recompute();
        QCOMPARE(t->model()->index(0, 0).data(Qt::BackgroundRole).value<QBrush>().color(), AppColors::windowColor);
        // The setup belongs to the channel and not to the table, so it is left with an automatic
        // range and without steps.
        cs->autorangeMin = cs->autorangeMax = true;
        cs->colorSteps.clear();
    }

    void invertAndHeaders()
    {
        auto t = makeTable(1);
        bind(*t, {1000, 2000}, {10, 20, 30});
        xyFill(t->run(0), {1000, 2000}, {10, 30}, {1, 3}, 0.01);
        t->select(0);
        // The tester listens to the model's signals from here on and reports inconsistent ones as
        // failures of this test, so it has to exist before the first recompute.
        QAbstractItemModelTester tester(t->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy headers(t->model(), &QAbstractItemModel::headerDataChanged);
        t->model()->recompute();
        QCOMPARE(headers.count(), 1);
        // Argument 2 of the signal is the last section. The value 2 fits the three left bins; the
        // two bottom bins would give 1.
        QCOMPARE(headers.first().at(2).toInt(), 2);
        const ChannelSetup* left = xyChannelsOf(t->run(0)).left->setup;
        QCOMPARE(t->model()->headerData(0, Qt::Vertical).toString(), left->getValueText(10));
        // Section 3 is one past the last of three bins and gets a placeholder text.
        QCOMPARE(t->model()->headerData(3, Qt::Vertical).toString(), QStringLiteral("??"));
        t->model()->invertY = true;
        t->model()->recompute();
        QCOMPARE(t->model()->headerData(0, Qt::Vertical).toString(), left->getValueText(30));
        // Inverted, row 0 stands for bin 30 and row 2 for bin 10. The sample (2000, 30) with
        // colour 3 therefore moves to the top row, and (1000, 10) with colour 1 to the bottom one.
        QCOMPARE(t->model()->index(0, 1).data().toString(), xyChannelsOf(t->run(0)).color->setup->getValueText(3));
        QVERIFY(!t->model()->index(1, 0).data().isValid());
        QCOMPARE(t->model()->index(2, 0).data().toString(), xyChannelsOf(t->run(0)).color->setup->getValueText(1));
        // Bins grown since the computation: the missing cells read empty.
        xyChannelsOf(t->run(0)).left->setup->bins = {10, 20, 30, 40};
        // Row 0 now stands for the new bin 40, while the stored cells still cover three rows.
        // Reading it must yield nothing, not a value beyond the stored list.
        QVERIFY(!t->model()->index(0, 0).data().isValid());
        xyChannelsOf(t->run(0)).left->setup->bins = {10, 20, 30};
    }

    void setupXml_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<int>("center");
        QTest::addColumn<int>("transient");
        QTest::addColumn<bool>("invert");
        // The limits are 95 for the centre filter and 5000 for the transient filter; larger
        // numbers are cut to them.
        QTest::newRow("clamped") << "centerFilter='120' transientFilter='9000' invertY='1'" << 95 << 5000 << true;
        // Text that is not a whole number counts as 0, which includes 12.5, and an inversion flag
        // other than 1 counts as off.
        QTest::newRow("unreadable") << "centerFilter='x' transientFilter='12.5' invertY='yes'" << 0 << 0 << false;
        QTest::newRow("missing") << QString() << 0 << 0 << false;
        QTest::newRow("plain") << "centerFilter='30' transientFilter='250' invertY='0'" << 30 << 250 << false;
    }

    void setupXml()
    {
        QFETCH(QString, attributes);
        QFETCH(int, center);
        QFETCH(int, transient);
        QFETCH(bool, invert);
        auto t = makeTable(0);
        QDomDocument doc;
        QVERIFY(doc.setContent(QStringLiteral("<setup %1><x channelKey='engine_correctedPower_P'/>"
                                              "<y channelKey='engine_speed_ω'/><c/></setup>")
                                   .arg(attributes)));
        // No run is loaded: the channels are found by their keys alone.
        t->table->loadWidgetSetup(doc.documentElement());
        QCOMPARE(t->model()->centerFilter(), center);
        QCOMPARE(t->model()->transientFilter(), transient);
        // The configuration dialog shows what was read.
        QCOMPARE(t->table->controller()->centerFilterBox->value(), center);
        QCOMPARE(t->table->controller()->transientFilterBox->value(), transient);
        QCOMPARE(t->model()->invertY, invert);
        // The element names do not match the screen axes: x fills the left position and y the
        // bottom one. Saving keeps the same pairing, so swapping one side alone would turn stored
        // tables around.
        QCOMPARE(t->model()->channel(AMdiXYTableModel::Left)->key, QStringLiteral("engine_correctedPower_P"));
        QCOMPARE(t->model()->channel(AMdiXYTableModel::Bottom)->key, QStringLiteral("engine_speed_ω"));
        // An element that is present but has no key means that no channel is chosen.
        QVERIFY(!t->model()->channel(AMdiXYTableModel::Color));
        // The left channel is listed before the bottom one, and the unset colour channel is left
        // out.
        QCOMPARE(t->table->displayedChannelKeys(), QStringList({"engine_correctedPower_P", "engine_speed_ω"}));

        QDomDocument out;
        QDomElement setup = out.createElement("setup");
        out.appendChild(setup);
        t->table->saveWidgetSetup(setup);
        QCOMPARE(setup.attribute("centerFilter").toInt(), center);
        QCOMPARE(setup.attribute("transientFilter").toInt(), transient);
        QCOMPARE(setup.attribute("invertY"), QString(invert ? "1" : "0"));
        QStringList children;
        // A "-" stands for a missing attribute. The unset colour channel is still written as an
        // element without a key, so reading it back clears that position.
        for (QDomElement e = setup.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            children << e.tagName() + "=" + e.attribute("channelKey", "-");
        QCOMPARE(children, QStringList({"x=engine_correctedPower_P", "y=engine_speed_ω", "c=-"}));

        // An absent element keeps its position.
        QVERIFY(doc.setContent(QStringLiteral("<setup/>")));
        t->table->loadWidgetSetup(doc.documentElement());
        QCOMPARE(t->model()->channel(AMdiXYTableModel::Left)->key, QStringLiteral("engine_correctedPower_P"));
    }

    void setupBeforeAttach()
    {
        AMdiXYTable table(nullptr);
        QDomDocument doc;
        QVERIFY(doc.setContent(QStringLiteral("<setup invertY='1' centerFilter='20'><x channelKey='engine_speed_ω'/>"
                                              "</setup>")));
        // The setup is loaded while the table has no runs yet. It has to survive both a save in
        // this state and the later attachment.
        table.loadWidgetSetup(doc.documentElement());
        QDomDocument out;
        QDomElement setup = out.createElement("setup");
        table.saveWidgetSetup(setup);
        QCOMPARE(setup.attribute("invertY"), QStringLiteral("1"));
        QCOMPARE(setup.firstChildElement("x").attribute("channelKey"), QStringLiteral("engine_speed_ω"));

        AnalyzeWidget tab;
        tab.init();
        table.attachRuns(tab.loadedRuns(), tab.runTable()->selectionModel());
        QVERIFY(table.getModel()->invertY);
        QCOMPARE(table.getModel()->centerFilter(), 20);
        QCOMPARE(table.getModel()->channel(AMdiXYTableModel::Left)->key, QStringLiteral("engine_speed_ω"));
    }

    void copySelection()
    {
        auto t = makeTable(1);
        bind(*t, {1000, 2000, 3000, 4000}, {10, 20, 30});
        xyFill(t->run(0), {1000, 2000, 4000, 1000}, {10, 20, 30, 30}, {1, 2, 3, 4}, 0.01);
        t->select(0);
        t->model()->recompute();
        QTableView* view = t->table->getView();
        // Two opposite corners are selected, but the copy covers the whole rectangle between them.
        // Row 2 therefore also contains the 4 from column 0, which is not selected itself.
        view->selectionModel()->select(t->model()->index(0, 0), QItemSelectionModel::Select);
        view->selectionModel()->select(t->model()->index(2, 3), QItemSelectionModel::Select);
        // Emptying the clipboard first makes sure that the text read below comes from this key
        // press.
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        const QStringList lines = QGuiApplication::clipboard()->text().split('\n');
        QCOMPARE(lines.size(), 4); // three rows and the final line feed
        QCOMPARE(lines.last(), QString());
        const ChannelSetup* cs = xyChannelsOf(t->run(0)).color->setup;
        // Four columns need three tabs, and empty cells add nothing between them.
        QCOMPARE(lines[0], cs->getValueText(1) + "\t\t\t");
        QCOMPARE(lines[2], cs->getValueText(4) + "\t\t\t" + cs->getValueText(3));
        // A hidden column is left out together with its tab, so two tabs remain in the row.
        view->hideColumn(1);
        t->table->controller()->copySelection(view);
        QCOMPARE(QGuiApplication::clipboard()->text().split('\n').at(2),
                 cs->getValueText(4) + "\t\t" + cs->getValueText(3));
    }

    void csvExport()
    {
        auto t = makeTable(1);
        bind(*t, {1000, 2000}, {10, 20});
        const XYChannels_t ch = xyChannelsOf(t->run(0));
        const QString savedName = ch.color->setup->displayName;
        // Quotes and a comma in the name force the export to quote the field; unquoted, the title
        // would fall apart into two fields.
        ch.color->setup->displayName = QStringLiteral("loss \"hot\", wet");
        xyFill(t->run(0), {1000, 2000}, {10, 20}, {1, 2}, 0.01);
        t->select(0);
        t->model()->invertY = true;
        t->model()->recompute();

        const QString path = runDir.filePath("xy.csv");
        QString caption;
        QString proposed;
        // The replacement runner stands in for the file dialog: it notes what the dialog proposes,
        // picks the path and accepts, so nothing waits for a user. The earlier runner is kept to
        // be put back.
        const PathSaver::FileDialogRunner previous = PathSaver::setFileDialogRunner([&](QFileDialog& dialog) {
            caption = dialog.windowTitle();
            proposed = QFileInfo(dialog.selectedFiles().value(0)).fileName();
            dialog.selectFile(path);
            return int(QDialog::Accepted);
        });
        t->table->controller()->exportCsv();
        // Restored right after the export and ahead of the checks: a failing QCOMPARE leaves the
        // function, and the runner would then refer to locals that no longer exist.
        PathSaver::setFileDialogRunner(previous);
        ch.color->setup->displayName = savedName;
        QCOMPARE(caption, QStringLiteral("Export table to CSV"));
        QCOMPARE(proposed, t->run(0)->getExportFileName() + ".csv");

        // An independent CSV reader decodes the file, so quoting is checked by its meaning and not
        // by its exact bytes. The test needs python3 on the search path.
        QProcess python;
        python.start("python3",
                     {"-c",
                      "import csv,sys,json; print(json.dumps(list(csv.reader(open(sys.argv[1], "
                      "newline='', encoding='utf-8')))))",
                      path});
        QVERIFY(python.waitForFinished(20000));
        QCOMPARE(python.exitCode(), 0);
        const QJsonArray rows = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
        // Three title lines, the line of bottom bins and two left bins make six rows.
        QCOMPARE(rows.size(), 6);
        QCOMPARE(rows.at(0).toArray().at(0).toString(), "X: " + ch.bottom->setup->getDisplayNameWithUnit());
        QCOMPARE(rows.at(1).toArray().at(0).toString(), "Y: " + ch.left->setup->getDisplayNameWithUnit());
        const QJsonArray cLine = rows.at(2).toArray();
        QCOMPARE(cLine.size(), 1);
        QCOMPARE(cLine.at(0).toString(), "C: loss \"hot\", wet [" + ch.color->setup->unit->name + "]");
        const QJsonArray header = rows.at(3).toArray();
        // An empty corner field stands before the two bottom bins, so that they line up with the
        // values below.
        QCOMPARE(header.size(), 3);
        QCOMPARE(header.at(0).toString(), QString());
        QCOMPARE(header.at(1).toString(), ch.bottom->setup->getValueText(1000));
        // Inverted: the last left bin first.
        const QJsonArray first = rows.at(4).toArray();
        QCOMPARE(first.at(0).toString(), ch.left->setup->getValueText(20));
        QCOMPARE(first.at(1).toString(), QString());
        // The sample (2000, 20) with colour 2 is in the second value column; the field before it
        // is an empty cell.
        QCOMPARE(first.at(2).toString(), ch.color->setup->getValueText(2));

        // An unwritable target: an error, no file.
        MessageCapture capture;
        // The directories in this path do not exist, so the file cannot be opened for writing.
        const QString bad = runDir.filePath("missing/dir/xy.csv");
        PathSaver::setFileDialogRunner([&](QFileDialog& dialog) {
            dialog.selectFile(bad);
            return int(QDialog::Accepted);
        });
        t->table->controller()->exportCsv();
        PathSaver::setFileDialogRunner(previous);
        QCOMPARE(capture.lastText(), QStringLiteral("Can't open file for writing"));
        QVERIFY(!QFile::exists(bad));
    }

    void csvWithoutColourChannel()
    {
        auto t = makeTable(1);
        bind(*t, {1000, 2000}, {10});
        // The colour channel is removed after binding. The grid of two columns and one row
        // remains, but there is nothing to average.
        t->model()->setChannel(AMdiXYTableModel::Color, nullptr);
        t->select(0);
        t->model()->recompute();
        const QString path = runDir.filePath("empty.csv");
        const PathSaver::FileDialogRunner previous = PathSaver::setFileDialogRunner([&](QFileDialog& dialog) {
            dialog.selectFile(path);
            return int(QDialog::Accepted);
        });
        t->table->controller()->exportCsv();
        PathSaver::setFileDialogRunner(previous);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        QVERIFY(lines.size() >= 5);
        QVERIFY2(lines[4].endsWith(",\"\",\"\""), lines[4].constData());
        QCOMPARE(lines[2], QByteArray("C: Channel not selected"));
    }

    void html()
    {
        auto t = makeTable(1);
        bind(*t, {1000, 2000, 3000}, {10, 20});
        const XYChannels_t ch = xyChannelsOf(t->run(0));
        const QString savedName = ch.left->setup->displayName;
        // Markup characters in the name show whether titles are escaped; unescaped, the b tags
        // would vanish into formatting.
        ch.left->setup->displayName = QStringLiteral("<b>power</b> & more");
        ChannelSetup* cs = ch.color->setup;
        // Both relative ends are white, so each filled cell is white whatever its value, which
        // brings out the replacement of white backgrounds checked below.
        cs->colorSteps = {{1, 0.0, QColor(Qt::white)}, {1, 1.0, QColor(Qt::white)}};
        xyFill(t->run(0), {1000, 2000}, {10, 10}, {1, 3}, 0.01);
        t->select(0);
        t->model()->recompute();
        const QString html = t->table->toHtml();
        // The name is put back once the HTML exists. The label widgets read below still show the
        // name they got at the recompute.
        ch.left->setup->displayName = savedName;
        cs->colorSteps.clear();

        QVERIFY(html.startsWith("<center><table cellpadding=\"3\" style='font-size: 8pt'>"));
        QVERIFY(html.endsWith("</table></center>"));
        // The title spans four columns: one for the left bins and three for the bottom bins.
        const QString corner
            = QStringLiteral("<tr style='background-color: #F0F0F0'><td colspan='4'>%1 \\ %2</td></tr>")
                  .arg(t->table->yLabel()->text().toHtmlEscaped(), t->table->xLabel()->text().toHtmlEscaped());
        QVERIFY2(html.contains(corner), qPrintable(html));
        QVERIFY(html.contains("&lt;b&gt;power&lt;/b&gt; &amp; more"));
        QVERIFY(html.contains(QStringLiteral("<tr style='background-color: #F0F0F0'><td colspan='4'><center>%1</center>"
                                             "</td></tr>")
                                  .arg(t->table->cLabel()->text().toHtmlEscaped())));
        QVERIFY(html.contains(
            QStringLiteral("<td><center><b>%1</b></center></td>").arg(ch.bottom->setup->getValueText(3000))));
        // The white cells are written light grey, with black text.
        QVERIFY(html.contains(
            QStringLiteral("<td style='background-color: #F9F9F9; color: #000000'><center>%1</center></td>")
                .arg(cs->getValueText(1))));
        // Pure white must not be left as the background of a cell.
        QVERIFY(!html.contains("#ffffff;"));
        // An empty cell: the window colour.
        const QString window = AppColors::windowColor.name();
        // If the window colour is itself white, it is replaced by the same light grey as the
        // filled cells, so the expected text depends on the palette in use.
        QVERIFY2(html.contains(QStringLiteral("background-color: %1; color: ")
                                   .arg(window == "#ffffff" ? QStringLiteral("#F9F9F9") : window)),
                 qPrintable(window));

        // Qt's own rich text parser reads the result, which shows that the table structure holds
        // together and not just single fragments.
        QTextDocument document;
        document.setHtml(html);
        QTextTable* table = nullptr;
        // Walks the text blocks until the cursor lies inside a table; the pointer stays null if
        // the HTML produced none.
        for (QTextBlock b = document.begin(); b.isValid() && !table; b = b.next())
            table = QTextCursor(b).currentTable();
        QVERIFY(table);
        QCOMPARE(table->columns(), 4);
        // The corner title, the bottom bins, two left bins and the colour title make five rows.
        // Row 2 is the first left bin, so the cell beside it holds the sample with colour 1.
        QCOMPARE(table->rows(), 5);
        QCOMPARE(table->cellAt(0, 0).columnSpan(), 4);
        QCOMPARE(table->cellAt(2, 0).firstCursorPosition().block().text(), ch.left->setup->getValueText(10));
        QCOMPARE(table->cellAt(2, 1).firstCursorPosition().block().text(), cs->getValueText(1));
        QVERIFY(
            table->cellAt(0, 0).firstCursorPosition().block().text().startsWith(t->table->yLabel()->text() + " \\ "));
    }

    void contextMenu()
    {
        auto t = makeTable(1);
        // The table has to be on screen, because the menu is chosen by a global position that is
        // compared with the laid-out view.
        t->table->show();
        QVERIFY(QTest::qWaitForWindowExposed(t->table.get()));
        t->model()->recompute();
        QTableView* view = t->table->getView();
        // Negative viewport coordinates reach the headers: (-3, -3) is the corner, (-3, 5) the
        // left header and (5, -3) the top one, while (5, 5) is a cell.
        const auto at = [view](QPoint p) { return view->viewport()->mapToGlobal(p); };

        std::unique_ptr<MyMenu> corner(t->table->controller()->buildContextMenu(at(QPoint(-3, -3))));
        QStringList texts = xyMenuTexts(corner.get());
        QCOMPARE(texts.first(), QStringLiteral("Export to CSV"));
        QVERIFY(!texts.contains("Copy"));
        QVERIFY(texts.contains("Close widget"));
        QCOMPARE(texts.mid(0, 3), QStringList({"Export to CSV", "Save table as image", "Configure widget"}));

        std::unique_ptr<MyMenu> left(t->table->controller()->buildContextMenu(at(QPoint(-3, 5))));
        texts = xyMenuTexts(left.get());
        // With no channel bound, there is nothing to configure and choosing one is the sole entry
        // of this group.
        QCOMPARE(texts.mid(0, 2), QStringList({"← Choose channel", "--"}));

        const XYChannels_t ch = xyChannelsOf(t->run(0));
        // Binding changes what the menus offer, so they are built anew from here on; the earlier
        // ones keep their old entries.
        bind(*t, {1000, 2000}, {10});
        t->model()->recompute();
        std::unique_ptr<MyMenu> bottom(t->table->controller()->buildContextMenu(at(QPoint(5, -3))));
        texts = xyMenuTexts(bottom.get());
        QCOMPARE(texts.mid(0, 4),
                 QStringList({"↑ Configure channel: " + ch.bottom->setup->getDisplayNameWithUnit(), "↑ Setup bins",
                              "↑ Choose channel", "--"}));
        QVERIFY(!texts.contains("Invert Y axis"));

        std::unique_ptr<MyMenu> leftSet(t->table->controller()->buildContextMenu(at(QPoint(-3, 5))));
        // Inverting belongs to the left axis: its menu has the entry, the bottom one does not.
        QVERIFY(xyMenuTexts(leftSet.get()).contains("Invert Y axis"));

        std::unique_ptr<MyMenu> cell(t->table->controller()->buildContextMenu(at(QPoint(5, 5))));
        texts = xyMenuTexts(cell.get());
        QCOMPARE(texts.mid(0, 3),
                 QStringList({"→ Configure channel: " + ch.color->setup->getDisplayNameWithUnit(), "→ Edit color scale",
                              "→ Choose channel"}));
        QVERIFY(texts.contains("Copy"));
        // Colour has no bins, so a cell offers the colour scale in their place.
        QVERIFY(!texts.contains("→ Setup bins"));

        // "Choose channel" through the selection dialog: the row of the key.
        const QString wanted = ch.left->setup->key;
        QString title;
        // Triggering the action further down opens a modal dialog and blocks, so the answer is
        // queued beforehand. The rows are searched for the wanted key, and the dialog is rejected
        // if it is not there, which ends the wait in either case.
        QTimer::singleShot(0, this, [&title, wanted] {
            auto* dialog = qobject_cast<SelectionDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            title = dialog->windowTitle();
            auto* list = dialog->findChild<QTableView*>();
            for (int r = 0; list && r < list->model()->rowCount(); ++r)
                for (int c = 0; c < list->model()->columnCount(); ++c)
                    if (list->model()->index(r, c).data().toString() == wanted) {
                        dialog->slot_activated(list->model()->index(r, c));
                        return;
                    }
            dialog->reject();
        });
        for (QAction* action : bottom->actions())
            if (action->text() == "↑ Choose channel")
                action->trigger();
        QCOMPARE(title, QStringLiteral("Select Item"));
        // The comparison is by pointer: choosing by key has to lead to the same setup object that
        // the run's left channel uses.
        QCOMPARE(t->model()->channel(AMdiXYTableModel::Bottom), ch.left->setup);

        // Invert Y asks for the desktop file to be saved.
        QSignalSpy save(t->table.get(), &AbstractMdiWidget::signal_requestSetupSave);
        for (QAction* action : leftSet->actions())
            if (action->text() == "Invert Y axis")
                action->trigger();
        // The change is requested for saving exactly once, and the flag on the model is already
        // set when the action returns.
        QCOMPARE(save.count(), 1);
        QVERIFY(t->model()->invertY);
    }
};

VARNIX_TEST_MAIN(TestXYTable)
#include "tst_xytable.moc"
