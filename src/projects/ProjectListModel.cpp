/*
 * Holds the table of projects and the one project that is active. The constructor declares the
 * fields, creates or extends the table and opens it; afterwards edits pass through setData(),
 * which announces them to listeners and triggers the action tied to a field of the editor's row.
 * New, duplicated, deleted and imported projects are written with SQL or field by field and
 * followed by a select(), which may move rows, so ids rather than row numbers are carried across
 * it. Peak values and run counts are gathered from the run table by a delayed statistics pass.
 */
#include "projects/ProjectListModel.h"

#include "app/MySettings.h"
#include "app/paths/PathSaver.h"
#include "dyno/DynoSetting.h"
#include "dyno/DynoSettings.h"
#include "lib/Globals.h"
#include "lib/Tools.h"
#include "lib/ui/AppColors.h"
#include "projects/AnalyzeRunsHook.h"
#include "projects/RunFileRemoval.h"
#include "projects/RunListModel.h"
#include "runs/OpenedRunsManager.h"
#include "runs/RunData.h"
#include "runs/RunFile.h"
#include "widgets/dialogs/ProjectDeleteDialog.h"
#include "widgets/menu/MyMenu.h"
#include "widgets/sqlview/MySQLTableView.h"
#include "widgets/statusbar/ProgressWidget.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFont>
#include <QIcon>
#include <QMainWindow>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <algorithm>
#include <map>

// The destructor resets this pointer when it refers to the model being destroyed; the constructor
// does not set it.
ProjectListModel* projectListModel = nullptr;

