#include "analysis/AnalysisModule.h"

#include "analysis/AnalyzeWidget.h"
#include "analysis/LoadedRunListModel.h"
#include "app/MySettings.h"
#include "dyno/SettingsHooks.h"
#include "projects/AnalyzeRunsHook.h"
#include "runs/RunData.h"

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
    // The runs' preview curves follow the master channel chosen here.
    QPointer<AnalyzeWidget> analyze = tab;
    RunData::previewMasterKindHook().set([analyze]() { return analyze ? analyze->masterChannelKind() : 0; });
    // A print is named after the first loaded run.
    MySettings::setPrintDocumentNameProvider([model]() {
        const RunData* run = model ? model->runAt(0) : nullptr;
        return run ? run->getExportFileName() : QString();
    });
    // The SETTINGS tab: the header's axis markers and the colour fix after a theme change.
    SettingsHooks& settings = SettingsHooks::hooks();
    settings.resetAxisMarkers.set([model]() {
        if (model)
            model->resetAxisMarkers();
    });
    settings.fixColorContrast.set([model]() {
        if (model)
            model->fixColorContrast();
    });
}
