/*
 * Serves the runs of one displayed project from the table "runs2" and keeps that table in step
 * with the run files. An edited cell is written to the run file first and to the table only if the
 * file took it. Changes made elsewhere to an opened run come back through slot_runInfoChanged, and
 * changes of project data are passed on into the project's run files. Rows arrive in batches:
 * select() reads the first, a timer reads the rest, and code that needs all rows calls
 * fetchAllRows() first. While a row is being added, reselecting is put off so that the unsaved row
 * is not lost.
 */
#include "projects/RunListModel.h"

#include "app/DynoApplication.h"
#include "app/MySettings.h"
#include "app/paths/PathSaver.h"
#include "dyno/DynoSettings.h"
#include "lib/Globals.h"
#include "lib/Tools.h"
#include "lib/ui/AppColors.h"
#include "projects/AnalyzeRunsHook.h"
#include "projects/ProjectListModel.h"
#include "projects/RunFileRemoval.h"
#include "runs/OpenedRunsManager.h"
#include "runs/RunData.h"
#include "runs/RunFile.h"
#include "widgets/dialogs/RunDeleteDialog.h"
#include "widgets/menu/MyMenu.h"
#include "widgets/sqlview/MySQLTableView.h"

#include <QBrush>
#include <QCheckBox>
#include <QIcon>
#include <QMainWindow>
#include <QElapsedTimer>
#include <QTimer>
#include <QDebug>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>

// Readers test this for null; the destructor clears it only if it still points to the model being
// destroyed.
RunListModel* runListModel = nullptr;