namespace {

// Texts are kept untranslated because the table is static; the constructor translates them when it
// registers the fields.
struct ProjectFieldText_t
{
    const char* title;
    const char* description;
    // Index of one of the four groups registered by the constructor, or -1 for the measured peaks
    // and the OBD PID groups, which belong to none.
    int group;
    int decimals;
};

// Titles, descriptions, groups and decimals by field id; keys, kinds and flags
// are the shared catalogue's.
const ProjectFieldText_t projectFieldTexts[ProjectField_COUNT] = {
    {QT_TRANSLATE_NOOP("ProjectListModel", "DB ID"), QT_TRANSLATE_NOOP("ProjectListModel", "Database entry ID"), 0, 0},
    {"\u2691", QT_TRANSLATE_NOOP("ProjectListModel", "Marked favourite"), 0, 0},
    {QT_TRANSLATE_NOOP("ProjectListModel", "Created"), QT_TRANSLATE_NOOP("ProjectListModel", "Creation timestamp"), 0,
     0},
    {QT_TRANSLATE_NOOP("ProjectListModel", "Last run"), QT_TRANSLATE_NOOP("ProjectListModel", "Last run timestamp"), 0,
     0},
    {QT_TRANSLATE_NOOP("ProjectListModel", "Last access"),
     QT_TRANSLATE_NOOP("ProjectListModel", "Last access timestamp"), 0, 0},
    {QT_TRANSLATE_NOOP("ProjectListModel", "Customer"), QT_TRANSLATE_NOOP("ProjectListModel", "Customer name"), 0, 0},
    {QT_TRANSLATE_NOOP("ProjectListModel", "Runs"), QT_TRANSLATE_NOOP("ProjectListModel", "Run count"), 0, 0},
    {QT_TRANSLATE_NOOP("ProjectListModel", "Vehicle ID"),
     QT_TRANSLATE_NOOP("ProjectListModel", "Vehicle registration number, etc."), 0, 0},
    {QT_TRANSLATE_NOOP("ProjectListModel", "Project name"), QT_TRANSLATE_NOOP("ProjectListModel", "Project name"), 0,
     0},
    {QT_TRANSLATE_NOOP("ProjectListModel", "Type"), QT_TRANSLATE_NOOP("ProjectListModel", "Vehicle type"), 1, 0},
    {QT_TRANSLATE_NOOP("ProjectListModel", "Brand"), QT_TRANSLATE_NOOP("ProjectListModel", "Vehicle brand"), 1, 0},
    {QT_TRANSLATE_NOOP("ProjectListModel", "Model"), QT_TRANSLATE_NOOP("ProjectListModel", "Vehicle model"), 1, 0},
    {QT_TRANSLATE_NOOP("ProjectListModel", "Series"), QT_TRANSLATE_NOOP("ProjectListModel", "Vehicle series"), 1, 0},
    {QT_TRANSLATE_NOOP("ProjectListModel", "Year"), QT_TRANSLATE_NOOP("ProjectListModel", "Production year"), 1, 0},
    {QT_TRANSLATE_NOOP("ProjectListModel", "Mass"), QT_TRANSLATE_NOOP("ProjectListModel", "Vehicle mass"), 1, 0},
    {QT_TRANSLATE_NOOP("ProjectListModel", "Fr. area"), QT_TRANSLATE_NOOP("ProjectListModel", "Vehicle frontal area"),
     1, 0},
    {QT_TRANSLATE_NOOP("ProjectListModel", "Cx"), QT_TRANSLATE_NOOP("ProjectListModel", "Aerodynamic drag coefficient"),
     1, 0},
    {QT_TRANSLATE_NOOP("ProjectListModel", "Drive"), QT_TRANSLATE_NOOP("ProjectListModel", "Drive wheels"), 1, 0},
    {QT_TRANSLATE_NOOP("ProjectListModel", "Wheelbase"), QT_TRANSLATE_NOOP("ProjectListModel", "Wheelbase"), 1, 0},
    {QT_TRANSLATE_NOOP("ProjectListModel", "F. track"), QT_TRANSLATE_NOOP("ProjectListModel", "Front track"), 1, 0},
    {QT_TRANSLATE_NOOP("ProjectListModel", "R. track"), QT_TRANSLATE_NOOP("ProjectListModel", "Rear track"), 1, 0},
    {QT_TRANSLATE_NOOP("ProjectListModel", "Engine code"), QT_TRANSLATE_NOOP("ProjectListModel", "Engine codename"), 2,
     0},
    {QT_TRANSLATE_NOOP("ProjectListModel", "Fuel"), QT_TRANSLATE_NOOP("ProjectListModel", "Engine fuel type"), 2, 0},
    {QT_TRANSLATE_NOOP("ProjectListModel", "Boost"), QT_TRANSLATE_NOOP("ProjectListModel", "Engine boost type"), 2, 0},
    {QT_TRANSLATE_NOOP("ProjectListModel", "Eng. layout"),
     QT_TRANSLATE_NOOP("ProjectListModel", "Engine cylinder layout"), 2, 0},
    {QT_TRANSLATE_NOOP("ProjectListModel", "Disp."), QT_TRANSLATE_NOOP("ProjectListModel", "Engine displacement"), 2,
     0},
    {QT_TRANSLATE_NOOP("ProjectListModel", "Cyl."), QT_TRANSLATE_NOOP("ProjectListModel", "Cylinder count"), 2, 0},
    {QT_TRANSLATE_NOOP("ProjectListModel", "Valves"), QT_TRANSLATE_NOOP("ProjectListModel", "Valve count"), 2, 0},
    {QT_TRANSLATE_NOOP("ProjectListModel", "CR"), QT_TRANSLATE_NOOP("ProjectListModel", "Compression ratio"), 2, 0},
    {QT_TRANSLATE_NOOP("ProjectListModel", "Bore"), QT_TRANSLATE_NOOP("ProjectListModel", "Cylinder bore"), 2, 0},
    {QT_TRANSLATE_NOOP("ProjectListModel", "Stroke"), QT_TRANSLATE_NOOP("ProjectListModel", "Piston stroke"), 2, 0},
    {QT_TRANSLATE_NOOP("ProjectListModel", "Gearbox"), QT_TRANSLATE_NOOP("ProjectListModel", "Gearbox type"), 2, 0},
    {QT_TRANSLATE_NOOP("ProjectListModel", "Gears"), QT_TRANSLATE_NOOP("ProjectListModel", "Gear count"), 2, 0},
    {QT_TRANSLATE_NOOP("ProjectListModel", "Eng. inertia"),
     QT_TRANSLATE_NOOP("ProjectListModel",
                       "Engine-to-clutch elements moment of inertia.\nRight click for wizard.\n"
                       "Estimation depends on:\n-Vehicle type\n-Engine cycle\n-Cylinder count\n"
                       "-Displacement\n-Fuel type"),
     3, 0},
    {QT_TRANSLATE_NOOP("ProjectListModel", "DT inertia"),
     QT_TRANSLATE_NOOP("ProjectListModel", "Drivetrain inertia transferred to roller shaft.\nRight click for wizard."),
     3, 0},
    {QT_TRANSLATE_NOOP("ProjectListModel", "Stock power"),
     QT_TRANSLATE_NOOP("ProjectListModel", "Peak stock engine power"), 2, 0},
    {QT_TRANSLATE_NOOP("ProjectListModel", "Stock power @"),
     QT_TRANSLATE_NOOP("ProjectListModel", "Peak stock power engine speed"), 2, 0},
    {QT_TRANSLATE_NOOP("ProjectListModel", "Stock torque"),
     QT_TRANSLATE_NOOP("ProjectListModel", "Peak stock engine torque"), 2, 0},
    {QT_TRANSLATE_NOOP("ProjectListModel", "Stock torque @"),
     QT_TRANSLATE_NOOP("ProjectListModel", "Peak stock torque engine speed"), 2, 0},
    {QT_TRANSLATE_NOOP("ProjectListModel", "Engine power"),
     QT_TRANSLATE_NOOP("ProjectListModel", "Peak measured engine power"), -1, 0},
    {QT_TRANSLATE_NOOP("ProjectListModel", "Engine power @"),
     QT_TRANSLATE_NOOP("ProjectListModel", "Peak measured engine power engine speed"), -1, 0},
    {QT_TRANSLATE_NOOP("ProjectListModel", "Engine torque"),
     QT_TRANSLATE_NOOP("ProjectListModel", "Peak measured engine torque"), -1, 0},
    {QT_TRANSLATE_NOOP("ProjectListModel", "Engine torque @"),
     QT_TRANSLATE_NOOP("ProjectListModel", "Peak measured engine torque engine speed"), -1, 0},
    {QT_TRANSLATE_NOOP("ProjectListModel", "Wheel power"),
     QT_TRANSLATE_NOOP("ProjectListModel", "Peak measured power on wheels"), -1, 0},
    {QT_TRANSLATE_NOOP("ProjectListModel", "Wheel power @"),
     QT_TRANSLATE_NOOP("ProjectListModel", "Peak measured power on wheels engine speed"), -1, 0},
    {QT_TRANSLATE_NOOP("ProjectListModel", "Peak road speed"), QT_TRANSLATE_NOOP("ProjectListModel", "Peak road speed"),
     -1, 0},
    {QT_TRANSLATE_NOOP("ProjectListModel", "Peak engine speed"),
     QT_TRANSLATE_NOOP("ProjectListModel", "Peak engine speed"), -1, 0},
    {QT_TRANSLATE_NOOP("ProjectListModel", "Description"), QT_TRANSLATE_NOOP("ProjectListModel", "Project description"),
     0, 0},
    {QT_TRANSLATE_NOOP("ProjectListModel", "DT loss factor"),
     QT_TRANSLATE_NOOP("ProjectListModel",
                       "Power loss resulting from drivetrain efficiency.\nSuggested values:\n"
                       "Manual gearbox FWD: 2-4%\nManual gearbox RWD/AWD: 3-15%\n"
                       "Mechanical CVT: 13-20%\nHydrokinetic gearbox: 7-20%\n"
                       "Motorcycle with chain drive: 5%-10%\nMotorcycle with belt drive: 5%-8%\n"
                       "Motorcycle with shaft drive: 5%-25%"),
     3, 0},
    {QT_TRANSLATE_NOOP("ProjectListModel", "Eng. efficiency"),
     QT_TRANSLATE_NOOP("ProjectListModel",
                       "Engine mechanical efficiency for power correction.\n"
                       "Typically 85% and in 70%-90% range.\nRead more in SAE J1349"),
     3, 0},
    {QT_TRANSLATE_NOOP("ProjectListModel", "Eng. corr. factor"),
     QT_TRANSLATE_NOOP("ProjectListModel",
                       "Engine power correction factor. 0.2-1.2 range.\n"
                       "Use right click for wizard.\nRead more in SAE J1349"),
     3, 2},
    {QT_TRANSLATE_NOOP("ProjectListModel", "OBD PID groups"), "", -1, 0},
    {QT_TRANSLATE_NOOP("ProjectListModel", "Eng. cycle"), "", 2, 0},
    {QT_TRANSLATE_NOOP("ProjectListModel", "Wheel dia."),
     QT_TRANSLATE_NOOP("ProjectListModel", "Wheel diameter for hub dyno.\nUse non 0 value to override dyno settings"),
     3, 2},
    {QT_TRANSLATE_NOOP("ProjectListModel", "Run distance"), QT_TRANSLATE_NOOP("ProjectListModel", "Run distance"), 0,
     0},
    {QT_TRANSLATE_NOOP("ProjectListModel", "Customer e-mail"), QT_TRANSLATE_NOOP("ProjectListModel", "Customer e-mail"),
     0, 0},
    {QT_TRANSLATE_NOOP("ProjectListModel", "Trim"), QT_TRANSLATE_NOOP("ProjectListModel", "Vehicle trim"), 1, 0},
    {QT_TRANSLATE_NOOP("ProjectListModel", "Ignore coastdown errors"),
     QT_TRANSLATE_NOOP("ProjectListModel", "If checked, abrupt loss power changes in coastdown will be ignored"), 3, 0},
};

// Values a new project starts with; newProject() stores them for the fields flagged as user
// fields. For the enumerated fields the number is a position in the label lists of the
// constructor: gearbox 4 is "None" and engine cycle 1 is "Four-stroke". A null variant is stored
// as SQL NULL.
QVariant projectFieldDefault(int fieldId)
{
    switch (fieldId) {
    case ProjectField_gearboxType:
        return 4;
    case ProjectField_engineEfficiency:
        return 0.85;
    case ProjectField_engineCorrectionFactor:
        return 1;
    case ProjectField_engineCycle:
        return 1;
    case ProjectField_wheelDiameter:
        return 0.6;
    default:
        return QVariant();
    }
}

// Columns appended after the first release, with the value old rows take.
const struct
{
    // A field id is also the column position and a new column goes to the end of the table, so
    // these entries have to stay in ascending id order, with later ones appended.
    int fieldId;
    // Value for rows that existed before the column did, which may differ from that of a new
    // project: an old row gets wheel diameter 0, which leaves the dyno settings in force, while
    // projectFieldDefault() gives 0.6.
    const char* defaultText;
} addedProjectColumns[] = {
    {ProjectField_lossFromLoadFactor, "0"},
    {ProjectField_engineEfficiency, "0.85"},
    {ProjectField_engineCorrectionFactor, "1"},
    {ProjectField_obdPidGroups, ""},
    {ProjectField_engineCycle, "1"},
    {ProjectField_wheelDiameter, "0"},
    {ProjectField_runDistance, "0"},
    {ProjectField_customerEmail, ""},
    {ProjectField_trim, ""},
    {ProjectField_ignoreCoastdownErrors, "0"},
};

// The context must be the one used in the QT_TRANSLATE_NOOP marks; with another one the lookup
// finds nothing and the English text comes back.
QString projectText(const char* text)
{
    return QCoreApplication::translate("ProjectListModel", text);
}

// Keeps the order of the texts, on which the stored enumeration values depend. The translation
// happens once, so a language change afterwards does not reach the lists.
QStringList translatedList(std::initializer_list<const char*> texts)
{
    QStringList list;
    for (const char* t : texts)
        list.append(projectText(t));
    return list;
}

// Fields whose change in the active project makes setData() emit signal_activeProjectChanged. A
// change of any other field is announced by signal_projectDataChanged alone.
bool announcesActiveProjectChange(int fieldId)
{
    switch (fieldId) {
    case ProjectField_vehicleId:
    case ProjectField_projectName:
    case ProjectField_mass:
    case ProjectField_displacement:
    case ProjectField_cylinderCount:
    case ProjectField_engineInertia:
    case ProjectField_drivetrainInertia:
    case ProjectField_lossFromLoadFactor:
        return true;
    default:
        return false;
    }
}

} // namespace

