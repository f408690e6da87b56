// Import of the runs of the previous database "projects.db" into a newly
// created "runs2", after the projects: old project ids become the new ones.
// Every value goes through setData, so it also reaches the run file.

#include "projects/ProjectListModel.h"
#include "projects/RunListModel.h"
#include "runs/OpenedRunsManager.h"
#include "runs/RunData.h"

#include <QDateTime>
#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace V1RunImport {

// "yyyy-MM-dd_hh:mm:ss" local time -> ms since the epoch; 0 when it does not parse.
qint64 timestampToMs(const QString& text)
{
    const QDateTime time = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd_hh:mm:ss"));
    return time.isValid() ? time.toMSecsSinceEpoch() : 0;
}

} // namespace V1RunImport

void RunListModel::tryV1DatabaseImport()
{
    if (!QSqlDatabase::contains(QStringLiteral("projects.db")))
        return;
    QSqlDatabase old = QSqlDatabase::database(QStringLiteral("projects.db"), false);
    if (!old.isValid())
        return;
    if (!old.isOpen() && !old.open()) {
        qDebug().noquote() << Q_FUNC_INFO << "Can't open database";
        return;
    }
    QSqlQuery query(old);
    if (!query.exec(QStringLiteral("SELECT * FROM runs"))) {
        logQueryError(Q_FUNC_INFO, query);
        return;
    }
    const QMap<int, int> projectIds = projectListModel ? projectListModel->getV1ProjectIdMap() : QMap<int, int>();
    int r = 0;
    for (;;) {
        if (!query.next()) {
            qDebug().noquote() << "Imported " + QString::number(r) + " runs from V1 database";
            return;
        }
        if (!insertRow(r)) {
            qDebug().noquote() << "Error inserting run row " + QString::number(r);
            return;
        }
        const QSqlRecord record = query.record();
        const QString filename = record.value(QStringLiteral("filename")).toString();
        // A run of a project that was not imported is dropped before its file is read or written
        // (reading a first-generation file converts it).
        const int oldProjectId = record.value(QStringLiteral("projectId")).toInt();
        if (!projectIds.contains(oldProjectId)) {
            removeRow(r);
            continue;
        }
        RunData* run = filename.isEmpty() ? nullptr : openedRunsManager.openRun(filename);
        if (!run) {
            qDebug().noquote() << "Run file not available at database import" << filename;
            removeRow(r);
            continue;
        }
        run->loadRunInfo();
        const int newId = projectIds.value(oldProjectId);
        const qint64 created = V1RunImport::timestampToMs(record.value(QStringLiteral("timestamp")).toString());
        const QString comment = record.value(QStringLiteral("comment")).toString();
        setDataRawByRowAndId(r, RunField_filename, filename);
        setDataRawByRowAndId(r, RunField_projectId, newId);
        setDataRawByRowAndId(r, RunField_creationTimestamp, created);
        setDataRawByRowAndId(r, RunField_runLength, record.value(QStringLiteral("length")));
        setDataRawByRowAndId(r, RunField_measuredWheelPower, record.value(QStringLiteral("peakPower")));
        setDataRawByRowAndId(r, RunField_comment, comment);
        setDataRawByRowAndId(r, RunField_lastAccessTimestamp, created);
        setDataRawByRowAndId(r, RunField_modificationTimestamp, created);
        qDebug().noquote() << "Imported run " + QString::number(r) + " projectId: " + QString::number(newId) << comment;
        if (!submit())
            qDebug().noquote() << Q_FUNC_INFO << "row" << r << "not stored:" << lastError().text();
        ++r;
    }
}