namespace {

// The title is one line, while the header may hold line breaks to keep the table column narrow.
struct RunFieldText_t
{
    const char* title;
    const char* header;
    const char* description;
};

// Indexed by field id, so the order must follow RunListFieldId exactly. The compiler does not
// notice a swapped entry, and a forgotten last one would leave null pointers for the constructor
// to read.
const RunFieldText_t runFieldTexts[RunField_COUNT] = {
    {QT_TRANSLATE_NOOP("RunListModel", "DB ID"), QT_TRANSLATE_NOOP("RunListModel", "DB\nID"),
     QT_TRANSLATE_NOOP("RunListModel", "Database entry ID")},
    {QT_TRANSLATE_NOOP("RunListModel", "Project ID"), QT_TRANSLATE_NOOP("RunListModel", "Project\nID"),
     QT_TRANSLATE_NOOP("RunListModel", "Parent project database ID")},
    {QT_TRANSLATE_NOOP("RunListModel", "Data filename"), QT_TRANSLATE_NOOP("RunListModel", "Data\nfilename"),
     QT_TRANSLATE_NOOP("RunListModel", "Run data filename")},
    {"\u2691", "\u2691", QT_TRANSLATE_NOOP("RunListModel", "Marked favourite")},
    {QT_TRANSLATE_NOOP("RunListModel", "Created"), QT_TRANSLATE_NOOP("RunListModel", "Created"),
     QT_TRANSLATE_NOOP("RunListModel", "Creation timestamp")},
    {QT_TRANSLATE_NOOP("RunListModel", "Modified"), QT_TRANSLATE_NOOP("RunListModel", "Modified"),
     QT_TRANSLATE_NOOP("RunListModel", "Last modification timestamp")},
    {QT_TRANSLATE_NOOP("RunListModel", "Accessed"), QT_TRANSLATE_NOOP("RunListModel", "Accessed"),
     QT_TRANSLATE_NOOP("RunListModel", "Last access timestamp")},
    {QT_TRANSLATE_NOOP("RunListModel", "Log length"), QT_TRANSLATE_NOOP("RunListModel", "Log\nlength"),
     QT_TRANSLATE_NOOP("RunListModel", "Log length")},
    {QT_TRANSLATE_NOOP("RunListModel", "Speed source"), QT_TRANSLATE_NOOP("RunListModel", "Speed\nsource"),
     QT_TRANSLATE_NOOP("RunListModel", "Engine speed source")},
    {QT_TRANSLATE_NOOP("RunListModel", "Speed ratio"), QT_TRANSLATE_NOOP("RunListModel", "Speed\nratio"),
     QT_TRANSLATE_NOOP("RunListModel", "Engine speed ratio")},
    {QT_TRANSLATE_NOOP("RunListModel", "Correction standard"), QT_TRANSLATE_NOOP("RunListModel", "Corr.\nstandard"),
     QT_TRANSLATE_NOOP("RunListModel", "Engine power correction standard")},
    {QT_TRANSLATE_NOOP("RunListModel", "Correction value"), QT_TRANSLATE_NOOP("RunListModel", "Corr.\nvalue"),
     QT_TRANSLATE_NOOP("RunListModel", "Engine power correction value")},
    {QT_TRANSLATE_NOOP("RunListModel", "Amb. temperature"), QT_TRANSLATE_NOOP("RunListModel", "Amb.\ntemp."),
     QT_TRANSLATE_NOOP("RunListModel", "Ambient temperature")},
    {QT_TRANSLATE_NOOP("RunListModel", "Amb. pressure"), QT_TRANSLATE_NOOP("RunListModel", "Amb.\npress."),
     QT_TRANSLATE_NOOP("RunListModel", "Ambient pressure")},
    {QT_TRANSLATE_NOOP("RunListModel", "Amb. humidity"), QT_TRANSLATE_NOOP("RunListModel", "Amb.\nhum."),
     QT_TRANSLATE_NOOP("RunListModel", "Ambient humidity")},
    {QT_TRANSLATE_NOOP("RunListModel", "Engine power"), QT_TRANSLATE_NOOP("RunListModel", "Engine\npower"),
     QT_TRANSLATE_NOOP("RunListModel", "Peak measured engine power")},
    {QT_TRANSLATE_NOOP("RunListModel", "Engine power @"), QT_TRANSLATE_NOOP("RunListModel", "Engine\npower @"),
     QT_TRANSLATE_NOOP("RunListModel", "Peak measured engine power engine speed")},
    {QT_TRANSLATE_NOOP("RunListModel", "Engine torque"), QT_TRANSLATE_NOOP("RunListModel", "Engine\ntorque"),
     QT_TRANSLATE_NOOP("RunListModel", "Peak measured engine torque")},
    {QT_TRANSLATE_NOOP("RunListModel", "Engine torque @"), QT_TRANSLATE_NOOP("RunListModel", "Engine\ntorque @"),
     QT_TRANSLATE_NOOP("RunListModel", "Peak measured engine torque engine speed")},
    {QT_TRANSLATE_NOOP("RunListModel", "Wheel power"), QT_TRANSLATE_NOOP("RunListModel", "Wheel\npower"),
     QT_TRANSLATE_NOOP("RunListModel", "Peak measured power on wheels")},
    {QT_TRANSLATE_NOOP("RunListModel", "Wheel power @"), QT_TRANSLATE_NOOP("RunListModel", "Wheel\npower @"),
     QT_TRANSLATE_NOOP("RunListModel", "Peak measured power on wheels engine speed")},
    {QT_TRANSLATE_NOOP("RunListModel", "Peak road speed"), QT_TRANSLATE_NOOP("RunListModel", "Peak\nroad speed"),
     QT_TRANSLATE_NOOP("RunListModel", "Peak road speed")},
    {QT_TRANSLATE_NOOP("RunListModel", "Peak engine speed"), QT_TRANSLATE_NOOP("RunListModel", "Peak\neng. speed"),
     QT_TRANSLATE_NOOP("RunListModel", "Peak engine speed")},
    {QT_TRANSLATE_NOOP("RunListModel", "Comment"), QT_TRANSLATE_NOOP("RunListModel", "Comment"),
     QT_TRANSLATE_NOOP("RunListModel", "Run comment")},
    {QT_TRANSLATE_NOOP("RunListModel", "Sel. start"), QT_TRANSLATE_NOOP("RunListModel", "Sel.\nstart"),
     QT_TRANSLATE_NOOP("RunListModel", "Selection start")},
    {QT_TRANSLATE_NOOP("RunListModel", "Sel. end"), QT_TRANSLATE_NOOP("RunListModel", "Sel.\nend"),
     QT_TRANSLATE_NOOP("RunListModel", "Selection end")},
    {QT_TRANSLATE_NOOP("RunListModel", "Created with"), QT_TRANSLATE_NOOP("RunListModel", "Created\nwith"),
     QT_TRANSLATE_NOOP("RunListModel", "Software version at file creation")},
    {QT_TRANSLATE_NOOP("RunListModel", "Peak loss"), QT_TRANSLATE_NOOP("RunListModel", "Peak\nloss"),
     QT_TRANSLATE_NOOP("RunListModel", "Peak loss power")},
    {QT_TRANSLATE_NOOP("RunListModel", "Peak loss @"), QT_TRANSLATE_NOOP("RunListModel", "Peak\nloss @"),
     QT_TRANSLATE_NOOP("RunListModel", "Peak loss power engine speed")},
    {QT_TRANSLATE_NOOP("RunListModel", "Name"), QT_TRANSLATE_NOOP("RunListModel", "Name"),
     QT_TRANSLATE_NOOP("RunListModel", "Run name")},
    {QT_TRANSLATE_NOOP("RunListModel", "Type"), QT_TRANSLATE_NOOP("RunListModel", "Type"),
     QT_TRANSLATE_NOOP("RunListModel", "Run type")},
    {QT_TRANSLATE_NOOP("RunListModel", "Device"), QT_TRANSLATE_NOOP("RunListModel", "Device"),
     QT_TRANSLATE_NOOP("RunListModel", "Device")},
    {QT_TRANSLATE_NOOP("RunListModel", "Distance"), QT_TRANSLATE_NOOP("RunListModel", "Distance"),
     QT_TRANSLATE_NOOP("RunListModel", "Run distance")},
    {QT_TRANSLATE_NOOP("RunListModel", "Sel. length"), QT_TRANSLATE_NOOP("RunListModel", "Sel.\nlength"),
     QT_TRANSLATE_NOOP("RunListModel", "Selection length")},
    {QT_TRANSLATE_NOOP("RunListModel", "Setup"), QT_TRANSLATE_NOOP("RunListModel", "Setup"),
     QT_TRANSLATE_NOOP("RunListModel", "Setup")},
};

// Columns appended after the first release, with the value old rows take.
const struct
{
    // The constructor hands each entry to addColumn before the table is opened.
    int fieldId;
    const char* defaultText;
} addedRunColumns[] = {
    {RunField_peakLossPower, "0"},
    {RunField_peakLossPowerRPM, "0"},
    {RunField_name, ""},
    {RunField_type, "0"},
    {RunField_deviceCode, ""},
    {RunField_distance, ""},
    {RunField_selectionLength, "0"},
    {RunField_setup, ""},
};

// Enumeration lists of MySettings::enumerationTexts.
constexpr int CorrectionStandardTexts = 0;
constexpr int RunModeTexts = 2;
constexpr int DeviceCodeTexts = 3;
// Unlike the three above, this is the number of a dyno setting, passed to getOptionList.
constexpr int EngineSpeedSourceSetting = 44;

// The context must be the same "RunListModel" that the QT_TRANSLATE_NOOP marks use, or the
// translation is not found.
QString runText(const char* text)
{
    return QCoreApplication::translate("RunListModel", text);
}

// Prefers the option list of the live dyno settings, so that the labels match what the user can
// choose there. The position in the list is what ties a label to a stored value, so the fallback
// must keep its order.
QStringList engineSpeedSourceLabels()
{
    if (dynoSettings) {
        const QStringList& options = dynoSettings->getOptionList(EngineSpeedSourceSetting);
        if (!options.isEmpty())
            return options;
    }
    // Without the registry (tools, tests) the built-in options.
    return {runText(QT_TRANSLATE_NOOP("RunListModel", "calculated")),
            runText(QT_TRANSLATE_NOOP("RunListModel", "eng. speed in")),
            runText(QT_TRANSLATE_NOOP("RunListModel", "OBD")),
            runText(QT_TRANSLATE_NOOP("RunListModel", "CAN channel")), QStringLiteral("VP_engineSpeed")};
}

QString listedEntriesTail(int total)
{
    return QStringLiteral("\n ") + RunListModel::tr("and more... Total:") + QStringLiteral(" %1").arg(total);
}

// Returns true only for an explicit Yes; closing the box counts as No.
bool askYesNo(const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, mainWindow);
    // File names go into the text, and plain format keeps Qt from reading markup in them.
    box.setTextFormat(Qt::PlainText);
    // No default: Return must not confirm a destructive step.
    for (QAbstractButton* button : box.buttons())
        if (auto* push = qobject_cast<QPushButton*>(button))
            push->setAutoDefault(false);
    return box.exec() == QMessageBox::Yes;
}

} // namespace