QDebug operator<<(QDebug debug, ProjectListFieldId fieldId)
{
    const QString key = RunFieldCatalogue::projectFieldKey(fieldId);
    // Restores the caller's quoting and spacing when the function returns, so noquote() does not
    // leak into the rest of the debug line.
    QDebugStateSaver saver(debug);
    debug.noquote() << (key.isEmpty() ? QString::number(int(fieldId)) : key);
    return debug;
}

// The order matters: the fields are declared first, then the table is created and given its later
// columns, and only then is it opened, because its columns must follow the catalogue or writes are
// refused.
ProjectListModel::ProjectListModel(QWidget* parent, const QSqlDatabase& database)
    : CustomSqlTableModel(parent, database)
{
    statsTimer = new QTimer(this);
    // Single shot and restarted by each request, so a burst of changes ends in one statistics
    // pass.
    statsTimer->setSingleShot(true);
    connect(statsTimer, &QTimer::timeout, this, &ProjectListModel::slot_updateProjectsStats);

    // In these lists the position of a label is the value stored in the database. Inserting or
    // reordering labels would change the meaning of existing rows, so a new label belongs at the
    // end.
    enumLabelLists.insert(
        ProjectField_vehicleType,
        new QStringList(translatedList(
            {QT_TRANSLATE_NOOP("ProjectListModel", "Engine"), QT_TRANSLATE_NOOP("ProjectListModel", "Car"),
             QT_TRANSLATE_NOOP("ProjectListModel", "Truck"), QT_TRANSLATE_NOOP("ProjectListModel", "Motorcycle"),
             QT_TRANSLATE_NOOP("ProjectListModel", "Tractor"), QT_TRANSLATE_NOOP("ProjectListModel", "Boat"),
             QT_TRANSLATE_NOOP("ProjectListModel", "Kart"), QT_TRANSLATE_NOOP("ProjectListModel", "ATV")})));
    // Positions are also tested as numbers elsewhere: 2 and 3, the two diesel entries, in
    // engineTypeFromFuelAndBoost() and 7, "Electric", in essentialFieldsFor().
    enumLabelLists.insert(
        ProjectField_engineFuelType,
        new QStringList(translatedList(
            {QT_TRANSLATE_NOOP("ProjectListModel", "Gasoline"),
             QT_TRANSLATE_NOOP("ProjectListModel", "Gasoline hybrid"), QT_TRANSLATE_NOOP("ProjectListModel", "Diesel"),
             QT_TRANSLATE_NOOP("ProjectListModel", "Diesel hybrid"),
             QT_TRANSLATE_NOOP("ProjectListModel", "Ethanol mix"), QT_TRANSLATE_NOOP("ProjectListModel", "LPG"),
             QT_TRANSLATE_NOOP("ProjectListModel", "CNG"), QT_TRANSLATE_NOOP("ProjectListModel", "Electric"),
             QT_TRANSLATE_NOOP("ProjectListModel", "Methanol"),
             QT_TRANSLATE_NOOP("ProjectListModel", "Methanol / Nitromethane")})));
    // Positions 1 and 2, "Turbo" and "Compressor", are tested in engineTypeFromFuelAndBoost().
    enumLabelLists.insert(
        ProjectField_engineBoostType,
        new QStringList(translatedList(
            {QT_TRANSLATE_NOOP("ProjectListModel", "NA"), QT_TRANSLATE_NOOP("ProjectListModel", "Turbo"),
             QT_TRANSLATE_NOOP("ProjectListModel", "Compressor"), QT_TRANSLATE_NOOP("ProjectListModel", "Other")})));
    // Position 4, "None", is what projectFieldDefault() gives a new project. The motorcycle shaft
    // stands apart from the chain and the belt because moving it would renumber the custom
    // entries.
    enumLabelLists.insert(
        ProjectField_gearboxType,
        new QStringList(translatedList(
            {QT_TRANSLATE_NOOP("ProjectListModel", "Manual or AMT"),
             QT_TRANSLATE_NOOP("ProjectListModel", "Torque converter w/o lockup"),
             QT_TRANSLATE_NOOP("ProjectListModel", "Mechanical CVT"), QT_TRANSLATE_NOOP("ProjectListModel", "Other"),
             QT_TRANSLATE_NOOP("ProjectListModel", "None"), QT_TRANSLATE_NOOP("ProjectListModel", "Motorcycle chain"),
             QT_TRANSLATE_NOOP("ProjectListModel", "Motorcycle belt"),
             QT_TRANSLATE_NOOP("ProjectListModel", "Custom 1 gear pair"),
             QT_TRANSLATE_NOOP("ProjectListModel", "Custom 2 gear pairs"),
             QT_TRANSLATE_NOOP("ProjectListModel", "Custom 3 gear pairs"),
             QT_TRANSLATE_NOOP("ProjectListModel", "Custom 4 gear pairs"),
             QT_TRANSLATE_NOOP("ProjectListModel", "Motorcycle shaft")})));
    enumLabelLists.insert(
        ProjectField_engineConfiguration,
        new QStringList(translatedList(
            {QT_TRANSLATE_NOOP("ProjectListModel", "Straight"), QT_TRANSLATE_NOOP("ProjectListModel", "Flat"),
             QT_TRANSLATE_NOOP("ProjectListModel", "V"), QT_TRANSLATE_NOOP("ProjectListModel", "VR"),
             QT_TRANSLATE_NOOP("ProjectListModel", "W"), QT_TRANSLATE_NOOP("ProjectListModel", "Wankel"),
             QT_TRANSLATE_NOOP("ProjectListModel", "Other")})));
    enumLabelLists.insert(ProjectField_engineCycle,
                          new QStringList(translatedList({QT_TRANSLATE_NOOP("ProjectListModel", "Two-stroke"),
                                                          QT_TRANSLATE_NOOP("ProjectListModel", "Four-stroke"),
                                                          QT_TRANSLATE_NOOP("ProjectListModel", "Other")})));
    enumLabelLists.insert(
        ProjectField_driveWheels,
        new QStringList(translatedList(
            {QT_TRANSLATE_NOOP("ProjectListModel", "FWD"), QT_TRANSLATE_NOOP("ProjectListModel", "RWD"),
             QT_TRANSLATE_NOOP("ProjectListModel", "AWD"), QT_TRANSLATE_NOOP("ProjectListModel", "4WD")})));

    // Gives every id a slot, null until its field is registered, so that an id can serve as the
    // index.
    descriptors.resize(ProjectField_COUNT);
    for (int id = 0; id < ProjectField_COUNT; ++id) {
        // The text table is indexed by field id, so its rows must keep the order of the ids. A
        // forgotten last row would still compile, but leave null pointers that are dereferenced
        // here.
        const ProjectFieldText_t& t = projectFieldTexts[id];
        // The favourite title is a flag symbol written as UTF-8, with nothing to translate.
        const QString title = id == ProjectField_favourite ? QString::fromUtf8(t.title) : projectText(t.title);
        const QString description = *t.description ? projectText(t.description) : QString();
        registerField(t.group, id, RunFieldCatalogue::projectField(id), title, QString(), description,
                      projectFieldDefault(id), t.decimals);
    }

    if (createTableIfMissing(database, QStringLiteral("projects2")))
        tryV1DatabaseImport();
    for (const auto& column : addedProjectColumns)
        addColumn(column.fieldId, QString::fromLatin1(column.defaultText));

    // Ids 0 to 3 are the group numbers used in projectFieldTexts.
    groups.resize(4);
    registerGroup(0, tr("General"));
    registerGroup(1, tr("Vehicle"));
    registerGroup(2, tr("Engine"));
    registerGroup(3, tr("Measurement"));

    openTable(QStringLiteral("projects2"));

    deleteDialog = new ProjectDeleteDialog(parent);
}

