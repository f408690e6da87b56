// The run database maintenance commands of RunListModel: records without run
// files, run files without records, repacking and recalculating every run.

#include "app/MySettings.h"
#include "lib/Globals.h"
#include "lib/Tools.h"
#include "projects/AnalyzeRunsHook.h"
#include "projects/ProjectListModel.h"
#include "projects/RunListModel.h"
#include "projects/UsageProfile.h"
#include "projects/UsageProfileDialog.h"
#include "runs/OpenedRunsManager.h"
#include "runs/RunData.h"
#include "runs/VectorChannel.h"
#include "widgets/statusbar/ProgressWidget.h"

#include <QAbstractButton>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace RunMaintenance {

// Modal Yes/No question without a default button; only Yes continues.
bool askYesNo(const QString& title, const QString& text)
{
    // Closing the box with Escape yields No, so callers see true only after an explicit Yes. Plain
    // text shows file names in the message literally, even when they contain characters that look
    // like markup.
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(static_cast<QPushButton*>(nullptr));
    // With auto-default left on, QDialog would promote the first such button when it is shown, and
    // Enter would then answer the question.
    for (QAbstractButton* button : box.buttons())
        if (auto* push = qobject_cast<QPushButton*>(button))
            push->setAutoDefault(false);
    return box.exec() == QMessageBox::Yes;
}

void setProgress(float value)
{
    // Takes a fraction from 0 to 1. Without a main window or progress widget nothing is shown and
    // the command carries on.
    if (ProgressWidget* progress = mainWindow ? mainWindow->findChild<ProgressWidget*>() : nullptr)
        progress->slot_setProgress(value);
}

// No run file may stay open while files are rewritten: ANALYZE first, then the registry.
void closeAllRuns()
{
    // ANALYZE is told by file name, and the names come from the registry's own runs, so this loop
    // has to come before the registry is emptied.
    for (RunData* run : openedRunsManager.getRuns())
        if (run && AnalyzeRunsHook::isRunLoaded(run->getFileName()))
            AnalyzeRunsHook::closeRun(run->getFileName());
    openedRunsManager.closeAllRuns();
}

// The setting "Calculate Loss Model on run load to ANALYZE", switched off in the
// store while every run is recalculated (the pass reads it there), then put back.
class LossModelSwitch
{
public:
    // The member is initialised before the body runs, so the old value is read before 0 overwrites
    // it.
    LossModelSwitch()
        : stored(MySettings::instance().value(key()))
    {
        MySettings::instance().setValue(key(), 0);
    }
    // Runs when the enclosing block ends. An invalid stored value means the key had none, so the
    // key is removed again instead of being left at 0.
    ~LossModelSwitch()
    {
        if (stored.isValid())
            MySettings::instance().setValue(key(), stored);
        else
            MySettings::instance().remove(key());
    }
    // A copy would put the old value back at the end of its own life, while the original is still
    // meant to hold the setting off.
    LossModelSwitch(const LossModelSwitch&) = delete;
    LossModelSwitch& operator=(const LossModelSwitch&) = delete;

private:
    static QString key() { return QStringLiteral("UserSetting/checkBox_calculateLossModelOnRunLoad"); }
    QVariant stored;
};

// Whether the stored path ends with the name, as a file of that name in some folder.
bool pathEndsWithName(const QString& storedPath, const QString& name)
{
    return storedPath.endsWith(name);
}

// The analysis sampling frequency as stored by the SETTINGS tab.
int analysisFrequency()
{
    return RunData::analysisSampleRate();
}

} // namespace RunMaintenance

