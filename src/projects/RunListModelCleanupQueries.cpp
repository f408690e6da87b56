// The run-list queries of the disk clean-up tool: run files of the runs folder
// whose record meets a condition. The conditions are fixed texts; values are bound.

#include "app/MySettings.h"
#include "projects/RunListModel.h"

#include <QDebug>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>

// Goes through the .h5 files of the runs folder and asks the table about each one, so a record
// whose file is elsewhere or gone is never listed. The result holds plain names, the form
// deleteRunFiles takes.
QStringList RunListModel::runFilesWhere(const QString& condition, double value) const
{
    const QDir& runsDir = MySettings::instance().runsDir;
    const QString homeRuns = QDir::homePath() + QStringLiteral("/.varnix/runs/");
    QStringList result;
    QSqlQuery query(database());
    // Values are bound by position: two paths, then the limit. Each condition must therefore
    // contain exactly one placeholder. The brackets keep the OR of the two paths from swallowing
    // the AND.
    query.prepare(QStringLiteral("SELECT filename FROM runs2 WHERE (filename=? OR filename=?) AND ") + condition);
    for (const QString& name : runsDir.entryList({QStringLiteral("*.h5")}, QDir::Files | QDir::NoDotAndDotDot)) {
        query.addBindValue(runsDir.absoluteFilePath(name));
        query.addBindValue(homeRuns + name);
        query.addBindValue(value);
        if (!query.exec()) {
            logQueryError(Q_FUNC_INFO, query);
            continue;
        }
        if (query.next())
            result.append(name);
        // Ends the active result before the statement is run again for the next name.
        query.finish();
    }
    return result;
}

QStringList RunListModel::runsShorterThan(double lengthS) const
{
    // In SQL a NULL length fails this comparison, so a record without a length is not listed.
    return runFilesWhere(QStringLiteral("(runLength < ?)"), lengthS);
}

QStringList RunListModel::runsLongerThan(double lengthS) const
{
    return runFilesWhere(QStringLiteral("runLength > ?"), lengthS);
}

QStringList RunListModel::runsWithPeakRoadSpeedBelow(double speedMS) const
{
    return runFilesWhere(QStringLiteral("peakRoadSpeed < ?"), speedMS);
}

QStringList RunListModel::runsWithPeakEngineSpeedBelow(double radPerS) const
{
    return runFilesWhere(QStringLiteral("peakEngineSpeed < ?"), radPerS);
}

QStringList RunListModel::runsNeverAnalyzed() const
{
    // The test id>=0 is there to use up the third bound value.
    return runFilesWhere(QStringLiteral("selectionStart IS NULL AND selectionEnd IS NULL AND id>=?"), 0);
}