ProjectListModel::~ProjectListModel()
{
    // The dialog belongs to the parent widget; one made without a parent goes with the model.
    if (deleteDialog && !deleteDialog->parent())
        delete deleteDialog.data();
    // Compared first, so that destroying a second model does not clear a pointer to another one.
    if (projectListModel == this)
        projectListModel = nullptr;
}

void ProjectListModel::setView(MySQLTableView* view)
{
    // May be null; selectInView() then does nothing.
    projectView = view;
}

void ProjectListModel::setProgressWidget(ProgressWidget* widget)
{
    // May be null; createProjectsFromRunFiles() tests it before each report.
    progressWidget = widget;
}

ProjectDeleteDialog* ProjectListModel::getDeleteDialog() const
{
    return deleteDialog;
}

// ---- lookups --------------------------------------------------------------------

QString ProjectListModel::getFieldKey(int fieldId) const
{
    // An unknown id gives the translated word "invalid" rather than an empty string, so the result
    // cannot be tested with isEmpty().
    const TableModelFieldDescriptor* d = descriptor(fieldId);
    return d ? d->key : tr("invalid");
}

QList<QPair<QString, QString>> ProjectListModel::getFieldsOfQuantity(Quantity quantity) const
{
    // Pairs of key and title in field id order. Internal fields and text columns are left out even
    // when their quantity matches.
    QList<QPair<QString, QString>> fields;
    for (const TableModelFieldDescriptor* d : descriptors) {
        if (!d || (d->flags & TableFieldFlag_Internal) || d->quantity != quantity
            || d->dataType == SQLiteDataType::Varchar)
            continue;
        fields.append({d->key, d->title});
    }
    return fields;
}

// Codes 0 to 2 are for the non-diesel fuels and 3 to 5 for diesel, in the order no boost, turbo,
// compressor. Fuel 2 with boost 1 gives 4 and fuel 0 with boost 2 gives 2. Boost "Other" counts as
// no boost, and every fuel but 2 and 3, electric included, falls in the first half.
int ProjectListModel::engineTypeFromFuelAndBoost(int fuelType, int boostType)
{
    const bool diesel = fuelType == 2 || fuelType == 3;
    if (boostType == 1)
        return diesel ? 4 : 1;
    if (boostType == 2)
        return diesel ? 5 : 2;
    return diesel ? 3 : 0;
}

// ---- active project -------------------------------------------------------------

int ProjectListModel::getRowByProjectId(int id) const
{
    // Scans the rows the model holds now, so the result is good only until the next select(). A
    // row without an id is passed over, since its value would otherwise read as 0. Returns -1 when
    // the id is not found.
    const int rows = rowCount();
    for (int row = 0; row < rows; ++row) {
        const QVariant value = data(index(row, ProjectField_id), Qt::UserRole);
        if (value.isValid() && value.toLongLong() == id)
            return row;
    }
    return -1;
}

// The single place where the active id and row change, so both are set before anyone is told. The
// signal is emitted even when the same project is set again.
void ProjectListModel::setActive(int id, int row)
{
    activeProjectId = id;
    activeProjectRow = row;
    emit signal_activeProjectChanged();
}

void ProjectListModel::slot_setCurrentProjectById(int id)
{
    // An id that is not in the table clears the active project instead of keeping the previous
    // one.
    const int row = getRowByProjectId(id);
    if (row < 0)
        setActive(-1, -1);
    else
        setActive(id, row);
}

void ProjectListModel::slot_setActiveProjectByRow(int row)
{
    // A row outside the table, such as -1, clears the active project.
    if (row < 0 || row >= rowCount()) {
        setActive(-1, -1);
        return;
    }
    setActive(dataRawByRowAndId(row, ProjectField_id).toInt(), row);
}

