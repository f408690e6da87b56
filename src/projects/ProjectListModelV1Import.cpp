// Import of the projects of the previous database "projects.db" into a newly
// created "projects2". The old file is only read. Its timestamps are seconds;
// ours are milliseconds.

#include "app/MySettings.h"
#include "projects/ProjectListModel.h"

#include <QDateTime>
#include <QDebug>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace V1ProjectImport {

// "yy.MM.dd_hh:mm:ss" local time -> ms since the epoch; 0 when it does not parse.
qint64 lastRunTimeToMs(const QString& text)
{
    // The stored year has two digits, so "20" is put in front and the text is parsed with a
    // four-digit year: "23.05.07_14:30:00" becomes 7 May 2023, 14:30. By default Qt reads a bare
    // "yy" as a year of the 1900s.
    const QDateTime time = QDateTime::fromString(QStringLiteral("20") + text, QStringLiteral("yyyy.MM.dd_hh:mm:ss"));
    return time.isValid() ? time.toMSecsSinceEpoch() : 0;
}

} // namespace V1ProjectImport

// Expects an empty "projects2": r counts from 0 and is both the insert position and the row the
// fields are written to. A missing old file ends the import silently, one that cannot be opened or
// queried ends it with a log line; in both cases no row has been added yet.
void ProjectListModel::tryV1DatabaseImport()
{
    const QString path = MySettings::instance().settingsDir.absoluteFilePath(QStringLiteral("projects.db"));
    if (!QFileInfo::exists(path))
        return;
    // The named connection is reused if it exists, because adding the same name again would
    // replace it. The false keeps database() from opening it before the path and the read-only
    // option are set.
    QSqlDatabase old = QSqlDatabase::contains(QStringLiteral("projects.db"))
        ? QSqlDatabase::database(QStringLiteral("projects.db"), false)
        : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("projects.db"));
    old.setDatabaseName(path);
    // Read only: the old file stays as it was.
    old.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!old.isOpen() && !old.open()) {
        qDebug().noquote() << Q_FUNC_INFO << "Can't open database " + path;
        return;
    }
    QSqlQuery query(old);
    if (!query.exec(QStringLiteral("SELECT * FROM projects"))) {
        logQueryError(Q_FUNC_INFO, query);
        return;
    }
    v1ProjectIds.clear();
    for (int r = 0;; ++r) {
        if (!query.next()) {
            qDebug().noquote() << "Imported " + QString::number(r) + " projects from V1 database";
            return;
        }
        if (!insertRow(r)) {
            qDebug().noquote() << "Error inserting project row " + QString::number(r);
            return;
        }
        const QSqlRecord record = query.record();
        // The new id is assumed, not read back: with rows numbered from 1 without gaps, the third
        // project read (r = 2) gets id 3.
        v1ProjectIds.insert(record.value(QStringLiteral("id")).toInt(), r + 1);
        const qint64 lastRun = V1ProjectImport::lastRunTimeToMs(record.value(QStringLiteral("lastRunTime")).toString());
        setDataRawByRowAndId(r, ProjectField_projectName, record.value(QStringLiteral("name")));
        setDataRawByRowAndId(r, ProjectField_model, record.value(QStringLiteral("car")));
        setDataRawByRowAndId(r, ProjectField_vehicleId, record.value(QStringLiteral("registration")));
        setDataRawByRowAndId(r, ProjectField_lastRunTimestamp, lastRun);
        setDataRawByRowAndId(r, ProjectField_measuredWheelPower, record.value(QStringLiteral("peakPower")));
        setDataRawByRowAndId(r, ProjectField_runCount, record.value(QStringLiteral("runCount")));
        setDataRawByRowAndId(r, ProjectField_description, record.value(QStringLiteral("description")));
        // The last run also stands in for creation and last access. A text that does not parse
        // gives 0 for all three.
        setDataRawByRowAndId(r, ProjectField_creationTimestamp, lastRun);
        setDataRawByRowAndId(r, ProjectField_lastAccessTimestamp, lastRun);
        qDebug().noquote() << "Imported project " + QString::number(r) + " "
                + record.value(QStringLiteral("name")).toString();
        if (!submit())
            qDebug().noquote() << Q_FUNC_INFO << "row" << r << "not stored:" << lastError().text();
    }
}
