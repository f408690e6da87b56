/*
 * Checks how a run object loads its file, writes changes back, and derives values and texts from
 * them. makeRun() builds a fresh HDF5 file with known values and openLoaded() opens and loads it;
 * tests of saved changes let the first run go out of scope and open the file again, which proves
 * that the value reached the disk. Tests that read dyno settings by id register a TestDynoSchema
 * before they load the run. Two timers inside the run, one for the modification time and one for
 * the recalculation, are observed directly. Definition loaders, hooks, application settings and
 * access control are shared by the whole process, so a test that changes them puts them back.
 */
#include "TestMain.h"
#include "FileSizeLimit.h"
#include "LogCapture.h"
#include "RunFileFixture.h"
#include "TestDynoSchema.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "app/access/AccessControlManager.h"
#include "lib/MessageCapture.h"
#include "lib/Units.h"
#include "app/access/ACMTabWidget.h"
#include "runs/DynoSettingsRunSchema.h"
#include "runs/RunData.h"
#include "runs/RunDefinitionLists.h"
#include "runs/RunFieldTexts.h"
#include "runs/RunFile.h"
#include "runs/VectorChannel.h"
#include "widgets/numbers/SafeSpinBox.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>

class RunDataTestAccess
{
public:
    // Sets the flag by hand, so a test can choose whether a change has to start the recalculation
    // timer without calculating any channels.
    static void setChannelsComputed(RunData& run, bool computed) { run.channelsComputed = computed; }
};

namespace {

QTimer* recalculationTimer(RunData& run)
{
    // The timer is found by its object name, so renaming it in the run gives null here, and the
    // callers use the result without a check.
    return run.findChild<QTimer*>(QStringLiteral("recalculationTimer"));
}

QTimer* modificationTimer(RunData& run)
{
    // Found by name in the same way. This timer delays the stamp of the modification time, so that
    // it follows a change to the run information instead of being part of it.
    return run.findChild<QTimer*>(QStringLiteral("modificationTimer"));
}

// A run's list of one element, as a later table would register it.
class FakeList : public QObject
{
public:
    explicit FakeList(const QString& text)
        : text(text)
    { }
    // Keeps the text the loader was given, so the test can compare it with the text in the file.
    // The class has no Q_OBJECT, which is why the test finds it with dynamic_cast and not with
    // qobject_cast.
    QString text;
};

} // namespace

class TestRunData : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestUtil::TemporaryHome> m_home;
    QTemporaryDir m_dir;
    // Gives each file a new name, so a test does not meet a file that an earlier one has changed
    // or still holds open.
    int m_counter = 0;

    void addSchema(TestDynoSchema& schema)
    {
        // Each entry is an id, a key pattern, the number of instances and the kind of editor. %1
        // stands for the instance, counted from 0, so id 5 with instance 1 reads
        // "freqInput_1_filter". The ids have to agree with constants such as IdFreqInputFilter and
        // IdInertia, through which the tests ask for the same settings.
        schema.add(5, QStringLiteral("freqInput_%1_filter"), 2, WidgetSpinBoxWithUnit);
        schema.add(17, QStringLiteral("loadCell_%1_roller"), 2, WidgetComboBox);
        schema.add(23, QStringLiteral("loadCell_%1_a"), 2, WidgetDoubleSpinBox);
        schema.add(24, QStringLiteral("loadCell_%1_b"), 2, WidgetDoubleSpinBox);
        schema.add(50, QStringLiteral("dynoType"), 1, WidgetComboBox);
        schema.add(60, QStringLiteral("roller_%1_diameter"), 4, WidgetSpinBoxWithUnit);
        schema.add(62, QStringLiteral("roller_%1_supportRoller"), 4, WidgetCheckBox);
        schema.add(63, QStringLiteral("inertia_%1"), 6, WidgetSpinBoxWithUnit);
    }

    // A run file with a few values in every group the run reads.
    QString makeRun(const QByteArray& version = "5.0.0", const std::function<void(RunFileFixture&)>& extra = {})
    {
        const QString path = m_dir.filePath(QStringLiteral("run%1.h5").arg(++m_counter));
        RunFileFixture f(path);
        f.writeMinimalRun();
        // The minimal run already has a version under this name, so that link is removed before
        // the wanted version is written in its place.
        H5Ldelete(f.group("/runInfo"), "createdWithSoftwareVersion", H5P_DEFAULT);
        f.writeText("/runInfo", "createdWithSoftwareVersion", version);
        f.writeText("/runInfo", "comment", "first");
        f.writeInt32("/runInfo", "deviceCode", 1);
        f.writeText("/projectInfo", "vehicleId", "AB-123");
        f.writeText("/projectInfo", "projectName", "Tuning");
        f.writeText("/projectInfo", "customerName", "Jane Roe");
        f.writeDouble("/projectInfo", "engineInertia", 0.25);
        f.writeDouble("/setup", "freqInput_0_filter", 10.0);
        f.writeDouble("/setup", "freqInput_1_filter", 20.0);
        f.writeInt32("/setup", "dynoType", 1);
        // Each instance gets a different value, 1.0 for inertia_0 up to 6.0 for inertia_5, so a
        // result tells which instance was read.
        for (int i = 0; i < 6; ++i)
            f.writeDouble("/setup", (QByteArray("inertia_") + QByteArray::number(i)).constData(), 1.0 + i);
        // The diameters are 0.3, 0.4, 0.5 and 0.6. No roller is a support roller, so slip
        // estimation starts out enabled.
        for (int i = 0; i < 4; ++i) {
            f.writeDouble("/setup", (QByteArray("roller_") + QByteArray::number(i) + "_diameter").constData(),
                          0.3 + 0.1 * i);
            f.writeInt32("/setup", (QByteArray("roller_") + QByteArray::number(i) + "_supportRoller").constData(), 0);
        }
        // Times and channels belong together by position: the channel names are one text joined
        // with semicolons, and the first name goes with 1.5 s.
        f.writeDoubles("/markers", "times", {1.5, 2.5});
        f.writeText("/markers", "channels", "engine_speed;dyno_speed");
        f.writeText("/files", "canParserSetup", "<canInputs/>");
        f.writeText("/files", "modbusSetup", "<modbus><device name=\"x\"/></modbus>");
        f.writeText("/files", "miscChannelsDescriptor", "misc");
        // An empty std::function converts to false, so the default argument adds nothing. A given
        // one runs last, while the file is still open for writing.
        if (extra)
            extra(f);
        f.close();
        return path;
    }

    std::unique_ptr<RunData> openLoaded(const QString& path)
    {
        auto run = std::make_unique<RunData>(path);
        // Both calls return true on failure, and loading is only tried once the file is open. The
        // callers check for null before they use the run.
        if (run->openFile() || run->loadAllRunData())
            return nullptr;
        return run;
    }