// Prints the field's key, taken from the model if there is one and otherwise from the catalogue,
// and the bare number when no key is known.
QDebug operator<<(QDebug debug, RunListFieldId fieldId)
{
    const TableModelFieldDescriptor* d = runListModel ? runListModel->descriptor(fieldId) : nullptr;
    const QString key = d ? d->key : RunFieldCatalogue::runFieldKey(fieldId);
    // Restores the stream's quoting when the function ends, so noquote() does not affect what the
    // caller prints next.
    QDebugStateSaver saver(debug);
    debug.noquote() << (key.isEmpty() ? QString::number(int(fieldId)) : key);
    return debug;
}

// The order matters: labels and descriptors come first, then the table is created, extended and
// indexed, and only then opened, so that the opened table already has every column a descriptor
// refers to.
RunListModel::RunListModel(QWidget* parent, const QSqlDatabase& database)
    : CustomSqlTableModel(parent, database)
{
    fetchTimer = new QTimer(this);
    fetchTimer->setSingleShot(true);
    // An interval of zero fires on the next pass of the event loop, after waiting input has had
    // its turn.
    fetchTimer->setInterval(0);
    connect(fetchTimer, &QTimer::timeout, this, &RunListModel::fetchSlice);
    const MySettings& settings = MySettings::instance();
    enumLabelLists.insert(RunField_engineSpeedSource, new QStringList(engineSpeedSourceLabels()));
    enumLabelLists.insert(RunField_enginePowerCorrectionStandard,
                          new QStringList(settings.enumerationTexts.value(CorrectionStandardTexts)));
    enumLabelLists.insert(RunField_type, new QStringList(settings.enumerationTexts.value(RunModeTexts)));
    enumLabelLists.insert(RunField_deviceCode, new QStringList(settings.enumerationTexts.value(DeviceCodeTexts)));

    descriptors.resize(RunField_COUNT);
    for (int id = 0; id < RunField_COUNT; ++id) {
        const RunFieldText_t& t = runFieldTexts[id];
        // The favourite column shows a flag symbol instead of words, so its title and header are
        // taken as UTF-8 and not looked up for translation.
        const bool flagTitle = id == RunField_favourite;
        registerField(
            -1, id, RunFieldCatalogue::runField(id), flagTitle ? QString::fromUtf8(t.title) : runText(t.title),
            flagTitle ? QString::fromUtf8(t.header) : runText(t.header), runText(t.description), QVariant(), 0);
    }

    // The import is tried only when the table has just been created, so a later start does not
    // bring the old runs in again.
    if (createTableIfMissing(database, QStringLiteral("runs2")))
        tryV1DatabaseImport();
    for (const auto& column : addedRunColumns)
        addColumn(column.fieldId, QString::fromLatin1(column.defaultText));
    createIndexes();

    openTable(QStringLiteral("runs2"));

    // The project model has to exist before this one is built; otherwise this connection is not
    // made and project edits do not reach the run files.
    if (projectListModel)
        connect(projectListModel, &ProjectListModel::signal_projectDataChanged, this,
                &RunListModel::slot_projectDataChanged);
    deleteDialog = new RunDeleteDialog(parent);
}

