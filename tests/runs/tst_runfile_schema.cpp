/*
 * Checks that run files keep the dyno settings of as many instances as the settings pages can
 * hold, even where the device profile shows fewer. The schema is installed once over a live
 * registry; the cases then query it directly, read a file made by an external Python script, or
 * write settings into a new file and look at its links. Reading goes through RunData into RunFile,
 * and updates travel the same way back to disk. The cases share the registry and the temporary
 * directory, but each file gets its own path.
 */
#include "TestMain.h"
#include "RunFileFixture.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "app/access/ACMTabWidget.h"
#include "channels/DeviceProfile.h"
#include "dyno/DynoSettingId.h"
#include "dyno/DynoSettings.h"
#include "lib/Units.h"
#include "runs/DynoSettingsRunSchema.h"
#include "runs/Hdf5Access.h"
#include "runs/RunData.h"
#include "runs/RunFile.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Run files under the program's own dyno-settings registry: a file keeps the
// settings of every instance its pages can hold, whatever the device profile
// in use shows.
class TestRunFileSchema : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestUtil::TemporaryHome> m_home;
    QTemporaryDir m_dir;
    // Owned through this raw pointer: created in initTestCase and deleted in cleanupTestCase,
    // after the schema has been withdrawn.
    ACMTabWidget* m_tabs = nullptr;
    int m_counter = 0;

    // The counter is raised before use, giving schema1.h5, schema2.h5 and so on, so no case meets
    // a file left by an earlier one.
    QString newPath() { return m_dir.filePath(QStringLiteral("schema%1.h5").arg(++m_counter)); }

    // Empty when the independent writer is not available (the caller skips).
    QString writeWithH5py(const QStringList& options, QString* skipReason)
    {
        const QString script = qEnvironmentVariable("VARNIX_SOURCE_DIR") + "/tests/runs/make_h5py_runfile.py";
        if (!QFile::exists(script) || !QFile::exists(QStringLiteral("/usr/bin/python3"))) {
            *skipReason = QStringLiteral("fixture script or /usr/bin/python3 not available");
            return QString();
        }
        const QString path = newPath();
        QProcess py;
        // The output path goes last, after the options.
        py.start(QStringLiteral("/usr/bin/python3"), QStringList{script} + options + QStringList{path});
        // waitForFinished also returns false when the process could not start, so that, a run
        // longer than 60 s and a crash all become a reason to skip.
        if (!py.waitForFinished(60000) || py.exitStatus() != QProcess::NormalExit) {
            *skipReason = QStringLiteral("fixture script did not finish");
            return QString();
        }
        if (py.exitCode() == 3) {
            *skipReason = QStringLiteral("h5py is not installed");
            return QString();
        }
        // Apart from 3, a non-zero exit leaves skipReason untouched. The caller then sees an empty
        // path without a reason and fails instead of skipping.
        if (py.exitCode() != 0) {
            qWarning() << py.readAllStandardError();
            return QString();
        }
        return path;
    }