QVariant ProjectListModel::getActiveProjectData(ProjectListFieldId fieldId) const
{
    // Without an active project the answer is a null variant, which callers that convert it to a
    // number read as 0.
    if (activeProjectId == -1 || activeProjectRow == -1)
        return QVariant();
    return dataRawByRowAndId(activeProjectRow, fieldId);
}

bool ProjectListModel::setActiveProjectData(ProjectListFieldId fieldId, const QVariant& value)
{
    // False here means that no project is active and nothing was tried; otherwise it is the result
    // of the write.
    if (activeProjectId == -1 || activeProjectRow == -1)
        return false;
    return setDataRawByRowAndId(activeProjectRow, fieldId, value);
}

int ProjectListModel::activeProjectEngineType() const
{
    // With no active project both fields read as 0, so the result is type 0.
    return engineTypeFromFuelAndBoost(getActiveProjectData(ProjectField_engineFuelType).toInt(),
                                      getActiveProjectData(ProjectField_engineBoostType).toInt());
}

void ProjectListModel::setFieldAction(ProjectListFieldId fieldId, QAction* action)
{
    // A field has at most one action: a new one replaces the former and null removes it. setData()
    // triggers it after a successful write in the editor's row.
    if (action)
        fieldActions.insert(fieldId, action);
    else
        fieldActions.remove(fieldId);
}

// ---- Qt ---------------------------------------------------------------------------

QVariant ProjectListModel::data(const QModelIndex& idx, int role) const
{
    // Adds two things to the base model: the highlight of the active row and a one-line form of
    // the description. Whatever is not answered here goes to the base class.
    if (!idx.isValid())
        return CustomSqlTableModel::data(idx, role);
    const bool active = activeProjectRow >= 0 && idx.row() == activeProjectRow;
    if (role == Qt::BackgroundRole)
        return active ? QVariant(QBrush(AppColors::greenBackground)) : QVariant();
    if (role == Qt::FontRole) {
        if (!active)
            return QVariant();
        // Only the weight is set on this font; Qt's styled delegate takes the remaining attributes
        // from the view's font.
        QFont font;
        font.setWeight(QFont::Bold);
        return font;
    }
    if (idx.column() == ProjectField_description) {
        switch (role) {
        case Qt::DisplayRole: {
            // Read through UserRole to get the whole stored text, as the base display text is cut
            // to a maximum length. "Stage 1" followed by a line break and more text is shown as
            // "Stage 1 [...]".
            const QString text = CustomSqlTableModel::data(idx, Qt::UserRole).toString();
            const qsizetype lineBreak = text.indexOf(QLatin1Char('\n'));
            return lineBreak < 0 ? text : text.left(lineBreak) + QStringLiteral(" [...]");
        }
        case Qt::ToolTipRole: {
            const QString text = CustomSqlTableModel::data(idx, Qt::UserRole).toString();
            // The full text is offered only when the cell hides lines; a one-line description gets
            // no tool tip.
            return text.contains(QLatin1Char('\n')) ? QVariant(text) : QVariant();
        }
        case Qt::TextAlignmentRole:
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        default:
            break;
        }
    }
    return CustomSqlTableModel::data(idx, role);
}

// Writes through the base class and then announces the change in a fixed order: the active
// project's signal, the action of the editor's row, and last the general signal with the project
// id. A refused write is reported and announces nothing. The role is ignored: every call is
// treated as an edit.
bool ProjectListModel::setData(const QModelIndex& idx, const QVariant& value, int role)
{
    Q_UNUSED(role)
    if (!CustomSqlTableModel::setData(idx, value, Qt::EditRole)) {
        reportRefusedWrite(idx);
        return false;
    }
    // A successful write ends a streak of failures, so the next refusal opens a message box again.
    writeFailureShown = false;
    const int row = idx.row();
    const int fieldId = idx.column();
    if (row == activeProjectRow && announcesActiveProjectChange(fieldId))
        emit signal_activeProjectChanged();
    if (row == editorRow) {
        if (QAction* action = fieldActions.value(fieldId))
            action->trigger();
    }
    // Carries the id rather than the row, since a row number loses its meaning at the next
    // select(). The value is the one passed in, not one read back.
    emit signal_projectDataChanged(dataRawByRowAndId(row, ProjectField_id).toInt(), ProjectListFieldId(fieldId), value);
    return true;
}

void ProjectListModel::reportRefusedWrite(const QModelIndex& idx)
{
    // Copied before the row is reverted, so that the message tells the error of this write. A
    // write turned down without a database error is left silent: there is nothing to explain to
    // the user.
    const QSqlError error = lastError();
    if (error.type() == QSqlError::NoError)
        return;
    // The row keeps what the database holds, not the refused value.
    revertRow(idx.row());
    qDebug().noquote() << Q_FUNC_INFO << "field" << idx.column() << "not written" << error.text();
    if (writeFailureShown)
        return; // once for a streak of refused writes (a duplicated project writes many)
    writeFailureShown = true;
    const TableModelFieldDescriptor* d = descriptor(idx.column());
    showError(tr("Cannot save %1 in the project database %2:\n%3")
                  .arg(d ? d->title : QString::number(idx.column()),
                       QDir::toNativeSeparators(database().databaseName()), error.text()),
              mainWindow);
}

// ---- operations ----------------------------------------------------------------

void ProjectListModel::selectInView(int row)
{
    // Without a view there is no selection to move, so the operations below also work when none
    // was set.
    if (projectView)
        projectView->selectRow(row);
}

// Inserts a row with default values and returns its row number, or -1 when the insert failed.
// signal_newProjectCreated is emitted before anything is stored; only signal_newProjectRowReady
// tells that the row can be read. The active project is cleared first and stays cleared, also on
// failure.
int ProjectListModel::newProject()
{
    setActive(-1, -1);
    emit signal_newProjectCreated();

    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QStringList keys;
    QList<QVariant> values;
    keys << descriptors.at(ProjectField_id)->key << descriptors.at(ProjectField_creationTimestamp)->key
         << descriptors.at(ProjectField_lastAccessTimestamp)->key;
    // The id is bound as null so that the database assigns it. Both time stamps take the same
    // moment, in milliseconds since the epoch.
    values << QVariant() << QVariant(now) << QVariant(now);
    for (const TableModelFieldDescriptor* d : std::as_const(descriptors)) {
        if (d && (d->flags & TableFieldFlag_UserField)) {
            keys << d->key;
            values << d->defaultValue;
        }
    }
    QSqlQuery query(database());
    // Each key serves as column name and as placeholder: keys a and b give "(a, b) values (:a,
    // :b)". The keys come from the field catalogue, not from user input, which is why they can be
    // joined into the statement, while the values are bound.
    query.prepare(QStringLiteral("insert into projects2 (") + keys.join(QStringLiteral(", "))
                  + QStringLiteral(") values (:") + keys.join(QStringLiteral(", :")) + QStringLiteral(") "));
    for (int i = 0; i < keys.size(); ++i)
        query.bindValue(QLatin1Char(':') + keys.at(i), values.at(i));
    if (!query.exec()) {
        qDebug().noquote() << Q_FUNC_INFO << "insert query failed" << query.lastError().text();
        showError(tr("Cannot create a new project in the project database %1:\n%2")
                      .arg(QDir::toNativeSeparators(database().databaseName()), query.lastError().text()),
                  mainWindow);
        select();
        return -1;
    }
    // The id is kept across select(), because the sort order may place the new row anywhere in the
    // table.
    const qlonglong newId = query.lastInsertId().toLongLong();
    select();
    int row = getRowByProjectId(int(newId));
    if (row < 0)
        row = rowCount() - 1;
    selectInView(row);
    emit signal_newProjectRowReady(row);
    return row;
}