RunListModel::~RunListModel()
{
    // The preview is a window without a parent, so no other object would delete it.
    delete previewWidget.data();
    // With a parent, the dialog belongs to that parent and must not be deleted here.
    if (deleteDialog && !deleteDialog->parent())
        delete deleteDialog.data();
    if (runListModel == this)
        runListModel = nullptr;
}

RunDeleteDialog* RunListModel::getDeleteDialog() const
{
    return deleteDialog;
}

// Runs at each construction, which IF NOT EXISTS makes harmless. A failure is only logged, since
// lookups work without the indexes, just more slowly.
void RunListModel::createIndexes()
{
    // The run list filters by project and every record operation looks a file up.
    for (const char* statement : {"CREATE INDEX IF NOT EXISTS runs2_projectId ON runs2(projectId)",
                                  "CREATE INDEX IF NOT EXISTS runs2_filename ON runs2(filename)"}) {
        QSqlQuery query(database());
        if (!query.exec(QString::fromLatin1(statement)))
            logQueryError(Q_FUNC_INFO, query);
    }
}

// Returns true without reading anything while a row is being added, because a reselect would
// discard the unsaved row. The request is remembered in selectDeferred, and addRunFile() carries
// it out once the insert is settled.
bool RunListModel::select()
{
    if (insertPending) {
        selectDeferred = true;
        return true;
    }
    selectDeferred = false;
    const bool ok = CustomSqlTableModel::select();
    // The base class may have read only the first batch; the timer brings in the others without
    // blocking the window.
    if (canFetchMore())
        fetchTimer->start();
    return ok;
}

// Blocks until everything is read. Afterwards rowCount() is the true number of the project's runs,
// which it need not be before. The timer is stopped because no slice is left for it.
void RunListModel::fetchAllRows()
{
    fetchTimer->stop();
    while (canFetchMore())
        fetchMore();
}

void RunListModel::fetchSlice()
{
    // Short slices keep the window answering while the rest is read.
    QElapsedTimer clock;
    clock.start();
    // The clock is looked at between batches, so a slice can exceed 20 ms by the length of one
    // batch, and each slice makes some progress.
    while (canFetchMore() && clock.elapsed() < 20)
        fetchMore();
    if (canFetchMore())
        fetchTimer->start();
}

// Showing the project already displayed does nothing, so this is not a way to refresh the list.
void RunListModel::showProjectRuns(int projectId)
{
    if (projectId == displayedProjectId)
        return;
    displayedProjectId = projectId;
    // Qt's setFilter() selects by itself once the model has an active query. The state is noted
    // beforehand so that the first call selects explicitly and later ones do not select twice.
    const bool wasActive = query().isActive();
    setFilter(QStringLiteral("projectId=%1").arg(projectId));
    if (!wasActive)
        select();
}

// Returns an empty string when the file can be added, otherwise the message for the user. The
// checks go from cheap to costly: a row with the same path, opening the file, reading its run
// info, and opening it for writing. On success, and only then, "opened" receives the run.
QString RunListModel::refusalToAdd(const QString& filePath, RunData** opened) const
{
    if (opened)
        *opened = nullptr;
    {
        QSqlQuery query(database());
        query.prepare(QStringLiteral("SELECT projectId FROM runs2 WHERE filename=?"));
        query.addBindValue(filePath);
        // A failed lookup is logged and does not refuse the file; the remaining checks still
        // apply.
        if (!query.exec())
            logQueryError(Q_FUNC_INFO, query);
        else if (query.next())
            return tr("File already added exist in project database")
                + QStringLiteral("\n%1\n%2").arg(filePath, query.value(0).toString());
    }
    QString cause;
    RunData* run = openedRunsManager.openRun(filePath, &cause);
    if (!run)
        return runInfoReadError(filePath, cause);
    // A nonzero result means that the run info could not be read.
    if (run->loadRunInfo())
        return runInfoReadError(filePath, run->getRunFile()->errorText());
    // Only a file that takes the writes of the adding is added.
    if (run->getRunFile()->openForWriting() < 0) {
        const QString cause = tr("It cannot be added to a project: %1. Adding writes the project and the run's "
                                 "record into the run file.")
                                  .arg(run->getRunFile()->errorText());
        // Read fine, only not writable: no reading error to speak of.
        return run->getRunFile()->isReadOnly() ? runFileWriteError(filePath, cause) : runInfoReadError(filePath, cause);
    }
    if (opened)
        *opened = run;
    return QString();
}

QString RunListModel::runInfoReadError(const QString& filePath, const QString& cause)
{
    return tr("Error reading run info from file") + QStringLiteral("\n%1\n%2").arg(filePath, cause);
}

QString RunListModel::runFileWriteError(const QString& filePath, const QString& cause)
{
    return tr("Run file cannot be written") + QStringLiteral("\n%1\n%2").arg(filePath, cause);
}

