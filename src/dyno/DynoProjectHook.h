#pragma once
// The one seam through which the subsystems below the project database reach
// it: the dyno configuration (the active project's wheel diameter, showing or
// hiding a project field), the run files (the active project's values written
// into a new run) and the run information texts (titles and value texts of the
// run and project fields). The projects subsystem installs every hook from its
// ProjectsModule::install(); until then there is no active project, field
// visibility requests go nowhere and fields show their plain texts.
//
// Installing (projects/ProjectsModule.cpp):
//     DynoProjectHook::Hooks& hooks = DynoProjectHook::hooks();
//     hooks.activeProjectData.set([](int fieldId) -> std::optional<QVariant> {
//         ... return std::nullopt while no project is active ...
//     });
//     hooks.hideField.set([](int fieldId) { ... });
//     hooks.showFieldInEditor.set([](int fieldId) { ... });
//     hooks.fieldTitle.set([](DynoProjectHook::FieldTable table, int fieldId) { ... });
//     hooks.fieldValueText.set([](DynoProjectHook::FieldTable table, int fieldId, const QVariant& value) { ... });
// Each set() returns the previous function; tests put it back or call reset().

#include "lib/Hook.h"

#include <QString>
#include <QVariant>
#include <optional>

class DynoProjectHook
{
public:
    // Project field that holds the vehicle's wheel diameter in metres
    // (ProjectField_wheelDiameter of the run field catalogue).
    static constexpr int WheelDiameterField = 53;

    // The two field tables of the run database.
    enum FieldTable {
        RunTable = 0,
        ProjectTable = 1
    };

    struct Hooks
    {
        // The active project's raw value of a project field (by ProjectListFieldId);
        // nullopt when no project is active.
        Hook<std::optional<QVariant>(int fieldId)> activeProjectData;
        // Hides a field in the project table and in the project editor.
        Hook<void(int fieldId)> hideField;
        // Shows a field in the project editor.
        Hook<void(int fieldId)> showFieldInEditor;
        // The title of a run or project field as the tables show it.
        Hook<QString(FieldTable table, int fieldId)> fieldTitle;
        // A field's value as the tables show it, with its unit.
        Hook<QString(FieldTable table, int fieldId, const QVariant& value)> fieldValueText;
    };
    static Hooks& hooks();

    static std::optional<QVariant> activeProjectData(int fieldId) { return hooks().activeProjectData(fieldId); }
    static void hideField(int fieldId) { hooks().hideField(fieldId); }
    static void showFieldInEditor(int fieldId) { hooks().showFieldInEditor(fieldId); }
};
