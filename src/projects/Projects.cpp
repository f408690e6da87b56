/*
 * Runs the PROJECTS tab: the project table above, and below it the runs, data and picture of the
 * selected project. A selection in the table reaches slot_setDisplayedRow, which passes the row or
 * its project id to the run model, the picture, the project model and the editor. The estimates
 * read their inputs from the editor's row and write the result back into it, started from a
 * field's menu action, by a change of an input field or for a new project. The widgets exist from
 * construction, but setModels must run before any of this has an effect.
 */
#include "projects/Projects.h"

#include "app/MySettings.h"
#include "dyno/DynoSetting.h"
#include "dyno/DynoSettings.h"
#include "lib/Globals.h"
#include "lib/Tools.h"
#include "lib/ui/AppColors.h"
#include "lib/ui/StyleSheetHelpers.h"
#include "projects/ProjectListModel.h"
#include "projects/ProjectPictureWidget.h"
#include "projects/ProjectToolHooks.h"
#include "projects/RunListModel.h"
#include "projects/TableEditor.h"
#include "widgets/sqlview/MySQLTableView.h"

#include <QAction>
#include <QDateTime>
#include <QDebug>
#include <QHeaderView>
#include <QInputDialog>
#include <QMainWindow>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

constexpr qint64 ProjectsMsPerHour = 3600000;

// Many fields carry long titles ("Correction standard", "Peak engine speed",
// "Customer e-mail"): each column starts as wide as its heading. A stored header
// state replaces these widths.
void widenColumnsToHeadings(MySQLTableView* view)
{
    // The header has no sections before the view has its model, so this must come after
    // setSqlModel. The larger of the two widths wins; a column is never made narrower.
    QHeaderView* header = view->tableView->horizontalHeader();
    for (int column = 0; column < header->count(); ++column)
        header->resizeSection(column, std::max(header->sectionSize(column), header->sectionSizeHint(column)));
}
// The efficiency dialog's lower bound: 0 % has no finite loss factor.
constexpr double ProjectsMinimumEfficiency = 0.1;

} // namespace

Projects::Projects(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("projects"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("splitter_projects"));
    splitter->setOpaqueResize(false);
    splitter->setChildrenCollapsible(false);
    outer->addWidget(splitter);

    projectsView = new MySQLTableView(splitter);
    projectsView->setObjectName(QStringLiteral("tableView_projects"));
    tabs = new QTabWidget(splitter);
    splitter->addWidget(projectsView);
    splitter->addWidget(tabs);

    runsView = new MySQLTableView(tabs);
    runsView->setObjectName(QStringLiteral("myTableView_runs"));
    tabs->addTab(runsView, tr("RUNS"));

    auto* dataPage = new QWidget(tabs);
    auto* dataLayout = new QVBoxLayout(dataPage);
    dataLayout->setContentsMargins(1, 1, 1, 1);
    unlockButton = new QPushButton(tr("This is an old project. Click to unlock editing"), dataPage);
    fillButton = new QPushButton(tr("Fill with online database"), dataPage);
    editor = new TableEditor(dataPage);
    activateButton = new QPushButton(tr("Activate project and switch to RUN tab"), dataPage);
    dataLayout->addWidget(unlockButton);
    dataLayout->addWidget(fillButton);
    dataLayout->addWidget(editor, 1);
    dataLayout->addWidget(activateButton);
    tabs->addTab(dataPage, tr("PROJECT DATA"));

    picture = new ProjectPictureWidget(tabs);
    tabs->addTab(picture, tr("PROJECT PICTURE"));

    setButtonColor(unlockButton, AppColors::amberBackground);
    unlockButton->hide();
    // Shown once the online subsystem has installed the vehicle database.
    fillButton->setVisible(ProjectToolHooks::hooks().vehicleDatabase.isSet());

    connect(unlockButton, &QPushButton::clicked, this, &Projects::slot_unlockProject);
    connect(fillButton, &QPushButton::clicked, this, &Projects::slot_fillFromDatabase);
    connect(activateButton, &QPushButton::clicked, this, &Projects::slot_activateCurrentProject);
    connect(projectsView, &MySQLTableView::signal_selectionChanged, this, &Projects::slot_setDisplayedRow);

    // An estimate whose dialog this program does not link is shown disabled.
    auto addAction = [this](const QString& text, void (Projects::*slot)(), int fieldId, bool available = true) {
        auto* action = new QAction(text, this);
        action->setEnabled(available);
        connect(action, &QAction::triggered, this, slot);
        editor->addFieldAction(fieldId, action);
    };
    const ProjectToolHooks::Hooks& tools = ProjectToolHooks::hooks();
    addAction(tr("Set estimate from engine information"), &Projects::slot_engineInertiaWizard,
              ProjectField_engineInertia);
    addAction(tr("Set from wheel size"), &Projects::slot_wheelDiameterWizard, ProjectField_wheelDiameter,
              tools.wheelDiameterDialog.isSet());
    addAction(tr("Set estimate from wheel size"), &Projects::slot_drivetrainInertiaWizard,
              ProjectField_drivetrainInertia, tools.drivetrainInertiaDialog.isSet());
    addAction(tr("Set from efficiency"), &Projects::slot_lossFromLoadFactorFromEfficiency,
              ProjectField_lossFromLoadFactor);
    addAction(tr("Set estimate from gearbox type"), &Projects::slot_lossFromLoadFactorWizard,
              ProjectField_lossFromLoadFactor);
    addAction(tr("Calculate engine factor"), &Projects::slot_engineFactorWizard, ProjectField_engineCorrectionFactor,
              tools.engineFactorDialog.isSet());

    MySettings::instance().bindSplitter(splitter);
}

