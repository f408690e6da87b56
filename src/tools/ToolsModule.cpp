#include "tools/ToolsModule.h"

#include "analysis/AnalysisToolHooks.h"
#include "dyno/editors/DynoSettingEditorFactory.h"
#include "runs/recalculation/EngineSpeedAndDerived.h"
#include "tools/DynoSettingsLossModelEditor.h"
#include "tools/InertiaCalibrationTool.h"
#include "tools/LossModelCalculator.h"

void ToolsModule::install()
{
    DynoSettingEditorFactory::lossModelFactory().set(
        [](QWidget* parent) -> AbstractLossModelEditor* { return new DynoSettingsLossModelEditor(parent); });
    // The pipeline waits here: the constructor returns once the dialog has closed.
    Recalculation::lossModelCalculatorHook().set([](RunData& run, bool automaticallyAccept) {
        LossModelCalculator calculator(nullptr, &run, automaticallyAccept);
    });
    // The loaded-runs table keeps the window and deletes it when it ends.
    AnalysisToolHooks::inertiaCalibrationTool().set(
        [](RunData* run, QWidget* parent) -> QWidget* { return new InertiaCalibrationTool(run, parent); });
    AnalysisToolHooks::addInertiaCalibrationRun().set([](QWidget* tool, RunData* run) {
        if (auto* calibration = qobject_cast<InertiaCalibrationTool*>(tool))
            calibration->addRun(run);
    });
}
