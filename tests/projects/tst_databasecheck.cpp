/*
 * Hands real SQLite files to ProjectDatabaseCheck::check() and compares the returned outcome, the
 * messages shown and what is left in the folder. Each test works in its own temporary home and
 * opens the file through Qt's SQLite driver before calling check(). The tests share one connection
 * name, so cleanup() removes it between them. After a lock the connection stays in a no-wait state
 * until finish() is called with the outcome.
 */
#include "TestMain.h"

// The project database as found at start-up: a file that is no database, a damaged
// one and one locked by another program each give one message at once; a damaged
// file is kept untouched and a new database takes its place.

#include "TestUtil.h"

#include "lib/MessageCapture.h"
#include "projects/ProjectDatabaseCheck.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace {

const QString checkConnection = QStringLiteral("databaseCheck");

// A database of a few hundred rows, its first table pages overwritten when `damage`.
bool writeDatabase(const QString& path, bool damage)
{
    {
        // The inner block ends the life of db and of the query before removeDatabase() runs. Qt
        // warns about a connection still in use if either of them is alive at that point.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writer"));
        db.setDatabaseName(path);
        if (!db.open())
            return false;
        QSqlQuery q(db);
        q.exec(QStringLiteral("CREATE TABLE projects2 (id INTEGER PRIMARY KEY, comment TEXT)"));
        q.exec(QStringLiteral("CREATE INDEX byComment ON projects2 (comment)"));
        // One transaction around the 400 inserts spares a separate commit to disk for each row.
        db.transaction();
        for (int i = 0; i < 400; ++i)
            q.exec(QStringLiteral("INSERT INTO projects2 (comment) VALUES ('row %1 with some text')").arg(i));
        db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("writer"));
    if (!damage)
        return true;
    // Three pages of 4096 bytes are the minimum, so the write below replaces existing pages and
    // does not extend the file.
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || file.size() < 3 * 4096)
        return false;
    // Pages 2 and 3 whole: their headers and cells become noise.
    file.seek(4096);
    // Starts at offset 4096 and so leaves page 1 alone, which holds the file header and the
    // schema. The file still looks like a database, and the damage in bytes 4096 to 12287 shows
    // only when the contents are read.
    return file.write(QByteArray(2 * 4096, '\x5a')) == 2 * 4096;
}

