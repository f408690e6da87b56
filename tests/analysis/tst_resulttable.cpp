/*
 * Tests the result table, which samples loaded runs at regular steps of a master channel and shows
 * one block of channel columns for each run. Most tests build a tab, a table and generated runs
 * with makeTable, overwrite a run's engine speed samples with known values, choose a step and
 * recalculate. The outcome is then read through the model's cells, the HTML and CSV output, the
 * context menu or the clipboard. Sampling and computation are also tested without a widget. Runs
 * and channel setups live outside the single test, so runs are closed after each test.
 */
#include "AnalysisSuiteSetup.h"
#include "RecalcRunWriter.h"
#include "TestMain.h"
#include "TestUtil.h"

#include "analysis/AMdiResultTable.h"
#include "analysis/AMdiResultTableController.h"
#include "analysis/AMdiResultTableModel.h"
#include "analysis/AMdiTableModelItem.h"
#include "analysis/AnalyzeWidget.h"
#include "analysis/FrameHtmlLayout.h"
#include "analysis/LoadedRunListField.h"
#include "analysis/LoadedRunListModel.h"
#include "app/paths/PathSaver.h"
#include "channels/ChannelSetup.h"
#include "channels/ChannelSetupModel.h"
#include "channels/ChannelSetupTables.h"
#include "channels/Channels.h"
#include "lib/MessageCapture.h"
#include "lib/Tools.h"
#include "lib/Unit.h"
#include "lib/Units.h"
#include "lib/ui/AppColors.h"
#include "runs/OpenedRunsManager.h"
#include "runs/RunData.h"
#include "runs/VectorChannel.h"
#include "widgets/menu/MyMenu.h"
#include "widgets/numbers/SafeSpinBox.h"

#include <QAbstractItemModelTester>
#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QComboBox>
#include <QDomDocument>
#include <QFileDialog>
#include <QFont>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QProcess>
#include <QTableView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <QtTest>
#include <cmath>
#include <memory>

namespace {

// The key of the master channel's own setup; compareGraphVectorKey turns it into the key of the
// vector that holds the samples.
const QString engineSpeedKey = QStringLiteral("mainCompareGraph_engineSpeed");

// Flattens a menu into a list. A submenu adds its own text and then its entries with the path in
// front, such as "Choose master channel > Time"; recursion handles deeper levels, and separators
// are left out.
QStringList resultTableMenuTexts(QMenu* menu)
{
    QStringList texts;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        texts << action->text();
        if (action->menu())
            for (const QString& sub : resultTableMenuTexts(action->menu()))
                texts << action->text() + " > " + sub;
    }
    return texts;
}

// The analysis setup of the run's engine speed vector (the master vector).
QString resultTableMasterVectorKey()
{
    return AnalyzeWidget::compareGraphVectorKey(engineSpeedKey);
}

} // namespace

// The helpers come first: makeTable builds the fixture, setMasterValues and ramp give the master
// known samples, and cell reads what the user would see.
class TestResultTable : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestUtil::TemporaryHome> home;
    QTemporaryDir runDir;
    std::unique_ptr<RecalcTestSchema> schema;
    // Numbers the files, so that no two runs share a name; the loaded runs are told apart by file
    // name, as closeRun shows.
    int runCounter = 0;

    // The parts one test needs. Members are destroyed in reverse order, so the table goes before
    // the tab whose run list and selection model it is attached to, and the tab goes before its
    // master channel selector.
    struct Table_t
    {
        std::unique_ptr<QComboBox> master = std::make_unique<QComboBox>();
        std::unique_ptr<AnalyzeWidget> tab = std::make_unique<AnalyzeWidget>();
        std::unique_ptr<AMdiResultTable> table;
        AMdiResultTableModel* model() const { return table->getModel(); }
        RunData* run(int row) const { return tab->loadedRuns()->runAt(row); }
    };

    // Returns the path even when writing failed; the warning then explains why the load that
    // follows does not succeed.
    QString writePull(double seconds = 4.0)
    {
        const QString path = runDir.filePath(QStringLiteral("pull%1.h5").arg(++runCounter));
        if (!RecalcRunWriter::write(path, RecalcRunWriter::rollerPull(seconds)))
            qWarning() << "cannot write" << path;
        return path;
    }

    // The selector is handed over before init, and the runs are loaded before the table is
    // attached, so the table meets a filled list. Its default view size is replaced by a fixed
    // one.
    std::unique_ptr<Table_t> makeTable(int runs, double seconds = 4.0)
    {
        auto t = std::make_unique<Table_t>();
        t->master->addItems({"Engine speed", "Road speed", "Time"});
        t->tab->setMasterChannelSelector(t->master.get());
        t->tab->init();
        for (int i = 0; i < runs; ++i)
            if (!t->tab->loadedRuns()->loadRun(writePull(seconds), true))
                qWarning() << "run not loaded";
        t->table = std::make_unique<AMdiResultTable>(nullptr);
        t->table->attachRuns(t->tab->loadedRuns(), t->tab->runTable()->selectionModel());
        t->table->resize(800, 400);
        return t;
    }

    // Puts the master values (rpm) into the run's engine speed vector from the
    // selection's start; the samples after them repeat the last value. Returns
    // the selection's first index.
    static int setMasterValues(RunData* run, const QList<double>& rpm)
    {
        // Returns -1 when the run has no such vector; the value doubles as the offset base for the
        // sampling test, which therefore checks it.
        VectorChannel* master = run->findVectorChannelByKey(resultTableMasterVectorKey());
        if (!master)
            return -1;
        // With a filter the values read back would be smoothed and would no longer be the ones
        // written here.
        master->setup->filter = 0;
        const int lo = run->getSelectionIndexRange().first;
        QList<double>& raw = master->getRawValuesForWrite();
        // Values are stored in SI, so the rpm are converted on the way in. For {3000, 2000} the
        // first selected sample becomes 3000 and the rest 2000. The list must not be empty. No
        // signal is emitted, so callers trigger the recalculation themselves.
        for (int i = lo; i < raw.size(); ++i)
            raw[i] = master->setup->unit->toSI(rpm.value(i - lo, rpm.last()));
        return lo;
    }

    // Both ends are included: 2000 to 4100 by 100 gives 22 values. The count is rounded and each
    // value is computed from its index, so floating-point errors neither add up nor drop the last
    // one.
    static QList<double> ramp(double from, double to, double by)
    {
        QList<double> values;
        const int n = int(std::lround((to - from) / by));
        for (int i = 0; i <= n; ++i)
            values << from + i * by;
        return values;
    }

    // The setup of the same vector that drives the master. A column with this channel shows the
    // sampled values themselves, while column 0 shows the steps.
    static ChannelSetup* engineSpeedChannel() { return analyzeSetupModel->getSetup(resultTableMasterVectorKey()); }

    static QString cell(const Table_t& t, int row, int column)
    {
        return t.model()->index(row, column).data().toString();
    }

