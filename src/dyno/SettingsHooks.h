#pragma once
// What the SETTINGS tab needs of later subsystems: the CSV options widget, the
// loaded-runs model of the ANALYZE tab and the project and run table models.
// Each stays empty (and its call is skipped) until the owner installs it.

#include "lib/Hook.h"
#include "lib/Quantity.h"

class QWidget;
class Unit;

struct SettingsHooks
{
    // The CSV export options for the settings group; null gives an empty placeholder.
    Hook<QWidget*(QWidget* parent, const QString& settingsGroup)> csvExportWidget;
    // Loaded-runs model: back to the default axis markers of its header.
    Hook<void()> resetAxisMarkers;
    // Loaded-runs model: run colours readable on the current theme.
    Hook<void()> fixColorContrast;
    // Project and run table fields of the quantity get the unit; one save request per model.
    Hook<void(Quantity quantity, const Unit* unit)> updateFieldUnits;

    static SettingsHooks& hooks();
};
