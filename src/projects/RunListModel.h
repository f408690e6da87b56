#pragma once
// The run table "runs2": one row per run file, its 35 fields declared from the
// shared catalogue. A run's fields live in its run file (the master copy) and in
// its row; this model keeps the two equal: a cell written here goes into the run
// file first, a change of an opened run is copied into its row, and project data
// go into the project information of the project's run files. One instance,
// built by the main window after the project table.

#include "projects/CustomSqlTableModel.h"

#include <QList>
#include <QPointer>
#include <QHash>
#include <QStringList>
#include <QVariant>

class RunData;
class RunDeleteDialog;
class QTimer;
class QWidget;

class RunListModel : public CustomSqlTableModel
{
    Q_OBJECT

public:
    RunListModel(QWidget* parent, const QSqlDatabase& database);
    ~RunListModel() override;

    static constexpr int NoProjectShown = -2;

    int getDisplayedProjectId() const { return displayedProjectId; }
    // A select reads this many rows at once; the rest follow in slices while
    // the program is idle (a million runs held the window back for seconds).
    static constexpr int RowsReadAtOnce = 5000;
    // Reads the rows still to come now.
    void fetchAllRows();
    void showProjectRuns(int projectId);
    // The new row; -1 when refused (said on screen with the file and the cause).
    int addRunFile(const QString& filePath);
    // Why the file cannot be added, as shown to the user; empty when it can,
    // and then *run is its opened run with its run information loaded. Adding
    // writes the run's record and project into the file, so a file that
    // cannot be written is refused before anything is changed.
    QString refusalToAdd(const QString& filePath, RunData** run = nullptr) const;
    // "Error reading run info from file", then the file and the cause, a line each.
    static QString runInfoReadError(const QString& filePath, const QString& cause);
    // "Run file cannot be written", then the file and the cause: one that read fine.
    static QString runFileWriteError(const QString& filePath, const QString& cause);
    // Asks for files when the list is empty. The row of the last added file, -1 for none.
    int openRunFiles(const QStringList& filePaths);
    // True when the user cancelled.
    bool removeRuns(const QList<int>& rows);
    // Plain names of files in the runs folder; true when the user cancelled.
    bool deleteRunFiles(const QStringList& names);
    void updateRunsWithCurrentDynoSettings(const QList<int>& rows);
    RunData* latestRunOfActiveProject() const;
    // The opened run of the project's newest record; null when it has none.
    RunData* latestRunOfProject(int projectId) const;
    QStringList runNames() const;

    // Message of the remove confirmation.
    QString removeQuestion(const QList<int>& rows) const;
    static QString deleteFilesQuestion(const QStringList& names);
    RunDeleteDialog* getDeleteDialog() const;

    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // After the number of runs loaded in ANALYZE changed: recolours every row.
    void refreshBackground();

    static constexpr int PreviewHideMs = 10000;
    QWidget* getPreviewWidget() const { return previewWidget; }
    QTimer* getPreviewTimer() const { return previewTimer; }
    int getPreviewRow() const { return previewRow; }

    // Run files of the runs folder that no record references (RunListModelMaintenance.cpp).
    QStringList filesWithoutEntries() const;
    // Run files of the runs folder whose record meets a condition (RunListModelCleanupQueries.cpp).
    QStringList runsShorterThan(double lengthS) const;
    QStringList runsLongerThan(double lengthS) const;
    QStringList runsWithPeakRoadSpeedBelow(double speedMS) const;
    QStringList runsWithPeakEngineSpeedBelow(double radPerS) const;
    QStringList runsNeverAnalyzed() const;

public slots:
    bool select() override;
    void slot_projectDataChanged(int projectId, ProjectListFieldId fieldId, QVariant value);
    void slot_runInfoChanged(QString filename, RunListFieldId fieldId, QVariant value);
    void slot_keyEvent(QList<int> rows, int key) override;
    void slot_contextMenuEvent(QList<int> rows, int column, QPoint position) override;
    void slot_tooltipEvent(int row, QPoint pos) override;
    void slot_mouseLeaveEvent() override;
    void slot_previewTimerTimeout();
    // Run database maintenance (RunListModelMaintenance.cpp).
    void slot_removeEntriesWithoutFiles();
    void slot_removeFilesWithoutEntries();
    void slot_repackRunDataFiles();
    void slot_recalculateAllRunsData();
    // Not on the page; reachable through the meta-object.
    void slot_calculateUsageProfile();

signals:
    void signal_loadRuns(QList<int> runs);

protected:
    int rowsReadBySelect() const override { return RowsReadAtOnce; }

private:
    // One slice of the rows still to come, then the next on the timer.
    void fetchSlice();
    // Fills a newly created "runs2" from the previous database (RunListModelV1Import.cpp).
    void tryV1DatabaseImport();
    // condition: one of the fixed texts of the clean-up queries; value is bound.
    QStringList runFilesWhere(const QString& condition, double value) const;
    // Every run file name stored and the record count the progress runs against;
    // false after a failed query, logged under the caller's name (RunListModelMaintenance.cpp).
    bool storedRunFiles(const char* caller, int& count, QStringList& files) const;
    void createIndexes();
    // One entry a line, the first MaxListedEntries of them, then the total when there are more.
    static QString listedEntries(const QStringList& entries);

    void selectInSender(int row);
    void hidePreview();

    QPointer<RunDeleteDialog> deleteDialog;
    QTimer* previewTimer = nullptr;
    QTimer* fetchTimer = nullptr;
    QPointer<QWidget> previewWidget;
    int previewRow = -1;
    // Whether a run file is loaded in ANALYZE, asked once per file between two
    // changes of the loaded runs rather than for every painted cell.
    mutable QHash<QString, bool> loadedFiles;
    int displayedProjectId = NoProjectShown;
    // A row insert of addRunFile is pending: a select now would drop it.
    bool insertPending = false;
    bool selectDeferred = false;
    // The file and field that setData is writing into its run file; its change
    // signal must not write the row ahead of the table.
    QString writingFile;
    int writingField = -1;
};

// The key of the field.
QDebug operator<<(QDebug debug, RunListFieldId fieldId);

// Set by the main window after it built the model; null before and after.
extern RunListModel* runListModel;
