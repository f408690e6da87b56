/*
 * Loads run files written on the spot into a LoadedRunListModel and checks rows, roles, signals,
 * sorting, dragging and the colour and line style grids, partly through LoadedRunListController
 * and a QTableView. MySettings and openedRunsManager are shared by the whole process, so init()
 * clears the stored lists and grids before each test and tests that need a restart rebuild the
 * settings object. Many tests attach a QAbstractItemModelTester, which fails them when the model
 * breaks Qt's model rules. A modal dialog blocks its caller, so the answer to it must be queued
 * before the call that opens it.
 */
#include "RecalcRunWriter.h"
#include "TestMain.h"
#include "TestUtil.h"

#include "analysis/LoadedRunListController.h"
#include "analysis/LoadedRunListModel.h"
#include "app/MySettings.h"
#include "channels/Channels.h"
#include "channels/DeviceProfile.h"
#include "lib/MessageCapture.h"
#include "lib/Units.h"
#include "lib/ui/AppColors.h"
#include "lib/ui/AppIcons.h"
#include "runs/Hdf5Access.h"
#include "runs/OpenedRunsManager.h"
#include "runs/RunData.h"
#include "runs/VectorChannel.h"
#include "dyno/DynoSettingId.h"

#include <QAbstractItemModelTester>
#include <hdf5.h>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDataStream>
#include <QFile>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Runs `answer` on the next modal widget that appears.
void answerNextModal(std::function<void(QWidget*)> answer)
{
    // The call that opens a modal dialog does not return until it closes, but its nested event
    // loop still serves timers. Polling every 10 ms from here is how the test gets to act on the
    // dialog. An answer stays queued until some modal widget appears, so queue exactly one for
    // each dialog a test opens.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, answer]() {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // Stopped before answering, so that a further tick cannot run the answer a second
            // time. The timer is inside its own signal at this point, which is why it is released
            // with deleteLater and not deleted directly.
            timer->stop();
            timer->deleteLater();
            answer(modal);
        }
    });
    timer->start();
}

// Queues an accepted colour dialog; call it before the controller command that opens the dialog.
void chooseColor(const QColor& color)
{
    answerNextModal([color](QWidget* modal) {
        auto* dialog = qobject_cast<QColorDialog*>(modal);
        QVERIFY(dialog);
        dialog->setCurrentColor(color);
        dialog->accept();
    });
}

// Lists the runs from top to bottom by file name, not by the editable name field, so a test may
// rename runs and still recognise them. A path ending in "limA.h5" gives "limA".
QStringList loadedRunNames(const LoadedRunListModel& model)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names << QFileInfo(model.runAt(row)->getFileName()).baseName();
    return names;
}

} // namespace

class TestLoadedRunListModel : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestUtil::TemporaryHome> home;
    // The directory and the run files in it are removed when the test object is destroyed.
    QTemporaryDir runDir;
    std::unique_ptr<RecalcTestSchema> schema;

    // A run file whose name, comment and engine power are given.
    QString makeRun(const QString& name, double enginePower = 1000.0, const QString& comment = QString())
    {
        // The path is built from the name, and the model refuses a path that is already loaded, so
        // names must differ within one test.
        const QString path = runDir.filePath(name + QStringLiteral(".h5"));
        RecalcRunSpec_t spec;
        spec.runLength = 0.5;
        spec.extra = [&](RunFileFixture& f) {
            f.writeText("/runInfo", "name", name.toUtf8());
            f.writeText("/runInfo", "comment", comment.toUtf8());
            f.writeDouble("/runInfo", "measuredEnginePower", enginePower);
            f.writeDouble("/runInfo", "measuredEnginePowerRPM", 314.0);
        };
        // A failed write is reported but the path is returned all the same; the test then fails
        // where it loads the run.
        if (!RecalcRunWriter::write(path, spec))
            qWarning() << "cannot write" << path;
        return path;
    }

    // A fresh settings store over the same file, as after a restart.
    void restartSettings()
    {
        // Pending values have to reach the file before the instance is destroyed, because the new
        // one starts from that file. References obtained from MySettings::instance() earlier are
        // dangling after this call, so fetch the instance again.
        MySettings::instance().sync();
        MySettings::destroyInstance();
        MySettings::instance();
    }

    // Removes what the models store: the colour and line style grids, which are groups with one
    // entry per row (row0, row1 and so on), both column lists, and the limit on loaded runs. Other
    // settings are left alone, so a test that changes one must restore it itself.
    void clearGrids()
    {
        MySettings& settings = MySettings::instance();
        settings.remove(QStringLiteral("AnalyzeColorSetup"));
        settings.remove(QStringLiteral("AnalyzeLineStyleSetup"));
        settings.remove(QStringLiteral("loadedRunListVisibleColumns"));
        settings.remove(QStringLiteral("loadedRunListPrintColumns"));
        settings.remove(QStringLiteral("UserSetting/spinBox_settings_autoRemoveAnalyzeRunsCount"));
    }

    // Loads the runs; fails the test when one does not load.
    bool loadAll(LoadedRunListModel& model, const QStringList& paths)
    {
        // The order of the paths becomes the order of the rows. Loading stops at the first
        // failure, and the runs loaded before it stay in the model.
        for (const QString& path : paths)
            if (!model.loadRun(path, true))
                return false;
        return true;
    }

