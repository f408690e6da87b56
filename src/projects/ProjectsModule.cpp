/*
 * Fills in hook functions that lower-level code calls when it needs something from the project and
 * run tables. The installed lambdas capture nothing and look up the two global models at each
 * call, so they see a model replaced or destroyed later. Without a model they return nullopt, do
 * nothing or fall back to default texts. Unit changes run the other way, from the settings into
 * the column descriptors of both models.
 */
#include "projects/ProjectsModule.h"

#include "app/MySettings.h"
#include "dyno/DynoProjectHook.h"
#include "dyno/SettingsHooks.h"
#include "projects/DiskCleanupTool.h"
#include "projects/ProjectListModel.h"
#include "projects/RunListModel.h"
#include "runs/OpenedRunsManager.h"
#include "runs/RunData.h"
#include "runs/RunFieldTexts.h"

#include <optional>

namespace {

// The SETTINGS tab's unit update: project fields show both units, run fields one.
void updateProjectFieldUnits(CustomSqlTableModel* model, Quantity quantity, const Unit* unit, bool bothUnits)
{
    if (!model)
        return;
    // Each matching column announces its own header, while the configuration save is requested
    // once after the loop.
    for (int fieldId = 0; fieldId < model->fieldCount(); ++fieldId) {
        TableModelFieldDescriptor* d = model->descriptor(fieldId);
        if (!d || d->quantity != quantity)
            continue;
        d->unit = unit;
        if (bothUnits)
            d->unit2 = unit;
        emit model->headerDataChanged(Qt::Horizontal, fieldId, fieldId);
    }
    emit model->signal_requestModelConfigurationSave();
}

// Any table other than RunTable means the project model; the result may be null, so callers test
// it.
const CustomSqlTableModel* fieldTableModel(DynoProjectHook::FieldTable table)
{
    if (table == DynoProjectHook::RunTable)
        return runListModel;
    return projectListModel;
}

} // namespace

void ProjectsModule::install()
{
    // The models are globals that their destructors reset, so no function
    // below outlives what it reads.
    DynoProjectHook::Hooks& hooks = DynoProjectHook::hooks();
    hooks.activeProjectData.set([](int fieldId) -> std::optional<QVariant> {
        // An active project can have an id but no row in the model; both must be known before its
        // data is read.
        if (!projectListModel || projectListModel->getActiveProjectId() == -1
            || projectListModel->getActiveProjectRow() == -1)
            return std::nullopt;
        return projectListModel->getActiveProjectData(ProjectListFieldId(fieldId));
    });
    hooks.hideField.set([](int fieldId) {
        if (projectListModel)
            projectListModel->hideField(fieldId);
    });
    hooks.showFieldInEditor.set([](int fieldId) {
        if (projectListModel)
            projectListModel->showFieldInEditor(fieldId);
    });
    hooks.fieldTitle.set([](DynoProjectHook::FieldTable table, int fieldId) {
        const CustomSqlTableModel* model = fieldTableModel(table);
        const TableModelFieldDescriptor* d = model ? model->descriptor(fieldId) : nullptr;
        return d ? d->title : RunFieldTexts::defaultTitle(table, fieldId);
    });
    hooks.fieldValueText.set([](DynoProjectHook::FieldTable table, int fieldId, const QVariant& value) {
        const CustomSqlTableModel* model = fieldTableModel(table);
        const TableModelFieldDescriptor* d = model ? model->descriptor(fieldId) : nullptr;
        if (!d)
            return RunFieldTexts::defaultValueText(table, fieldId, value);
        // The value is first brought to the column's data type, because callers may pass it in
        // another form.
        return CustomSqlTableModel::fieldValueToString(CustomSqlTableModel::normalizedValue(value, d->dataType), d,
                                                       true);
    });

    // The unique connection type makes it harmless to pass the same run twice; otherwise each
    // change would reach the model's slot repeatedly.
    openedRunsManager.runConnector().set([](RunData* run) {
        if (runListModel)
            QObject::connect(run, &RunData::signal_runInfoChanged, runListModel, &RunListModel::slot_runInfoChanged,
                             Qt::UniqueConnection);
        if (projectListModel)
            QObject::connect(run, &RunData::signal_projectInfoChanged, projectListModel,
                             &ProjectListModel::slot_projectInfoChanged, Qt::UniqueConnection);
    });

    // The start-up disk-space check opens the clean-up tool over the main window.
    MySettings::diskCleanupTool().set([](QWidget* parent) { DiskCleanupTool tool(parent); });

    SettingsHooks::hooks().updateFieldUnits.set([](Quantity quantity, const Unit* unit) {
        updateProjectFieldUnits(projectListModel, quantity, unit, true);
        updateProjectFieldUnits(runListModel, quantity, unit, false);
    });
}