// Compares the folder listing with every stored path and keeps the names that no path ends with.
// The folder part is not compared, so a record pointing to a file of the same name elsewhere also
// keeps the file off the list. slot_removeFilesWithoutEntries deletes what is returned here, so a
// looser result means more deleted files.
QStringList RunListModel::filesWithoutEntries() const
{
    const QStringList names
        = MySettings::instance().runsDir.entryList({QStringLiteral("*.h5")}, QDir::Files | QDir::NoDotAndDotDot);
    QStringList stored;
    QSqlQuery query(database());
    if (!query.exec(QStringLiteral("SELECT filename FROM runs2"))) {
        // Without the records every file would look unreferenced: offer none.
        logQueryError(Q_FUNC_INFO, query);
        return {};
    }
    while (query.next())
        stored.append(query.value(0).toString());
    QStringList result;
    for (const QString& name : names) {
        bool referenced = false;
        for (const QString& path : std::as_const(stored)) {
            if (RunMaintenance::pathEndsWithName(path, name)) {
                referenced = true;
                break;
            }
        }
        if (!referenced)
            result.append(name);
    }
    return result;
}

// Shared start of the two recalculation passes. The caller passes in count as 0 and an empty list.
// The count only scales the progress; the loops run over the list.
bool RunListModel::storedRunFiles(const char* caller, int& count, QStringList& files) const
{
    {
        // The inner block ends this query before the next one starts.
        QSqlQuery query(database());
        if (!query.exec(QStringLiteral("SELECT COUNT(*) CNT FROM runs2"))) {
            logQueryError(caller, query);
            return false;
        }
        if (query.next())
            count = query.value(QStringLiteral("CNT")).toInt();
    }
    RunMaintenance::setProgress(0);
    QSqlQuery query(database());
    if (!query.exec(QStringLiteral("SELECT filename FROM runs2"))) {
        logQueryError(caller, query);
        // The bar was already set to 0 above, and the callers return at once on false, so it is
        // set to finished here.
        RunMaintenance::setProgress(1);
        return false;
    }
    while (query.next())
        files.append(query.value(0).toString());
    return true;
}

void RunListModel::slot_removeFilesWithoutEntries()
{
    qDebug() << "Remove files without database entries";
    // The list is taken once, before the question, and the same list is deleted afterwards. The
    // question may show only its first entries, but the loop covers all of them.
    const QStringList names = filesWithoutEntries();
    if (names.isEmpty()) {
        showInfo(tr("There are no files without project entries."), mainWindow);
        return;
    }
    if (!RunMaintenance::askYesNo(tr("Delete?"),
                                  tr("Do you want to delete following files without project entries?\n")
                                      + listedEntries(names)))
        return;
    const QDir& runsDir = MySettings::instance().runsDir;
    QStringList failed;
    for (const QString& name : names) {
        QFile file(runsDir.absoluteFilePath(name));
        // A file that vanished in the meantime also makes remove() fail, but the goal is reached
        // then. Only a file that still exists counts as failed.
        if (!file.remove() && file.exists()) {
            qDebug().noquote() << Q_FUNC_INFO << "could not remove" << file.fileName() << file.errorString();
            failed.append(name);
        }
    }
    if (!failed.isEmpty())
        showError(tr("These files could not be removed:\n") + listedEntries(failed), mainWindow);
}

void RunListModel::slot_removeEntriesWithoutFiles()
{
    qDebug() << "Remove entries with missing files";
    QStringList missing;
    QList<int> projects;
    {
        QSqlQuery query(database());
        if (!query.exec(QStringLiteral("SELECT projectId,filename FROM runs2")))
            logQueryError(Q_FUNC_INFO, query);
        // After a failed exec the query is not active, so the loop is skipped.
        while (query.isActive() && query.next()) {
            const QString path = query.value(1).toString();
            if (QFileInfo::exists(path))
                continue;
            qDebug().noquote() << "Missing: " + path;
            missing.append(path);
            // The project has to be noted now, because its link to the path is lost once the row
            // is deleted. Each id is kept once: missing runs of projects 4, 4 and 7 give 4 and 7.
            const int projectId = query.value(0).toInt();
            if (!projects.contains(projectId))
                projects.append(projectId);
        }
    }
    if (missing.isEmpty()) {
        showInfo(tr("There are no run entries with missing files."), mainWindow);
        return;
    }
    if (!RunMaintenance::askYesNo(
            tr("Delete?"), tr("Do you want to delete run entries with missing files?\n") + listedEntries(missing)))
        return;
    for (const QString& path : std::as_const(missing)) {
        // Deletes by file name, so all rows with that path go together. A failure is logged and
        // the remaining paths are still tried.
        QSqlQuery query(database());
        query.prepare(QStringLiteral("DELETE FROM runs2 WHERE filename=?"));
        query.addBindValue(path);
        if (!query.exec())
            logQueryError(Q_FUNC_INFO, query);
    }
    // The rows were deleted by direct SQL, past the model, so the table is read again before the
    // affected projects are asked to refresh their statistics.
    select();
    if (projectListModel)
        for (int projectId : std::as_const(projects))
            projectListModel->requestProjectStatsUpdate(projectId);
}