// Adds one file to the displayed project and returns its row, or -1 if it was refused or could not
// be stored. The row is inserted, filled and submitted while insertPending holds back every
// reselect, including the one submitAll() itself triggers. Only after that are project data and
// the new database id written to the run.
int RunListModel::addRunFile(const QString& filePath)
{
    RunData* run = nullptr;
    const QString refusal = refusalToAdd(filePath, &run);
    if (!refusal.isEmpty()) {
        qDebug().noquote() << Q_FUNC_INFO << "not added:" << refusal;
        showError(refusal, mainWindow);
        return -1;
    }

    // A new row goes after all of them, not after those read so far.
    fetchAllRows();
    const int row = rowCount();
    // Must be set before the insert and cleared on every way out, or select() would stay blocked
    // for good.
    insertPending = true;
    if (!insertRows(row, 1)) {
        insertPending = false;
        qDebug().noquote() << Q_FUNC_INFO << "cannot insert a row" << lastError().text();
        return -1;
    }
    // Path and project first: without them the row would belong to nothing.
    bool ok = setDataRawByRowAndId(row, RunField_filename, filePath)
        && setDataRawByRowAndId(row, RunField_projectId, displayedProjectId);
    // Starts at the favourite because the fields before it are the id, which the database assigns,
    // and the project and path set just above.
    for (int id = RunField_favourite; ok && id < RunField_COUNT; ++id)
        setDataRawByRowAndId(row, id, run->getRunInfo(RunListFieldId(id)));
    if (ok && !submitAll()) {
        qDebug().noquote() << Q_FUNC_INFO << "insert failed" << lastError().text();
        ok = false;
    }
    if (!ok) {
        // Drops the unsaved row while reselecting is still held back; a put-off select may run
        // only after that.
        revertAll();
        insertPending = false;
        if (selectDeferred)
            select();
        qDebug().noquote() << Q_FUNC_INFO << "run not added" << filePath;
        return -1;
    }
    insertPending = false;
    if (selectDeferred)
        select();
    // The new row is the last of all of them.
    fetchAllRows();

    run->loadProjectInfo();
    const int projectRow = projectListModel ? projectListModel->getRowByProjectId(displayedProjectId) : -1;
    // Copies all fields of the project's row into the run, so that the run file describes the
    // project it now belongs to.
    if (projectRow >= 0) {
        for (int id = 0; id < ProjectField_COUNT; ++id)
            run->setProjectInfo(ProjectListFieldId(id), projectListModel->dataRawByRowAndId(projectRow, id), false);
    }
    // With 12 runs before, the new one was inserted as row 12 and is found there among 13. Should
    // the list have come back shorter, the last row is used.
    const int newRow = row < rowCount() ? row : rowCount() - 1;
    // The id exists only after the insert, so it is read back from the reselected table.
    run->setRunInfo(RunField_id, dataRawByRowAndId(newRow, RunField_id));
    if (projectListModel)
        projectListModel->requestProjectStatsUpdate(displayedProjectId);
    return newRow;
}

// An empty list opens the file dialog. Every path is tried even if an earlier one fails, and the
// result belongs to the last one: its row, or -1 if it was not added or the dialog was cancelled.
int RunListModel::openRunFiles(const QStringList& filePaths)
{
    QStringList paths = filePaths;
    if (paths.isEmpty())
        paths = pathSaver.getOpenFileNames(PathSaver::OpenRun, tr("Open run log files"));
    int row = -1;
    for (const QString& path : std::as_const(paths))
        row = addRunFile(path);
    return row;
}

QString RunListModel::removeQuestion(const QList<int>& rows) const
{
    QString text = tr("Are you sure you want to remove from database runs:");
    for (int i = 0; i < rows.size(); ++i) {
        // The list stops at the limit and ends with the full total, so the box stays readable for
        // a large selection.
        if (i == ProjectListModel::MaxListedEntries) {
            text += listedEntriesTail(int(rows.size()));
            break;
        }
        const int row = rows.at(i);
        text += QLatin1Char('\n') + timestampToString(dataRawByRowAndId(row, RunField_creationTimestamp).toLongLong())
            + QStringLiteral(" \"") + dataRawByRowAndId(row, RunField_comment).toString() + QLatin1Char('"');
    }
    return text;
}

// The result is the reverse of what one might expect: true means that nothing was removed, because
// there were no rows, no dialog or no consent, and false means that the removal was carried out.
// Callers clear the selection on false.
bool RunListModel::removeRuns(const QList<int>& rows)
{
    if (rows.isEmpty() || !deleteDialog)
        return true;
    // The paths are collected before any row is removed, since they are needed afterwards for
    // closing and deleting, when the rows no longer provide them.
    QStringList paths;
    for (int row : rows)
        paths.append(dataRawByRowAndId(row, RunField_filename).toString());
    deleteDialog->setMessage(removeQuestion(rows) + RunFileRemoval::outsideFilesNote(paths));
    if (deleteDialog->exec() != QDialog::Accepted)
        return true;
    const bool deleteFiles = deleteDialog->deleteFilesCheckBox->isChecked();
    for (int i = 0; i < rows.size(); ++i) {
        // A run still loaded in the analysis is closed before its row and possibly its file
        // disappear.
        if (AnalyzeRunsHook::isRunLoaded(paths.at(i)))
            AnalyzeRunsHook::closeRun(paths.at(i));
        removeRows(rows.at(i), 1);
    }
    // Files are deleted only if the box was ticked. One that cannot be deleted is reported there,
    // and its database row still goes.
    if (deleteFiles)
        RunFileRemoval::removeStoredRunFiles(paths, mainWindow);
    submitAll();
    select();
    if (projectListModel)
        projectListModel->requestProjectStatsUpdate(displayedProjectId);
    return false;
}

