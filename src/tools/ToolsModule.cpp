#include "tools/ToolsModule.h"

#include "dyno/editors/DynoSettingEditorFactory.h"
#include "runs/recalculation/EngineSpeedAndDerived.h"
#include "tools/DynoSettingsLossModelEditor.h"
#include "tools/LossModelCalculator.h"

void ToolsModule::install()
{
    DynoSettingEditorFactory::lossModelFactory().set(
        [](QWidget* parent) -> AbstractLossModelEditor* { return new DynoSettingsLossModelEditor(parent); });
    // The pipeline waits here: the constructor returns once the dialog has closed.
    Recalculation::lossModelCalculatorHook().set([](RunData& run, bool automaticallyAccept) {
        LossModelCalculator calculator(nullptr, &run, automaticallyAccept);
    });
}
