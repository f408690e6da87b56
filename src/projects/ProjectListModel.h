#pragma once
// The project table "projects2": one row per project, its 58 fields declared
// from the shared catalogue. Keeps the active project, creates, duplicates and
// deletes projects, builds projects from run files and keeps each project's run
// statistics up to date from "runs2". One instance, built by the main window.

#include "projects/CustomSqlTableModel.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QVariant>

class MySQLTableView;
class ProgressWidget;
class ProjectDeleteDialog;
class QAction;
class QTimer;
class QWidget;

class ProjectListModel : public CustomSqlTableModel
{
    Q_OBJECT

public:
    ProjectListModel(QWidget* parent, const QSqlDatabase& database);
    ~ProjectListModel() override;

    static constexpr int StatsDelayMs = 1000;
    // Confirmation lists name at most this many entries.
    static constexpr int MaxListedEntries = 21;

    QString getFieldKey(int fieldId) const;
    QList<QPair<QString, QString>> getFieldsOfQuantity(Quantity quantity) const;
    static int engineTypeFromFuelAndBoost(int fuelType, int boostType);

    // ---- active project -----------------------------------------------------------
    int getActiveProjectId() const { return activeProjectId; }
    int getActiveProjectRow() const { return activeProjectRow; }
    int getRowByProjectId(int id) const;
    QVariant getActiveProjectData(ProjectListFieldId fieldId) const;
    bool setActiveProjectData(ProjectListFieldId fieldId, const QVariant& value);
    int activeProjectEngineType() const;

    // ---- operations ----------------------------------------------------------------
    // The new row; -1 when the insert failed.
    int newProject();
    // The new row; -1 when nothing was selected or the insert failed.
    int duplicateProject(const QList<int>& rows);
    // True when the user cancelled.
    bool deleteProjects(const QList<int>& rows);
    void createProjectsFromRunFiles();

    QList<ProjectListFieldId> getEssentialFields(int row) const;
    QList<int> getEssentialFieldIds(int row) const;
    // The essential fields for a dyno configuration and a fuel type.
    static QList<ProjectListFieldId> essentialFieldsFor(int dynoType, bool slipEstimation, double slipCoefficient,
                                                        int fuelType);

    void requestProjectStatsUpdate(int projectId);
    void requestAllProjectsStatsUpdate();
    const QList<int>& getPendingStatsProjectIds() const { return pendingStatsProjectIds; }
    QTimer* getStatsTimer() const { return statsTimer; }

    // ---- PROJECTS tab ------------------------------------------------------------
    // The project table view (selection after new, duplicate and delete).
    void setView(MySQLTableView* view);
    // The row the tab's row editor shows; -1 for none.
    void setEditorRow(int row) { editorRow = row; }
    // The status bar's progress, shown while projects are made from run files.
    void setProgressWidget(ProgressWidget* widget);
    // Triggered when a field of the editor's row changes; not owned.
    void setFieldAction(ProjectListFieldId fieldId, QAction* action);
    ProjectDeleteDialog* getDeleteDialog() const;

    // Message of the delete confirmation.
    QString deleteQuestion(const QList<int>& rows) const;

    // Qt
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

public slots:
    void slot_contextMenuEvent(QList<int> rows, int column, QPoint position) override;
    void slot_keyEvent(QList<int> rows, int key) override;
    void slot_setCurrentProjectById(int id);
    void slot_setActiveProjectByRow(int row);
    void slot_projectInfoChanged(QString filename, ProjectListFieldId fieldId, QVariant value);

    // Old project id -> new id, filled by the import of the previous database.
    const QMap<int, int>& getV1ProjectIdMap() const { return v1ProjectIds; }

signals:
    void signal_activeProjectChanged();
    void signal_projectDataChanged(int projectId, ProjectListFieldId fieldId, QVariant value);
    void signal_newProjectCreated();
    // After newProject inserted and selected its row: the PROJECTS tab's follow-up.
    void signal_newProjectRowReady(int row);
    // Create projects from run files asks the PROJECTS tab for its runs page.
    void signal_showRunsPage();

private slots:
    void slot_updateProjectsStats();

private:
    // Fills a newly created "projects2" from the previous database (ProjectListModelV1Import.cpp).
    void tryV1DatabaseImport();
    void setActive(int id, int row);
    void selectInView(int row);
    // Takes back a project that "Create projects from run files" made when none
    // of its files could be added.
    void removeProjectWithoutRuns(int projectId);
    // A field the database did not take: the row shows the stored value again
    // and the user is told (once until a write succeeds).
    void reportRefusedWrite(const QModelIndex& idx);

    QTimer* statsTimer = nullptr;
    QMap<int, int> v1ProjectIds;
    bool writeFailureShown = false;
    int activeProjectId = -1;
    int activeProjectRow = -1;
    QList<int> pendingStatsProjectIds;
    QPointer<ProjectDeleteDialog> deleteDialog;
    QMap<int, QAction*> fieldActions;
    QPointer<MySQLTableView> projectView;
    QPointer<ProgressWidget> progressWidget;
    int editorRow = -1;
};

// The key of the field.
QDebug operator<<(QDebug debug, ProjectListFieldId fieldId);

// Set by the main window after it built the model; null before and after.
extern ProjectListModel* projectListModel;