private slots:
    void initTestCase()
    {
        m_home = std::make_unique<TestUtil::TemporaryHome>();
        QVERIFY(m_dir.isValid());
        Units::init();
        MySettings::instance();
        deviceProfile.setDeviceCode(1);
        m_tabs = new ACMTabWidget;
        // The registry is built on the tabs and filled before the schema is installed over it.
        auto* registry = new DynoSettings(m_tabs);
        registry->slot_initChannelsAndSettings();
        DynoSettingsRunSchema::install();
    }

    void cleanupTestCase()
    {
        // The global schema goes first, so that it is not left installed while the tabs are
        // destroyed.
        AbstractDynoSettingsSchema::setGlobal(nullptr);
        delete m_tabs;
    }

    void countIsPageCapacity_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("capacity");
        QTest::newRow("frequency inputs") << int(IdFreqInputSensorName) << 6;
        QTest::newRow("analog inputs") << int(IdAinName) << 12;
        QTest::newRow("analog outputs") << int(IdAnalogOutputRangeMax) << 4;
    }

    void countIsPageCapacity()
    {
        QFETCH(int, id);
        QFETCH(int, capacity);
        const AbstractDynoSettingsSchema* schema = AbstractDynoSettingsSchema::global();
        QVERIFY(schema);
        // The profile in use shows fewer; otherwise this case tests nothing.
        QVERIFY(dynoSettings->instanceCount(id) < capacity);
        // The count and the values differ on purpose: with 6 frequency inputs, index 5 is counted,
        // yet its value is an invalid QVariant because the profile has no such instance.
        QCOMPARE(schema->instanceCount(id), capacity);
        QVERIFY(schema->value(id, 0).isValid());
        QVERIFY(!schema->value(id, capacity - 1).isValid());
    }

    // A file written by another program with every instance of the pages.
    void readsInstancesBeyondTheProfile()
    {
        QString skip;
        const QString path = writeWithH5py({QStringLiteral("--all-instances")}, &skip);
        if (!skip.isEmpty())
            VARNIX_MISSING_TOOL(qPrintable(skip));
        QVERIFY(!path.isEmpty());
        RunData run(path);
        // Both calls report failure as true, hence the negation.
        QVERIFY(!run.openFile());
        QVERIFY(!run.loadAllRunData());
        const QMap<QString, QVariant>& s = run.getDynoSettings();
        // Indices start at 0, so the last instances are 11 of 12 analog inputs, 3 of 4 analog
        // outputs and 5 of 6 frequency inputs.
        QCOMPARE(s.value(QStringLiteral("ain_7_enabled")), QVariant(2));
        QCOMPARE(s.value(QStringLiteral("ain_11_enabled")), QVariant(2));
        QCOMPARE(s.value(QStringLiteral("ain_11_name")), QVariant(QStringLiteral("AIN 11")));
        QCOMPARE(s.value(QStringLiteral("ain_10_name")), QVariant(QString())); // lacking: empty
        QCOMPARE(s.value(QStringLiteral("analogOutput_3_rangeMax")).toDouble(), 8.0);
        QCOMPARE(s.value(QStringLiteral("freqInput_5_sensorName")), QVariant(QStringLiteral("Sensor 5")));
        QCOMPARE(s.value(QStringLiteral("freqInput_5_signalsPerRotation")), QVariant(65));
        // Nothing beyond the capacity is asked for.
        QVERIFY(!s.contains(QStringLiteral("ain_12_name")));
        // Access by id and index must reach the same entry as the text key ain_11_name.
        QCOMPARE(run.getDynoSetting(IdAinName, 11), QVariant(QStringLiteral("AIN 11")));

        // Taking over the present settings keeps what the run recorded of the
        // instances the profile lacks, in memory and in the file.
        QCOMPARE(run.updateWithCurrentDynoSettings(), 0);
        QCOMPARE(run.getDynoSettingByKey(QStringLiteral("ain_11_name")), QVariant(QStringLiteral("AIN 11")));
        QCOMPARE(run.getDynoSettingByKey(QStringLiteral("analogOutput_3_rangeMax")).toDouble(), 8.0);
        // Read again through the run's own RunFile into an empty map, so these checks see what the
        // file holds and not what the run keeps in memory.
        QMap<QString, QVariant> reread;
        QCOMPARE(run.getRunFile()->readDynoSettings(reread), 0);
        QCOMPARE(reread.value(QStringLiteral("freqInput_5_signalsPerRotation")), QVariant(65));
        QCOMPARE(reread.value(QStringLiteral("ain_7_enabled")), QVariant(2));
        // The profile's own instances now hold the present values.
        QCOMPARE(reread.value(QStringLiteral("freqInput_0_sensorName")),
                 dynoSettings->getSetting(IdFreqInputSensorName, 0)->getValue());
    }

    // A new file records the instances the configuration has, no fillers.
    void newFileRecordsPresentInstances()
    {
        const QString path = newPath();
        {
            RunFileFixture fx(path);
            fx.writeMinimalRun();
            // Without the /setup link, writeDynoSettings has to build the group from nothing, and
            // no instance from the fixture can be mistaken for a written one.
            H5Ldelete(fx.group("/"), "setup", H5P_DEFAULT);
            fx.close();
        }
        RunData run(path);
        RunFile* rf = run.getRunFile();
        QVERIFY(!rf->open(path));
        QCOMPARE(rf->writeDynoSettings(), 0);
        QMap<QString, QVariant> stored;
        QCOMPARE(rf->readDynoSettings(stored), 0);
        // present - 1 is the last instance the profile has, and present is the first that could
        // only be a filler.
        const int present = dynoSettings->instanceCount(IdAinName);
        QVERIFY(stored.contains(QStringLiteral("ain_%1_enabled").arg(present - 1)));
        QVERIFY(!stored.contains(QStringLiteral("ain_%1_enabled").arg(present)));
        // Looking at the links themselves tests the file independently of what readDynoSettings
        // puts into its map. The handle closes the group with H5Gclose.
        Hdf5Access::Handle setup(H5Gopen2(rf->getFileHandle(), "/setup", H5P_DEFAULT), H5Gclose);
        QVERIFY(setup.valid());
        QVERIFY(Hdf5Access::linkExists(setup, QStringLiteral("ain_%1_name").arg(present - 1).toUtf8().constData()));
        QVERIFY(!Hdf5Access::linkExists(setup, QStringLiteral("ain_%1_name").arg(present).toUtf8().constData()));
    }
};

VARNIX_TEST_MAIN(TestRunFileSchema)
#include "tst_runfile_schema.moc"
