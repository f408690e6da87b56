/*
 * Checks that projects and runs of an older SQLite database are taken over when the models are
 * built. Each test writes, or leaves out, a projects.db in the settings folder and then calls
 * buildModels, which performs the import. The results are read back from the list models, the new
 * database, the log and the run files. The order matters: the old file has to be in place, and the
 * log capture alive, before buildModels runs. A new fixture for each test keeps one import from
 * being seen by the next.
 */
#include "TestMain.h"

#include "LogCapture.h"
#include "ProjectDatabaseFixture.h"

#include "lib/Tools.h"
#include "runs/RunData.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>
#include <memory>

namespace {

struct OldProject_t
{
    int id;
    QString name;
    // Two-digit year with dots, as in 21.03.05_14:30:00, unlike the timestamp of a run.
    QString lastRunTime;
    double peakPower;
};

struct OldRun_t
{
    QString filename;
    // Refers to the id in the old database; the import has to translate it to the new project id.
    int projectId;
    // Four-digit year with dashes, as in 2021-03-05_14:30:00.
    QString timestamp;
    double peakPower;
    QString comment;
};

// The previous database beside projects2.db, written with bound values.
bool writeOldDatabase(const QList<OldProject_t>& projects, const QList<OldRun_t>& runs)
{
    const QString path = MySettings::instance().settingsDir.absoluteFilePath(QStringLiteral("projects.db"));
    bool ok = true;
    {
        // The inner scope destroys the connection object and the query before removeDatabase is
        // called; otherwise Qt warns that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("oldWriter"));
        db.setDatabaseName(path);
        ok = db.open();
        QSqlQuery query(db);
        // The id of projects is a plain column, not a primary key, so the rows keep the order in
        // which they were inserted rather than being sorted by id. The chain stops at the first
        // statement that fails.
        ok = ok
            && query.exec(QStringLiteral("CREATE TABLE projects (id INTEGER, name TEXT, car TEXT, "
                                         "registration TEXT, lastRunTime TEXT, peakPower REAL, runCount INTEGER, "
                                         "description TEXT, unusedColumn TEXT)"))
            && query.exec(QStringLiteral("CREATE TABLE runs (id INTEGER PRIMARY KEY, filename TEXT, projectId INTEGER, "
                                         "timestamp TEXT, length REAL, peakPower REAL, comment TEXT)"));
        for (const OldProject_t& p : projects) {
            query.prepare(QStringLiteral("INSERT INTO projects (id, name, car, registration, lastRunTime, peakPower, "
                                         "runCount, description) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
            // The values are bound by position, so their order must match the column list above.
            // Car and registration are derived from name and id (id 7 gives REG-7), and the
            // description contains both kinds of quotes to show that they survive the import.
            for (const QVariant& v : {QVariant(p.id), QVariant(p.name), QVariant(p.name + QStringLiteral(" car")),
                                      QVariant(QStringLiteral("REG-%1").arg(p.id)), QVariant(p.lastRunTime),
                                      QVariant(p.peakPower), QVariant(4), QVariant(QStringLiteral("it's \"old\""))})
                query.addBindValue(v);
            ok = ok && query.exec();
        }
        for (const OldRun_t& r : runs) {
            query.prepare(
                QStringLiteral("INSERT INTO runs (filename, projectId, timestamp, length, peakPower, comment) "
                               "VALUES (?, ?, ?, ?, ?, ?)"));
            for (const QVariant& v : {QVariant(r.filename), QVariant(r.projectId), QVariant(r.timestamp),
                                      QVariant(12.5), QVariant(r.peakPower), QVariant(r.comment)})
                query.addBindValue(v);
            ok = ok && query.exec();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("oldWriter"));
    return ok;
}

// Reads the date and time in the local zone, which initTestCase sets. In Berlin, 14:30 on 5 March
// 2021 is winter time, so it is 13:30 UTC.
qint64 localMs(int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second)).toMSecsSinceEpoch();
}

} // namespace

class TestV1Import : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ProjectDatabaseFixture> fixture;
    // The value of TZ before the suite, put back in cleanupTestCase.
    QByteArray oldTz;

private slots:
    void initTestCase()
    {
        // The old texts are local times; a fixed zone with daylight saving makes that visible.
        oldTz = qgetenv("TZ");
        qputenv("TZ", "Europe/Berlin");
    }
    void cleanupTestCase()
    {
        // qgetenv gives an empty array for an unset variable, so in that case TZ is removed again
        // instead of being set to nothing.
        if (oldTz.isEmpty())
            qunsetenv("TZ");
        else
            qputenv("TZ", oldTz);
    }
    void init() { fixture = std::make_unique<ProjectDatabaseFixture>(); }
    void cleanup()
    {
        // The fixture goes before the connection that the import registers under the name
        // projects.db. Removing a name that was never registered does nothing, so this also suits
        // the test without an old file.
        fixture.reset();
        QSqlDatabase::removeDatabase(QStringLiteral("projects.db"));
    }

