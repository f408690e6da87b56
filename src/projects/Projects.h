#pragma once
// The PROJECTS tab: the project table above the shown project's runs, its data
// (row editor) and its picture. Decides when a project is too old to edit
// without unlocking, activates projects and estimates vehicle constants.

#include <QString>
#include <QWidget>
#include <optional>

class MySQLTableView;
class ProjectListModel;
class ProjectPictureWidget;
class QPushButton;
class QSplitter;
class QTabWidget;
class RunListModel;
class TableEditor;

class Projects : public QWidget
{
    Q_OBJECT

public:
    explicit Projects(QWidget* parent = nullptr);

    // A project last accessed more than this many whole hours ago is old.
    static constexpr qint64 RecentHours = 24;
    static bool isRecent(qint64 lastAccessMs, qint64 nowMs);

    // Engine inertia in kg m^2; nullopt with the message when the engine is not supported.
    static std::optional<double> estimateEngineInertia(int vehicleType, int engineCycle, int cylinderCount,
                                                       double displacementM3, int fuelType, int configuration,
                                                       QString* error);
    static double lossFactorForGearbox(int driveWheels, int gearboxType);
    // Loss factor of a drivetrain efficiency in percent.
    static double lossFactorFromEfficiency(double efficiencyPercent);

    void setModels(ProjectListModel* projects, RunListModel* runs);
    // Attaches the tables and, when the setting asks for it, makes the last
    // project active again and shows it with its runs.
    void restoreLastProject();
    void updateEstimatesForNewProject();
    std::optional<int> lastProjectId() const;

    ProjectListModel* projectModel = nullptr;
    RunListModel* runModel = nullptr;
    ProjectPictureWidget* picture = nullptr;
    QTabWidget* tabs = nullptr;
    TableEditor* editor = nullptr;
    MySQLTableView* projectsView = nullptr;
    QPushButton* fillButton = nullptr;
    QPushButton* unlockButton = nullptr;
    QPushButton* activateButton = nullptr;
    QSplitter* splitter = nullptr;
    MySQLTableView* runsView = nullptr;

public slots:
    void slot_engineInertiaWizard();
    void slot_drivetrainInertiaWizard();
    void slot_wheelDiameterWizard();
    void slot_lossFromLoadFactorWizard();
    void slot_engineFactorWizard();
    void slot_lossFromLoadFactorFromEfficiency();
    void slot_gearboxListener();
    void slot_engineInertiaUpdateListener();
    void slot_newProjectCreated();
    void slot_activateCurrentProject();
    void slot_fillFromDatabase();
    void slot_unlockProject();
    void slot_setDisplayedRow(int row);
    void slot_updateEssentialFieldsInEditor();

private:
    static bool settingChecked(const QString& checkBoxName);
    QVariant rowValue(int fieldId) const;
    void writeRowValue(int fieldId, const QVariant& value);
    int dynoType() const;
};
