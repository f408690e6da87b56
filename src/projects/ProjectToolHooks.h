#pragma once
// The estimate dialogs and the vehicle database of the PROJECTS tab live in
// later subsystems (tools, online); they register here. Until one does, its
// entry is disabled and asking for it counts as rejected.

#include "lib/Hook.h"

#include <optional>

class QWidget;
class TableEditor;

class ProjectToolHooks
{
public:
    struct Hooks
    {
        // Each runs its dialog modally; nullopt when rejected. projectId: the
        // project the estimate is for, whose runs hold the dyno's roller.
        Hook<std::optional<double>(int vehicleType, int projectId, QWidget* parent)> drivetrainInertiaDialog;
        Hook<std::optional<double>(QWidget* parent)> wheelDiameterDialog;
        Hook<std::optional<double>(QWidget* parent)> engineFactorDialog;
        // Writes the chosen vehicle into the row the editor shows.
        Hook<void(TableEditor* editor, QWidget* parent)> vehicleDatabase;
    };
    static Hooks& hooks();

    static std::optional<double> drivetrainInertia(int vehicleType, int projectId, QWidget* parent);
    static std::optional<double> wheelDiameter(QWidget* parent);
    static std::optional<double> engineFactor(QWidget* parent);
    static void fillFromVehicleDatabase(TableEditor* editor, QWidget* parent);
};