// ---- pure estimates ------------------------------------------------------------

bool Projects::isRecent(qint64 lastAccessMs, qint64 nowMs)
{
    // Whole hours only: the division drops the rest, so a project stays recent until a full hour
    // beyond RecentHours has passed. A time slightly in the future also counts as recent.
    const qint64 ageHours = (nowMs - lastAccessMs) / ProjectsMsPerHour;
    return ageHours <= RecentHours;
}

// The checks run in the order cycle, fuel, configuration, and the first that fails supplies the
// message; error may be null. A displacement of 0 is not refused and gives an inertia of 0.
std::optional<double> Projects::estimateEngineInertia(int vehicleType, int engineCycle, int cylinderCount,
                                                      double displacementM3, int fuelType, int configuration,
                                                      QString* error)
{
    // Motorcycle, kart and ATV engines are light for their size.
    const double vehicleFactor = (vehicleType == 3 || vehicleType == 6 || vehicleType == 7) ? 0.2 : 1.0;
    double cycleFactor = 0;
    if (engineCycle == 0) {
        cycleFactor = 1;
    } else if (engineCycle == 1) {
        cycleFactor = 2;
    } else {
        if (error)
            *error = tr("This engine cycle is not supported for inertia estimation");
        return std::nullopt;
    }
    double fuelFactor = 1.0;
    if (fuelType == 2 || fuelType == 3) {
        fuelFactor = 1.2;
    } else if (fuelType == 7) {
        if (error)
            *error = tr("Electric engine is not supported for inertia estimation");
        return std::nullopt;
    }
    if (configuration == 5 || configuration == 6) {
        if (error)
            *error = tr("This engine configuration is not supported for inertia estimation");
        return std::nullopt;
    }
    // The exponent sets how strongly displacement counts. With one cylinder, doubling it doubles
    // the inertia; with an exponent of 0.4 it adds only about 32 %. Counts without a case,
    // including 0 and everything above 4, use 0.3.
    double exponent = 0.3;
    switch (cylinderCount) {
    case 1:
        exponent = 1.0;
        break;
    case 2:
        exponent = 0.4;
        break;
    case 3:
        exponent = 0.24;
        break;
    case 4:
        exponent = engineCycle == 1 ? 0.37 : 0.4;
        break;
    default:
        break;
    }
    // The displacement is converted from cubic metres to litres first. Example: 0.002 m³, four
    // cylinders, engineCycle 1, all other factors 1: 2^0.37 = 1.292, times 0.007, times 2, times
    // (4 + 4) gives about 0.145.
    return std::pow(displacementM3 * 1000.0, exponent) * 0.007 * vehicleFactor * cycleFactor * (cylinderCount + 4)
        * fuelFactor;
}

// The share for the driven wheels is added only for gearbox types 0 to 2; the other listed types
// have a fixed total. Example: driveWheels 2 with gearboxType 1 gives 0.04 + 0.08 = 0.12. A type
// without a case gives 0, whatever the driven wheels are.
double Projects::lossFactorForGearbox(int driveWheels, int gearboxType)
{
    double drive = 0;
    if (driveWheels == 1)
        drive = 0.02;
    else if (driveWheels == 2 || driveWheels == 3)
        drive = 0.04;
    switch (gearboxType) {
    case 0:
        return drive + 0.04;
    case 1:
        return drive + 0.08;
    case 2:
        return drive + 0.14;
    case 5:
        return 0.06;
    case 6:
        return 0.05;
    case 7:
        return 0.02;
    case 8:
        return 0.04;
    case 9:
        return 0.06;
    case 10:
        return 0.08;
    case 11:
        return 0.1;
    default:
        return 0;
    }
}

