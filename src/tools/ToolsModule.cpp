/*
 * Fills the hooks that earlier subsystems declare with functions that build this folder's tools,
 * so those subsystems can open a tool without including its header. Modal tools live on the stack
 * of their function: the hook blocks until the dialog closes, and a result is read before the
 * dialog is destroyed. The estimate dialogs hand their value back as an optional, while the
 * loss-model editor and the inertia calibration tool are created on the heap and returned to the
 * caller.
 */
#include "tools/ToolsModule.h"

#include "analysis/AnalysisToolHooks.h"
#include "dyno/editors/DynoSettingEditorFactory.h"
#include "projects/ProjectToolHooks.h"
#include "runs/recalculation/EngineSpeedAndDerived.h"
#include "tools/DrivetrainInertiaDialog.h"
#include "tools/DynoSettingsLossModelEditor.h"
#include "tools/EngineFactorDialog.h"
#include "tools/FFTDialog.h"
#include "tools/InertiaCalibrationTool.h"
#include "tools/LossModelCalculator.h"
#include "tools/RollerSignalAnalyzer.h"
#include "tools/SpeedRatioDialog.h"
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
    // An empty optional means the dialog was not accepted, which keeps a cancel apart from an
    // estimate of 0.
    project.drivetrainInertiaDialog.set([](int vehicleType, int projectId, QWidget* parent) -> std::optional<double> {
        // Opening::Run is spelled out only because projectId comes after it in the parameter list.
        DrivetrainInertiaDialog dialog(vehicleType, parent, DrivetrainInertiaDialog::Opening::Run, projectId);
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

    // The loaded-runs table's tools, each destroyed when it closes.
    AnalysisToolHooks::fftDialog().set(
        [](const QString& title, VectorChannel* channel, int firstSample, int lastSample, double samplingFrequency,
           QWidget* parent) { FFTDialog dialog(title, channel, firstSample, lastSample, samplingFrequency, parent); });
    // No run model is passed, so "Apply to all visible runs" depends on the parent being a view of
    // that model.
    AnalysisToolHooks::speedRatioDialog().set(
        [](RunData* run, QWidget* parent) { SpeedRatioDialog dialog(run, parent); });
    // This constructor does not run the dialog itself, hence the explicit exec().
    AnalysisToolHooks::rollerSignalAnalyzer().set([](RunData* run, QWidget* parent) {
        RollerSignalAnalyzer analyzer(parent, run);
        analyzer.exec();
    });
    // The loaded-runs table keeps the window and deletes it when it ends.
    AnalysisToolHooks::inertiaCalibrationTool().set(
        [](RunData* run, QWidget* parent) -> QWidget* { return new InertiaCalibrationTool(run, parent); });
    // The tool comes back as a plain QWidget; if it is null or another type, the cast gives null
    // and no run is added.
    AnalysisToolHooks::addInertiaCalibrationRun().set([](QWidget* tool, RunData* run) {
        if (auto* calibration = qobject_cast<InertiaCalibrationTool*>(tool))
            calibration->addRun(run);
    });
}