QByteArray fileBytes(const QString& path)
{
    // A file that cannot be opened gives an empty array, the same as an empty file.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestDatabaseCheck : public QObject
{
    Q_OBJECT

private slots:
    // The database objects are local to the tests and gone by now, so the name can be removed and
    // registered again by the next test.
    void cleanup() { QSqlDatabase::removeDatabase(checkConnection); }

    void damagedFileIsSetAside_data()
    {
        QTest::addColumn<QByteArray>("kind");
        QTest::newRow("no database") << QByteArray("text");
        QTest::newRow("damaged page") << QByteArray("damaged");
    }
    void damagedFileIsSetAside()
    {
        QFETCH(QByteArray, kind);
        TestUtil::TemporaryHome home;
        const QString path = home.path() + QStringLiteral("/projects2.db");
        if (kind == "text") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Much longer than SQLite's 100-byte header, so the file is refused for its content
            // and not for being too short.
            file.write(QByteArray("not a database at all, but long enough to have a header").repeated(100));
        } else {
            QVERIFY(writeDatabase(path, true));
        }
        // Taken before the check, because afterwards a different file stands at this path.
        const QByteArray before = fileBytes(path);

        MessageCapture messages;
        QString copy;
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), checkConnection);
        db.setDatabaseName(path);
        QVERIFY(db.open()); // SQLite's open takes any file
        QCOMPARE(ProjectDatabaseCheck::check(db, nullptr, &copy), ProjectDatabaseCheck::Replaced);

        QCOMPARE(messages.errorCount(), 1);
        QVERIFY(messages.lastText().contains(QDir::toNativeSeparators(path)));
        QVERIFY(messages.lastText().contains(QDir::toNativeSeparators(copy)));
        QVERIFY(copy.endsWith(QStringLiteral("_backup.db")));
        // The copy must hold the original bytes, damage included, so that a repair can still be
        // tried on it.
        QCOMPARE(fileBytes(copy), before);
        // SQLite ties a journal to a database by its name. One left over from the old file could
        // be taken for the new database's own.
        QVERIFY(!QFileInfo::exists(path + QStringLiteral("-journal")));
        // The new database takes statements.
        QSqlQuery q(db);
        QVERIFY2(q.exec(QStringLiteral("CREATE TABLE t (a)")), qPrintable(q.lastError().text()));
        // The same connection goes on working under the same path, so code that holds it does not
        // need to know about the replacement.
        QCOMPARE(db.databaseName(), path);
        db.close();
    }

    void soundDatabaseIsLeftAlone()
    {
        TestUtil::TemporaryHome home;
        const QString path = home.path() + QStringLiteral("/projects2.db");
        QVERIFY(writeDatabase(path, false));
        MessageCapture messages;
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), checkConnection);
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QCOMPARE(ProjectDatabaseCheck::check(db, nullptr), ProjectDatabaseCheck::Sound);
        // Counts messages of any kind, not only errors: a sound database must be opened silently.
        QCOMPARE(messages.count(), 0);
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM projects2")) && q.next());
        QCOMPARE(q.value(0).toInt(), 400);
        QCOMPARE(QDir(home.path()).entryList({QStringLiteral("*_backup*")}).size(), 0);
        db.close();
    }

    // Another program holds the file under an exclusive lock: one message at once,
    // not the driver's busy wait at every start-up statement.
    void lockedDatabaseIsToldAtOnce()
    {
        TestUtil::TemporaryHome home;
        const QString path = home.path() + QStringLiteral("/projects2.db");
        QVERIFY(writeDatabase(path, false));
        QProcess holder;
        holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The lock is held by a separate process. The script prints LOCKED once it has the lock
        // and then waits for the end of its input, so the test decides when the lock is released.
        // With isolation_level=None Python starts no transaction of its own and BEGIN EXCLUSIVE
        // runs as written.
        holder.start(QStringLiteral("python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import sqlite3, sys, time\n"
                                     "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                                     "c.execute('BEGIN EXCLUSIVE')\n"
                                     "print('LOCKED', flush=True)\n"
                                     "sys.stdin.read()\n"),
                      path});
        if (!holder.waitForStarted(10000))
            VARNIX_MISSING_TOOL("python3 missing");
        // Waiting for the line makes sure the lock is held before the database is opened; without
        // it the outcome would depend on timing.
        QVERIFY(holder.waitForReadyRead(15000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("LOCKED"));

        MessageCapture messages;
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), checkConnection);
        db.setDatabaseName(path);
        QVERIFY(db.open());
        const ProjectDatabaseCheck::Outcome outcome = ProjectDatabaseCheck::check(db, nullptr);
        QCOMPARE(outcome, ProjectDatabaseCheck::Locked);
        QCOMPARE(messages.errorCount(), 1);
        QVERIFY(messages.lastText().contains(QStringLiteral("locked")));
        // Start-up statements fail without waiting for the lock; afterwards they wait as usual.
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("PRAGMA busy_timeout")) && q.next());
        // A timeout of 0 makes SQLite report a lock at once instead of retrying.
        QCOMPARE(q.value(0).toInt(), 0);
        QVERIFY(!q.exec(QStringLiteral("SELECT count(*) FROM projects2")));
        // Takes the outcome from check() and puts the normal waiting time back, which the next
        // query confirms.
        ProjectDatabaseCheck::finish(db, outcome);
        QVERIFY(q.exec(QStringLiteral("PRAGMA busy_timeout")) && q.next());
        QCOMPARE(q.value(0).toInt(), ProjectDatabaseCheck::busyTimeoutMs);
        QCOMPARE(QDir(home.path()).entryList({QStringLiteral("*_backup*")}).size(), 0);

        // The end of input lets the script run out, and its exit releases the lock.
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(10000));
        // Once the other program lets go, the file is read as usual.
        QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM projects2")) && q.next());
        // The same connection and query object succeed now, so a lock at start-up does not force
        // the database to be reopened.
        QCOMPARE(q.value(0).toInt(), 400);
        // Releases the statement, which is still positioned on its row, before the connection is
        // closed.
        q.finish();
        db.close();
    }
};

VARNIX_TEST_MAIN(TestDatabaseCheck)
#include "tst_databasecheck.moc"
