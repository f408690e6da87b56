/*
 * Forwards each request for an estimate or a vehicle to the dialog registered for it in one shared
 * set of hooks.
 */
#include "projects/ProjectToolHooks.h"

ProjectToolHooks::Hooks& ProjectToolHooks::hooks()
{
    // Built on first use, so registering does not depend on the initialisation order of other
    // globals.
    static Hooks h;
    return h;
}

std::optional<double> ProjectToolHooks::drivetrainInertia(int vehicleType, int projectId, QWidget* parent)
{
    return hooks().drivetrainInertiaDialog(vehicleType, projectId, parent);
}

std::optional<double> ProjectToolHooks::wheelDiameter(QWidget* parent)
{
    return hooks().wheelDiameterDialog(parent);
}

std::optional<double> ProjectToolHooks::engineFactor(QWidget* parent)
{
    return hooks().engineFactorDialog(parent);
}

void ProjectToolHooks::fillFromVehicleDatabase(TableEditor* editor, QWidget* parent)
{
    hooks().vehicleDatabase(editor, parent);
}