// Copies only the first of the given rows into a new project and returns the new row, or -1 when
// there was nothing to copy or the insert failed. The runs stay with the source project.
int ProjectListModel::duplicateProject(const QList<int>& rows)
{
    if (rows.isEmpty())
        return -1;
    // The source's id: the new row's select may move rows.
    const int sourceId = dataRawByRowAndId(rows.first(), ProjectField_id).toInt();
    const int newRow = newProject();
    if (newRow < 0)
        return -1;
    // Looked up again by id, since newProject() has reread the table. If the source has gone, the
    // new project keeps its defaults.
    const int source = getRowByProjectId(sourceId);
    if (source < 0)
        return newRow;
    for (int id = 0; id < ProjectField_COUNT; ++id) {
        // Identity, time stamps and run totals describe one particular project, so the copy keeps
        // its own.
        switch (id) {
        case ProjectField_id:
        case ProjectField_creationTimestamp:
        case ProjectField_lastRunTimestamp:
        case ProjectField_lastAccessTimestamp:
        case ProjectField_runCount:
        case ProjectField_runDistance:
            continue;
        default:
            // The measured peaks are derived from runs, which the copy has none of. The test
            // relies on these eight ids standing together, from the engine power to the peak
            // engine speed; a field added between them would not be copied either.
            if (id >= ProjectField_measuredEnginePower && id <= ProjectField_peakEngineSpeed)
                continue;
            setDataRawByRowAndId(newRow, id, dataRawByRowAndId(source, id));
        }
    }
    return newRow;
}

// Lists one project a line by creation time and vehicle id, up to MaxListedEntries. With one row
// more than the limit, the closing line follows the last listed entry and gives the count of all
// rows, not of those left out.
QString ProjectListModel::deleteQuestion(const QList<int>& rows) const
{
    QString text = tr("Are you sure you want to delete projects:");
    for (int i = 0; i < rows.size(); ++i) {
        if (i == MaxListedEntries) {
            text += QStringLiteral("\n ") + tr("and more... Total:") + QStringLiteral(" %1").arg(rows.size());
            break;
        }
        const int row = rows.at(i);
        text += QLatin1Char('\n')
            + timestampToString(dataRawByRowAndId(row, ProjectField_creationTimestamp).toLongLong())
            + QStringLiteral(" \"") + dataRawByRowAndId(row, ProjectField_vehicleId).toString() + QLatin1Char('"');
    }
    return text;
}

// Returns false when the projects were deleted and true when nothing was done, be it for an empty
// list, a missing dialog or a cancelled question; callers drop their selection on false. Run
// records are deleted before their project's row, and the files go last.
bool ProjectListModel::deleteProjects(const QList<int>& rows)
{
    if (rows.isEmpty() || !deleteDialog)
        return true;
    // Ids and files first: removing rows leaves blank rows until the next select,
    // but the row numbers stay valid.
    QList<int> ids;
    // Runs parallel to rows and ids: entry i holds the files of the project in rows.at(i).
    QList<QStringList> filesOfProject;
    QStringList allFiles;
    for (int row : rows) {
        const int id = dataRawByRowAndId(row, ProjectField_id).toInt();
        ids.append(id);
        QStringList files;
        QSqlQuery query(database());
        query.prepare(QStringLiteral("SELECT filename FROM runs2 WHERE projectId=?"));
        query.addBindValue(id);
        if (!query.exec())
            logQueryError(Q_FUNC_INFO, query);
        while (query.next())
            files.append(query.value(0).toString());
        filesOfProject.append(files);
        allFiles += files;
    }

    // The files are collected before the question is asked because its text includes a note made
    // from their names.
    deleteDialog->setMessage(deleteQuestion(rows) + RunFileRemoval::outsideFilesNote(allFiles));
    if (deleteDialog->exec() != QDialog::Accepted)
        return true;
    const bool deleteFiles = deleteDialog->deleteFilesCheckBox->isChecked();

    QStringList filesToDelete;
    for (int i = 0; i < rows.size(); ++i) {
        // Runs open in ANALYZE are closed even when their files are kept, since their records are
        // about to be deleted.
        for (const QString& fileName : std::as_const(filesOfProject.at(i))) {
            if (AnalyzeRunsHook::isRunLoaded(fileName))
                AnalyzeRunsHook::closeRun(fileName);
            if (deleteFiles)
                filesToDelete.append(fileName);
        }
        QSqlQuery removal(database());
        removal.prepare(QStringLiteral("DELETE FROM runs2 WHERE projectId=?"));
        removal.addBindValue(ids.at(i));
        if (!removal.exec())
            logQueryError(Q_FUNC_INFO, removal);
        removeRows(rows.at(i), 1);
    }
    if (!filesToDelete.isEmpty())
        RunFileRemoval::removeStoredRunFiles(filesToDelete, mainWindow);
    // Submits what is still pending and then rereads, which also drops the blank rows left by
    // removeRows().
    submitAll();
    select();
    // Cleared whether or not the active project was among the deleted ones, because the remaining
    // rows have moved and the stored row number may be stale.
    setActive(-1, -1);
    // The records of the deleted projects are gone from the run table as well, so its model has to
    // be read again.
    if (runListModel)
        runListModel->select();
    return false;
}

