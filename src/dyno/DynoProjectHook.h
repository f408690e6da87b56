#pragma once
// What the dyno configuration needs of the project database, which is built
// later: the active project's field values and the visibility of a project
// field. The project code installs its functions at start-up; until then there
// is no active project and field visibility requests go nowhere.

#include <QVariant>
#include <functional>
#include <optional>

class DynoProjectHook
{
public:
    // Project field that holds the vehicle's wheel diameter in metres.
    static constexpr int WheelDiameterField = 53;

    // The active project's value of a field; nullopt when no project is active.
    using ActiveProjectData = std::function<std::optional<QVariant>(int fieldId)>;
    using FieldOperation = std::function<void(int fieldId)>;

    // Each returns the previous function; an empty one removes it.
    static ActiveProjectData setActiveProjectData(ActiveProjectData provider);
    // Hides a field in the project table and in the project editor.
    static FieldOperation setHideField(FieldOperation operation);
    // Shows a field in the project editor.
    static FieldOperation setShowFieldInEditor(FieldOperation operation);

    static std::optional<QVariant> activeProjectData(int fieldId);
    static void hideField(int fieldId);
    static void showFieldInEditor(int fieldId);
};