// With 12 entries and a limit of 10, for example, ten lines would be followed by a tail giving the
// total of 12.
QString RunListModel::listedEntries(const QStringList& entries)
{
    QString text;
    for (int i = 0; i < entries.size(); ++i) {
        if (i == ProjectListModel::MaxListedEntries) {
            text += listedEntriesTail(int(entries.size()));
            break;
        }
        text += QLatin1Char('\n') + entries.at(i);
    }
    return text;
}

QString RunListModel::deleteFilesQuestion(const QStringList& names)
{
    return tr("Do you want to delete following files?\n") + listedEntries(names);
}

// Takes bare names of files in the runs folder, not paths. Like removeRuns(), it returns true when
// nothing was done and false after the deletion.
bool RunListModel::deleteRunFiles(const QStringList& names)
{
    QStringList accepted;
    for (const QString& name : names) {
        // Names are checked before the question, so the user confirms exactly the files that will
        // be handled. A name such as "../a.h5" is refused here, as it would lead out of the
        // folder.
        if (RunFileRemoval::isPlainFileName(name))
            accepted.append(name);
        else
            qDebug().noquote() << Q_FUNC_INFO << "refused, not a file name in the runs folder:" << name;
    }
    if (accepted.isEmpty())
        return true;
    if (!askYesNo(tr("Delete?"), deleteFilesQuestion(accepted)))
        return true;

    const QDir& runsDir = MySettings::instance().runsDir;
    QStringList paths;
    for (const QString& name : std::as_const(accepted))
        paths.append(runsDir.absoluteFilePath(name));
    RunFileRemoval::removeStoredRunFiles(paths, mainWindow);
    // The table stores full paths, so each name is looked for both under the current runs folder
    // and under the fixed folder in the home directory.
    for (const QString& name : std::as_const(accepted)) {
        QSqlQuery query(database());
        query.prepare(QStringLiteral("DELETE FROM runs2 WHERE (filename=? OR filename=?)"));
        query.addBindValue(runsDir.absoluteFilePath(name));
        query.addBindValue(QDir::homePath() + QStringLiteral("/.varnix/runs/") + name);
        if (!query.exec())
            logQueryError(Q_FUNC_INFO, query);
    }
    select();
    // The deleted files may have belonged to any project, so the statistics of all of them are
    // requested.
    if (projectListModel)
        projectListModel->requestAllProjectsStatsUpdate();
    return false;
}

void RunListModel::updateRunsWithCurrentDynoSettings(const QList<int>& rows)
{
    if (!askYesNo(QStringLiteral("Confirm"),
                  QStringLiteral("Are you sure you want to update selected runs with current settings? This action can "
                                 "corrupt dyno run results and is non reversible.")))
        return;
    for (int row : rows) {
        // A row whose file cannot be opened is skipped, and the others are still updated.
        RunData* run = openedRunsManager.openRun(dataRawByRowAndId(row, RunField_filename).toString());
        if (run)
            run->updateWithCurrentDynoSettings();
    }
}

// Null when there is no project model or no active project, as well as when the project has no run
// that opens.
RunData* RunListModel::latestRunOfActiveProject() const
{
    if (!projectListModel || projectListModel->getActiveProjectId() < 0)
        return nullptr;
    return latestRunOfProject(projectListModel->getActiveProjectId());
}

// Asks the database rather than the loaded rows, because the project need not be the displayed
// one. The newest run comes first, so only the first record is read; if its file does not open, no
// older run is tried.
RunData* RunListModel::latestRunOfProject(int projectId) const
{
    QSqlQuery query(database());
    query.prepare(QStringLiteral("SELECT projectId,filename,creationTimestamp FROM runs2 WHERE projectId=? ORDER BY "
                                 "creationTimestamp DESC"));
    query.addBindValue(projectId);
    if (!query.exec()) {
        logQueryError(Q_FUNC_INFO, query);
        return nullptr;
    }
    if (!query.next())
        return nullptr;
    return openedRunsManager.openRun(query.value(1).toString());
}

QStringList RunListModel::runNames() const
{
    // Every name, not only those of the rows read so far.
    const_cast<RunListModel*>(this)->fetchAllRows();
    QStringList names;
    for (int row = 0; row < rowCount(); ++row)
        names.append(dataRawByRowAndId(row, RunField_name).toString());
    return names;
}