// Works in two passes. The first checks every chosen file and groups the usable ones by the
// project id stored in them; the second makes one new project for each group and adds its files.
// Progress runs from 0 to 1 in each pass.
void ProjectListModel::createProjectsFromRunFiles()
{
    const QStringList files = pathSaver.getOpenFileNames(PathSaver::OpenRun, tr("Open run log files"));
    if (files.isEmpty())
        return;
    ProgressWidget* progress = progressWidget;
    if (progress)
        progress->slot_setProgress(0);
    // Files with stored ids 7, 7 and 9 become two projects, the first with two runs. Files without
    // an id share the key -1 and so end up in one project. The stored id only groups: the new
    // projects get ids of their own.
    std::map<int, QStringList> groupsById;
    for (int i = 0; i < files.size(); ++i) {
        const QString& file = files.at(i);
        // Only files that can be added make a project: a refused one would leave it empty.
        RunData* run = nullptr;
        QString refusal = runListModel ? runListModel->refusalToAdd(file, &run)
                                       : RunListModel::runInfoReadError(file, tr("no run table is open"));
        // A true result of loadProjectInfo() is treated as a failure here, and the text is then
        // taken from the run file.
        if (refusal.isEmpty() && run->loadProjectInfo())
            refusal = RunListModel::runInfoReadError(file, run->getRunFile()->errorText());
        if (!refusal.isEmpty())
            showError(refusal, mainWindow);
        else
            groupsById[run->getProjectInfo(ProjectField_id, -1).toInt()].append(file);
        if (progress)
            progress->slot_setProgress(float(i + 1) / float(files.size()));
    }
    if (progress)
        progress->slot_setProgress(1);
    emit signal_showRunsPage();
    // Back to 0 for the second pass, which counts groups and shows the files of a group as
    // sub-progress.
    if (progress)
        progress->slot_setProgress(0);

    int groupsDone = 0;
    for (const auto& [storedId, groupFiles] : groupsById) {
        Q_UNUSED(storedId)
        const int row = newProject();
        // newProject() has already told the user, and the next group would most likely meet the
        // same error.
        if (row < 0)
            break;
        const int projectId = dataRawByRowAndId(row, ProjectField_id).toInt();
        if (RunData* first = openedRunsManager.openRun(groupFiles.first())) {
            first->loadProjectInfo();
            // Starts at 1 to skip ProjectField_id, so that the new project keeps the id the
            // database gave it. The first file speaks for the whole group; fields it holds no
            // value for keep their defaults.
            for (int id = 1; id < ProjectField_COUNT; ++id) {
                const QVariant value = first->getProjectInfo(ProjectListFieldId(id));
                if (!value.isNull())
                    setDataRawByRowAndId(row, id, value);
            }
        }
        int added = 0;
        // addRunFile() is given no project id, so the project is made the shown one before the
        // files are added.
        runListModel->showProjectRuns(projectId);
        for (int i = 0; i < groupFiles.size(); ++i) {
            if (runListModel->addRunFile(groupFiles.at(i)) >= 0)
                ++added;
            if (progress)
                progress->slot_setSubProgress(float(i + 1) / float(groupFiles.size()));
        }
        // A project that received no run is taken away again; otherwise its totals are gathered
        // later by the statistics pass.
        if (added == 0)
            removeProjectWithoutRuns(projectId); // each refusal was said
        else
            requestProjectStatsUpdate(projectId);
        ++groupsDone;
        if (progress)
            progress->slot_setProgress(float(groupsDone) / float(groupsById.size()));
    }
    if (progress)
        progress->slot_setProgress(1);
}

// The NOT EXISTS condition leaves a project alone when the run table still refers to it, whatever
// the caller counted. The run table is then switched to project -1.
void ProjectListModel::removeProjectWithoutRuns(int projectId)
{
    QSqlQuery query(database());
    query.prepare(QStringLiteral("DELETE FROM projects2 WHERE id=? AND NOT EXISTS "
                                 "(SELECT 1 FROM runs2 WHERE runs2.projectId=projects2.id)"));
    query.addBindValue(projectId);
    if (!query.exec())
        logQueryError(Q_FUNC_INFO, query);
    select();
    if (runListModel)
        runListModel->showProjectRuns(-1);
}

// ---- essential fields -------------------------------------------------------------

QList<ProjectListFieldId> ProjectListModel::essentialFieldsFor(int dynoType, bool slipEstimation,
                                                               double slipCoefficient, int fuelType)
{
    // Fields that must be filled for a measurement, by dyno type. A roller dyno needs five, plus
    // the mass when slip is estimated with a coefficient above 0; a hub dyno needs the same
    // without the drivetrain inertia and the mass; any other type needs none.
    QList<ProjectListFieldId> fields;
    if (dynoType == DynoTypeRoller) {
        fields << ProjectField_engineInertia << ProjectField_drivetrainInertia << ProjectField_lossFromLoadFactor
               << ProjectField_displacement << ProjectField_cylinderCount;
        if (slipEstimation && slipCoefficient > 0)
            fields << ProjectField_mass;
    } else if (dynoType == DynoTypeHub) {
        fields << ProjectField_engineInertia << ProjectField_lossFromLoadFactor << ProjectField_displacement
               << ProjectField_cylinderCount;
    }
    // Electric: there is no displacement or cylinder count to ask for. A roller dyno with slip
    // coefficient 0.02 then leaves engine inertia, drivetrain inertia, loss factor and mass.
    if (fuelType == 7) {
        fields.removeAll(ProjectField_displacement);
        fields.removeAll(ProjectField_cylinderCount);
    }
    return fields;
}

QList<ProjectListFieldId> ProjectListModel::getEssentialFields(int row) const
{
    // The dyno type comes from the settings and only the fuel type from the row. The list is empty
    // as long as the type is not declared.
    if (dynoSettings)
        dynoSettings->declareIfNeeded();
    if (!dynoSettings || !dynoSettings->isDeclared(IdDynoType))
        return {};
    DynoSetting* type = dynoSettings->getSetting(IdDynoType, 0);
    const int dynoType = type ? type->getValue().toInt() : -1;
    // Slip matters only on a roller dyno; for other types these values stay as they are and the
    // mass is not requested.
    bool slip = false;
    double coefficient = 0;
    if (dynoType == DynoTypeRoller) {
        slip = dynoSettings->updateSlipEstimationFlag();
        if (dynoSettings->isDeclared(IdSlipEstimationCoefficient))
            coefficient = dynoSettings->getSettingValue(IdSlipEstimationCoefficient, 0);
    }
    return essentialFieldsFor(dynoType, slip, coefficient, dataRawByRowAndId(row, ProjectField_engineFuelType).toInt());
}

QList<int> ProjectListModel::getEssentialFieldIds(int row) const
{
    QList<int> ids;
    for (ProjectListFieldId id : getEssentialFields(row))
        ids.append(int(id));
    return ids;
}

// ---- statistics -------------------------------------------------------------------

void ProjectListModel::requestProjectStatsUpdate(int projectId)
{
    // A project already waiting is not queued twice. Restarting the timer moves the pass to
    // StatsDelayMs after the last request, so adding many runs in a row costs one pass.
    if (!pendingStatsProjectIds.contains(projectId))
        pendingStatsProjectIds.append(projectId);
    statsTimer->start(StatsDelayMs);
}

void ProjectListModel::requestAllProjectsStatsUpdate()
{
    // The full list replaces whatever was pending, as it covers those projects too. Rows without
    // an id are passed over.
    pendingStatsProjectIds.clear();
    for (int row = 0; row < rowCount(); ++row) {
        const QVariant id = dataRawByRowAndId(row, ProjectField_id);
        if (id.isValid())
            pendingStatsProjectIds.append(id.toInt());
    }
    statsTimer->start(StatsDelayMs);
}