// The loss is relative to the power that arrives, not to the power put in: 80 % efficiency gives 1
// / 0.8 - 1 = 0.25, and 100 % gives 0. The caller must keep 0 % out.
double Projects::lossFactorFromEfficiency(double efficiencyPercent)
{
    return 1.0 / (efficiencyPercent / 100.0) - 1.0;
}

// ---- models --------------------------------------------------------------------

void Projects::setModels(ProjectListModel* projects, RunListModel* runs)
{
    // Call this once with both models: a second call would connect the signals again and run their
    // handlers twice. With either one null nothing is wired, and the slots return early on the
    // missing model.
    if (!projects || !runs)
        return;
    projectModel = projects;
    connect(projectModel, &ProjectListModel::signal_newProjectCreated, this, &Projects::slot_newProjectCreated);
    // The row in the signal is not needed. The new row has been selected by then, so the estimates
    // find it through the editor.
    connect(projectModel, &ProjectListModel::signal_newProjectRowReady, this,
            [this](int) { updateEstimatesForNewProject(); });
    connect(projectModel, &ProjectListModel::signal_showRunsPage, this, [this] { tabs->setCurrentIndex(0); });
    runModel = runs;
    // A filter still set could hide a run that has just been added.
    connect(runModel, &QAbstractItemModel::rowsInserted, runsView, &MySQLTableView::slot_clearFilters);

    projectsView->setSqlModel(projectModel);
    widenColumnsToHeadings(projectsView);
    projectModel->setView(projectsView);
    connect(projectsView, &MySQLTableView::signal_doubleClicked, projectModel,
            &ProjectListModel::slot_setActiveProjectByRow);
    editor->setModel(projectModel);
    runsView->setSqlModel(runModel);
    widenColumnsToHeadings(runsView);

    // One action serves both fields, since the loss factor depends on both. The model triggers it
    // when either changes in the row the editor shows.
    auto* gearboxAction = new QAction(this);
    connect(gearboxAction, &QAction::triggered, this, &Projects::slot_gearboxListener);
    projectModel->setFieldAction(ProjectField_driveWheels, gearboxAction);
    projectModel->setFieldAction(ProjectField_gearboxType, gearboxAction);
    auto* engineAction = new QAction(this);
    connect(engineAction, &QAction::triggered, this, &Projects::slot_engineInertiaUpdateListener);
    // These are the six inputs of estimateEngineInertia. The inertia itself must stay out of the
    // list, or writing the result would start the estimate again.
    for (ProjectListFieldId id :
         {ProjectField_engineCycle, ProjectField_cylinderCount, ProjectField_displacement, ProjectField_engineFuelType,
          ProjectField_engineConfiguration, ProjectField_vehicleType})
        projectModel->setFieldAction(id, engineAction);

    connect(projectModel, &QAbstractItemModel::dataChanged, this, &Projects::slot_updateEssentialFieldsInEditor);
    // Starts with no project shown, which disables the buttons and the run table until a row is
    // selected.
    slot_setDisplayedRow(-1);
}

bool Projects::settingChecked(const QString& checkBoxName)
{
    // Default on.
    return MySettings::instance().checkBoxChecked(mainWindow, checkBoxName, true);
}

void Projects::restoreLastProject()
{
    setModels(projectListModel, runListModel);
    MySettings& settings = MySettings::instance();
    // Comes after setModels, so the columns exist and a stored header state is applied over the
    // heading widths, not the other way round.
    settings.bindTableView(projectsView);
    settings.bindTableView(runsView);
    if (projectModel && settingChecked(QStringLiteral("checkBox_settings_activateLastProject"))) {
        // Stays false when no id was ever stored or the value is not a number; no project is
        // activated then.
        bool ok = false;
        const int id = settings.value(QStringLiteral("UISettings/lastProjectId")).toInt(&ok);
        if (ok)
            projectModel->slot_setCurrentProjectById(id);
        // The project the user worked on comes back with its runs, ready to open.
        const int row = projectModel->getActiveProjectRow();
        // Negative when no project became active, for example because its id is no longer in the
        // table.
        if (row >= 0) {
            projectsView->selectRow(row);
            // Normally selecting the row already brings it into the editor through the selection
            // signal; this covers the case where that did not happen.
            if (editor->getRow() != row) // filtered out of the table
                slot_setDisplayedRow(row);
        }
    }
}

