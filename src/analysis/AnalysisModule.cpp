#include "analysis/AnalysisModule.h"

#include "analysis/AnalyzeWidget.h"
#include "analysis/LoadedRunListModel.h"
#include "projects/AnalyzeRunsHook.h"

#include <QPointer>

void AnalysisModule::install(AnalyzeWidget* tab)
{
    QPointer<LoadedRunListModel> model = tab ? tab->loadedRuns() : nullptr;
    if (!model)
        return;
    // Deleting a run file or its project closes the run here first.
    AnalyzeRunsHook::Hooks& hooks = AnalyzeRunsHook::hooks();
    hooks.isRunLoaded.set([model](const QString& fileName) { return model && model->isRunLoaded(fileName); });
    hooks.closeRun.set([model](const QString& fileName) {
        if (model)
            model->closeRun(fileName);
    });
}
