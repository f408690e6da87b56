/*
 * Tests an opened SQLite database with one quick_check and sorts the answer into an outcome. A
 * lock leaves the file alone and the wait switched off until finish() is called; damage closes the
 * connection, renames the file with its journals and reopens an empty database. Other errors are
 * only reported. The busy timeout is the state shared between check() and finish(), so finish()
 * belongs after the start-up statements.
 */
#include "projects/ProjectDatabaseCheck.h"

#include "lib/Tools.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// SQLite's primary result codes as the driver reports them.
constexpr int sqliteBusy = 5;
constexpr int sqliteLocked = 6;
constexpr int sqliteCorrupt = 11;
constexpr int sqliteNotADatabase = 26;

QString checkText(const char* text)
{
    return QCoreApplication::translate("ProjectDatabaseCheck", text);
}

void setBusyTimeout(QSqlDatabase& database, int ms)
{
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(ms)))
        qDebug().noquote() << "ProjectDatabaseCheck: busy timeout not set:" << query.lastError().text();
}

// The file and the journals SQLite keeps beside it: a journal left by the damaged
// file must not be applied to the new one.
const QStringList companionSuffixes
    = {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")};

// Returns the new path, or an empty string when the main file could not be renamed; its journals
// are then untouched. The name is base_stamp_backup.ext, then base_stamp_1_backup.ext and so on
// until neither the name nor any of its journal names is taken. A journal that cannot follow the
// file is deleted, so that it does not meet the new database under the old name.
QString setAside(const QString& path)
{
    const QFileInfo info(path);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_hh-mm-ss"));
    QString target;
    for (int n = 0;; ++n) {
        target = info.absoluteDir().absoluteFilePath(info.completeBaseName() + QLatin1Char('_') + stamp
                                                     + (n ? QStringLiteral("_%1").arg(n) : QString())
                                                     + QStringLiteral("_backup.") + info.suffix());
        bool taken = false;
        for (const QString& suffix : companionSuffixes)
            taken = taken || QFileInfo::exists(target + suffix);
        if (!taken)
            break;
    }
    if (!QFile::rename(path, target))
        return QString();
    for (const QString& suffix : companionSuffixes)
        if (!suffix.isEmpty() && QFileInfo::exists(path + suffix) && !QFile::rename(path + suffix, target + suffix))
            QFile::remove(path + suffix);
    return target;
}

} // namespace

ProjectDatabaseCheck::Outcome ProjectDatabaseCheck::check(QSqlDatabase& database, QWidget* parent, QString* backupPath)
{
    if (!database.isOpen())
        return Failed;
    const QString path = database.databaseName();
    const QString shownPath = QDir::toNativeSeparators(path);
    // One look without waiting: a lock held elsewhere answers at once.
    setBusyTimeout(database, 0);
    QSqlQuery query(database);
    QString problem;
    int code = 0;
    if (!query.exec(QStringLiteral("PRAGMA quick_check"))) {
        problem = query.lastError().databaseText();
        code = query.lastError().nativeErrorCode().toInt();
    } else if (!query.next() || query.value(0).toString() != QLatin1String("ok")) {
        // A sound database answers with a single row "ok". Any other first row is the description
        // of the damage; with no row at all the text comes from the driver. Both count as
        // corruption.
        problem = query.isValid() ? query.value(0).toString() : query.lastError().databaseText();
        code = sqliteCorrupt;
    }
    // Ends the statement so that it holds no read lock while the file is dealt with.
    query.finish();
    if (problem.isEmpty() && code == 0) {
        setBusyTimeout(database, busyTimeoutMs);
        return Sound;
    }
    qWarning().noquote() << "ProjectDatabaseCheck:" << path << problem << code;

    // The timeout stays at 0 here on purpose: the many start-up statements then fail at once
    // instead of each waiting 5 seconds.
    if (code == sqliteBusy || code == sqliteLocked) {
        showError(checkText("The project database %1 is locked by another program (%2). The program goes on "
                            "without it: the project and run tables stay empty and nothing is saved to them "
                            "until that program lets go of it.")
                      .arg(shownPath, problem),
                  parent);
        return Locked;
    }
    if (code != sqliteCorrupt && code != sqliteNotADatabase) {
        setBusyTimeout(database, busyTimeoutMs);
        showError(checkText("The project database %1 cannot be read (%2).").arg(shownPath, problem), parent);
        return Failed;
    }

    // The connection must let go of the file before it is renamed.
    database.close();
    const QString copy = setAside(path);
    if (backupPath)
        *backupPath = copy;
    // backupPath is empty in this case, which tells it from the other Replaced outcome. The
    // connection is pointed at memory so that later writes cannot reach the damaged file.
    if (copy.isEmpty()) {
        database.setDatabaseName(QStringLiteral(":memory:"));
        database.open();
        showError(checkText("The project database %1 is damaged (%2) and could not be set aside. The program "
                            "starts with an empty project database that is not saved; the file is left as it is.")
                      .arg(shownPath, problem),
                  parent);
        return Replaced;
    }
    // The database name is unchanged, so SQLite creates a new file at the old path.
    database.open();
    if (database.isOpen())
        setBusyTimeout(database, busyTimeoutMs);
    showError(checkText("The project database %1 is damaged (%2). It was kept as %3; the program starts with a "
                        "new, empty project database.")
                  .arg(shownPath, problem, QDir::toNativeSeparators(copy)),
              parent);
    return Replaced;
}

void ProjectDatabaseCheck::finish(QSqlDatabase& database, Outcome outcome)
{
    if (outcome == Locked && database.isOpen())
        setBusyTimeout(database, busyTimeoutMs);
}
