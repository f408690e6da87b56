#include "projects/ProjectToolHooks.h"

#include <QDebug>

ProjectToolHooks::Hooks& ProjectToolHooks::hooks()
{
    static Hooks h;
    return h;
}

std::optional<double> ProjectToolHooks::drivetrainInertia(int vehicleType, QWidget* parent)
{
    if (!hooks().drivetrainInertiaDialog.isSet()) {
        qDebug() << Q_FUNC_INFO << "not available in this build";
        return std::nullopt;
    }
    return hooks().drivetrainInertiaDialog(vehicleType, parent);
}

std::optional<double> ProjectToolHooks::wheelDiameter(QWidget* parent)
{
    if (!hooks().wheelDiameterDialog.isSet()) {
        qDebug() << Q_FUNC_INFO << "not available in this build";
        return std::nullopt;
    }
    return hooks().wheelDiameterDialog(parent);
}

std::optional<double> ProjectToolHooks::engineFactor(QWidget* parent)
{
    if (!hooks().engineFactorDialog.isSet()) {
        qDebug() << Q_FUNC_INFO << "not available in this build";
        return std::nullopt;
    }
    return hooks().engineFactorDialog(parent);
}

void ProjectToolHooks::fillFromVehicleDatabase(TableEditor* editor, QWidget* parent)
{
    if (!hooks().vehicleDatabase.isSet()) {
        qDebug() << Q_FUNC_INFO << "not available in this build";
        return;
    }
    hooks().vehicleDatabase(editor, parent);
}