// Writes a changed value to the run file first and to the table only afterwards. Returns false
// with the cell unchanged if the file cannot be opened or does not take the value. Columns without
// a descriptor go straight to the base class.
bool RunListModel::setData(const QModelIndex& idx, const QVariant& value, int role)
{
    const TableModelFieldDescriptor* d = idx.isValid() ? descriptor(idx.column()) : nullptr;
    if (!d)
        return CustomSqlTableModel::setData(idx, value, role);
    const QVariant old = CustomSqlTableModel::data(idx, Qt::UserRole);
    // Validity is compared as well, so that a change between "no value" and a value that compares
    // equal to it is not lost. An unchanged value skips the run file.
    if (!(value == old && value.isValid() == old.isValid())) {
        // When the path itself is edited, the new path names the file to write to; for other
        // columns it is the path stored in the row.
        const QString path = idx.column() == RunField_filename
            ? value.toString()
            : CustomSqlTableModel::data(index(idx.row(), RunField_filename), Qt::UserRole).toString();
        RunData* run = path.isEmpty() ? nullptr : openedRunsManager.openRun(path);
        if (!run) {
            qDebug().noquote() << "Save run info in file: Run file not available " + path;
            return false;
        }
        run->loadRunInfo();
        // The run file is the master: a value it did not take stays out of the table.
        writingFile = run->getFileName();
        // Together with writingFile this marks the write in progress: setRunInfo() can report the
        // change back to slot_runInfoChanged(), which ignores it while both match.
        writingField = idx.column();
        const int status = run->setRunInfo(RunListFieldId(idx.column()), value);
        // Cleared straight after the write, before the result is examined, so that a failed write
        // does not make later changes to this field be ignored.
        writingFile.clear();
        writingField = -1;
        if (status != 0) {
            qDebug().noquote() << Q_FUNC_INFO << "run file not written, cell kept:" << path << "field"
                               << RunListFieldId(idx.column());
            return false;
        }
    }
    return CustomSqlTableModel::setData(idx, value, role);
}

// Brings the table up to date when a run's info was changed other than by editing a cell. It works
// through SQL instead of the model's rows, so runs of projects not displayed are updated too.
void RunListModel::slot_runInfoChanged(QString filename, RunListFieldId fieldId, QVariant value)
{
    // The table write of setData follows; it must not be done twice or ahead.
    if (fieldId == writingField && filename == writingFile)
        return;
    const TableModelFieldDescriptor* d = descriptor(fieldId);
    if (!d)
        return;
    QSqlQuery query(database());
    // A column name cannot be bound as a parameter, so the descriptor's key is put into the
    // statement; the value and the path are bound.
    query.prepare(QStringLiteral("SELECT %1, projectId FROM runs2 WHERE filename=?").arg(d->key));
    query.addBindValue(filename);
    if (!query.exec()) {
        logQueryError(Q_FUNC_INFO, query);
        return;
    }
    bool reselect = false;
    while (query.next()) {
        // The database may return another type than the run does, so the stored value is converted
        // before comparing; otherwise equal values could look different and cause needless
        // updates.
        const QVariant stored = normalizedValue(query.value(0), d->dataType);
        if (stored == value && stored.isValid() == value.isValid())
            continue;
        const int projectId = query.value(1).toInt();
        QSqlQuery update(database());
        update.prepare(QStringLiteral("UPDATE runs2 SET %1=? WHERE filename=?").arg(d->key));
        update.addBindValue(value);
        update.addBindValue(filename);
        if (!update.exec())
            logQueryError(Q_FUNC_INFO, update);
        // Only noted here and done once after the loop, so several records of one file cost a
        // single reselect.
        if (projectId == displayedProjectId)
            reselect = true;
        // Only fields in this range, from measured engine power to peak engine speed, request new
        // project statistics. The test relies on the order of the field ids, so a field inserted
        // between the two is included.
        if (fieldId >= RunField_measuredEnginePower && fieldId <= RunField_peakEngineSpeed && projectListModel)
            projectListModel->requestProjectStatsUpdate(projectId);
    }
    if (reselect)
        select();
}

// Writes one changed project field into the project's run files, which carry their own copy of the
// project data. The files are found through the database, as the project need not be displayed. A
// file that does not open is skipped.
void RunListModel::slot_projectDataChanged(int projectId, ProjectListFieldId fieldId, QVariant value)
{
    QSqlQuery query(database());
    query.prepare(QStringLiteral("SELECT filename FROM runs2 WHERE projectId=?"));
    query.addBindValue(projectId);
    if (!query.exec()) {
        logQueryError(Q_FUNC_INFO, query);
        return;
    }
    while (query.next()) {
        const QString fileName = query.value(0).toString();
        RunData* run = openedRunsManager.openRun(fileName);
        if (!run)
            continue;
        if (run->setProjectInfo(fieldId, value, false) != 0) {
            // Project fields may hold customer data: the value stays out of the log.
            qDebug().noquote() << "Error updating project data in file" << fileName << projectId << fieldId;
            return;
        }
    }
}

// Qt's sender() is meaningful only while a slot is being run by a signal, so this may be called
// only from within the view's event slots. Any other sender is ignored.
void RunListModel::selectInSender(int row)
{
    if (auto* view = qobject_cast<MySQLTableView*>(sender()))
        view->selectRow(row);
}

// Return loads the selected runs, Delete removes them and L adds files. The first two need a
// selection; L does not.
void RunListModel::slot_keyEvent(QList<int> rows, int key)
{
    switch (key) {
    case Qt::Key_Return:
        if (!rows.isEmpty())
            emit signal_loadRuns(rows);
        break;
    case Qt::Key_Delete:
        // removeRuns() returns false when runs were removed, and only then is the selection
        // changed.
        if (!rows.isEmpty() && !removeRuns(rows))
            selectInSender(-1);
        break;
    case Qt::Key_L:
        selectInSender(openRunFiles({}));
        break;
    default:
        break;
    }
}

