#pragma once
// Looks at the project database right after it is opened. SQLite's open() takes
// any file: one that is no database, is damaged or is held under a lock by another
// program fails only at the first statement, and every start-up statement would
// then wait out the busy timeout or leave the tables empty without a word.

#include <QSqlDatabase>
#include <QString>

class QWidget;

class ProjectDatabaseCheck
{
public:
    enum Outcome {
        Sound,
        // Held by another program; statements fail at once until finish() restores the wait.
        Locked,
        // Not readable as a database: set aside, a new one opened in its place.
        Replaced,
        // Some other failure: told, the file left as it is.
        Failed
    };

    // Checks the opened `database` (its file at `path`) and tells the user in one box
    // what was found and done. A damaged file is kept untouched under a backup name
    // with its journal files and a new database is opened; when it cannot be moved,
    // an empty database in memory takes its place, so nothing writes over it.
    static Outcome check(QSqlDatabase& database, QWidget* parent, QString* backupPath = nullptr);
    // After the tables were opened: statements wait for a lock again as usual.
    static void finish(QSqlDatabase& database, Outcome outcome);

    // How long a statement waits for another program's lock (the driver's default).
    static constexpr int busyTimeoutMs = 5000;
};