// Empty before the models are set, which differs from -1: there the models exist but no project is
// active.
std::optional<int> Projects::lastProjectId() const
{
    if (!projectModel)
        return std::nullopt;
    return projectModel->getActiveProjectId();
}

// Obeys the same two settings as the listeners for field changes, so switching one off also keeps
// the estimate away from new projects.
void Projects::updateEstimatesForNewProject()
{
    if (settingChecked(QStringLiteral("checkBox_settings_updateDTLossFactorOnGearboxChange")))
        slot_lossFromLoadFactorWizard();
    if (settingChecked(QStringLiteral("checkBox_settings_updateEngineInertiaOnDisplacementChange")))
        slot_engineInertiaWizard();
}

// ---- shown project -------------------------------------------------------------

void Projects::slot_setDisplayedRow(int row)
{
    if (!projectModel || !runModel)
        return;
    // Without a row, -1 goes to the run model and the picture in place of an id, which clears
    // whatever the previous project left there.
    if (row < 0) {
        runModel->showProjectRuns(-1);
        picture->setProjectId(-1);
        activateButton->setEnabled(false);
        fillButton->setEnabled(false);
        unlockButton->hide();
    } else {
        const int id = projectModel->dataRawByRowAndId(row, ProjectField_id).toInt();
        const qint64 lastAccess = projectModel->dataRawByRowAndId(row, ProjectField_lastAccessTimestamp).toLongLong();
        // The lock is not stored anywhere. It follows from the age of the last access each time a
        // row is shown, and it decides on editing, activating and filling together.
        const bool recent = isRecent(lastAccess, QDateTime::currentMSecsSinceEpoch());
        fillButton->setEnabled(recent);
        activateButton->setEnabled(recent);
        editor->setEditingEnabled(recent);
        unlockButton->setVisible(!recent);
        runModel->showProjectRuns(id);
        picture->setProjectId(id);
    }
    // The model needs the row as well, because it triggers the field actions only for changes in
    // the row the editor shows.
    projectModel->setEditorRow(row);
    editor->slot_setRow(row);
    // Has to follow slot_setRow, since it asks the editor for its row.
    slot_updateEssentialFieldsInEditor();
    runsView->setEnabled(row >= 0);
}

void Projects::slot_unlockProject()
{
    const int row = editor->getRow();
    if (row < 0 || !projectModel)
        return;
    // Unlocking means setting the last access to now. Showing the row again then finds an age of 0
    // hours, which enables the editor and hides the button.
    projectModel->setDataRawByRowAndId(row, ProjectField_lastAccessTimestamp,
                                       QVariant(QDateTime::currentMSecsSinceEpoch()));
    slot_setDisplayedRow(row);
}

void Projects::slot_activateCurrentProject()
{
    // The same model slot that a double click in the table calls, so both ways of activating
    // behave alike.
    if (projectModel && editor->getRow() >= 0)
        projectModel->slot_setActiveProjectByRow(editor->getRow());
}

void Projects::slot_newProjectCreated()
{
    // The filters go first, as they could keep the new row out of the table.
    projectsView->slot_clearFilters();
    // Page 1 is PROJECT DATA and page 0 is RUNS, by the order of the addTab calls in the
    // constructor. Adding a page in front of them means changing the numbers here and in
    // setModels.
    tabs->setCurrentIndex(1);
}

void Projects::slot_updateEssentialFieldsInEditor()
{
    // Runs on every dataChanged of the project model, whichever row changed, so nothing here may
    // write to the model or it would call itself again.
    if (projectModel && editor->getRow() >= 0)
        editor->highlightEssentialFields(projectModel->getEssentialFieldIds(editor->getRow()));
}

void Projects::slot_gearboxListener()
{
    if (settingChecked(QStringLiteral("checkBox_settings_updateDTLossFactorOnGearboxChange")))
        slot_lossFromLoadFactorWizard();
}

void Projects::slot_engineInertiaUpdateListener()
{
    if (settingChecked(QStringLiteral("checkBox_settings_updateEngineInertiaOnDisplacementChange")))
        slot_engineInertiaWizard();
}

void Projects::slot_fillFromDatabase()
{
    ProjectToolHooks::fillFromVehicleDatabase(editor, this);
}

// ---- estimates -----------------------------------------------------------------

QVariant Projects::rowValue(int fieldId) const
{
    // An invalid value converts to 0, which is a valid code for several fields. The estimates
    // therefore check the model and the row before they read.
    return projectModel ? projectModel->dataRawByRowAndId(editor->getRow(), fieldId) : QVariant();
}

void Projects::writeRowValue(int fieldId, const QVariant& value)
{
    if (projectModel)
        projectModel->setDataRawByRowAndId(editor->getRow(), fieldId, value);
}