void RunListModel::slot_contextMenuEvent(QList<int> rows, int column, QPoint position)
{
    auto* view = qobject_cast<QWidget*>(sender());
    MyMenu menu(view ? view : mainWindow);
    // Adding a run is offered even on an empty list, while deleting and updating need selected
    // rows.
    QAction* loadAction
        = menu.addAction(QIcon::fromTheme(QStringLiteral("list-add")), tr("Load run from external file -  L"));
    QAction* deleteAction = nullptr;
    QAction* updateAction = nullptr;
    if (!rows.isEmpty()) {
        deleteAction
            = menu.addAction(QIcon::fromTheme(QStringLiteral("edit-delete")), tr("Delete run                  -  DEL"));
        if (DynoApplication::devMode)
            updateAction = menu.addAction(QStringLiteral("Update runs with current dyno settings"));
    }
    const ColumnActions_t columnActions = addColumnActions(&menu, column);

    QAction* chosen = menu.exec(position);
    // This must come before the comparisons: deleteAction and updateAction may be null, and a
    // cancelled menu would otherwise match one of them.
    if (!chosen)
        return;
    if (chosen == loadAction) {
        selectInSender(openRunFiles({}));
    } else if (chosen == deleteAction) {
        if (!removeRuns(rows))
            selectInSender(-1);
    } else if (chosen == updateAction) {
        updateRunsWithCurrentDynoSettings(rows);
    } else {
        // What is left can only be one of the column entries added by addColumnActions().
        applyColumnAction(columnActions, chosen);
    }
}

QVariant RunListModel::data(const QModelIndex& idx, int role) const
{
    if (role == Qt::TextAlignmentRole && (idx.column() == RunField_filename || idx.column() == RunField_comment))
        return QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
    // Rows whose run is loaded in the analysis get a green background. Views ask for this for each
    // cell they paint, so the answer is remembered per file in loadedFiles.
    if (role == Qt::BackgroundRole) {
        if (!idx.isValid() || !AnalyzeRunsHook::hooks().isRunLoaded.isSet())
            return QVariant();
        const QString fileName = dataRawByRowAndId(idx.row(), RunField_filename).toString();
        auto it = loadedFiles.find(fileName);
        if (it == loadedFiles.end())
            it = loadedFiles.insert(fileName, !fileName.isEmpty() && AnalyzeRunsHook::isRunLoaded(fileName));
        return it.value() ? QVariant(QBrush(AppColors::greenBackground)) : QVariant();
    }
    return CustomSqlTableModel::data(idx, role);
}

// Has to be called when runs are loaded or closed, because the remembered answers do not expire by
// themselves. Only the background role is announced, so views need not treat the contents as
// changed.
void RunListModel::refreshBackground()
{
    loadedFiles.clear();
    // An empty model has no valid last row to name in the signal.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, RunField_COUNT - 1), {Qt::BackgroundRole});
}

// ---- preview pop-up ------------------------------------------------------------

void RunListModel::hidePreview()
{
    if (previewWidget)
        previewWidget->hide();
    // Forgetting the row lets the preview appear again when the mouse returns to the same one.
    previewRow = -1;
}

// Shows a small preview of the run under the mouse. Each event restarts the timer, so the preview
// vanishes PreviewHideMs after the last one. A negative row just hides it.
void RunListModel::slot_tooltipEvent(int row, QPoint pos)
{
    if (!previewTimer) {
        previewTimer = new QTimer(this);
        previewTimer->setSingleShot(true);
        previewTimer->setTimerType(Qt::PreciseTimer);
        previewTimer->setInterval(PreviewHideMs);
        connect(previewTimer, &QTimer::timeout, this, &RunListModel::slot_previewTimerTimeout);
    }
    previewTimer->start();
    // Still on the same row: extending the time is enough, and the preview is not built again.
    if (row == previewRow)
        return;
    if (previewWidget)
        previewWidget->hide();
    // Remembered before the checks below, so a row whose run cannot be previewed is not tried
    // again at every mouse event.
    previewRow = row;
    if (row < 0)
        return;
    RunData* run = openedRunsManager.openRun(dataRawByRowAndId(row, RunField_filename).toString());
    if (!run || !AnalyzeRunsHook::hooks().fillPreview.isSet())
        return;
    // Created on first use and then kept; later rows only refill it.
    if (!previewWidget) {
        previewWidget = new QWidget(nullptr, Qt::ToolTip);
        previewWidget->setObjectName(QStringLiteral("runPreview"));
        previewWidget->setAttribute(Qt::WA_DeleteOnClose, false);
        previewWidget->resize(300, 200);
    }
    // The content is filled in before the window is shown; if that fails, it stays hidden.
    if (!AnalyzeRunsHook::hooks().fillPreview(run, previewWidget))
        return;
    // Shifted away from the mouse: for an event at (100, 200) the window's corner is at (105,
    // 220).
    previewWidget->move(pos + QPoint(5, 20));
    previewWidget->show();
}

void RunListModel::slot_mouseLeaveEvent()
{
    hidePreview();
}

// Reached when no further tooltip event has restarted the timer, even if the mouse is still
// resting over the row.
void RunListModel::slot_previewTimerTimeout()
{
    hidePreview();
}