private slots:
    void initTestCase()
    {
        // The temporary home has to be in place before setUpAnalysisSuite runs.
        home = std::make_unique<TestUtil::TemporaryHome>();
        QVERIFY(runDir.isValid());
        setUpAnalysisSuite();
        schema = std::make_unique<RecalcTestSchema>();
    }

    // Runs after each test. openedRunsManager is global, so runs left open would still be there
    // for the next test.
    void cleanup() { openedRunsManager.closeAllRuns(); }

    // The expected offsets follow one rule: a step takes the sample just before the first one
    // above it. A step that is reached but not exceeded gets no row. firstStep times the step is
    // the first row's master value, so 4 with a step of 500 means 2000.
    void sampling_data()
    {
        QTest::addColumn<QList<double>>("master");
        QTest::addColumn<double>("step");
        QTest::addColumn<int>("firstStep");
        QTest::addColumn<QList<int>>("samples"); // offsets from the selection's start

        // 2000 takes 1980 at offset 0 and 3000 takes 2600 at offset 2, although 3100 is nearer.
        // 4000 and 4500 both take 3900, as the next sample is 4600. The last step is 6000,
        // exceeded by 6120.
        QTest::newRow("rising") << QList<double>{1980, 2400, 2600, 3100, 3900, 4600, 5000, 5700, 6120} << 500.0 << 4
                                << QList<int>{0, 1, 2, 3, 4, 4, 6, 6, 7};
        // The same values mirrored: the walk starts at the low end, so each step gets the same
        // sample value as in the rising row, at the mirrored offset.
        QTest::newRow("falling") << QList<double>{6120, 5700, 5000, 4600, 3900, 3100, 2600, 2400, 1980} << 500.0 << 4
                                 << QList<int>{8, 7, 6, 5, 4, 4, 2, 2, 1};
        // A jump over two steps takes the same sample twice; no interpolation.
        QTest::newRow("jump") << QList<double>{1000, 1100, 2600, 2700} << 500.0 << 2 << QList<int>{0, 1, 1, 1};
        // The maximum comes first: walked backward, the rise in between is passed over.
        QTest::newRow("peak first") << QList<double>{3000, 2000, 2500, 2000} << 500.0 << 4 << QList<int>{3, 1};
        // 3000 is a step itself, but nothing rises above it, so there is no row at all.
        QTest::newRow("constant") << QList<double>{3000, 3000, 3000} << 500.0 << 6 << QList<int>{};
        // The NaN is passed over and the walk begins at offset 1: 2000 takes that sample and 3000
        // takes 2500, just before 3100.
        QTest::newRow("nan skipped") << QList<double>{qQNaN(), 2000, 2500, 3100} << 1000.0 << 2 << QList<int>{1, 2};
    }

    void sampling()
    {
        QFETCH(QList<double>, master);
        QFETCH(double, step);
        QFETCH(int, firstStep);
        QFETCH(QList<int>, samples);

        // The sampling alone: a loaded run, no widget.
        LoadedRunListModel runs(nullptr);
        QVERIFY(runs.loadRun(writePull(), true));
        const int lo = setMasterValues(runs.runAt(0), master);
        QVERIFY(lo >= 0);
        AMdiTableModelItem block(runs.runAt(0));
        block.update(step, analyzeSetupModel->getSetup(engineSpeedKey));
        // The block stores absolute sample indices. The selection need not start at index 0, so
        // they are shifted to compare with the table of offsets.
        QList<int> offsets;
        for (int index : block.sampleIndex)
            offsets << index - lo;
        QCOMPARE(offsets, samples);
        // Without samples there is no first row, so firstStep is left unchecked.
        if (!samples.isEmpty())
            QCOMPARE(block.firstStep, firstStep);
    }

    void tableRowsAndHeaders()
    {
        // Even without runs the master column stays, so the table has one column and no rows.
        auto t = makeTable(0);
        t->table->updateContent();
        QCOMPARE(t->model()->rowCount(), 0);
        QCOMPARE(t->model()->columnCount(), 1);
        QCOMPARE(t->model()->headerData(0, Qt::Horizontal).toString(),
                 analyzeSetupModel->getSetup(engineSpeedKey)->getDisplayNameWithUnitMultiline());

        // Watches the model for the rest of the function, so signals that do not fit the changes
        // made by loading, removing and closing runs are reported as failures.
        QAbstractItemModelTester tester(t->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        LoadedRunListModel* runs = t->tab->loadedRuns();
        QVERIFY(runs->loadRun(writePull(), true));
        QVERIFY(runs->loadRun(writePull(), true));
        QVERIFY(runs->loadRun(writePull(), true));
        t->model()->addChannelAndReset(engineSpeedChannel());
        t->run(0)->setRunInfo(RunField_name, QStringLiteral("first"));
        // Each ramp ends 100 above a full step, or 500 at the last one... the top step counts only
        // if a sample exceeds it, so 6100 yields a row for 6000.
        setMasterValues(t->run(0), ramp(2000, 6100, 100));
        setMasterValues(t->run(1), ramp(3000, 7100, 100));
        setMasterValues(t->run(2), ramp(2500, 4000, 100));
        t->model()->setStep(0, 1000);
        t->table->updateContent();

        // One master column and one channel for each of the three runs.
        QCOMPARE(t->model()->columnCount(), 4);
        // The rows cover the runs' steps together: the first run gives 2000 to 6000 and the second
        // 3000 to 7000. A run leaves its cell empty where it has no sample for the step.
        QCOMPARE(t->model()->rowCount(), 6); // 2000 .. 7000
        QCOMPARE(cell(*t, 0, 0), QStringLiteral("2000"));
        QCOMPARE(cell(*t, 5, 0), QStringLiteral("7000"));
        QCOMPARE(cell(*t, 5, 1), QString()); // outside the first run
        QCOMPARE(cell(*t, 0, 2), QString());
        QCOMPARE(cell(*t, 1, 2), QStringLiteral("3000"));
        QCOMPARE(t->model()->headerData(1, Qt::Horizontal).toString(),
                 "first\n" + engineSpeedChannel()->getDisplayNameWithUnitMultiline());
        QCOMPARE(t->model()->headerData(2, Qt::Horizontal).toString().section('\n', 0, 0), QStringLiteral("1"));
        QCOMPARE(t->model()->headerData(3, Qt::Vertical).toString(), QStringLiteral("4"));

        // A recalculated run is sampled anew.
        setMasterValues(t->run(1), ramp(4000, 8100, 100));
        const QModelIndex changed = runs->index(1, int(LoadedRunListField::RunObject));
        // setMasterValues changes samples silently, so the change is announced by hand on the
        // list. The model samples again at once, without updateContent; the second run now reaches
        // 8000, which makes seven rows.
        emit runs->dataChanged(changed, changed, {Qt::DisplayRole});
        QCOMPARE(t->model()->rowCount(), 7);
        QCOMPARE(cell(*t, 2, 2), QStringLiteral("4000"));

        // Removing a run moves the hidden columns of later runs with it.
        t->table->getView()->hideColumn(3);
        // Column 3 belongs to the third run. When the second run closes it becomes column 2, and
        // the hidden state has to move with it instead of staying at the old number.
        runs->closeRun(t->run(1)->getFileName());
        QCOMPARE(t->model()->columnCount(), 3);
        QVERIFY(t->table->getView()->isColumnHidden(2));
        QVERIFY(!t->table->getView()->isColumnHidden(3));

        runs->closeAllRuns();
        QCOMPARE(t->model()->rowCount(), 0);
        QCOMPARE(t->model()->columnCount(), 1);
    }

    // The computation needs the loaded runs alone: no tab, no widget, no view.
    void computationWithoutWidget()
    {
        LoadedRunListModel runs(nullptr);
        QVERIFY(runs.loadRun(writePull(), true));
        AMdiResultTableModel model;
        // No selection model is passed either; the run list alone is enough for the model.
        model.setLoadedRunsModel(&runs, nullptr);
        model.addChannelAndReset(engineSpeedChannel());
        setMasterValues(runs.runAt(0), ramp(2000, 4100, 100));
        QSignalSpy updates(&model, &AMdiResultTableModel::signal_updateRequested);
        model.setStep(0, 1000);
        // Setting the same step again must not ask for another update, which the count of one
        // below confirms.
        model.setStep(0, 1000);
        QCOMPARE(updates.size(), 1);
        // The model merely requests an update and leaves the work to whoever listens. Nobody does
        // here, so the recalculation is called directly.
        model.recalculateAll();
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.index(1, 1).data().toString(), QStringLiteral("3000"));
        QVERIFY(model.toHtmlTransposed().contains("<td>2000</td><td>3000</td><td>4000</td>"));
        // The line index starts at 0, so 2 is the third row: the master step 4000 and the sampled
        // engine speed, both quoted.
        QCOMPARE(model.csvLine(2), QStringLiteral("\"4000\",\"4000\""));
        updates.clear();
        // The model has to listen to the setups of its channels, since a change of unit or
        // decimals alters what the cells show.
        emit engineSpeedChannel()->signal_setupChanged();
        QVERIFY(!updates.isEmpty());
    }

    // The model keeps a step as the step dialog's box would: four decimals, at least 0.0001, NaN as no limit.
    void steps_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("kept");
        QTest::newRow("plain") << 0.1 << 0.1;
        QTest::newRow("rounded") << 123.456789 << 123.4568;
        // Rounding to four decimals alone would turn 0.00004 into 0, and a step of 0 cannot divide
        // the master's range into rows.
        QTest::newRow("below the least") << 0.00004 << 0.0001;
        QTest::newRow("negative") << -3.0 << 0.0001;
        QTest::newRow("infinite") << qInf() << qInf();
        QTest::newRow("minus infinite") << -qInf() << 0.0001;
        QTest::newRow("nan") << qQNaN() << qInf();
    }

    void steps()
    {
        QFETCH(double, value);
        QFETCH(double, kept);
        AMdiResultTableModel model;
        // The kinds are engine speed, road speed and time, in the order of the master channels; a
        // value is limited in the same way for each.
        for (int kind = 0; kind < 3; ++kind) {
            model.setStep(kind, value);
            QCOMPARE(model.step(kind), kept);
        }
        // currentStep follows the master channel, so with 2 it returns the step kept for time.
        model.setMasterChannel(2);
        QCOMPARE(model.currentStep(), kept);
    }

    // A new step, from the model or the step dialog's box, and a setup change reach the widget, which computes again.
    void updatesReachTheWidget()
    {
        auto t = makeTable(1);
        t->model()->addChannel(engineSpeedChannel());
        setMasterValues(t->run(0), ramp(2000, 4100, 100));
        // The table is shown and its first update left to finish, so that the row counts below
        // come from the new steps and not from the start-up update.
        t->table->show();
        QVERIFY(QTest::qWaitForWindowExposed(t->table.get()));
        QTRY_VERIFY(!t->table->isUpdatePending());
        t->model()->setStep(0, 1000);
        // The widget computes later from the event loop, so the result is awaited. 2000, 3000 and
        // 4000 make three rows.
        QTRY_COMPARE(t->model()->rowCount(), 3);
        QTRY_VERIFY(!t->table->isUpdatePending());
        emit engineSpeedChannel()->signal_setupChanged();
        // No events are processed between the signal and this check, so an update that was
        // requested is still pending here.
        QVERIFY(t->table->isUpdatePending());
        QTRY_VERIFY(!t->table->isUpdatePending());
        t->table->controller()->engineSpeedStepBox->setValue(500);
        // The box passes its value to the model immediately; just the table's recalculation is
        // deferred. Steps of 500 from 2000 to 4000 give five rows.
        QCOMPARE(t->model()->step(0), 500.0);
        QTRY_COMPARE(t->model()->rowCount(), 5);
    }

    void differencesAndColours()
    {
        auto t = makeTable(2);
        ChannelSetup* speed = engineSpeedChannel();
        ChannelSetup* temperature = nullptr;
        VectorChannel* temperatureVector[2] = {nullptr, nullptr};
        // The first temperature channel with samples will do, as its samples are overwritten. The
        // second run must have the same channel for the comparison.
        for (VectorChannel* v : t->run(0)->getVectorChannels())
            if (v->setup && v->setup->unitType == QuantityTemperature && v->sampleCount() > 0) {
                temperature = v->setup;
                temperatureVector[0] = v;
                break;
            }
        QVERIFY(temperature);
        temperatureVector[1] = t->run(1)->findVectorChannelByKey(temperature->key);
        QVERIFY(temperatureVector[1]);
        const Unit* celsius = nullptr;
        // Looks for a unit that has the scale of the SI unit but another zero point. Such a unit
        // reveals whether the offset is wrongly applied to a difference.
        for (const auto& entry : Units::unitsByQuantity().at(QuantityTemperature))
            if (entry.second->offset != 0 && entry.second->factor == 1)
                celsius = entry.second;
        QVERIFY(celsius);
        // Kept for the end of the test, because the setups are changed for the test and live
        // longer than it.
        const Unit* previousUnit = temperature->unit;
        for (int r = 0; r < 2; ++r) {
            temperatureVector[r]->setup->unit = celsius;
            temperatureVector[r]->setup->filter = 0;
            QList<double>& raw = temperatureVector[r]->getRawValuesForWrite();
            // Constant temperatures of 300 K in the first run and 302 K in the second, so their
            // difference is 2 in each row.
            for (double& v : raw)
                v = 300.0 + 2.0 * r;
        }

        t->model()->addChannel(speed);
        t->model()->addChannel(temperature);
        // With a step of 1000 the first run gives 1900, 2900 and 3900, and the second 1900, 3000
        // and 4000. The differences are thus 0, 100 and 100.
        setMasterValues(t->run(0), {1900, 2500, 2900, 3100, 3900, 4500});
        setMasterValues(t->run(1), {1900, 2400, 3000, 3500, 4000, 4100});
        t->model()->setStep(0, 1000);
        t->table->updateContent();
        QCOMPARE(t->model()->rowCount(), 3); // 2000, 3000, 4000
        // Read from the run's block, so that decimals and warning limits are those the cells use.
        // The columns are master, speed and temperature of the first run, then the same two for
        // the second.
        ChannelSetup* speedShown = t->model()->runs.at(0)->channelSetup(0);
        QVERIFY(speedShown);

        QCOMPARE(cell(*t, 1, 1), QStringLiteral("2900"));
        QCOMPARE(cell(*t, 1, 3), QStringLiteral("3000"));
        QCOMPARE(cell(*t, 0, 2), temperatureVector[0]->setup->formatValue(300.0));

        QSignalSpy save(t->table.get(), &AbstractMdiWidget::signal_requestSetupSave);
        // The menu is built for column 1 and owned here. Switching the mode through its action
        // also covers the request to save the setup.
        std::unique_ptr<MyMenu> menu(t->table->controller()->buildContextMenu(1, t->model()->index(0, 1)));
        QAction* toggle = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == QStringLiteral("Show differences"))
                toggle = a;
        QVERIFY(toggle);
        toggle->trigger();
        QVERIFY(t->model()->diffMode);
        QCOMPARE(save.size(), 1);

        QCOMPARE(cell(*t, 1, 1), QStringLiteral("2900")); // first run stays absolute
        QCOMPARE(cell(*t, 1, 3), "+" + formatNumber(100, speedShown->decimals));
        QCOMPARE(cell(*t, 0, 3), formatNumber(0, speedShown->decimals)); // no sign on zero
        // 2 K shown in the offset unit is still 2.
        QCOMPARE(cell(*t, 0, 4), "+" + formatNumber(2, temperatureVector[1]->setup->decimals));

        // Marks come from the absolute values, the first of equal extremes wins.
        const auto background = [&t](int row, int column) {
            return t->model()->index(row, column).data(Qt::BackgroundRole).value<QColor>();
        };
        // Blue marks a column's smallest value and red its largest: 1900 and 3900 for the first
        // run's speed. The 3000 in the second run is neither. The master column has a shade of its
        // own.
        QCOMPARE(background(0, 0), AppColors::baseColor.darker(110));
        QCOMPARE(background(0, 1), AppColors::blueCellBackground);
        QCOMPARE(background(2, 1), AppColors::redCellBackground);
        QCOMPARE(background(1, 1), AppColors::windowColor);
        QCOMPARE(background(0, 2), AppColors::redCellBackground); // all equal: the first is the maximum
        QCOMPARE(background(1, 3), AppColors::windowColor);

        const auto foreground = [&t](int row, int column) {
            return t->model()->index(row, column).data(Qt::ForegroundRole).value<QColor>();
        };
        QCOMPARE(foreground(2, 1), AppColors::windowTextColor);
        const double previousWarning = speedShown->warningHigh;
        // The limit lies between the 2900 and the 3900 of the first run, so just the latter is
        // coloured. The colour is worked out when the cell is asked for, so no update is needed.
        speedShown->warningHigh = speedShown->unit->toSI(3500);
        QCOMPARE(foreground(2, 1), AppColors::warningHighColor);
        QCOMPARE(foreground(1, 1), AppColors::windowTextColor);
        speedShown->warningHigh = previousWarning;
        for (VectorChannel* v : temperatureVector)
            v->setup->unit = previousUnit;
    }

    void setupXml_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<QString>("written");
        // Without attributes the built-in steps come out: 500 for engine speed, 20 for road speed
        // and 1 for time.
        QTest::newRow("defaults") << QString()
                                  << "masterChannel=0 diffMode=0 engineSpeedStep=500 roadSpeedStep=20 "
                                     "timeStep=1";
        // 0.1 is written with 17 significant digits, enough for the double to read back unchanged.
        // The road speed step of 0 is raised to the least step.
        QTest::newRow("fractions") << "masterChannel='2' diffMode='1' timeStep='0.1' roadSpeedStep='0'"
                                   << "masterChannel=2 diffMode=1 engineSpeedStep=500 roadSpeedStep=0.0001 "
                                      "timeStep=0.10000000000000001";
        // The unknown number 7 is kept and written back as it is. The text x does not parse and
        // reads as 0, which is raised to 0.0001.
        QTest::newRow("unknown master") << "masterChannel='7' engineSpeedStep='x'"
                                        << "masterChannel=7 diffMode=0 engineSpeedStep=0.0001 roadSpeedStep=20 "
                                           "timeStep=1";
        // Steps are kept to four decimals and at least 0.0001, as the step dialog shows them.
        QTest::newRow("rounded") << "engineSpeedStep='123.456789' roadSpeedStep='-3' timeStep='0.00004'"
                                 << "masterChannel=0 diffMode=0 engineSpeedStep=123.4568 roadSpeedStep=0.0001 "
                                    "timeStep=0.0001";
        // Infinity stands for no limit and survives, NaN is turned into it, and minus infinity
        // falls to the least step.
        QTest::newRow("not finite") << "engineSpeedStep='inf' roadSpeedStep='nan' timeStep='-inf'"
                                    << "masterChannel=0 diffMode=0 engineSpeedStep=inf roadSpeedStep=inf "
                                       "timeStep=0.0001";
    }

    void setupXml()
    {
        QFETCH(QString, attributes);
        QFETCH(QString, written);
        auto t = makeTable(0);
        QDomDocument in;
        // The same key appears twice on purpose: both entries have to be kept through reading and
        // writing, in order.
        QVERIFY(in.setContent("<setup " + attributes
                              + "><channel key='engine_correctedPower_P'/><channel key='engine_correctedPower_P'/>"
                                "</setup>"));
        const QDomElement source = in.documentElement();
        t->table->loadWidgetSetup(source);
        QCOMPARE(t->model()->channels.size(), 2);

        QDomDocument out;
        QDomElement element = out.createElement("setup");
        out.appendChild(element);
        t->table->saveWidgetSetup(element);
        QStringList pairs;
        // The attributes are joined in a fixed order, so one string compares them together and a
        // failure shows the full set.
        for (const char* name : {"masterChannel", "diffMode", "engineSpeedStep", "roadSpeedStep", "timeStep"})
            pairs << QString::fromLatin1(name) + "=" + element.attribute(name);
        QCOMPARE(pairs.join(' '), written);
        // The step dialog shows what was read.
        const AMdiResultTableController* controller = t->table->controller();
        QCOMPARE(controller->engineSpeedStepBox->value(), t->model()->step(0));
        QCOMPARE(controller->roadSpeedStepBox->value(), t->model()->step(1));
        QCOMPARE(controller->timeStepBox->value(), t->model()->step(2));
        QCOMPARE(element.elementsByTagName("channel").size(), 2);
        QCOMPARE(element.firstChildElement("channel").attribute("key"), QStringLiteral("engine_correctedPower_P"));

        // A missing attribute reads as 0. That and the unknown 7 both fall back to engine speed,
        // while 1 and 2 choose road speed and time.
        const int kind = source.attribute("masterChannel").toInt();
        const QString masterKey = kind == 1 ? QStringLiteral("mainCompareGraph_dynoSpeed")
            : kind == 2                     ? QStringLiteral("mainCompareGraph_time")
                                            : engineSpeedKey;
        QCOMPARE(t->model()->masterSetup->key, masterKey);
        // The master's vector comes first, then the channels in the order they were read,
        // duplicates included.
        QCOMPARE(t->table->displayedChannelKeys(),
                 QStringList({AnalyzeWidget::compareGraphVectorKey(masterKey), "engine_correctedPower_P",
                              "engine_correctedPower_P"}));
    }

    void htmlBlocks_data()
    {
        QTest::addColumn<QList<int>>("blocks");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<QList<int>>("headersBefore"); // 1-based rows
        QTest::addColumn<int>("rows");
        // The last block size repeats: headers stand before row 1, then 1 + 20 = 21, 21 + 30 = 51
        // and 51 + 30 = 81.
        QTest::newRow("blocks") << QList<int>{20, 30} << 1 << INT_MAX << QList<int>{1, 21, 51, 81} << 100;
        // A size of 0 means no repetition: a single header at the top.
        QTest::newRow("default") << QList<int>{0} << 1 << INT_MAX << QList<int>{1} << 100;
        // Both ends of the range count, so 5 to 8 is four rows. A range running past the table is
        // cut, so 98 to 500 leaves three, and one starting beyond row 100 gives an empty string.
        QTest::newRow("range") << QList<int>{0} << 5 << 8 << QList<int>{5} << 4;
        QTest::newRow("beyond") << QList<int>{0} << 98 << 500 << QList<int>{98} << 3;
        QTest::newRow("empty") << QList<int>{0} << 101 << 200 << QList<int>{} << 0;
    }

    void htmlBlocks()
    {
        QFETCH(QList<int>, blocks);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(QList<int>, headersBefore);
        QFETCH(int, rows);
        auto t = makeTable(1);
        t->run(0)->setRunInfo(RunField_name, QStringLiteral("a<b"));
        t->model()->addChannel(engineSpeedChannel());
        t->model()->addChannel(engineSpeedChannel());
        // 101 values from 0 to 1000, but nothing rises above 1000, so the rows are 0 to 990 and
        // there are 100 of them.
        setMasterValues(t->run(0), ramp(0, 1000, 10));
        t->model()->setStep(0, 10);
        t->table->updateContent();
        QCOMPARE(t->model()->rowCount(), 100);
        // One of the two channel columns is hidden, which is why the run's header cell spans a
        // single column below.
        t->table->getView()->hideColumn(2);

        // Called as the report engine calls it.
        QString html;
        // invokeMethod finds the method by name and argument types at run time and returns false
        // if nothing matches. The direct connection makes the returned text available at once.
        QVERIFY(QMetaObject::invokeMethod(t->table.get(), "toHtml", Qt::DirectConnection, Q_RETURN_ARG(QString, html),
                                          Q_ARG(QList<int>, blocks), Q_ARG(int, first), Q_ARG(int, last)));
        if (rows == 0) {
            QCOMPARE(html, QString());
            return;
        }
        QVERIFY(html.startsWith("<center><table cellpadding=\"3\" style='font-size: 8pt;'>"));
        QVERIFY(html.endsWith("</table></center>"));
        QVERIFY(html.contains("<td colspan='1'><center><b>a&lt;b</b></center></td>"));
        // Collects the number of the data row that follows each header. Header rows are recognised
        // by their style, and row advances on data rows alone, so at a header it holds the row
        // below.
        QList<int> seen;
        int row = first;
        int dataRows = 0;
        for (const QString& line : html.split("</tr>\n", Qt::SkipEmptyParts)) {
            if (line.contains("white-space: nowrap;"))
                seen << row;
            else if (line.contains("<tr><td")) {
                ++dataRows;
                ++row;
            }
        }
        QCOMPARE(seen, headersBefore);
        QCOMPARE(dataRows, rows);
        // Row 5 (1-based) of the range: master 40, one visible run column.
        if (first == 5) {
            // Row 5 has the index 4, and 4 times the step of 10 is 40.
            const QString expected
                = QStringLiteral("<tr><td style='text-align: right; background-color: %1; color: %2;'>40</td>")
                      .arg(AppColors::baseColor.darker(110).name(), AppColors::windowTextColor.name());
            QVERIFY2(html.contains(expected), qPrintable(html.left(800)));
            // Four rows of two cells: the master and the one visible channel.
            QCOMPARE(html.count("<td style='text-align: right;"), 4 * 2);
        }
    }

    void htmlTransposed()
    {
        auto t = makeTable(1);
        t->run(0)->setRunInfo(RunField_name, QStringLiteral("run & co"));
        // Two channels make the run's name cell span two rows, which the rowspan checks below
        // need.
        t->model()->addChannel(engineSpeedChannel());
        t->model()->addChannel(engineSpeedChannel());
        setMasterValues(t->run(0), ramp(2000, 4100, 100));
        t->model()->setStep(0, 1000);
        t->table->updateContent();
        QCOMPARE(t->model()->rowCount(), 3);
        QString html;
        QVERIFY(QMetaObject::invokeMethod(t->table.get(), "toHtmlTransposed", Qt::DirectConnection,
                                          Q_RETURN_ARG(QString, html)));
        // Splitting at the row ends leaves the closing tags as a fourth piece.
        const QStringList lines = html.split("</tr>\n");
        QCOMPARE(lines.size(), 4); // step row, two channel rows, closing
        QVERIFY(lines[0].contains("<td>2000</td><td>3000</td><td>4000</td>"));
        QVERIFY(lines[1].contains("<td rowspan='2' style='background-color: #F5F5F5;'><b>run &amp; co</b></td>"));
        // The name cell of the row above reaches down into this one, so a second one here would
        // push the values out of line.
        QVERIFY(!lines[2].contains("rowspan"));
        QCOMPARE(lines[2].count("<td style='text-align: right;"), 3);
        QCOMPARE(lines[3], QStringLiteral("</table></center>"));
    }

    // Three runs of two channels, run B's second column hidden: a subset of
    // run blocks writes the master column and those blocks only, in run order.
    std::unique_ptr<Table_t> threeNamedRuns()
    {
        auto t = makeTable(3);
        const QStringList names{"A", "B", "C"};
        for (int i = 0; i < 3; ++i) {
            t->run(i)->setRunInfo(RunField_name, names.at(i));
            // 300 is reached but not exceeded, so a step of 100 gives three rows: 0, 100 and 200.
            setMasterValues(t->run(i), ramp(0, 300, 10));
        }
        t->model()->addChannel(engineSpeedChannel());
        t->model()->addChannel(engineSpeedChannel());
        t->model()->setStep(0, 100);
        t->table->updateContent();
        // Column 0 is the master, A has 1 and 2, B has 3 and 4, C has 5 and 6. Hiding 4 leaves B
        // one visible column.
        t->table->getView()->hideColumn(4);
        return t;
    }

    // The run names of a table's first header row, in order.
    static QStringList headerNames(const QString& table)
    {
        // Captures the column span and the name, and returns them as "A:2" for a run A with two
        // visible columns. With repeated headers the names would appear once for each header.
        static const QRegularExpression name(QStringLiteral("<td colspan='(\\d)'><center><b>([^<]*)</b>"));
        QStringList names;
        for (auto match = name.globalMatch(table); match.hasNext();) {
            const QRegularExpressionMatch m = match.next();
            names << m.captured(2) + QLatin1Char(':') + m.captured(1);
        }
        return names;
    }

    void htmlRunBlocks_data()
    {
        QTest::addColumn<QList<int>>("runBlocks");
        QTest::addColumn<QStringList>("names"); // name:colspan
        QTest::addColumn<int>("cells");         // per row
        // The cells are the master plus the visible channels: 1 + 2 + 1 + 2 = 6.
        QTest::newRow("all") << QList<int>{0, 1, 2} << QStringList{"A:2", "B:1", "C:2"} << 6;
        QTest::newRow("one") << QList<int>{1} << QStringList{"B:1"} << 2;
        // The blocks are asked for in reverse but written in run order, with 1 + 2 + 2 = 5 cells a
        // row.
        QTest::newRow("first and last") << QList<int>{2, 0} << QStringList{"A:2", "C:2"} << 5;
        // An empty list writes no run at all; the master column remains as the one cell.
        QTest::newRow("none") << QList<int>{} << QStringList{} << 1;
    }

    void htmlRunBlocks()
    {
        QFETCH(QList<int>, runBlocks);
        QFETCH(QStringList, names);
        QFETCH(int, cells);
        auto t = threeNamedRuns();
        QCOMPARE(t->model()->rowCount(), 3);
        QList<int> sizes{0};
        const QString html = t->model()->toHtml(sizes, 1, INT_MAX, runBlocks);
        QCOMPARE(headerNames(html), names);
        QVERIFY(html.startsWith("<center><table cellpadding=\"3\" style='font-size: 8pt;'>"));
        QCOMPARE(html.count("<td style='text-align: right;"), 3 * cells);
        // Naming all three blocks has to give the same text as leaving the argument out.
        if (runBlocks.size() == 3) {
            QList<int> all{0};
            QCOMPARE(t->model()->toHtml(all, 1, INT_MAX), html);
        }
    }

    // A table wider than its frame is written as tables of whole run blocks
    // (of the runs shown), each inside the frame; one run wider than the
    // frame leaves the table whole and says so.
    void htmlSetToFrame_data()
    {
        QTest::addColumn<int>("runsFitting"); // the frame's width: between that many runs and one more
        QTest::addColumn<bool>("hideB");
        QTest::addColumn<QStringList>("tables");
        QTest::addColumn<bool>("fits");
        // B's hidden column makes its span 1 in the expected names. Each string is one table, and
        // its entries are the run blocks in it.
        QTest::newRow("wide") << 3 << false << QStringList{"A:2 B:1 C:2"} << true;
        QTest::newRow("two runs") << 2 << false << QStringList{"A:2 B:1", "C:2"} << true;
        QTest::newRow("one run") << 1 << false << QStringList{"A:2", "B:1", "C:2"} << true;
        QTest::newRow("two runs, B hidden") << 2 << true << QStringList{"A:2 C:2"} << true;
        QTest::newRow("narrower than a run") << 0 << false << QStringList{"A:2 B:1 C:2"} << false;
    }

    void htmlSetToFrame()
    {
        QFETCH(int, runsFitting);
        QFETCH(bool, hideB);
        QFETCH(QStringList, tables);
        QFETCH(bool, fits);
        // In the row that hides B, column 3 goes too. With column 4 already hidden no column of B
        // is left, so B drops out of the shown blocks.
        auto t = threeNamedRuns();
        if (hideB)
            t->table->getView()->hideColumn(3);
        // The widths the tables of the first runs take, measured as a report does.
        QImage device(1, 1, QImage::Format_RGB32);
        device.setDotsPerMeterX(11811); // 300 dpi
        device.setDotsPerMeterY(11811);
        RunTableFrame_t frame;
        frame.device = &device;
        frame.font = QFont(QStringLiteral("DejaVu Sans"), 10);
        // Lays the HTML out in a document with the frame's device and font and no margin, and
        // returns the width it would like to have. Deriving the frame from this keeps the test
        // independent of the font's real metrics.
        const auto widthOf = [&](const QList<int>& runBlocks) {
            QList<int> sizes{0};
            QTextDocument document;
            document.documentLayout()->setPaintDevice(&device);
            document.setDefaultFont(frame.font);
            document.setDocumentMargin(0);
            document.setHtml(t->model()->toHtml(sizes, 1, INT_MAX, runBlocks));
            return document.idealWidth();
        };
        const QList<int> shown = t->model()->shownBlocks();
        // Entry k is the width of the first k shown runs. Half the width of one run stands in
        // front and double the full width at the end, so that 0 runs and all runs have neighbours
        // to lie between.
        QList<qreal> widths{widthOf(shown.mid(0, 1)) / 2};
        for (qsizetype k = 1; k <= shown.size(); ++k)
            widths << widthOf(shown.mid(0, k));
        widths << widths.last() * 2;
        QVERIFY(std::is_sorted(widths.cbegin(), widths.cend()));
        // The middle between two neighbours: for 2 the frame is wider than two runs and narrower
        // than three.
        frame.width = (widths.at(runsFitting) + widths.at(runsFitting + 1)) / 2;

        // Starts as the opposite of the expected value, so the check fails if toHtml does not
        // write to it.
        bool fitted = !fits;
        const QString html = t->table->toHtml({0}, 1, INT_MAX, frame, &fitted);
        QCOMPARE(fitted, fits);
        QStringList written;
        for (const QString& table : html.split("</table></center>", Qt::SkipEmptyParts)) {
            written << headerNames(table).join(QLatin1Char(' '));
            // Splitting took the closing tags away, so they are added again before measuring. A
            // table that could not be divided is wider than the frame and is not measured.
            if (fits)
                QVERIFY2(FrameHtmlLayout::size(table + "</table></center>", frame).width() <= frame.width,
                         qPrintable(written.last()));
        }
        QCOMPARE(written, tables);
    }

    void copySelection()
    {
        auto t = makeTable(2);
        for (int i = 0; i < 2; ++i)
            t->model()->addChannel(engineSpeedChannel());
        setMasterValues(t->run(0), ramp(1000, 6100, 100));
        setMasterValues(t->run(1), ramp(1000, 6100, 100));
        t->table->updateContent();
        QTableView* view = t->table->getView();
        // Two channels for each run: 1 and 2 for the first, 3 and 4 for the second. The hidden
        // column 2 must be missing from the copied text.
        view->hideColumn(2);
        view->selectionModel()->select(t->model()->index(2, 1), QItemSelectionModel::Select);
        // Two single cells at opposite corners. The copy covers the rectangle they span, rows 2 to
        // 4, including the cells between them that are not selected.
        view->selectionModel()->select(t->model()->index(4, 3), QItemSelectionModel::Select);
        QGuiApplication::clipboard()->clear();
        QKeyEvent ctrlC(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
        // The key event goes straight to the filter; true means that it was handled and is not
        // passed on to the view.
        QVERIFY(t->table->controller()->eventFilter(view, &ctrlC));
        QString expected;
        for (int r = 2; r <= 4; ++r)
            expected += cell(*t, r, 1) + '\t' + cell(*t, r, 3) + '\n';
        QCOMPARE(QGuiApplication::clipboard()->text(), expected);
        // With the default step of 500 the rows begin at 1000, 1500 and 2000. This fixed value
        // shows that the copied cells were not simply empty.
        QCOMPARE(cell(*t, 2, 1), QStringLiteral("2000"));
    }

    void contextMenu()
    {
        auto t = makeTable(1);
        t->model()->addChannel(engineSpeedChannel());
        t->model()->addChannel(engineSpeedChannel());
        t->table->updateContent();
        QTableView* view = t->table->getView();

        // The master column can be configured and exchanged but neither removed nor hidden.
        std::unique_ptr<MyMenu> master(t->table->controller()->buildContextMenu(0, t->model()->index(0, 0)));
        QStringList texts = resultTableMenuTexts(master.get());
        QVERIFY(texts.contains("Configure channel"));
        QVERIFY(!texts.contains("Remove channel"));
        QVERIFY(!texts.contains("Hide column"));
        QVERIFY(texts.contains("Copy"));
        QVERIFY(texts.contains("Choose master channel > Time"));

        // Column -1 with an invalid index stands for a click beside the columns, where entries
        // that need a column or cell make no sense.
        std::unique_ptr<MyMenu> outside(t->table->controller()->buildContextMenu(-1, QModelIndex()));
        texts = resultTableMenuTexts(outside.get());
        for (const char* absent : {"Copy", "Configure channel", "Remove channel", "Hide column"})
            QVERIFY2(!texts.contains(absent), absent);
        QVERIFY(texts.contains("Export to CSV"));

        view->hideColumn(1);
        view->hideColumn(2);
        // Built after the two columns were hidden, because the entries for restoring them are
        // collected when the menu is built.
        std::unique_ptr<MyMenu> menu(t->table->controller()->buildContextMenu(1, QModelIndex()));
        texts = resultTableMenuTexts(menu.get());
        QVERIFY(texts.contains("Remove channel"));
        const QString header = t->model()->headerData(2, Qt::Horizontal).toString();
        // The header has at least three lines, and the menu entry must carry the full text, line
        // breaks included.
        QVERIFY(header.count('\n') >= 2);
        QVERIFY(texts.contains("Restore column > " + header));
        // The second entry belongs to column 2, the second hidden one. Restoring it must leave
        // column 1 hidden.
        for (QAction* a : menu->actions())
            if (a->menu() && a->text() == "Restore column")
                a->menu()->actions().at(1)->trigger();
        QVERIFY(!view->isColumnHidden(2));
        QVERIFY(view->isColumnHidden(1));

        // Removing a channel drops it from every run block.
        for (QAction* a : menu->actions())
            if (a->text() == "Remove channel")
                a->trigger();
        QCOMPARE(t->model()->channels.size(), 1);
        // The master and the one channel left of the single run.
        QCOMPARE(t->model()->columnCount(), 2);

        // The entries follow the order of the selector, so the second is road speed with the
        // number 1.
        for (QAction* a : menu->actions())
            if (a->menu() && a->text() == "Choose master channel")
                a->menu()->actions().at(1)->trigger();
        QCOMPARE(t->model()->masterChannel, 1);
        QCOMPARE(t->model()->masterSetup->key, QStringLiteral("mainCompareGraph_dynoSpeed"));
    }

    void csvExport()
    {
        auto t = makeTable(2);
        // Quotes and a comma in the name need escaping in CSV, or the header would split into the
        // wrong fields.
        t->run(0)->setRunInfo(RunField_name, QStringLiteral("say \"hi\", ok"));
        t->model()->addChannel(engineSpeedChannel());
        setMasterValues(t->run(0), ramp(2000, 4100, 100));
        setMasterValues(t->run(1), ramp(3000, 5100, 100));
        t->model()->setStep(0, 1000);
        t->table->updateContent();
        // The first run covers 2000 to 4000 and the second 3000 to 5000, together four rows.
        QCOMPARE(t->model()->rowCount(), 4);

        const QString path = runDir.filePath("table.csv");
        QString caption;
        QString proposed;
        // Takes the place of the user: it notes what the dialog shows, chooses the target and
        // accepts. The previous runner is kept so that it can be put back after the export.
        const PathSaver::FileDialogRunner previous = PathSaver::setFileDialogRunner([&](QFileDialog& dialog) {
            caption = dialog.windowTitle();
            proposed = dialog.selectedFiles().value(0);
            dialog.selectFile(path);
            return int(QDialog::Accepted);
        });
        t->table->controller()->exportCsv();
        PathSaver::setFileDialogRunner(previous);
        QCOMPARE(caption, QStringLiteral("Export table to CSV"));

        // Read back with an independent parser.
        QProcess python;
        python.start("python3",
                     {"-c",
                      "import csv,sys,json; print(json.dumps(list(csv.reader(open(sys.argv[1], "
                      "newline='')))))",
                      path});
        QVERIFY(python.waitForFinished(20000));
        QCOMPARE(python.exitCode(), 0);
        const QJsonArray rows = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
        // The header line and four data rows. Line breaks in the header texts are written as
        // spaces, so a header stays on one line.
        QCOMPARE(rows.size(), 5);
        const QJsonArray header = rows.at(0).toArray();
        QCOMPARE(header.size(), 3);
        QCOMPARE(header.at(0).toString(),
                 analyzeSetupModel->getSetup(engineSpeedKey)->getDisplayNameWithUnitMultiline().replace('\n', ' '));
        QCOMPARE(header.at(1).toString(),
                 "say \"hi\", ok " + engineSpeedChannel()->getDisplayNameWithUnitMultiline().replace('\n', ' '));
        // At 2000 the first run has a value and the second is still empty; the last row, 5000,
        // belongs to the second run.
        QCOMPARE(rows.at(1).toArray().at(1).toString(), QStringLiteral("2000"));
        QCOMPARE(rows.at(1).toArray().at(2).toString(), QString());
        QCOMPARE(rows.at(4).toArray().at(2).toString(), QStringLiteral("5000"));

        // An unwritable target: an error and no file.
        MessageCapture capture;
        // The directory does not exist, so opening the file has to fail.
        const QString bad = runDir.filePath("missing/dir/table.csv");
        PathSaver::setFileDialogRunner([&](QFileDialog& dialog) {
            dialog.selectFile(bad);
            return int(QDialog::Accepted);
        });
        t->table->controller()->exportCsv();
        PathSaver::setFileDialogRunner(previous);
        QCOMPARE(capture.lastText(), QStringLiteral("Can't open file for writing"));
        QVERIFY(!QFile::exists(bad));
    }

    void csvProgress()
    {
        auto t = makeTable(1, 8.0);
        t->model()->addChannel(engineSpeedChannel());
        VectorChannel* master = t->run(0)->findVectorChannelByKey(resultTableMasterVectorKey());
        QVERIFY(master);
        // The ramp below has 2501 values and has to fit between the selection's start and the end
        // of the samples; hence the longer run of 8 seconds.
        QVERIFY2(master->sampleCount() - t->run(0)->getSelectionIndexRange().first > 2600,
                 qPrintable(QString::number(master->sampleCount())));
        setMasterValues(t->run(0), ramp(0, 2500, 1));
        t->model()->setStep(0, 1);
        t->table->updateContent();
        // 0 to 2499 are exceeded by a later sample, 2500 is not.
        QCOMPARE(t->model()->rowCount(), 2500);

        const QString path = runDir.filePath("long.csv");
        const PathSaver::FileDialogRunner previous = PathSaver::setFileDialogRunner([&](QFileDialog& dialog) {
            dialog.selectFile(path);
            return int(QDialog::Accepted);
        });
        QList<int> values;
        bool abort = false;
        QTimer poll;
        // The progress dialog processes events at each update: watch it from there.
        connect(&poll, &QTimer::timeout, this, [&] {
            // The progress dialog is looked up as a child of the table and exists just while an
            // export runs. Repeated values are noted once.
            if (auto* progress = t->table->findChild<QProgressDialog*>()) {
                if (values.isEmpty() || values.last() != progress->value())
                    values << progress->value();
                // Cancelling at the first update after the start shows how much is written before
                // the export stops.
                if (abort && progress->value() == 1000)
                    progress->cancel();
            }
        });
        // An interval of 0 makes the timer fire whenever events are processed, so no update of the
        // dialog is missed.
        poll.start(0);
        t->table->controller()->exportCsv();
        // Progress is reported every 1000 rows. The list is cut to three entries, so a further
        // value at the end does not matter.
        QCOMPARE(values.mid(0, 3), QList<int>({0, 1000, 2000}));

        abort = true;
        values.clear();
        t->table->controller()->exportCsv();
        poll.stop();
        PathSaver::setFileDialogRunner(previous);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The second export replaces the first one's file. Cancelled at 1000, it holds the header
        // line and the 1000 rows written up to then.
        const int lines = file.readAll().count('\n');
        QCOMPARE(lines, 1 + 1000);
    }
};

VARNIX_TEST_MAIN(TestResultTable)
#include "tst_resulttable.moc"