void RunListModel::slot_repackRunDataFiles()
{
    // Looked up before the question, so that without the tool no run is closed and nothing is
    // asked.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("h5repack"));
    if (tool.isEmpty()) {
        showError(tr("The repack tool h5repack was not found.\nInstall the package \"hdf5-tools\" and try again."),
                  mainWindow);
        return;
    }
    if (!RunMaintenance::askYesNo(
            tr("Repack runs data"),
            tr("The repack process may take a long time, depending on database size.\nContinue?")))
        return;
    // A run left open would keep hold of the old file after the rename, and later writes through
    // it would not reach the repacked one.
    RunMaintenance::closeAllRuns();

    QStringList files;
    {
        QSqlQuery query(database());
        if (!query.exec(QStringLiteral("SELECT filename FROM runs2")))
            logQueryError(Q_FUNC_INFO, query);
        while (query.isActive() && query.next()) {
            const QString path = query.value(0).toString();
            // Stored paths may lie outside the runs folder, so they are collected first and the
            // folder's files are added below. The duplicate checks keep a file from being repacked
            // twice.
            if (QFileInfo::exists(path) && !files.contains(path))
                files.append(path);
        }
    }
    const QDir& runsDir = MySettings::instance().runsDir;
    for (const QString& name : runsDir.entryList({QStringLiteral("*.h5")}, QDir::Files | QDir::NoDotAndDotDot)) {
        const QString path = runsDir.absoluteFilePath(name);
        if (!files.contains(path))
            files.append(path);
    }

    RunMaintenance::setProgress(0);
    int repacked = 0;
    QStringList failed;
    for (int i = 0; i < files.size(); ++i) {
        const QString& path = files.at(i);
        // For example run.h5 is written to run.h5~ beside it. The same folder lets rename() work
        // without crossing file systems, and the changed ending keeps a leftover out of the *.h5
        // listings.
        const QString output = path + QLatin1Char('~');
        qDebug().noquote() << "repacking" << i + 1 << path;
        // Clears a leftover of an interrupted pass; when there is none the call simply fails and
        // the result is ignored.
        QFile::remove(output);
        QProcess process;
        // Puts the tool's error output into what readAll() returns for the log below.
        process.setProcessChannelMode(QProcess::MergedChannels);
        // The arguments go as a list, without a shell, so spaces in a path need no quoting. CONTI
        // asks for contiguous layout of the datasets.
        process.start(
            tool,
            {QStringLiteral("-i"), path, QStringLiteral("-o"), output, QStringLiteral("-l"), QStringLiteral("CONTI")});
        // The value -1 switches off the timeouts, since a large file may take longer than the
        // default 30 seconds.
        const bool finished = process.waitForStarted(-1) && process.waitForFinished(-1);
        // A tool that did not start or crashed gets -1, because its exit code means nothing then.
        // Only 0 lets the output replace the original.
        const int status = finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        if (status == 0) {
            // rename() replaces the original in one step, in the same folder.
            if (std::rename(QFile::encodeName(output).constData(), QFile::encodeName(path).constData()) == 0) {
                ++repacked;
            } else {
                qDebug().noquote() << "error moving file" << path << std::strerror(errno);
                QFile::remove(output);
                failed.append(path);
            }
        } else {
            qDebug().noquote() << "error " << status << " repacking " << path
                               << QString::fromLocal8Bit(process.readAll()).trimmed();
            // The original stays in use; only the partial output goes.
            QFile::remove(output);
            failed.append(path);
        }
        RunMaintenance::setProgress(float(i + 1) / float(files.size()));
    }
    RunMaintenance::setProgress(1);
    // Each file ends up either counted here or in the failed list: with five files and one failure
    // the text reports 4 repacked and 1 failed.
    QString summary = QStringLiteral("Repacked %1 files\n").arg(repacked);
    if (!failed.isEmpty()) {
        summary += QStringLiteral("Error repacking %1 files\nList of failed files:\n\n").arg(failed.size());
        for (const QString& path : std::as_const(failed))
            summary += path + QLatin1Char('\n');
    }
    showInfo(summary, mainWindow);
}

