#include "tools/ToolsModule.h"

#include "dyno/editors/DynoSettingEditorFactory.h"
#include "projects/ProjectToolHooks.h"
#include "runs/recalculation/EngineSpeedAndDerived.h"
#include "tools/DrivetrainInertiaDialog.h"
#include "tools/DynoSettingsLossModelEditor.h"
#include "tools/EngineFactorDialog.h"
#include "tools/LossModelCalculator.h"
#include "tools/WheelDiameterDialog.h"

void ToolsModule::install()
{
    DynoSettingEditorFactory::lossModelFactory().set(
        [](QWidget* parent) -> AbstractLossModelEditor* { return new DynoSettingsLossModelEditor(parent); });
    // The pipeline waits here: the constructor returns once the dialog has closed.
    Recalculation::lossModelCalculatorHook().set([](RunData& run, bool automaticallyAccept) {
        LossModelCalculator calculator(nullptr, &run, automaticallyAccept);
    });

    // The project's estimate dialogs: each constructor returns once the dialog has closed.
    ProjectToolHooks::Hooks& project = ProjectToolHooks::hooks();
    project.drivetrainInertiaDialog.set([](int vehicleType, QWidget* parent) -> std::optional<double> {
        DrivetrainInertiaDialog dialog(vehicleType, parent);
        if (dialog.result() != QDialog::Accepted)
            return std::nullopt;
        return dialog.getInertia();
    });
    project.wheelDiameterDialog.set([](QWidget* parent) -> std::optional<double> {
        WheelDiameterDialog dialog(parent);
        if (dialog.result() != QDialog::Accepted)
            return std::nullopt;
        return dialog.getWheelDiameter();
    });
    project.engineFactorDialog.set([](QWidget* parent) -> std::optional<double> {
        EngineFactorDialog dialog(parent);
        if (dialog.result() != QDialog::Accepted)
            return std::nullopt;
        return dialog.getEngineFactor();
    });

}