// Empties the queue from its end. For each project it reads all run records, gathers count, last
// run, peaks and total distance in local variables, and only then writes them to the project's
// row.
void ProjectListModel::slot_updateProjectsStats()
{
    while (!pendingStatsProjectIds.isEmpty()) {
        const int projectId = pendingStatsProjectIds.takeLast();
        QSqlQuery query(database());
        query.prepare(QStringLiteral("SELECT * FROM runs2 WHERE projectId=?"));
        query.addBindValue(projectId);
        if (!query.exec()) {
            logQueryError(Q_FUNC_INFO, query);
            // Leaves the stored totals of this project as they were and goes on with the next.
            continue;
        }
        // Everything starts at 0, so a project without runs has its old peaks and last run time
        // overwritten with 0.
        qlonglong runCount = 0;
        qint64 lastRun = 0;
        double enginePower = 0, enginePowerRpm = 0, engineTorque = 0, engineTorqueRpm = 0;
        double wheelPower = 0, wheelPowerRpm = 0, roadSpeed = 0, engineSpeed = 0, distance = 0;
        // A value only replaces a maximum when strictly larger: NaN and ties keep the earlier run.
        const auto real = [&query](int column) { return query.value(column).toDouble(); };
        while (query.next()) {
            ++runCount;
            // The statement selects all columns and the values are read by position: a run field
            // id is also the column number in runs2. A missing time stamp reads as 0 and cannot
            // win the maximum.
            lastRun = std::max(lastRun, query.value(RunField_creationTimestamp).toLongLong());
            // The peak and its engine speed are always taken from the same run. Powers 100 at
            // 5000, 120 at 6000 and 120 at 5500 leave 120 at 6000.
            if (real(RunField_measuredEnginePower) > enginePower) {
                enginePower = real(RunField_measuredEnginePower);
                enginePowerRpm = real(RunField_measuredEnginePowerRPM);
            }
            if (real(RunField_measuredEngineTorque) > engineTorque) {
                engineTorque = real(RunField_measuredEngineTorque);
                engineTorqueRpm = real(RunField_measuredEngineTorqueRPM);
            }
            if (real(RunField_measuredWheelPower) > wheelPower) {
                wheelPower = real(RunField_measuredWheelPower);
                wheelPowerRpm = real(RunField_measuredWheelPowerRPM);
            }
            if (real(RunField_peakRoadSpeed) > roadSpeed)
                roadSpeed = real(RunField_peakRoadSpeed);
            if (real(RunField_peakEngineSpeed) > engineSpeed)
                engineSpeed = real(RunField_peakEngineSpeed);
            const double d = real(RunField_distance);
            // One NaN would turn the whole sum into NaN, so such a run adds nothing to the
            // distance.
            if (!std::isnan(d))
                distance += d;
        }
        // Looked up only now, and a project no longer in the table is skipped without a write.
        const int row = getRowByProjectId(projectId);
        if (row < 0)
            continue;
        setDataRawByRowAndId(row, ProjectField_runCount, runCount);
        setDataRawByRowAndId(row, ProjectField_lastRunTimestamp, lastRun);
        setDataRawByRowAndId(row, ProjectField_measuredEnginePower, enginePower);
        setDataRawByRowAndId(row, ProjectField_measuredEnginePowerRPM, enginePowerRpm);
        setDataRawByRowAndId(row, ProjectField_measuredEngineTorque, engineTorque);
        setDataRawByRowAndId(row, ProjectField_measuredEngineTorqueRPM, engineTorqueRpm);
        setDataRawByRowAndId(row, ProjectField_measuredWheelPower, wheelPower);
        setDataRawByRowAndId(row, ProjectField_measuredWheelPowerRPM, wheelPowerRpm);
        setDataRawByRowAndId(row, ProjectField_peakRoadSpeed, roadSpeed);
        setDataRawByRowAndId(row, ProjectField_peakEngineSpeed, engineSpeed);
        setDataRawByRowAndId(row, ProjectField_runDistance, distance);
        // Rereads this one row from the database, which spares a select() of the whole table.
        selectRow(row);
    }
}

// Finds the project through the run record of the file and writes the value into that project,
// which need not be the active one. A failed query is only logged, while a file without a record
// is reported to the user.
void ProjectListModel::slot_projectInfoChanged(QString filename, ProjectListFieldId fieldId, QVariant value)
{
    QSqlQuery query(database());
    query.prepare(QStringLiteral("SELECT projectId FROM runs2 WHERE filename=?"));
    query.addBindValue(filename);
    if (!query.exec()) {
        logQueryError(Q_FUNC_INFO, query);
        return;
    }
    if (!query.next()) {
        showError(tr("Project for this run file not found"), mainWindow);
        return;
    }
    setDataRawByRowAndId(getRowByProjectId(query.value(0).toInt()), fieldId, value);
}

// ---- keys and menu ----------------------------------------------------------------

void ProjectListModel::slot_keyEvent(QList<int> rows, int key)
{
    // Return activates the first selected project, Delete asks before removing all selected ones,
    // and N works without a selection. Other keys are ignored.
    switch (key) {
    case Qt::Key_Return:
        if (!rows.isEmpty())
            slot_setActiveProjectByRow(rows.first());
        break;
    case Qt::Key_Delete:
        // A false result means that the projects were removed, so the selection is reset; after a
        // cancelled question it stays.
        if (!rows.isEmpty() && !deleteProjects(rows))
            selectInView(-1);
        break;
    case Qt::Key_N:
        newProject();
        break;
    default:
        break;
    }
}

void ProjectListModel::slot_contextMenuEvent(QList<int> rows, int column, QPoint position)
{
    MyMenu menu(mainWindow);
    QAction* newAction = menu.addAction(QIcon::fromTheme(QStringLiteral("list-add")), tr("New project    -  N"));
    QAction* deleteAction = nullptr;
    QAction* duplicateAction = nullptr;
    // Without selected rows both entries are left out and their pointers stay null.
    if (!rows.isEmpty()) {
        deleteAction = menu.addAction(QIcon::fromTheme(QStringLiteral("edit-delete")), tr("Delete project -  DEL"));
        duplicateAction = menu.addAction(tr("Duplicate project"));
    }
    QAction* fromFilesAction = menu.addAction(tr("Create projects from run files"));
    const ColumnActions_t columnActions = addColumnActions(&menu, column);

    QAction* chosen = menu.exec(position);
    // Must come before the comparisons: a dismissed menu gives null, which would equal the null
    // deleteAction of a menu opened without rows.
    if (!chosen)
        return;
    if (chosen == newAction) {
        newProject();
    } else if (chosen == deleteAction) {
        if (!deleteProjects(rows))
            selectInView(-1);
    } else if (chosen == duplicateAction) {
        duplicateProject(rows);
    } else if (chosen == fromFilesAction) {
        createProjectsFromRunFiles();
    } else {
        // What remains can only be one of the column entries, to hide a column or bring one back.
        applyColumnAction(columnActions, chosen);
    }
}