private slots:
    // The order matters: the temporary home comes before anything that touches settings, and the
    // channels are initialised before the schema is made. Icons are loaded because some tests
    // expect a non-null decoration.
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        QVERIFY(runDir.isValid());
        Units::init();
        MySettings::instance();
        deviceProfile.setDeviceCode(1);
        channels.initChannels();
        schema = std::make_unique<RecalcTestSchema>();
        AppColors::init(false);
        AppIcons::load();
    }

    // QtTest calls this before each test function and also before each row of its data, so a value
    // stored by one row does not affect the next.
    void init() { clearGrids(); }

    // Closes what is still registered while the run directory and the schema exist; both are
    // members and go later.
    void cleanupTestCase() { openedRunsManager.closeAllRuns(); }

    // ---- loading ---------------------------------------------------------------

    void loadRunFailures_data()
    {
        // The first line of the message tells which stage failed: opening the file, or reading a
        // run from a file that did open. The kind selects how the test prepares the file and also
        // names it.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("cause");
        QTest::newRow("missing file") << "missing"
                                      << "Error opening run data file\n"
                                      << "the file does not exist";
        QTest::newRow("not HDF5") << "garbage"
                                  << "Error opening run data file\n"
                                  << "Not an HDF5 file";
        QTest::newRow("HDF5 but no run") << "foreign"
                                         << "Error reading run data from file\n"
                                         << "not a run file";
        QTest::newRow("more data than a run may take") << "inflating"
                                                       << "Error reading run data from file\n"
                                                       << "MiB are read of one run file";
    }

    // Whatever the cause, a failed load must return null, add no row, leave the count signal
    // silent and report exactly one error of three lines: the heading, the path and the cause.
    void loadRunFailures()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QFETCH(QString, cause);
        QWidget parent;
        LoadedRunListModel model(&parent);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // For "missing" none of the branches below applies, so the file is never created.
        QString path = runDir.filePath(kind + QStringLiteral(".h5"));
        if (kind == QLatin1String("garbage")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not hdf5");
        } else if (kind == QLatin1String("foreign")) {
            // A valid HDF5 file with nothing in it: it opens, and the failure comes from the
            // reading stage.
            const hid_t file = H5Fcreate(path.toUtf8().constData(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
            QVERIFY(file >= 0);
            H5Fclose(file);
        } else if (kind == QLatin1String("inflating")) {
            // Two frame kinds, each within the cap of one dataset, past the file's cap together.
            RunFileFixture fx(path);
            fx.writeMinimalRun();
            // Each chunk holds 8 MiB, and each of the two datasets gets half the file's cap plus
            // one chunk. With a cap of 1024 MiB that is 128 / 2 + 1 = 65 chunks, or 520 MiB per
            // dataset and 1040 MiB for both.
            const qint64 chunkBytes = qint64(8) << 20;
            const hsize_t chunks = hsize_t(Hdf5Access::fileMemoryCap() / chunkBytes / 2 + 1);
            for (const char* name : {"freq_4", "freq_5"}) {
                const hid_t type = RunFileFixture::frameType(name);
                // Rounded down to whole records, so a chunk can fall slightly short of 8 MiB. The
                // extra chunk per dataset makes up for that.
                const hsize_t records = hsize_t(chunkBytes) / H5Tget_size(type);
                fx.writeInflating("/frames", name, type, records, chunks);
                // The type is an HDF5 handle that belongs to this loop and has to be closed once
                // per dataset.
                H5Tclose(type);
            }
            QVERIFY(fx.isValid());
        }
        // Capture and spies start after the file has been prepared, so they count what the load
        // alone causes.
        MessageCapture capture;
        QSignalSpy count(&model, &LoadedRunListModel::signal_runCountChanged);
        QSignalSpy reset(&model, &LoadedRunListModel::signal_resetSortOrderIndicator);
        QCOMPARE(model.loadRun(path, true), nullptr);
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(count.size(), 0);
        // The sort indicator is reset even though the load failed. Tests that count this signal
        // must therefore attach their spy after loading.
        QCOMPARE(reset.size(), 1);
        QCOMPARE(capture.errorCount(), 1);
        QVERIFY(capture.lastText().startsWith(message));
        // The file and the cause follow, a line each.
        const QStringList lines = capture.lastText().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(1), path);
        QVERIFY2(lines.at(2).contains(cause), qPrintable(capture.lastText()));
        // Taking the flag also clears it, so the second call returns false. A load attempt sets it
        // even when the load fails.
        QVERIFY(model.takeNewRunLoadedFlag());
        QVERIFY(!model.takeNewRunLoadedFlag());
    }

    // A file that is already loaded is refused with a message and a null return, and neither the
    // row count nor the count signal moves. The path identifies the run here.
    void loadRunAppendsAndRefusesDuplicate()
    {
        QWidget parent;
        LoadedRunListModel model(&parent);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QString a = makeRun(QStringLiteral("dupA"));
        QSignalSpy count(&model, &LoadedRunListModel::signal_runCountChanged);
        RunData* run = model.loadRun(a, true);
        QVERIFY(run);
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(count.size(), 1);
        QCOMPARE(count.at(0).at(0).toInt(), 1);
        QCOMPARE(count.at(0).at(1).toInt(), 0);
        QVERIFY(model.isRunLoaded(a));
        QCOMPARE(model.lastRun(), run);
        QVERIFY(run->getRunInfo(RunField_lastAccessTimestamp).toLongLong() > 0);
        // Column 27 carries the RunData pointer itself and not a text; the view keeps this column
        // hidden.
        QCOMPARE(model.data(model.index(0, 27)).value<RunData*>(), run);

        MessageCapture capture;
        QCOMPARE(model.loadRun(a, true), nullptr);
        QCOMPARE(capture.lastText(), QString("File already opened in this session\n" + a));
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(count.size(), 1);
    }

    // A read-only file can be loaded and viewed. Several operations want to write to it, yet the
    // user is told once, and the file's bytes stay the same.
    void readOnlyRunIsViewedAndToldOnce()
    {
        QWidget parent;
        LoadedRunListModel model(&parent);
        const QString path = makeRun(QStringLiteral("readOnly"));
        // Read-only by its mode bits, which hold for root too.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Read before the load, because loading stamps a last access time on the run; the
        // comparison at the end covers that write too.
        const QByteArray before = file.readAll();
        file.close();
        {
            MessageCapture capture;
            RunData* run = model.loadRun(path, true);
            QVERIFY(run);
            QCOMPARE(model.rowCount(), 1);
            QVERIFY(run->getVectorChannels().size() > 0);
            // setRunInfo returns 0 on success, so any other value means that the change was
            // refused.
            QCOMPARE(run->setRunInfo(RunField_comment, QStringLiteral("not kept")) != 0, true);
            run->addMarker(0.25, QStringLiteral("engine_speed"));
            QCOMPARE(capture.errorCount(), 1);
            QVERIFY2(capture.lastText().contains(path), qPrintable(capture.lastText()));
            QVERIFY2(capture.lastText().contains(QStringLiteral("the file is read-only")),
                     qPrintable(capture.lastText()));
            model.closeAllRuns();
        }
        // The registry closes the run before the file is read again, so that anything written on
        // closing would show up in the comparison.
        openedRunsManager.closeAllRuns();
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    }

    void runCountLimitClosesOldest_data()
    {
        // Four runs are loaded in the order limA to limD. A limit of 3 drops limA when limD
        // arrives, a limit of 1 leaves just the newest, and a limit above the number of runs
        // closes none.
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("1") << 1 << QStringList{"limD"};
        QTest::newRow("3") << 3 << QStringList{"limB", "limC", "limD"};
        QTest::newRow("100") << 100 << QStringList{"limA", "limB", "limC", "limD"};
    }

    void runCountLimitClosesOldest()
    {
        QFETCH(int, limit);
        QFETCH(QStringList, expected);
        // Stored before the first load, since the limit takes effect while runs are being loaded.
        // init() removes it again before the next row.
        MySettings::instance().setValue(QStringLiteral("UserSetting/spinBox_settings_autoRemoveAnalyzeRunsCount"),
                                        limit);
        QWidget parent;
        LoadedRunListModel model(&parent);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(loadAll(model, {makeRun("limA"), makeRun("limB"), makeRun("limC"), makeRun("limD")}));
        QCOMPARE(loadedRunNames(model), expected);
    }

    // The rows come in as 1, 4, 2 and have to be removed as 4, 2, 1. Removing row 1 first would
    // move the old row 4 to position 3, and the remaining numbers would point at the wrong runs.
    void closeRowsFromLastToFirst()
    {
        QWidget parent;
        LoadedRunListModel model(&parent);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QStringList paths;
        for (int i = 0; i < 5; ++i)
            paths << makeRun(QStringLiteral("close%1").arg(i));
        QVERIFY(loadAll(model, paths));
        QSignalSpy removed(&model, &QAbstractItemModel::rowsAboutToBeRemoved);
        model.closeRows({1, 4, 2});
        QCOMPARE(removed.size(), 3);
        // The second argument of rowsAboutToBeRemoved is the first row removed, so these lines
        // read back the order of removal.
        QCOMPARE(removed.at(0).at(1).toInt(), 4);
        QCOMPARE(removed.at(1).at(1).toInt(), 2);
        QCOMPARE(removed.at(2).at(1).toInt(), 1);
        QCOMPARE(loadedRunNames(model), (QStringList{"close0", "close3"}));

        model.closeRun(paths.at(3));
        QCOMPARE(loadedRunNames(model), QStringList{"close0"});
        model.closeRun(paths.at(3)); // not loaded: nothing
        QCOMPARE(model.rowCount(), 1);
        model.closeAllRuns();
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.lastRun(), nullptr);
    }

    void closedRunLeavesRegistryCloseAlone()
    {
        // The registry may delete every run (program end); the table must drop them first.
        QWidget parent;
        LoadedRunListModel model(&parent);
        QVERIFY(loadAll(model, {makeRun("regA"), makeRun("regB")}));
        // The model is not asked to close anything here. An empty table shows that it let go of
        // its rows when the registry closed the runs.
        openedRunsManager.closeAllRuns();
        QCOMPARE(model.rowCount(), 0);
    }

    void doubleClicksToggle()
    {
        QWidget parent;
        LoadedRunListModel model(&parent);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(loadAll(model, {makeRun("dc1")}));
        QSignalSpy visibility(&model, &LoadedRunListModel::signal_runVisibilityChanged);

        // Column 0 switches the whole run, column 1 the bold mark, and columns 4 to 7 single
        // curves. Curve 6 is switched off first so that the test can later see it come back on
        // with the run.
        model.slot_indexDoubleClicked(model.index(0, 6));
        QVERIFY(!model.isCellShown(0, 6));
        model.slot_indexDoubleClicked(model.index(0, 1));
        QVERIFY(model.rowState(0)->bold);

        model.slot_indexDoubleClicked(model.index(0, 0));
        QVERIFY(!model.isRunVisible(0));
        QCOMPARE(visibility.size(), 1);
        // The second argument is the new visibility, false for a run that was just hidden.
        QCOMPARE(visibility.at(0).at(1).toBool(), false);
        QVERIFY(!model.isCellShown(0, 4));
        // Curve switches are left alone while the run is hidden.
        model.slot_indexDoubleClicked(model.index(0, 5));
        QVERIFY(!model.isCellShown(0, 5));

        model.slot_indexDoubleClicked(model.index(0, 0));
        QVERIFY(model.isRunVisible(0));
        QVERIFY(model.isCellShown(0, 6));                 // showing the run switches every curve on
        model.slot_indexDoubleClicked(model.index(0, 3)); // no video: nothing
        model.slot_indexDoubleClicked(QModelIndex());
        // One signal for hiding and one for showing. The clicks on the video column and on an
        // invalid index must not add any.
        QCOMPARE(visibility.size(), 2);
    }

    // The rate box says its value when the SETTINGS pages are built, too: only
    // a rate other than the one the runs were computed at computes them again.
    void sampleRateChangeRecalculatesOnlyForAnotherRate()
    {
        const QString key = QStringLiteral("UserSetting/spinBox_settings_resampleFrequency");
        const QVariant stored = MySettings::instance().value(key);
        // Puts the old rate back even when a failing check leaves the function early. init() does
        // not clear this key, so a changed rate would otherwise reach later tests. A key that was
        // not stored before is removed instead of being written.
        const auto restore = qScopeGuard([&] {
            if (stored.isValid())
                MySettings::instance().setValue(key, stored);
            else
                MySettings::instance().remove(key);
        });
        MySettings::instance().setValue(key, 200);
        QWidget parent;
        LoadedRunListModel model(&parent);
        RunData* run = model.loadRun(makeRun("rate"), true);
        QVERIFY(run);
        QCOMPARE(run->sampleRate(), 200);
        // Emitted when a run's vectors have been recalculated, so its count is the number of
        // passes.
        QSignalSpy passes(run, &RunData::signal_vectorsChanged);
        model.slot_sampleRateChanged(200);
        QCOMPARE(passes.count(), 0);
        // The stored rate and the slot's argument change together, as they do when the user edits
        // the box.
        MySettings::instance().setValue(key, 100);
        model.slot_sampleRateChanged(100);
        QCOMPARE(passes.count(), 1);
        QCOMPARE(run->sampleRate(), 100);
        // The run's own sample count has to match the length of the recalculated time channel; a
        // count left over from 200 Hz would not.
        QCOMPARE(run->getSampleCount(), int(run->getVectorChannel(ChannelId::time, 0)->sampleCount()));
    }

    // A change of a run's settings recalculates it, a new selection recomputes its
    // peaks: every cell whose text changes must be announced, or the table keeps
    // showing the old values.
    void runChangeRefreshesTheRow_data()
    {
        // The first two rows change a dyno setting, which recalculates the vectors. The third
        // changes the selection, which just recomputes the statistics.
        QTest::addColumn<QString>("change");
        QTest::newRow("speed ratio") << "ratio";
        QTest::newRow("speed source") << "source";
        QTest::newRow("selection") << "selection";
    }

    // Takes the text of columns 0 to 26 before and after the change and requires that each column
    // whose text differs was covered by a dataChanged signal. Column 27 is left out because it
    // holds the run pointer.
    void runChangeRefreshesTheRow()
    {
        QFETCH(QString, change);
        QWidget parent;
        LoadedRunListModel model(&parent);
        model.setMasterChannelKind(0);
        // The engine speed follows the roller by the ratio: a new ratio moves every
        // peak's engine speed while the powers stay.
        const QString path = runDir.filePath(QStringLiteral("refresh_%1.h5").arg(change));
        RecalcRunSpec_t spec = RecalcRunWriter::rollerPull(2.0);
        // Fixes the starting values so that both setting changes below really change something:
        // the ratio goes from 3.406 to 3.5 and the source from 0 to 1.
        for (auto& setting : spec.settings) {
            if (setting.first == "engineSpeedSource")
                setting.second = 0;
            if (setting.first == "engineSpeedRatio")
                setting.second = 3.406;
        }
        QVERIFY(RecalcRunWriter::write(path, spec));
        RunData* run = model.loadRun(path, true);
        QVERIFY(run);
        const auto texts = [&model] {
            QStringList list;
            for (int column = 0; column < 27; ++column)
                list << model.data(model.index(0, column)).toString();
            return list;
        };
        const QStringList before = texts();

        QSet<int> announced;
        // Connected after the load, so that signals sent while the row was added do not count. One
        // signal may span several columns, hence the loop over its range.
        connect(&model, &QAbstractItemModel::dataChanged, this,
                [&announced](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                    for (int column = topLeft.column(); column <= bottomRight.column(); ++column)
                        announced.insert(column);
                });
        if (change == QLatin1String("selection")) {
            // What the range dialog's new selection does: the peak now lies in the first half.
            run->setSelection({0.0, 1.0});
            run->slot_updateRunInfoStats();
        } else {
            QSignalSpy recalculated(run, &RunData::signal_vectorsChanged);
            if (change == QLatin1String("ratio"))
                QCOMPARE(run->setDynoSetting(IdEngineSpeedRatio, 3.5, 0), 0);
            else
                QCOMPARE(run->setDynoSetting(IdEngineSpeedSource, 1, 0), 0);
            // The setter may return before the recalculation is finished, so the test waits for
            // the signal before it reads the new texts.
            QTRY_VERIFY(!recalculated.isEmpty());
        }

        const QStringList after = texts();
        // Guards the loop below: if no text changed at all, the loop would have nothing to compare
        // and would pass.
        QVERIFY2(after.at(10) != before.at(10), qPrintable(after.at(10))); // the fixture moves the peak's speed
        for (int column = 0; column < 27; ++column)
            if (after.at(column) != before.at(column))
                QVERIFY2(
                    announced.contains(column),
                    qPrintable(
                        QStringLiteral("column %1: %2 -> %3").arg(column).arg(before.at(column), after.at(column))));
    }

    // ---- roles, headers and flags --------------------------------------------------

    void dataRoles()
    {
        QWidget parent;
        LoadedRunListModel model(&parent);
        // Kind 0 makes engine speed the master channel, which is what puts the "@" and the speed
        // into the peak columns further down.
        model.setMasterChannelKind(0);
        RunData* run = model.loadRun(makeRun("roles", 1234.5, "my comment"), true);
        QVERIFY(run);
        // The load's statistics replace the stored peak with the run's own (none here).
        QCOMPARE(run->setRunInfo(RunField_measuredEnginePower, 1234.5), 0);

        QCOMPARE(model.data(model.index(0, 0), Qt::DecorationRole).isNull(), false);
        QCOMPARE(model.data(model.index(0, 3), Qt::DecorationRole).isNull(), true); // no video
        // 0x81 is Qt::AlignLeft with Qt::AlignVCenter, used for the two free text columns. 0x84 is
        // Qt::AlignHCenter with Qt::AlignVCenter.
        QCOMPARE(model.data(model.index(0, 25), Qt::TextAlignmentRole).toInt(), 0x81);
        QCOMPARE(model.data(model.index(0, 26), Qt::TextAlignmentRole).toInt(), 0x81);
        QCOMPARE(model.data(model.index(0, 12), Qt::TextAlignmentRole).toInt(), 0x84);
        QCOMPARE(model.data(model.index(0, 25)).toString(), QString("roles"));
        QCOMPARE(model.data(model.index(0, 26), LoadedRunListModel::SortRole).toString(), QString("my comment"));
        // Sorting uses the raw number, not the displayed text, which would put "1000" before
        // "200".
        QCOMPARE(model.data(model.index(0, 10), LoadedRunListModel::SortRole).toDouble(), 1234.5);
        QCOMPARE(model.data(model.index(0, 5), LoadedRunListModel::SortRole).toInt(), 0);
        QCOMPARE(model.data(model.index(0, 0), LoadedRunListModel::StateRole).toBool(), true);
        QCOMPARE(model.data(model.index(0, 1), LoadedRunListModel::StateRole).toBool(), false);
        QCOMPARE(model.data(model.index(0, 0), Qt::ForegroundRole).value<QColor>(), AppColors::redAccent);
        QCOMPARE(model.data(model.index(0, 3), Qt::ForegroundRole).value<QColor>(), AppColors::grayColor);
        // The run pointer has no sort key, in line with sortOrders, where sorting by column 27 is
        // refused.
        QVERIFY(model.data(model.index(0, 27), LoadedRunListModel::SortRole).isNull());
        // A row past the end yields an empty value and does not touch the run list.
        QVERIFY(model.data(model.index(1, 0)).isNull());

        // Peak columns carry the engine speed only while the master channel is engine speed.
        QVERIFY(model.data(model.index(0, 10)).toString().contains(QLatin1Char('@')));
        model.setMasterChannelKind(2);
        QVERIFY(!model.data(model.index(0, 10)).toString().contains(QLatin1Char('@')));
        QCOMPARE(model.data(model.index(0, 10)).toString(), run->getRunInfoText(RunField_measuredEnginePower));

        // Curve cells: their colour as background and a contrasting text; others transparent.
        QCOMPARE(model.data(model.index(0, 4), Qt::BackgroundRole).value<QBrush>().color(), QColor("#000078"));
        QCOMPARE(model.data(model.index(0, 4), Qt::ForegroundRole).value<QColor>(), QColor(Qt::white));
        // Outside the curve columns the background is fully transparent and no text colour is
        // given, so the view's own colours show through.
        QCOMPARE(model.data(model.index(0, 20), Qt::BackgroundRole).value<QBrush>().color().alpha(), 0);
        QVERIFY(model.data(model.index(0, 20), Qt::ForegroundRole).isNull());

        // The invalid index stands for the empty area below the rows. It accepts drops, which is
        // what lets a run be dropped after the last one.
        QCOMPARE(model.flags(QModelIndex()), Qt::ItemIsDropEnabled);
        QVERIFY(model.flags(model.index(0, 25)) & Qt::ItemIsEditable);
        QVERIFY(model.flags(model.index(0, 26)) & Qt::ItemIsEditable);
        QVERIFY(!(model.flags(model.index(0, 24)) & Qt::ItemIsEditable));
        QVERIFY(model.flags(model.index(0, 0)) & Qt::ItemIsDragEnabled);
        QCOMPARE(model.mimeTypes(), QStringList{"application/loadedRun"});
        QCOMPARE(model.supportedDropActions(), Qt::MoveAction);
    }

    void setDataWritesRunFields()
    {
        QWidget parent;
        LoadedRunListModel model(&parent);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        RunData* run = model.loadRun(makeRun("setdata"), true);
        QVERIFY(run);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QVERIFY(model.setData(model.index(0, 25), "renamed"));
        QCOMPARE(run->getRunInfo(RunField_name).toString(), QString("renamed"));
        QVERIFY(changed.size() >= 1);
        QVERIFY(model.setData(model.index(0, 2), true));
        QCOMPARE(model.data(model.index(0, 2)).toString(), QString::fromUtf8("⚑"));
        QVERIFY(model.setData(model.index(0, 1), true));
        QCOMPARE(model.data(model.index(0, 1)).toString(), QString("B"));
        // Computed columns such as 12 cannot be written, and even the name is refused under a role
        // other than the edit role.
        QVERIFY(!model.setData(model.index(0, 12), 5));
        QVERIFY(!model.setData(model.index(0, 25), "x", Qt::DisplayRole));

        // A run's own field change reaches the cell of its column.
        changed.clear();
        run->setRunInfo(RunField_comment, QStringLiteral("from the run"));
        // One signal for the one cell: a field changed by the run itself must not refresh the
        // whole row.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).toModelIndex(), model.index(0, 26));
    }

    void headers()
    {
        QWidget parent;
        LoadedRunListModel model(&parent);
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QString("B"));
        QCOMPARE(model.headerData(10, Qt::Horizontal).toString(), QString("Engine power"));
        QCOMPARE(model.headerData(4, Qt::Horizontal).toString(), QString::fromUtf8(" ← "));
        QCOMPARE(model.headerData(7, Qt::Horizontal).toString(), QString::fromUtf8("→→"));
        QCOMPARE(model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).toString(), QString("Toggle visibility"));
        QCOMPARE(model.headerData(3, Qt::Horizontal, Qt::ToolTipRole).toString(),
                 QString("Play recorder video stream"));
        QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::DecorationRole).isNull());
        // The columns run from 0 to 27, so 28 is the first one outside.
        QVERIFY(model.headerData(28, Qt::Horizontal).isNull());

        QSignalSpy header(&model, &QAbstractItemModel::headerDataChanged);
        // The four markers belong to columns 4 to 7 in that order. An empty one, here for column
        // 5, falls back to the default arrows.
        model.setAxisMarkers({"a", "", "c", "d"});
        QCOMPARE(header.size(), 1);
        QCOMPARE(model.headerData(4, Qt::Horizontal).toString(), QString("a"));
        QCOMPARE(model.headerData(5, Qt::Horizontal).toString(), QString::fromUtf8("←←")); // empty: default
        model.setAxisMarkers({"a", "", "c", "d"});
        QCOMPARE(header.size(), 1); // unchanged markers announce nothing
        model.resetAxisMarkers();
        QCOMPARE(model.headerData(4, Qt::Horizontal).toString(), QString::fromUtf8(" ← "));
    }

    void plotAxisColumns_data()
    {
        // The columns do not follow the order of the axes: axis 1 belongs to column 6 and axis 3
        // to column 5. The bottom axis has no column of its own and falls back to 4.
        QTest::addColumn<int>("axis");
        QTest::addColumn<int>("column");
        QTest::newRow("left inner") << 0 << 4;
        QTest::newRow("right inner") << 1 << 6;
        QTest::newRow("bottom") << 2 << 4;
        QTest::newRow("left outer") << 3 << 5;
        QTest::newRow("right outer") << 4 << 7;
    }

    void plotAxisColumns()
    {
        QFETCH(int, axis);
        QFETCH(int, column);
        // Must be announced before the call. QtTest also fails the test if the expected message
        // does not arrive, so this checks that the invalid axis is reported.
        if (axis == 2)
            QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("Invalid plot axis 2"));
        QCOMPARE(int(LoadedRunListModel::loadedRunListFieldFromPlotAxis(PlotAxis(axis))), column);
    }

    // ---- column lists --------------------------------------------------------------

    void storedColumnLists_data()
    {
        // A stored list has 28 entries of "0" or "1", one per column. A wrong length or a single
        // bad entry discards the whole list and makes every column visible, so column 20 shows
        // again. Column 3 stays visible even when a valid list stores "0" for it.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("column3Visible");
        QTest::addColumn<bool>("column20Visible");
        QStringList hide3And20(28, "1");
        hide3And20[3] = "0";
        hide3And20[20] = "0";
        QStringList bad = hide3And20;
        bad[10] = "2";
        QTest::newRow("stored: 3 forced, 20 hidden") << QVariant(hide3And20) << true << false;
        QTest::newRow("entry 2: all ones") << QVariant(bad) << true << true;
        // Keeps the first 27 entries, one too few; the entries themselves are fine.
        QTest::newRow("short: all ones") << QVariant(hide3And20.mid(0, 27)) << true << true;
        QTest::newRow("text: all ones") << QVariant(QStringList(28, "x")) << true << true;
    }

    void storedColumnLists()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, column3Visible);
        QFETCH(bool, column20Visible);
        MySettings::instance().setValue(QStringLiteral("loadedRunListVisibleColumns"), stored);
        // Makes the model read the list from a reloaded settings file, as it would after a program
        // start.
        restartSettings();
        QWidget parent;
        LoadedRunListModel model(&parent);
        QCOMPARE(model.isColumnVisible(3), column3Visible);
        QCOMPARE(model.isColumnVisible(20), column20Visible);
        QTableView view;
        view.setModel(&model);
        LoadedRunListController controller(&model, &parent);
        controller.setView(&view);
        // The list marks column 27 as visible in each of these cases, yet the view has to hide it,
        // because it holds the run pointer.
        QVERIFY(view.isColumnHidden(27));
        QCOMPARE(view.isColumnHidden(20), !column20Visible);
    }

    void columnVisibilityAndPrinting()
    {
        // The view outlives the model of the inner block, so it is detached from the model before
        // that block ends.
        QTableView view;
        {
            QWidget parent;
            LoadedRunListModel model(&parent);
            view.setModel(&model);
            LoadedRunListController controller(&model, &parent);
            controller.setView(&view);
            model.setColumnVisible(14, false);
            QVERIFY(view.isColumnHidden(14));
            // Hiding a column also takes it out of printing. Column 16 shows the other direction:
            // it is switched off for printing without being hidden.
            QVERIFY(!model.isColumnPrinted(14));
            model.togglePrintColumn(16);
            QVERIFY(!model.isColumnPrinted(16));
            QVERIFY(!model.isColumnPrinted(3));
            QVERIFY(!model.isColumnPrinted(27));
            QVERIFY(model.isColumnPrinted(4));
            view.setModel(nullptr);
        }
        restartSettings();
        QWidget parent;
        LoadedRunListModel model(&parent);
        QVERIFY(!model.isColumnVisible(14));
        QVERIFY(!model.isColumnPrinted(16));
        // Column 17 was left alone and serves as the control: the restart must bring back the two
        // changes and nothing more.
        QVERIFY(model.isColumnPrinted(17));
    }

    // ---- sorting ------------------------------------------------------------------------

    void sortOrders_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("order");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("resetIndicator");
        // Loaded as s1 (power 300, name "b"), s2 (100, "B"), s3 (200, "a").
        QTest::newRow("power ascending") << 10 << int(Qt::AscendingOrder) << QStringList{"s2", "s3", "s1"} << false;
        QTest::newRow("power descending") << 10 << int(Qt::DescendingOrder) << QStringList{"s1", "s3", "s2"} << false;
        // UTF-16 code units: "B" < "a" < "b".
        QTest::newRow("name ascending") << 25 << int(Qt::AscendingOrder) << QStringList{"s2", "s3", "s1"} << false;
        // Equal keys reverse in an ascending sort and stay in a descending one.
        QTest::newRow("equal ascending") << 0 << int(Qt::AscendingOrder) << QStringList{"s3", "s2", "s1"} << false;
        QTest::newRow("equal descending") << 0 << int(Qt::DescendingOrder) << QStringList{"s1", "s2", "s3"} << false;
        // The refused columns leave the order of the runs as loaded and ask the header to drop its
        // sort indicator, which would otherwise claim an order that is not there.
        QTest::newRow("axis column") << 5 << int(Qt::AscendingOrder) << QStringList{"s1", "s2", "s3"} << true;
        QTest::newRow("run object") << 27 << int(Qt::AscendingOrder) << QStringList{"s1", "s2", "s3"} << true;
        // A column of -1 means "not sorted" in Qt's views. It changes nothing and needs no reset
        // of the indicator.
        QTest::newRow("negative") << -1 << int(Qt::AscendingOrder) << QStringList{"s1", "s2", "s3"} << false;
    }

    void sortOrders()
    {
        QFETCH(int, column);
        QFETCH(int, order);
        QFETCH(QStringList, expected);
        QFETCH(bool, resetIndicator);
        QWidget parent;
        LoadedRunListModel model(&parent);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QString s1 = makeRun("s1", 300);
        const QString s2 = makeRun("s2", 100);
        const QString s3 = makeRun("s3", 200);
        QVERIFY(loadAll(model, {s1, s2, s3}));
        // The load's statistics replace the stored peaks with the runs' own (none here).
        const QList<double> peaks{300, 100, 200};
        for (int row = 0; row < 3; ++row)
            QCOMPARE(model.runAt(row)->setRunInfo(RunField_measuredEnginePower, peaks[row]), 0);
        model.setData(model.index(0, 25), "b");
        model.setData(model.index(1, 25), "B");
        model.setData(model.index(2, 25), "a");
        model.setData(model.index(1, 1), true); // s2 bold: its state travels with it
        // Attached after loading, because loading sends this signal too.
        QSignalSpy reset(&model, &LoadedRunListModel::signal_resetSortOrderIndicator);
        model.sort(column, Qt::SortOrder(order));
        QStringList names;
        for (int row = 0; row < model.rowCount(); ++row)
            names << QFileInfo(model.runAt(row)->getFileName()).baseName();
        QCOMPARE(names, expected);
        QCOMPARE(reset.size(), resetIndicator ? 1 : 0);
        // The bold mark was set on row 1 before the sort, so it has to be found at whatever row s2
        // has moved to.
        const int s2Row = int(names.indexOf("s2"));
        QVERIFY(model.rowState(s2Row)->bold);
    }

    // ---- drag and drop ---------------------------------------------------------------------

    void dropMovesRuns_data()
    {
        // Follows Qt's drop convention: row -1 with a valid parent is a drop onto that row, a row
        // number with no parent is a gap between rows, and -1 with no parent is the empty area
        // below.
        QTest::addColumn<QList<int>>("dragged");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("parentRow");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("last onto row 0") << QList<int>{2} << -1 << 0 << QStringList{"d3", "d1", "d2"};
        QTest::newRow("last between 0 and 1") << QList<int>{2} << 1 << -1 << QStringList{"d1", "d3", "d2"};
        QTest::newRow("first after the end") << QList<int>{0} << -1 << -1 << QStringList{"d2", "d3", "d1"};
        // Runs dragged down onto a row land behind it, so d1 and d2 end up after d3. The first
        // case drags up onto row 0, and there d3 lands before d1.
        QTest::newRow("two onto last row") << QList<int>{0, 1} << -1 << 2 << QStringList{"d3", "d1", "d2"};
    }

    void dropMovesRuns()
    {
        QFETCH(QList<int>, dragged);
        QFETCH(int, row);
        QFETCH(int, parentRow);
        QFETCH(QStringList, expected);
        QWidget parent;
        LoadedRunListModel model(&parent);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(loadAll(model, {makeRun("d1"), makeRun("d2"), makeRun("d3")}));
        QTableView view;
        view.setModel(&model);
        // The dragged rows fully selected, as a drag from the table leaves them.
        for (int r : dragged)
            view.selectionModel()->select(model.index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // One index per cell, as a view with whole rows selected passes them. The model has to
        // reduce the 28 indexes of a row to a single run.
        QModelIndexList indexes;
        for (int r : dragged)
            for (int c = 0; c < model.columnCount(); ++c)
                indexes << model.index(r, c);
        // The caller owns the returned mime data.
        std::unique_ptr<QMimeData> mime(model.mimeData(indexes));
        const QModelIndex target = parentRow >= 0 ? model.index(parentRow, 3) : QModelIndex();
        QVERIFY(model.canDropMimeData(mime.get(), Qt::MoveAction, row, -1, target));
        QVERIFY(model.dropMimeData(mime.get(), Qt::MoveAction, row, -1, target));
        QCOMPARE(loadedRunNames(model), expected);
        // A move ends with the view removing rows still fully selected: there must be none.
        QVERIFY(view.selectionModel()->selectedRows().isEmpty());
    }

    void foreignDropsRefused()
    {
        QWidget parent;
        LoadedRunListModel model(&parent);
        const QString a = makeRun("f1");
        QVERIFY(loadAll(model, {a, makeRun("f2")}));
        const QString stranger = makeRun("f3");

        // Same type, but not from this table.
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        // The payload has the right type and even names a loaded run, so type and content give no
        // reason to refuse it. It must be refused because this model did not create the object.
        stream << stranger << a;
        QMimeData foreign;
        foreign.setData(LoadedRunListModel::MimeType, bytes);
        QVERIFY(!model.canDropMimeData(&foreign, Qt::MoveAction, 0, -1, QModelIndex()));
        QVERIFY(!model.dropMimeData(&foreign, Qt::MoveAction, 0, -1, QModelIndex()));
        QCOMPARE(loadedRunNames(model), (QStringList{"f1", "f2"}));

        QMimeData other;
        other.setText("x");
        QVERIFY(!model.dropMimeData(&other, Qt::MoveAction, 0, -1, QModelIndex()));
        // Qt's convention for the ignore action: it succeeds without looking at the data.
        QVERIFY(model.dropMimeData(&other, Qt::IgnoreAction, 0, -1, QModelIndex()));

        // From this table, a name of a run that is not loaded is ignored.
        std::unique_ptr<QMimeData> own(model.mimeData({model.index(1, 0)}));
        QByteArray payload = own->data(LoadedRunListModel::MimeType);
        // The payload is a plain sequence of file paths, so one more path can be streamed onto its
        // end. The object itself still comes from this model and is accepted.
        QDataStream append(&payload, QIODevice::WriteOnly | QIODevice::Append);
        append << stranger;
        own->setData(LoadedRunListModel::MimeType, payload);
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("not loaded"));
        QVERIFY(model.dropMimeData(own.get(), Qt::MoveAction, -1, -1, model.index(0, 0)));
        // f2 was dragged up onto row 0 and moved. The added path caused a debug message and did
        // not stop the move.
        QCOMPARE(loadedRunNames(model), (QStringList{"f2", "f1"}));
        QVERIFY(!model.isRunLoaded(stranger));
    }

    // ---- colours and line styles ----------------------------------------------------------

    void defaultColors_data()
    {
        // The eight columns from 4 to 11 share four colours in pairs: 4 with 11, 5 with 9, 6 with
        // 10, and 7 with 8. Column 20 stands for the others, which take the window colour.
        QTest::addColumn<int>("column");
        QTest::addColumn<QColor>("color");
        QTest::newRow("4") << 4 << QColor("#000078");
        QTest::newRow("11") << 11 << QColor("#000078");
        QTest::newRow("5") << 5 << QColor("#787800");
        QTest::newRow("9") << 9 << QColor("#787800");
        QTest::newRow("6") << 6 << QColor("#780000");
        QTest::newRow("10") << 10 << QColor("#780000");
        QTest::newRow("7") << 7 << QColor("#007800");
        QTest::newRow("8") << 8 << QColor("#007800");
        QTest::newRow("20") << 20 << AppColors::windowColor;
    }

    void defaultColors()
    {
        QFETCH(int, column);
        QFETCH(QColor, color);
        QWidget parent;
        LoadedRunListModel model(&parent);
        QCOMPARE(model.cellColor(0, column), color);
        // No run is loaded and no grid is stored, so this also shows that a row beyond the grid
        // gives defaults and is not an error.
        QCOMPARE(model.cellColor(7, column), color);
        QCOMPARE(model.cellLineStyle(3, column), 1);
    }

    void colorGridAcrossRestart()
    {
        MySettings& settings = MySettings::instance();
        // A grid row is stored as 28 strings, one per column. "#xxxxxx" marks a cell without a
        // colour of its own, which then shows its column's default.
        QStringList row0(28, "#xxxxxx");
        row0[4] = "#112233";
        QStringList row1(28, "#xxxxxx");
        row1[6] = "#445566";
        row1[7] = "not a colour";
        settings.setValue("AnalyzeColorSetup/row0", row0);
        settings.setValue("AnalyzeColorSetup/row1", row1 + QStringList{"#ffffff"}); // extra entry ignored
        settings.setValue("AnalyzeColorSetup/row3", row0);
        // Line styles from 1 to 5 are valid. The 7 and the "x" are not and come back as 1, while 2
        // and 5 are kept.
        QStringList styles(28, "0");
        styles[4] = "2";
        styles[5] = "7";
        styles[6] = "x";
        styles[7] = "5";
        settings.setValue("AnalyzeLineStyleSetup/row0", styles);
        restartSettings();
        {
            QWidget parent;
            LoadedRunListModel model(&parent);
            QCOMPARE(model.colorGridRowCount(), 2); // reading stops at the missing row 2
            QCOMPARE(model.cellColor(0, 4), QColor("#112233"));
            QCOMPARE(model.cellColor(0, 6), QColor("#780000"));
            QCOMPARE(model.cellColor(1, 6), QColor("#445566"));
            QCOMPARE(model.cellColor(1, 7), QColor("#007800"));
            QCOMPARE(model.cellColor(1, 20), AppColors::windowColor);
            QCOMPARE(model.cellColor(3, 4), QColor("#000078")); // row 3 was never read
            QCOMPARE(model.cellLineStyle(0, 4), 2);
            QCOMPARE(model.cellLineStyle(0, 5), 1);
            QCOMPARE(model.cellLineStyle(0, 6), 1);
            QCOMPARE(model.cellLineStyle(0, 7), 5);

            // Transparency is not stored.
            model.setCellColor(1, 9, QColor(10, 20, 30, 40));
            // Creating row 3 copies row 2, which copies row 1.
            model.ensureColorRow(3);
            // The grid had two rows, so asking for row 3 creates rows 2 and 3 together.
            QCOMPARE(model.colorGridRowCount(), 4);
            QCOMPARE(model.cellColor(3, 6), QColor("#445566"));
        }
        restartSettings();
        QWidget parent;
        LoadedRunListModel model(&parent);
        QCOMPARE(model.colorGridRowCount(), 4);
        // The colour was set with an alpha of 40 and comes back opaque, since the stored form has
        // no place for alpha.
        QCOMPARE(model.cellColor(1, 9), QColor(10, 20, 30));
        // The "#112233" stored for row 3 at the start is gone: the row created by ensureColorRow
        // replaced it in the settings.
        QCOMPARE(model.cellColor(3, 4), QColor("#000078"));
        QCOMPARE(model.cellColor(3, 6), QColor("#445566"));
        const QStringList stored = MySettings::instance().value("AnalyzeColorSetup/row3").toStringList();
        QCOMPARE(stored.size(), 28);
        QCOMPARE(stored.at(6), QString("#445566"));
        // A cell without its own colour is written back as the placeholder and not as its default
        // colour, so it keeps following the default.
        QCOMPARE(stored.at(0), QString("#xxxxxx"));
    }

    // Colours belong to the position in the table and not to the run. After row 0 is closed, p2
    // moves up and shows "#010101", the colour of row 0, instead of the "#020202" it had in row 1.
    // The grid does not shrink when runs are closed.
    void colorsStayWithRowPositions()
    {
        QWidget parent;
        LoadedRunListModel model(&parent);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(loadAll(model, {makeRun("p1"), makeRun("p2"), makeRun("p3")}));
        QCOMPARE(model.colorGridRowCount(), 3);
        model.setCellColor(0, 4, QColor("#010101"));
        model.setCellColor(1, 4, QColor("#020202"));
        model.closeRows({0});
        QCOMPARE(model.colorGridRowCount(), 3);
        QCOMPARE(model.data(model.index(0, 4), Qt::BackgroundRole).value<QBrush>().color(), QColor("#010101"));
        // A fourth run's grid row copies the last one and is written.
        QVERIFY(loadAll(model, {makeRun("p4"), makeRun("p5")}));
        // Two runs were left and two were added, so four rows are in use and the three-row grid
        // grows by one.
        QCOMPARE(model.colorGridRowCount(), 4);
        QVERIFY(MySettings::instance().contains("AnalyzeColorSetup/row3"));
    }

    void colorCommands()
    {
        QWidget parent;
        LoadedRunListModel model(&parent);
        LoadedRunListController controller(&model, &parent);
        QVERIFY(loadAll(model, {makeRun("c1"), makeRun("c2")}));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        // Every cell already has the chosen colour: nothing changes, nothing is written.
        model.setCellColor(0, 8, QColor("#123456"));
        model.setCellColor(1, 8, QColor("#123456"));
        changed.clear();
        // Removed so that a needless write would be noticed: the key would be back after the
        // command.
        MySettings::instance().remove("AnalyzeColorSetup/row1");
        chooseColor(QColor("#123456"));
        controller.setColorForCells({model.index(0, 8), model.index(1, 8)});
        QCOMPARE(changed.size(), 0);
        QVERIFY(!MySettings::instance().contains("AnalyzeColorSetup/row1"));

        chooseColor(QColor("#654321"));
        controller.setColorForCells({model.index(0, 8), model.index(1, 9)});
        // One signal for each of the two cells, since they are not next to each other.
        QCOMPARE(changed.size(), 2);
        QCOMPARE(model.cellColor(1, 9), QColor("#654321"));
        // Limited to the two roles that a colour affects: the background and the contrasting text
        // on it.
        QCOMPARE(changed.at(0).at(2).value<QList<int>>(), (QList<int>{Qt::BackgroundRole, Qt::ForegroundRole}));

        chooseColor(QColor("#0000ff"));
        controller.setColorForColumns({5});
        QCOMPARE(model.cellColor(0, 5), QColor("#0000ff"));
        QCOMPARE(model.cellColor(1, 5), QColor("#0000ff"));

        chooseColor(QColor("#00ff00"));
        controller.setColorForRows({1});
        // Colouring a row reaches all 28 columns, even those that show the window colour by
        // default and the hidden column 27. Row 0 keeps its colours.
        QCOMPARE(model.cellColor(1, 0), QColor("#00ff00"));
        QCOMPARE(model.cellColor(1, 27), QColor("#00ff00"));
        QCOMPARE(model.cellColor(0, 0), AppColors::windowColor);

        // A cancelled dialog changes nothing.
        answerNextModal([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
        changed.clear();
        controller.setColorForRows({0});
        QCOMPARE(changed.size(), 0);
    }

    void lineStyleChooser_data()
    {
        // The list offers styles 1 to 3, so the preselected entry is the style minus 1: dot, style
        // 3, is entry 2. Unset and dash-dot styles are not in the list and give -1, no selection.
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("preselected");
        QTest::newRow("solid") << 1 << 0;
        QTest::newRow("dot") << 3 << 2;
        QTest::newRow("not set") << 0 << -1;
        QTest::newRow("dash-dot") << 4 << -1;
        QTest::newRow("dash-dot-dot") << 5 << -1;
    }

    void lineStyleChooser()
    {
        QFETCH(int, current);
        QFETCH(int, preselected);
        QWidget parent;
        LoadedRunListModel model(&parent);
        LoadedRunListController controller(&model, &parent);
        // Starts at -2 because -1 is a real result here; a callback that never ran would otherwise
        // look like "nothing selected".
        int seen = -2;
        QString title;
        answerNextModal([&seen, &title](QWidget* modal) {
            auto* dialog = qobject_cast<QInputDialog*>(modal);
            QVERIFY(dialog);
            title = dialog->windowTitle();
            auto* combo = dialog->findChild<QComboBox*>();
            QVERIFY(combo);
            seen = combo->currentIndex();
            // Entry 1 is style 2, the value that selectLineStyle has to return below. The captured
            // locals are still alive, because that call blocks until the dialog closes.
            combo->setCurrentIndex(1);
            dialog->accept();
        });
        bool accepted = false;
        QCOMPARE(controller.selectLineStyle(current, &accepted), 2);
        QVERIFY(accepted);
        QCOMPARE(seen, preselected);
        QCOMPARE(title, QString("Select line style"));
    }

    void lineStyleCommands()
    {
        QWidget parent;
        LoadedRunListModel model(&parent);
        LoadedRunListController controller(&model, &parent);
        QVERIFY(loadAll(model, {makeRun("l1"), makeRun("l2")}));
        answerNextModal([](QWidget* modal) {
            // Entry 2 is style 3, which both rows of column 10 must then have.
            modal->findChild<QComboBox*>()->setCurrentIndex(2);
            static_cast<QDialog*>(modal)->accept();
        });
        controller.setLineStyleForColumns({10});
        QCOMPARE(model.cellLineStyle(0, 10), 3);
        QCOMPARE(model.cellLineStyle(1, 10), 3);
        // The style is in the settings right after the command, without a restart or any explicit
        // save by the test.
        QCOMPARE(MySettings::instance().value("AnalyzeLineStyleSetup/row1").toStringList().at(10), QString("3"));

        answerNextModal([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
        controller.setLineStyleForRows({0});
        // The cancelled dialog leaves the default style of 1 in place.
        QCOMPARE(model.cellLineStyle(0, 4), 1);
    }

    void contrastFixStoresEveryCell()
    {
        QWidget parent;
        LoadedRunListModel model(&parent);
        QVERIFY(loadAll(model, {makeRun("x1")}));
        // A process-wide switch, so it is on just for this one call; the other tests compare
        // colours that assume it is off.
        AppColors::adaptForDarkTheme = true;
        model.fixColorContrast();
        AppColors::adaptForDarkTheme = false;
        const QStringList stored = MySettings::instance().value("AnalyzeColorSetup/row0").toStringList();
        QCOMPARE(stored.size(), 28);
        // The corrected colours are stored for all cells, including those that used a default
        // before, so no placeholder may be left.
        QVERIFY(!stored.contains("#xxxxxx"));
        // Dark blue is too dark for a dark theme: it comes out lighter.
        QVERIFY(model.cellColor(0, 4).lightness() > QColor("#000078").lightness());
    }
};

VARNIX_TEST_MAIN(TestLoadedRunListModel)
#include "tst_loadedrunlistmodel.moc"