private slots:
    void initTestCase()
    {
        m_home = std::make_unique<TestUtil::TemporaryHome>();
        QVERIFY(m_dir.isValid());
        Units::init();
        MySettings::instance();
    }

    void loadsEverythingOnce()
    {
        TestDynoSchema schema;
        addSchema(schema);
        QStringList seen;
        // set() returns the loader that was there before, which is kept so that it can be put back
        // at the end. The new loader has to be in place before the run is loaded, because the
        // definition texts are turned into lists during the load.
        auto previous = RunDefinitionLists::loader(QStringLiteral("canParserSetup"))
                            .set([&seen](const QString& text, RunData*) -> QObject* {
                                seen << text;
                                return new FakeList(text);
                            });
        // A loader that cannot read its text: the text stays with the run.
        auto previousModbus
            = RunDefinitionLists::loader(QStringLiteral("modbusSetup")).set([](const QString&, RunData*) -> QObject* {
                  return nullptr;
              });

        auto run = openLoaded(makeRun());
        QVERIFY(run);
        QVERIFY(run->isAllDataLoaded());
        QCOMPARE(run->getRunInfo(RunField_comment).toString(), QStringLiteral("first"));
        QCOMPARE(run->getProjectInfo(ProjectField_vehicleId).toString(), QStringLiteral("AB-123"));
        QCOMPARE(run->getDynoSetting(IdFreqInputFilter, 1, 0.0).toDouble(), 20.0);
        // Instance 5 holds 1.0 + 5 = 6.0. The last argument is the value to fall back on, and 0.0
        // would show that the setting was not found.
        QCOMPARE(run->getDynoSettingDouble(IdInertia, 5, 0.0), 6.0);
        QCOMPARE(run->getMarkerTimes(), (QList<double>{1.5, 2.5}));
        QCOMPARE(run->getMarkerChannels(), (QStringList{"engine_speed", "dyno_speed"}));
        QCOMPARE(run->getMiscChannelsDescriptor(), QStringLiteral("misc"));
        QCOMPARE(run->getDeviceProfile().deviceCode, quint8(1));
        QCOMPARE(seen, QStringList{QStringLiteral("<canInputs/>")});
        auto* list = dynamic_cast<FakeList*>(run->getDefinitionList(QStringLiteral("canParserSetup")));
        QVERIFY(list);
        QCOMPARE(list->text, QStringLiteral("<canInputs/>"));
        QVERIFY(!run->getDefinitionList(QStringLiteral("modbusSetup")));
        QCOMPARE(run->getDefinitionText(QStringLiteral("modbusSetup")),
                 QStringLiteral("<modbus><device name=\"x\"/></modbus>"));
        // makeRun writes no text under this name, and the run answers with an empty one instead of
        // failing.
        QCOMPARE(run->getDefinitionText(QStringLiteral("functionsSetup")), QString());

        // A second load reads nothing again.
        QVERIFY(!run->loadAllRunData());
        // The loader notes each call in seen, so a size of 1 proves that the second load did not
        // parse the text again.
        QCOMPARE(seen.size(), 1);

        // Unloading drops lists and frames but keeps the information.
        QPointer<QObject> guard(list);
        // The run owns the list that the loader created with new. The QPointer turns null when the
        // object is destroyed, so it shows that unloading deletes the list; the plain pointer must
        // not be used after this.
        run->unloadData();
        QVERIFY(guard.isNull());
        QVERIFY(!run->isAllDataLoaded());
        QCOMPARE(run->getRunInfo(RunField_comment).toString(), QStringLiteral("first"));

        // The loader holds a reference to the local variable seen, so it must not stay registered
        // once this function has returned.
        RunDefinitionLists::loader(QStringLiteral("canParserSetup")).set(previous);
        RunDefinitionLists::loader(QStringLiteral("modbusSetup")).set(previousModbus);
    }

    void singleLoaders()
    {
        const QString path = makeRun();
        RunData run(path);
        QVERIFY(!run.openFile());
        // The loaders return false on success. Each one reads its own group, and even both
        // together do not make the run count as fully loaded, as the last check shows.
        QVERIFY(!run.loadProjectInfo());
        QVERIFY(run.isProjectInfoLoaded());
        QCOMPARE(run.getProjectInfo(ProjectField_projectName).toString(), QStringLiteral("Tuning"));
        QVERIFY(!run.loadRunInfo());
        QCOMPARE(run.getRunInfo(RunField_comment).toString(), QStringLiteral("first"));
        QVERIFY(!run.isAllDataLoaded());
    }

    void brokenFileFailsToLoad()
    {
        const QString path = m_dir.filePath(QStringLiteral("foreign.h5"));
        {
            // A valid HDF5 file, but not one that this application wrote. That moves the failure
            // from opening to loading.
            RunFileFixture f(path);
            f.writeText("/", "logVersion", "other");
            f.close();
        }
        RunData run(path);
        QVERIFY(!run.openFile());
        LogCapture log;
        // true means failure here. The run must not claim to be loaded afterwards, and the log has
        // to say what went wrong.
        QVERIFY(run.loadAllRunData());
        QVERIFY(!run.isAllDataLoaded());
        QVERIFY(log.contains({QStringLiteral("Error loading all run data")}));
    }

    void runInfoChanges()
    {
        const QString path = makeRun();
        {
            auto run = openLoaded(path);
            QVERIFY(run);
            QSignalSpy spy(run.get(), &RunData::signal_runInfoChanged);

            // The same value: nothing happens.
            QCOMPARE(run->setRunInfo(RunField_comment, QStringLiteral("first")), 0);
            // Setting an equal value still returns 0, but it sends no signal and starts no timer,
            // so the modification time of the file stays as it was.
            QCOMPARE(spy.count(), 0);
            QVERIFY(!modificationTimer(*run)->isActive());

            QCOMPARE(run->setRunInfo(RunField_comment, QStringLiteral("second")), 0);
            QCOMPARE(spy.count(), 1);
            // The signal carries the path of the run, the field and the new value, in this order.
            QCOMPARE(spy.at(0).at(0).toString(), path);
            QCOMPARE(int(spy.at(0).at(1).value<RunListFieldId>()), int(RunField_comment));
            QCOMPARE(spy.at(0).at(2).toString(), QStringLiteral("second"));
            QVERIFY(modificationTimer(*run)->isActive());
            QCOMPARE(modificationTimer(*run)->interval(), 100);

            // 100 ms later the modification time is stamped, without restarting the timer.
            const qint64 before = QDateTime::currentMSecsSinceEpoch();
            // Waits in the event loop until the timer has fired. The stamp is a change to the run
            // information as well, hence the second signal.
            QTRY_COMPARE(spy.count(), 2);
            QCOMPARE(int(spy.at(1).at(1).value<RunListFieldId>()), int(RunField_modificationTimestamp));
            QVERIFY(run->getRunInfo(RunField_modificationTimestamp).toLongLong() >= before);
            // If the stamp restarted the timer, the run would stamp itself again every 100 ms
            // without end.
            QVERIFY(!modificationTimer(*run)->isActive());
        }
        // Written to the file.
        auto again = openLoaded(path);
        QVERIFY(again);
        QCOMPARE(again->getRunInfo(RunField_comment).toString(), QStringLiteral("second"));
        QVERIFY(again->getRunInfo(RunField_modificationTimestamp).isValid());
    }

    void projectInfoChanges_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("computed");
        QTest::addColumn<bool>("emitSignal");
        QTest::addColumn<bool>("expectRecalculation");
        // A recalculation is expected only when three things hold: the channels were computed, the
        // field has an influence on them, and the value really changes. The other rows take away
        // one of these at a time.
        QTest::newRow("engine inertia, computed")
            << int(ProjectField_engineInertia) << QVariant(0.5) << true << true << true;
        QTest::newRow("wheel diameter, computed")
            << int(ProjectField_wheelDiameter) << QVariant(0.6) << true << true << true;
        QTest::newRow("engine inertia, not computed")
            << int(ProjectField_engineInertia) << QVariant(0.5) << false << true << false;
        QTest::newRow("customer name") << int(ProjectField_customerName) << QVariant(QStringLiteral("John Doe")) << true
                                       << true << false;
        QTest::newRow("no signal") << int(ProjectField_projectName) << QVariant(QStringLiteral("Other")) << true
                                   << false << false;
        // 0.25 is the value that makeRun writes, so this sets the field to what it already holds.
        QTest::newRow("unchanged") << int(ProjectField_engineInertia) << QVariant(0.25) << true << true << false;
    }

    void projectInfoChanges()
    {
        QFETCH(int, field);
        QFETCH(QVariant, value);
        QFETCH(bool, computed);
        QFETCH(bool, emitSignal);
        QFETCH(bool, expectRecalculation);
        const ProjectListFieldId id = ProjectListFieldId(field);
        const QString path = makeRun();
        // Comparing with a QByteArray compares the characters; two plain char pointers would be
        // compared by address.
        const bool unchanged = QTest::currentDataTag() == QByteArray("unchanged");
        {
            auto run = openLoaded(path);
            QVERIFY(run);
            RunDataTestAccess::setChannelsComputed(*run, computed);
            QSignalSpy spy(run.get(), &RunData::signal_projectInfoChanged);
            QCOMPARE(run->setProjectInfo(id, value, emitSignal), 0);
            // The signal needs both the argument and a real change. Storing does not depend on the
            // signal, which is why the value is read back below in all cases.
            QCOMPARE(spy.count(), (emitSignal && !unchanged) ? 1 : 0);
            QCOMPARE(recalculationTimer(*run)->isActive(), expectRecalculation);
            if (expectRecalculation)
                QCOMPARE(recalculationTimer(*run)->interval(), 300);
            QCOMPARE(run->getProjectInfo(id), value);
        }
        auto again = openLoaded(path);
        QVERIFY(again);
        QVERIFY(again->loadProjectInfo() == false);
        QCOMPARE(again->getProjectInfo(id), value);
    }

    void recalculationRestartsOnEveryChange()
    {
        auto run = openLoaded(makeRun());
        QVERIFY(run);
        RunDataTestAccess::setChannelsComputed(*run, true);
        // The spy counts how often the timer fires, so the test sees the start of a recalculation
        // and not its result.
        QSignalSpy fired(recalculationTimer(*run), &QTimer::timeout);
        run->setProjectInfo(ProjectField_engineInertia, 0.3);
        QTest::qWait(150);
        // Measures the real time since the second change, as qWait can take longer than asked. The
        // limit used below is 300 * 9 / 10 = 270 ms, a little less than the interval, so that a
        // slow machine is not taken for a timer that fired early.
        QElapsedTimer sinceLast;
        sinceLast.start();
        run->setProjectInfo(ProjectField_engineInertia, 0.4);
        QTest::qWait(150);
        // 300 ms after the first change, but only 150 after the last.
        VARNIX_COMPARE_BEFORE(sinceLast, recalculationTimer(*run)->interval() * 9 / 10, fired.count(), 0);
        QTRY_COMPARE(fired.count(), 1);
        // 350 ms is longer than the interval of 300 ms, so a timer that repeats would have fired a
        // second time by now.
        QTest::qWait(350);
        QCOMPARE(fired.count(), 1);
    }

    void dynoSettingChanges()
    {
        TestDynoSchema schema;
        addSchema(schema);
        const QString path = makeRun();
        {
            auto run = openLoaded(path);
            QVERIFY(run);
            RunDataTestAccess::setChannelsComputed(*run, true);
            // Unchanged: written again, no recalculation.
            QCOMPARE(run->setDynoSetting(IdFreqInputFilter, 20.0, 1), 0);
            QVERIFY(!recalculationTimer(*run)->isActive());
            // The argument orders differ: setDynoSetting takes the value before the instance,
            // while getDynoSetting takes the instance right after the id. Here 25.0 goes to
            // instance 1.
            QCOMPARE(run->setDynoSetting(IdFreqInputFilter, 25.0, 1), 0);
            QVERIFY(recalculationTimer(*run)->isActive());
            QCOMPARE(run->getDynoSetting(IdFreqInputFilter, 1).toDouble(), 25.0);
            // A setting without a value yet counts as null and changes.
            recalculationTimer(*run)->stop();
            // The timer was stopped on the line before, so only this write can have started it
            // again. It sets instance 0 to the value 1.
            QCOMPARE(run->setDynoSetting(IdLoadCellRoller, 1, 0), 0);
            QVERIFY(recalculationTimer(*run)->isActive());
        }
        auto again = openLoaded(path);
        QVERIFY(again);
        QCOMPARE(again->getDynoSetting(IdFreqInputFilter, 1).toDouble(), 25.0);
        QCOMPARE(again->getDynoSetting(IdLoadCellRoller, 0).toInt(), 1);
    }

    void failedWritesAreShownAndLogNoCustomerData()
    {
        const QString path = makeRun();
        // Held read-only by someone else: the run can only be viewed.
        const hid_t holder = H5Fopen(path.toUtf8().constData(), H5F_ACC_RDONLY, H5P_DEFAULT);
        // The handle stays open for the whole test. HDF5 does not open a file for writing while it
        // is open read-only in the same process, so loading works and only the switch to writing
        // fails.
        QVERIFY(holder >= 0);
        {
            auto run = openLoaded(path);
            QVERIFY(run);
            MessageCapture messages;
            LogCapture log;
            QCOMPARE(run->setProjectInfo(ProjectField_customerName, QStringLiteral("Jane Secret")), -1);
            // Found when the first write tried to reopen it, and said once with the file and the cause.
            QVERIFY(run->getRunFile()->isReadOnly());
            // The message has to name the file and the cause but not the value, since customer
            // data must not show up in an error text.
            QCOMPARE(messages.errorCount(), 1);
            QVERIFY2(messages.lastText().contains(path), qPrintable(messages.lastText()));
            QVERIFY2(messages.lastText().contains(QStringLiteral("cannot be opened for writing")),
                     qPrintable(messages.lastText()));
            QVERIFY(messages.lastText().contains(QStringLiteral("not saved")));
            QVERIFY(!messages.lastText().contains(QStringLiteral("Jane Secret")));
            // A second field that fails to save must be kept out of the log too, so both values
            // are searched for in each line.
            QCOMPARE(run->setProjectInfo(ProjectField_customerEmail, QStringLiteral("jane@example.org")), -1);
            for (const QString& line : log.lines()) {
                QVERIFY2(!line.contains(QStringLiteral("Jane Secret")), qPrintable(line));
                QVERIFY2(!line.contains(QStringLiteral("jane@example.org")), qPrintable(line));
            }
            // Told once, not once per write; the value is kept in memory.
            QCOMPARE(run->setRunInfo(RunField_comment, QStringLiteral("x")) != 0, true);
            // Three writes have failed by now and the count is still one. The failed values remain
            // readable from the run for as long as it is open.
            QCOMPARE(messages.errorCount(), 1);
            QCOMPARE(run->getProjectInfo(ProjectField_customerName).toString(), QStringLiteral("Jane Secret"));
            // Stopped so that no stamp is attempted on a file that cannot be written.
            modificationTimer(*run)->stop();
        }
        // Closed only after the run is gone, so the file stays locked for writing through the
        // whole life of the run.
        H5Fclose(holder);
    }

    void fullDiskWritesAreShownWithTheirCause()
    {
        const QString path = makeRun();
        auto run = openLoaded(path);
        QVERIFY(run);
        MessageCapture messages;
        {
            // The file cannot grow: a value larger than any free space in it must fail.
            FileSizeLimit full(rlim_t(QFileInfo(path).size()));
            // The limit is the present size of the file, so writes inside it still work and only
            // growth fails. It ends with this block.
            QVERIFY(full.isActive());
            // 300000 characters are far more than a small file could hold in gaps between its
            // data, so storing them has to extend the file.
            const QString comment(300000, QLatin1Char('c'));
            QVERIFY(run->setRunInfo(RunField_comment, comment) != 0);
        }
        QCOMPARE(messages.errorCount(), 1);
        QVERIFY2(messages.lastText().contains(path), qPrintable(messages.lastText()));
        QVERIFY2(messages.lastText().contains(QStringLiteral("File too large")), qPrintable(messages.lastText()));
        // The message has to name the field that was lost, beside the file and the cause.
        QVERIFY(messages.lastText().contains(QStringLiteral("comment")));
        // The next write that succeeds makes a later failure worth saying again.
        QCOMPARE(run->setRunInfo(RunField_comment, QStringLiteral("short")), 0);
        // Stopped so that the stamp of the modification time does not write to the file in
        // between.
        modificationTimer(*run)->stop();
        // Destroys the run before its file is opened a second time, so the check below reads what
        // was saved and not what was in memory.
        run.reset();
        auto again = openLoaded(path);
        QVERIFY(again);
        QCOMPARE(again->getRunInfo(RunField_comment).toString(), QStringLiteral("short"));
    }

    void exportFileName_data()
    {
        QTest::addColumn<QVariant>("vehicleId");
        QTest::addColumn<QVariant>("projectName");
        QTest::addColumn<QString>("expected");
        QTest::newRow("both") << QVariant("AB-123") << QVariant("Tuning") << "AB-123 Tuning";
        // A character that is not allowed in a file name becomes an underscore. The empty project
        // name adds no space at the end.
        QTest::newRow("slash and colon") << QVariant("AB/12:3") << QVariant() << "AB_12_3";
        QTest::newRow("trailing dot and space") << QVariant() << QVariant("Stage 1. ") << "Stage 1";
        QTest::newRow("all reserved") << QVariant("a\\b*c?d\"e<f>g|h") << QVariant() << "a_b_c_d_e_f_g_h";
        // Control characters are dropped and not replaced: the tab, 0x7f and the line feed leave
        // "tab" and "x", joined by a space.
        QTest::newRow("control characters") << QVariant(QStringLiteral("ta\tb\x7f")) << QVariant("x\n") << "tab x";
        // Dots at the end are cut off, which leaves nothing of "..", so the name falls back to the
        // start time of the run, just as it does for two empty fields.
        QTest::newRow("only dots") << QVariant("..") << QVariant() << "2023-11-14_22-13-20";
        QTest::newRow("both empty") << QVariant() << QVariant("") << "2023-11-14_22-13-20";
        // Only the slashes are replaced. The dots stay because they are not at the end, and
        // without a separator the name cannot lead out of the folder.
        QTest::newRow("no path escape") << QVariant("../../etc") << QVariant() << ".._.._etc";
    }

    void exportFileName()
    {
        QFETCH(QVariant, vehicleId);
        QFETCH(QVariant, projectName);
        QFETCH(QString, expected);
        auto run = openLoaded(makeRun());
        QVERIFY(run);
        run->setProjectInfo(ProjectField_vehicleId, vehicleId, false);
        run->setProjectInfo(ProjectField_projectName, projectName, false);
        QString want = expected;
        // The table shows 1700000000 s in UTC, but the name uses local time. The expected text is
        // therefore built again in the time zone of the machine.
        if (want.startsWith(QLatin1String("2023")))
            want = QDateTime::fromMSecsSinceEpoch(1700000000000LL).toString(QStringLiteral("yyyy-MM-dd_hh-mm-ss"));
        QCOMPARE(run->getExportFileName(), want);
    }

    void infoHtml()
    {
        TestDynoSchema schema;
        addSchema(schema);
        schema.setValueText(QStringLiteral("dynoType"), QStringLiteral("roller & co"));
        auto run = openLoaded(makeRun());
        QVERIFY(run);
        // Markup in a field has to come out as text, or a value from a run file could change the
        // layout of the page.
        run->setProjectInfo(ProjectField_vehicleId, QStringLiteral("<b>AB</b>"), false);
        const QString html = run->getInfoHtml();
        const QString opening = QStringLiteral("<table border=\"1\" cellpadding=\"3\" cellspacing='0'>");
        QVERIFY(html.startsWith(QStringLiteral("<h1>Project information</h1>") + opening));
        QVERIFY(html.contains(QStringLiteral("</table><br><h1>Run information</h1>") + opening));
        QVERIFY(html.contains(QStringLiteral("</table><br><h1>Dyno settings</h1>") + opening));
        QVERIFY(html.endsWith(QStringLiteral("</table>")));
        // Text from the file is escaped.
        QVERIFY(html.contains(QStringLiteral("<tr><td>vehicleId</td><td>&lt;b&gt;AB&lt;/b&gt;</td></tr>")));
        QVERIFY(html.contains(QStringLiteral("<tr><td>dynoType</td><td>roller &amp; co</td></tr>")));
        QVERIFY(html.contains(QStringLiteral("<tr><td>comment</td><td>first</td></tr>")));
        // Internal fields only in developer mode.
        QVERIFY(!html.contains(QStringLiteral("<tr><td>projectId</td>")));
        // Settings in key order.
        const int d = html.indexOf(QStringLiteral("<td>dynoType</td>"));
        const int f = html.indexOf(QStringLiteral("<td>freqInput_0_filter</td>"));
        const int i = html.indexOf(QStringLiteral("<td>inertia_0</td>"));
        // indexOf returns -1 for a text that is not found. The first check rules that out for
        // dynoType, and the chain of comparisons rules it out for the other two.
        QVERIFY(d > 0 && f > d && i > f);

        // A table provider's titles and texts are escaped too.
        auto previous = DynoProjectHook::hooks().fieldTitle.set(
            [](RunFieldTexts::Table, int id) { return QStringLiteral("T<%1>").arg(id); });
        // The hook builds each title from the field id, so the title of field 7 is "T<7>" and has
        // to appear with its angle brackets escaped.
        QVERIFY(run->getInfoHtml().contains(QStringLiteral("<td>T&lt;7&gt;</td>")));
        // The hooks are shared by the whole process, so the earlier one is put back for the tests
        // that follow.
        DynoProjectHook::hooks().fieldTitle.set(previous);
    }

    void markers()
    {
        const QString path = makeRun();
        {
            auto run = openLoaded(path);
            QVERIFY(run);
            QSignalSpy spy(run.get(), &RunData::signal_updateMarkers);
            // There is a marker at 1.5 s already. The time alone decides, so the new one is
            // dropped without a signal although it names another channel.
            run->addMarker(1.5, QStringLiteral("other"));
            QCOMPARE(spy.count(), 0);
            QCOMPARE(run->getMarkerTimes().size(), 2);
            // A new marker is saved at once: the next block opens the file again without any
            // explicit save in between.
            run->addMarker(3.0, QStringLiteral("engine_power"));
            QCOMPARE(spy.count(), 1);
        }
        {
            auto run = openLoaded(path);
            QVERIFY(run);
            QCOMPARE(run->getMarkerTimes(), (QList<double>{1.5, 2.5, 3.0}));
            QCOMPARE(run->getMarkerChannels(), (QStringList{"engine_speed", "dyno_speed", "engine_power"}));
            QSignalSpy spy(run.get(), &RunData::signal_updateMarkers);
            // Clearing writes to the file too, which the third run below confirms by finding no
            // times.
            run->slot_clearMarkers();
            QCOMPARE(spy.count(), 1);
        }
        auto run = openLoaded(path);
        QVERIFY(run->getMarkerTimes().isEmpty());
    }

    void rollerInertiaNumbering_data()
    {
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<int>("roller");
        QTest::addColumn<double>("inertia");
        // inertia_i holds 1 + i.
        QTest::newRow("old, roller 2 reads instance 3") << QByteArray("4.8.9") << 2 << 4.0;
        // Before 4.9.0 the numbering skips instance 2: rollers 0 and 1 keep their number, while 2
        // and 3 read instances 3 and 4. Roller 3 therefore gets 1 + 4 = 5.0.
        QTest::newRow("old, roller 3 reads instance 4") << QByteArray("4.8.9") << 3 << 5.0;
        QTest::newRow("old, roller 1") << QByteArray("4.8.9") << 1 << 2.0;
        // Gives 0.0 although the file holds an inertia_5, so the shift by one must not simply go
        // on beyond roller 3.
        QTest::newRow("old, roller 4 has none") << QByteArray("4.8.9") << 4 << 0.0;
        // The first version with direct numbering; together with 4.8.9 it pins the border from
        // both sides.
        QTest::newRow("4.9.0, roller 2 reads instance 2") << QByteArray("4.9.0") << 2 << 3.0;
        QTest::newRow("new, roller 5") << QByteArray("5.1.0") << 5 << 6.0;
        // An index outside the range is answered with 0.0, not used as an instance number.
        QTest::newRow("negative roller") << QByteArray("5.1.0") << -1 << 0.0;
    }

    void rollerInertiaNumbering()
    {
        QFETCH(QByteArray, version);
        QFETCH(int, roller);
        QFETCH(double, inertia);
        TestDynoSchema schema;
        addSchema(schema);
        auto run = openLoaded(makeRun(version));
        QVERIFY(run);
        QCOMPARE(run->getRollerInertia(roller), inertia);
    }

    void rollerRadius_data()
    {
        QTest::addColumn<int>("dynoType");
        QTest::addColumn<double>("wheelDiameter");
        QTest::addColumn<double>("radius");
        // roller_1_diameter is 0.4.
        QTest::newRow("hub, no wheel diameter") << 2 << 0.0 << 0.2;
        // On a hub dyno, type 2, the wheel takes the place of the roller: 0.7 / 2 = 0.35. With a
        // diameter of 0.0 it counts as not given, and the roller is used, 0.4 / 2 = 0.2.
        QTest::newRow("hub with wheel diameter") << 2 << 0.7 << 0.35;
        QTest::newRow("roller ignores wheel diameter") << 1 << 0.7 << 0.2;
    }

    void rollerRadius()
    {
        QFETCH(int, dynoType);
        QFETCH(double, wheelDiameter);
        QFETCH(double, radius);
        TestDynoSchema schema;
        addSchema(schema);
        auto run = openLoaded(makeRun());
        QVERIFY(run);
        // Type and diameter are changed after loading, so the radius has to follow the present
        // values of the run and not a copy made during the load.
        run->setDynoSetting(IdDynoType, dynoType, 0);
        run->setProjectInfo(ProjectField_wheelDiameter, wheelDiameter, false);
        VARNIX_FUZZY_COMPARE_D(run->getRollerRadius(1), radius, 1e-12);
    }

    void slipAndLoadCells()
    {
        TestDynoSchema schema;
        addSchema(schema);
        auto run = openLoaded(makeRun());
        QVERIFY(run);
        QVERIFY(run->getDeviceProfile().rollers > 0);
        QVERIFY(run->isSlipEstimationEnabled());
        run->setProjectInfo(ProjectField_mass, 1000.0, false);
        run->setProjectInfo(ProjectField_driveWheels, 2, false);
        VARNIX_FUZZY_COMPARE_D(run->getSlipPerTractiveForce(9.81), 1.0 / 1000.0, 1e-12);
        run->setProjectInfo(ProjectField_driveWheels, 1, false);
        // Half as many driven wheels give twice the slip for the same force, 0.002 instead of
        // 0.001.
        VARNIX_FUZZY_COMPARE_D(run->getSlipPerTractiveForce(9.81), 1.0 / 500.0, 1e-12);
        run->setDynoSetting(IdSupportRoller, 1, 0);
        // One support roller is enough to switch the estimation off. The slip per force is then
        // 0.0, so a caller that multiplies with it gets no slip.
        QVERIFY(!run->isSlipEstimationEnabled());
        QCOMPARE(run->getSlipPerTractiveForce(9.81), 0.0);

        if (run->getDeviceProfile().loadCells > 0) {
            QVERIFY(!run->hasLoadCellReading());
            // NaN counts as no reading, just like a setting without a value. As soon as b has a
            // number the cell counts, although a is still NaN.
            run->setDynoSetting(IdLoadCellA, std::nan(""), 0);
            QVERIFY(!run->hasLoadCellReading());
            run->setDynoSetting(IdLoadCellB, 2.0, 0);
            QVERIFY(run->hasLoadCellReading());
        }
    }

    void vehicleParameterSlots()
    {
        auto run = openLoaded(makeRun());
        QVERIFY(run);
        QVERIFY(!run->getOrCreateVehicleParameterChannel(0)); // no slots yet
        run->resetVehicleParameterSlots();
        // Even with slots present, an index outside them gives null instead of a new channel.
        QVERIFY(!run->getOrCreateVehicleParameterChannel(23));
        QVERIFY(!run->getOrCreateVehicleParameterChannel(-1));
        QVERIFY(!run->getVehicleParameterChannel(0));
        // The failed requests and the plain lookup must not leave a channel behind in the run.
        QVERIFY(run->getVectorChannels().isEmpty());
    }

    void differentiate()
    {
        // 10 Hz makes the distance between samples 0.1 s, which keeps the expected slopes easy to
        // check by hand.
        MySettings::instance().setValue(QStringLiteral("UserSetting/spinBox_settings_resampleFrequency"), 10);
        // The file does not exist and is never opened; the derivative needs only the sample rate
        // from the settings.
        RunData run(QStringLiteral("/nonexistent"));
        QList<double> out;
        run.differentiate({}, out);
        QVERIFY(out.isEmpty());
        // Central differences over two samples, 0.2 s: (4 - 0) / 0.2 = 20, (9 - 1) / 0.2 = 40 and
        // (16 - 4) / 0.2 = 60. The first and last sample have a neighbour on one side only and
        // become NaN, so the output keeps the length of the input.
        run.differentiate({0, 1, 4, 9, 16}, out);
        QCOMPARE(out.size(), 5);
        QVERIFY(std::isnan(out.first()) && std::isnan(out.last()));
        QCOMPARE(out.at(1), 20.0);
        QCOMPARE(out.at(2), 40.0);
        QCOMPARE(out.at(3), 60.0);
        MySettings::instance().remove(QStringLiteral("UserSetting/spinBox_settings_resampleFrequency"));
        // With the setting removed, the sample rate goes back to its default of 500 Hz.
        QCOMPARE(RunData::analysisSampleRate(), 500);
    }

    void pageAccessKeysOfAnEditor()
    {
        // Settings tabs > group tabs > scroll area > page > editor.
        ACMTabWidget settingsTabs;
        auto* group = new ACMTabWidget(&settingsTabs);
        auto* scroll = new QScrollArea(group);
        auto* page = new QWidget;
        auto* form = new QFormLayout(page);
        auto* editor = new SafeSpinBox;
        form->addRow(QStringLiteral("Inertia"), editor);
        group->addProtectedTab(scroll, QStringLiteral("1"), QStringLiteral("dynoSettings_roller_0"));
        // The page is put into the scroll area after the tab was registered, so the keys have to
        // be found by going up from the editor through its parents at the time of the call.
        scroll->setWidget(page);
        settingsTabs.addProtectedTab(group, QStringLiteral("Rollers"), QStringLiteral("dynoSettings_roller"));
        // The outer page comes first and the inner one last. An editor lies behind both, so both
        // keys are needed to decide about it.
        QCOMPARE(DynoSettingsRunSchema::accessKeysOfWidget(editor),
                 (QStringList{QStringLiteral("dynoSettings_roller"), QStringLiteral("dynoSettings_roller_0")}));
        QCOMPARE(DynoSettingsRunSchema::accessKeysOfWidget(nullptr), QStringList());
        // An id the registry never declared is answered, not fatal.
        DynoSettingsRunSchema schema;
        QVERIFY(!schema.hasSetting(999));
        QCOMPARE(schema.key(999, 0), QString());
        QCOMPARE(schema.instanceCount(-1), 0);
    }

    void calibrationEditorsFollowPageLock()
    {
        TestDynoSchema schema;
        addSchema(schema);
        schema.add(10, QStringLiteral("freqInput_%1_diffFilter"), 1, WidgetSpinBoxWithUnit);
        // Only the second of the two keys gets protected below, so one locked page among several
        // has to be enough to lock the editor.
        schema.setAccessKeys(63, {QStringLiteral("dynoSettings_roller"), QStringLiteral("dynoSettings_roller_0")});
        schema.setAccessKeys(5, {QStringLiteral("dynoSettings_frequencyInput")});
        schema.setLabel(63, 1, QStringLiteral("Roller 2 inertia"));
        accessControlManager.protect(QStringLiteral("dynoSettings_roller_0"));
        // Protecting a page has no effect on its own here; the lock has to be on as well. The page
        // of the frequency inputs is never protected, so its editors stay usable.
        accessControlManager.lock();

        const QString path = makeRun();
        auto run = openLoaded(path);
        QVERIFY(run);
        QWidget page;
        auto* form = new QFormLayout(&page);
        run->addDynoSettingsEditors(form);

        // 2 + 1 + 6 + 2 + 2 = 13. The four roller diameters have a spin box in the schema as well
        // but get no editor here.
        QList<SafeSpinBox*> editors = page.findChildren<SafeSpinBox*>();
        // freqInput filter (2), diffFilter (1), inertia (6), load cell a and b (2 each).
        QCOMPARE(editors.size(), 13);
        SafeSpinBox* inertia1 = nullptr;
        for (SafeSpinBox* e : editors) {
            // The editors carry the setting id and the instance as properties, which is how one of
            // them is found among the 13.
            const int id = e->property("settingId").toInt();
            if (id == 63 && e->property("number").toInt() == 1)
                inertia1 = e;
            QCOMPARE(e->isEnabled(), id != 63);
            QCOMPARE(e->decimals(), 7);
            QCOMPARE(e->focusPolicy(), Qt::StrongFocus);
        }
        QVERIFY(inertia1);
        // inertia_1 was written as 1.0 + 1 = 2.0, so the editor shows the value of the run and not
        // that of the schema.
        QCOMPARE(inertia1->getValueSI(), 2.0);
        auto* label = qobject_cast<QLabel*>(form->labelForField(inertia1));
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("Roller 2 inertia"));
        // The title row of each setting shows its first key.
        QStringList titles;
        for (QLabel* l : page.findChildren<QLabel*>())
            titles << l->text();
        QVERIFY(titles.contains(QStringLiteral("freqInput_0_filter")));
        QVERIFY(titles.contains(QStringLiteral("inertia_0")));

        // Copying the current settings keeps the locked page's values.
        schema.setValue(63, 1, 9.5);
        schema.setValue(5, 0, 11.0);
        // Starts at -1, a number that cannot be a count, so the check shows that the call really
        // filled it in.
        int kept = -1;
        QCOMPARE(run->updateWithCurrentDynoSettings(&kept), 0);
        // All six inertia instances lie on the locked page, so all six are counted, although the
        // schema was given a new value for only one.
        QCOMPARE(kept, 6);
        QCOMPARE(run->getDynoSettingDouble(IdInertia, 1, 0.0), 2.0);
        QCOMPARE(run->getDynoSettingDouble(IdFreqInputFilter, 0, 0.0), 11.0);
        QVERIFY(recalculationTimer(*run)->isActive());

        accessControlManager.unlock();
        // An editor that already exists has to follow the lock; the form is not built again.
        QVERIFY(inertia1->isEnabled());
        // With the lock off nothing is held back: the second copy takes over the 9.5 that the
        // first one had skipped.
        QCOMPARE(run->updateWithCurrentDynoSettings(&kept), 0);
        QCOMPARE(kept, 0);
        QCOMPARE(run->getDynoSettingDouble(IdInertia, 1, 0.0), 9.5);

        // Editing a run's copy writes it.
        inertia1->slot_setValueSI(3.25);
        // The change in the editor goes straight into the run, with no step to confirm it.
        QCOMPARE(run->getDynoSettingDouble(IdInertia, 1, 0.0), 3.25);
        // The access manager is shared by the whole process, so the protection is taken back here.
        accessControlManager.unprotect(QStringLiteral("dynoSettings_roller_0"));
        recalculationTimer(*run)->stop();
    }
};

VARNIX_TEST_MAIN(TestRunData)
#include "tst_rundata.moc"