void RunListModel::slot_recalculateAllRunsData()
{
    if (!RunMaintenance::askYesNo(
            tr("Recalculate runs data"),
            tr("The recalculation process may take a long time, depending on database size.\nContinue?")))
        return;
    RunMaintenance::closeAllRuns();

    int count = 0;
    QStringList files;
    if (!storedRunFiles(Q_FUNC_INFO, count, files))
        return;
    {
        // Lives only for this block, so the user's setting is back before the closing message
        // appears.
        RunMaintenance::LossModelSwitch lossModelOff;
        qDebug() << "Recalculating all runs in database.";
        for (int i = 0; i < files.size(); ++i) {
            qDebug().noquote() << "recalculating" << i + 1 << files.at(i);
            RunData* run = openedRunsManager.openRun(files.at(i));
            // The two calls report differently: a true result of loadAllRunData() stops the chain,
            // while recalculate() must return 0. The preview is updated only after both went well;
            // otherwise the pass moves on to the next file.
            if (run && !run->loadAllRunData() && run->recalculate(false) == 0)
                run->updatePreviewData();
            // Closing after every file keeps the opened runs from piling up over the whole
            // database.
            openedRunsManager.closeAllRuns();
            // With 12 records the third file gives 0.25. The guard avoids a division by zero, as
            // the count comes from a separate query.
            RunMaintenance::setProgress(count > 0 ? float(i + 1) / float(count) : 1.0f);
        }
    }
    showInfo(tr("Recalculating runs finished"), mainWindow);
    RunMaintenance::setProgress(1);
}

// Makes the same pass as slot_recalculateAllRunsData, previews included, and also gathers the
// filtered dyno speed and on-wheels power of each run into one profile, shown in a dialog at the
// end.
void RunListModel::slot_calculateUsageProfile()
{
    if (!RunMaintenance::askYesNo(tr("Calculate usage profile"),
                                  tr("Calculating usage profile will trigger runs recalculation and will take a long "
                                     "time, depending on database size.\nContinue?")))
        return;
    RunMaintenance::closeAllRuns();
    int count = 0;
    QStringList files;
    if (!storedRunFiles(Q_FUNC_INFO, count, files))
        return;
    // Declared outside the block because the dialog needs it after the pass.
    UsageProfile profile;
    {
        RunMaintenance::LossModelSwitch lossModelOff;
        qDebug() << "Recalculating all runs in database to get dyno usage profile.";
        for (int i = 0; i < files.size(); ++i) {
            qDebug().noquote() << "recalculating" << i + 1 << files.at(i);
            RunData* run = openedRunsManager.openRun(files.at(i));
            if (run && !run->loadAllRunData() && run->recalculate(false) == 0) {
                run->updatePreviewData();
                VectorChannel* speed = run->getVectorChannel(ChannelId::dynoSpeed, 0);
                VectorChannel* power = run->getVectorChannel(ChannelId::dynoOnWheelsPower, 0);
                // Samples are taken before closeAllRuns() closes the run they come from. A run
                // lacking either channel adds nothing to the profile.
                if (speed && power)
                    profile.addSamples(speed->getFilteredValues(), power->getFilteredValues());
            }
            openedRunsManager.closeAllRuns();
            RunMaintenance::setProgress(count > 0 ? float(i + 1) / float(count) : 1.0f);
        }
    }
    // The second argument is the time between two samples: a rate of 100 per second gives 0.01 s.
    UsageProfileDialog dialog(profile, 1.0 / double(RunMaintenance::analysisFrequency()));
    dialog.exec();
    RunMaintenance::setProgress(1);
}