// Returns -1 when the settings object, the declaration or the setting itself is missing, so
// callers can compare the result without checks of their own.
int Projects::dynoType() const
{
    if (dynoSettings)
        dynoSettings->declareIfNeeded();
    if (!dynoSettings || !dynoSettings->isDeclared(IdDynoType))
        return -1;
    DynoSetting* setting = dynoSettings->getSetting(IdDynoType, 0);
    return setting ? setting->getValue().toInt() : -1;
}

void Projects::slot_engineInertiaWizard()
{
    if (!projectModel || editor->getRow() < 0)
        return;
    QString error;
    const std::optional<double> inertia = estimateEngineInertia(
        rowValue(ProjectField_vehicleType).toInt(), rowValue(ProjectField_engineCycle).toInt(),
        rowValue(ProjectField_cylinderCount).toInt(), rowValue(ProjectField_displacement).toDouble(),
        rowValue(ProjectField_engineFuelType).toInt(), rowValue(ProjectField_engineConfiguration).toInt(), &error);
    // A refusal leaves the stored inertia unchanged. The message also appears when the estimate
    // started by itself: choosing fuel type 7 in the editor shows it while the automatic update is
    // on.
    if (!inertia) {
        showError(error, this);
        return;
    }
    writeRowValue(ProjectField_engineInertia, *inertia);
}

void Projects::slot_lossFromLoadFactorWizard()
{
    if (!projectModel || editor->getRow() < 0)
        return;
    // Replaces whatever was stored, including a value typed in by hand. A gearbox type without a
    // case writes 0.
    writeRowValue(
        ProjectField_lossFromLoadFactor,
        lossFactorForGearbox(rowValue(ProjectField_driveWheels).toInt(), rowValue(ProjectField_gearboxType).toInt()));
}

void Projects::slot_lossFromLoadFactorFromEfficiency()
{
    if (!projectModel || editor->getRow() < 0)
        return;
    const double factor = rowValue(ProjectField_lossFromLoadFactor).toDouble();
    // Turns the stored factor back into an efficiency, the inverse of lossFactorFromEfficiency:
    // 0.25 offers 100 / 1.25 = 80 %, and 0 offers 100 %. The bounds keep the offer inside the
    // dialog's range even for a negative factor.
    const double offered = qBound(ProjectsMinimumEfficiency, 100.0 / (factor + 1.0), 100.0);
    bool ok = false;
    // The lower bound of 0.1 % caps the factor at 1 / 0.001 - 1 = 999.
    const double efficiency
        = QInputDialog::getDouble(this, tr("Set loss factor from efficiency"), tr("Efficiency [%]"), offered,
                                  ProjectsMinimumEfficiency, 100, 1, &ok, Qt::WindowFlags(), 1);
    if (!ok)
        return;
    writeRowValue(ProjectField_lossFromLoadFactor, lossFactorFromEfficiency(efficiency));
}

void Projects::slot_drivetrainInertiaWizard()
{
    // Checked before the row, so the user learns why nothing happens even when no project is
    // selected.
    if (dynoType() != DynoTypeRoller) {
        showInfo(tr("Drivetrain inertia estimation from wheel size can only be done for roller dyno"), this);
        return;
    }
    if (!projectModel || editor->getRow() < 0)
        return;
    // Tests whether there is a result, not its size: a result of 0 is still written, while a
    // rejected dialog leaves the field as it was.
    if (const std::optional<double> inertia = ProjectToolHooks::drivetrainInertia(
            rowValue(ProjectField_vehicleType).toInt(), rowValue(ProjectField_id).toInt(), this))
        writeRowValue(ProjectField_drivetrainInertia, *inertia);
}

void Projects::slot_wheelDiameterWizard()
{
    // The counterpart of the roller check above: the diameter is asked for only on a hub dyno.
    if (dynoType() != DynoTypeHub) {
        showInfo(tr("Wheel diameter setting has effect only in hub dyno"), this);
        return;
    }
    if (!projectModel || editor->getRow() < 0)
        return;
    if (const std::optional<double> diameter = ProjectToolHooks::wheelDiameter(this))
        writeRowValue(ProjectField_wheelDiameter, *diameter);
}

void Projects::slot_engineFactorWizard()
{
    // Unlike the two dialogs above, this one does not depend on the dyno type; a selected project
    // is enough.
    if (!projectModel || editor->getRow() < 0)
        return;
    if (const std::optional<double> factor = ProjectToolHooks::engineFactor(this))
        writeRowValue(ProjectField_engineCorrectionFactor, *factor);
}