    void projectsAndRuns()
    {
        const QString runA = fixture->makeRun(QStringLiteral("a.h5"));
        const QString runC = fixture->makeRun(QStringLiteral("c.h5"));
        const QString runD = fixture->makeRun(QStringLiteral("d.h5"));
        // One run for each outcome: runA belongs to old project 3, which becomes 2; gone.h5 does
        // not exist; runC names project 99, which is not in the list; runD belongs to old project
        // 12, which becomes 3. Only runA and runD are imported, and they get the run ids 1 and 2.
        QVERIFY(writeOldDatabase({{7, QStringLiteral("seven"), QStringLiteral("21.03.05_14:30:00"), 150.5},
                                  {3, QStringLiteral("three"), QStringLiteral("20.07.01_08:00:00"), 90},
                                  {12, QStringLiteral("twelve"), QStringLiteral("not a date"), 0}},
                                 {{runA, 3, QStringLiteral("2021-03-05_14:30:00"), 77.5, QStringLiteral("first")},
                                  {fixture->runsFolder() + QStringLiteral("/gone.h5"), 7,
                                   QStringLiteral("2021-03-06_10:00:00"), 1, QStringLiteral("missing")},
                                  {runC, 99, QStringLiteral("2021-03-07_10:00:00"), 1, QStringLiteral("orphan")},
                                  {runD, 12, QStringLiteral("2019-12-31_23:59:59"), 2, QStringLiteral("last")}}));
        // Taken before the import, to be compared with the file's content at the end.
        const QByteArray oldBytes = [] {
            QFile f(MySettings::instance().settingsDir.absoluteFilePath(QStringLiteral("projects.db")));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        LogCapture log;
        fixture->buildModels();

        // Old ids 7, 3, 12 in this order become 1, 2, 3.
        QCOMPARE(projectListModel->rowCount(), 3);
        // Collected in a map by id, so the comparison does not depend on the order of the rows in
        // the model.
        QMap<int, QString> names;
        for (int row = 0; row < 3; ++row)
            names.insert(projectListModel->dataRawByRowAndId(row, ProjectField_id).toInt(),
                         projectListModel->dataRawByRowAndId(row, ProjectField_projectName).toString());
        QCOMPARE(names, (QMap<int, QString>{{1, "seven"}, {2, "three"}, {3, "twelve"}}));

        int seven = -1, twelve = -1;
        for (int row = 0; row < 3; ++row) {
            const int id = projectListModel->dataRawByRowAndId(row, ProjectField_id).toInt();
            if (id == 1)
                seven = row;
            else if (id == 3)
                twelve = row;
        }
        QVERIFY(seven >= 0 && twelve >= 0);
        // Seconds of the old text become our milliseconds, and show the same date and time.
        const qint64 expected = localMs(2021, 3, 5, 14, 30, 0);
        // The old table has only the time of the last run, so all three timestamps are filled from
        // it.
        for (int field :
             {ProjectField_creationTimestamp, ProjectField_lastRunTimestamp, ProjectField_lastAccessTimestamp})
            QCOMPARE(projectListModel->dataRawByRowAndId(seven, field).toLongLong(), expected);
        QCOMPARE(projectListModel->index(seven, ProjectField_creationTimestamp).data().toString(),
                 QStringLiteral("2021-03-05 14:30:00"));
        QCOMPARE(projectListModel->dataRawByRowAndId(seven, ProjectField_measuredWheelPower).toDouble(), 150.5);
        // The old peak power counts as wheel power; engine power stays null rather than 0, as
        // there is no value for it.
        QVERIFY(projectListModel->dataRawByRowAndId(seven, ProjectField_measuredEnginePower).isNull());
        QCOMPARE(projectListModel->dataRawByRowAndId(seven, ProjectField_model).toString(),
                 QStringLiteral("seven car"));
        QCOMPARE(projectListModel->dataRawByRowAndId(seven, ProjectField_vehicleId).toString(),
                 QStringLiteral("REG-7"));
        // The stored count is taken over and not recounted: the only run listed for this project
        // is the missing one.
        QCOMPARE(projectListModel->dataRawByRowAndId(seven, ProjectField_runCount).toInt(), 4);
        QCOMPARE(projectListModel->dataRawByRowAndId(seven, ProjectField_description).toString(),
                 QStringLiteral("it's \"old\""));
        // A text that does not parse imports as 0.
        QCOMPARE(projectListModel->dataRawByRowAndId(twelve, ProjectField_creationTimestamp).toLongLong(), 0);

        // The missing file and the run of a project that was not imported are skipped.
        QCOMPARE(fixture->sqlite3(QStringLiteral("SELECT id, projectId, comment, creationTimestamp, "
                                                 "modificationTimestamp, lastAccessTimestamp, measuredWheelPower FROM "
                                                 "runs2 ORDER BY id")),
                 QStringLiteral("1|2|first|%1|%1|%1|77.5\n2|3|last|%2|%2|%2|2.0\n")
                     .arg(expected)
                     .arg(localMs(2019, 12, 31, 23, 59, 59)));
        QVERIFY(log.contains({QStringLiteral("Run file not available at database import"), QStringLiteral("gone.h5")}));
        QVERIFY(log.contains({QStringLiteral("Imported 2 runs from V1 database")}));
        QVERIFY(log.contains({QStringLiteral("Imported 3 projects from V1 database")}));

        // The values went into the run file too; the dropped run's file was not touched.
        openedRunsManager.closeAllRuns();
        RunData* a = openedRunsManager.openRun(runA);
        // loadRunInfo returns 0 on success. The pointer is tested first, so a run that could not
        // be opened fails here instead of being dereferenced.
        QVERIFY(a && !a->loadRunInfo());
        QCOMPARE(a->getRunInfo(RunField_projectId).toInt(), 2);
        QCOMPARE(a->getRunInfo(RunField_comment).toString(), QStringLiteral("first"));
        QCOMPARE(a->getRunInfo(RunField_creationTimestamp).toLongLong(), expected);
        RunData* c = openedRunsManager.openRun(runC);
        QVERIFY(c && !c->loadRunInfo());
        // Still the comment the file had before, not "orphan" from the old database.
        QCOMPARE(c->getRunInfo(RunField_comment).toString(), QStringLiteral("stored"));

        // The old file is only read.
        QFile old(MySettings::instance().settingsDir.absoluteFilePath(QStringLiteral("projects.db")));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), oldBytes);
    }

    // The old file stays in place between the two starts, so a repeated import would show up as a
    // second project.
    void secondStartImportsNothing()
    {
        QVERIFY(writeOldDatabase({{5, QStringLiteral("five"), QStringLiteral("21.03.05_14:30:00"), 1}}, {}));
        fixture->buildModels();
        QCOMPARE(projectListModel->rowCount(), 1);
        fixture->destroyModels();
        fixture->buildModels();
        QCOMPARE(projectListModel->rowCount(), 1);
        // Asks the database itself, so that duplicates are found even if the model did not list
        // them.
        QCOMPARE(fixture->sqlite3(QStringLiteral("SELECT COUNT(*) FROM projects2")), QStringLiteral("1\n"));
    }

    // SQLite reads a file only when the first statement needs it, so unusable content shows up at
    // the query and not at opening. Both rows therefore expect the SELECT in the log.
    void unreadableOldFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("logged");
        QTest::newRow("not a database") << QByteArray("this is not SQLite") << QStringLiteral("SELECT * FROM projects");
        QTest::newRow("no old tables") << QByteArray() << QStringLiteral("SELECT * FROM projects");
    }
    void unreadableOldFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, logged);
        QFile file(MySettings::instance().settingsDir.absoluteFilePath(QStringLiteral("projects.db")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        // Closing writes out the buffered content before buildModels reads the file.
        file.close();
        LogCapture log;
        fixture->buildModels();
        QCOMPARE(projectListModel->rowCount(), 0);
        QCOMPARE(runListModel->rowCount(), 0);
        QVERIFY(log.contains({logged}));
    }

    void noOldFileNoImport()
    {
        LogCapture log;
        fixture->buildModels();
        QCOMPARE(projectListModel->rowCount(), 0);
        // Opening a connection to a missing file would make SQLite create it, so none may have
        // been registered.
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("projects.db")));
        // The messages of a successful import contain this text, so a count of 0 shows that no
        // import was reported.
        QCOMPARE(log.count(QStringLiteral("V1 database")), 0);
    }
};

VARNIX_TEST_MAIN(TestV1Import)
#include "tst_v1import.moc"
