#include "analysis/AnalysisModule.h"

#include "analysis/AbstractAMdiWidget.h"
#include "analysis/AnalyzeWidget.h"
#include "analysis/LoadedRunListModel.h"
#include "analysis/RangeSelectionPlot.h"
#include "analysis/RunPreviewFiller.h"
#include "app/MySettings.h"
#include "dyno/SettingsHooks.h"
#include "projects/AnalyzeRunsHook.h"
#include "runs/RunData.h"
#include "tables/RunRangeHooks.h"

#include <QPointer>

void AnalysisModule::install(AnalyzeWidget* tab)
{
    // The run range dialog's overview plot.
    RunRangeHooks& runRange = RunRangeHooks::hooks();
    runRange.createPlot.set([](QWidget* parent, RunData* run, std::function<void(double, double)> onNewSelection) {
        auto* plot = new RangeSelectionPlot(parent);
        plot->setRunData(run);
        QObject::connect(plot, &RangeSelectionPlot::signal_newSelection, plot, onNewSelection);
        QPointer<RangeSelectionPlot> guarded = plot;
        return RunRangeHooks::Plot_t{plot, [guarded](double start, double end) {
                                         if (guarded)
                                             guarded->setSelection(start, end);
                                     }};
    });
    QPointer<LoadedRunListModel> model = tab ? tab->loadedRuns() : nullptr;
    if (!model)
        return;
    runRange.selectRangeOfVisibleRuns.set([model](int kind, double from, double to) {
        if (model)
            model->setRangeOfVisibleRuns(kind, from, to);
    });
    // Deleting a run file or its project closes the run here first.
    AnalyzeRunsHook::Hooks& hooks = AnalyzeRunsHook::hooks();
    hooks.isRunLoaded.set([model](const QString& fileName) { return model && model->isRunLoaded(fileName); });
    hooks.closeRun.set([model](const QString& fileName) {
        if (model)
            model->closeRun(fileName);
    });
    // The runs' preview curves follow the master channel chosen here.
    QPointer<AnalyzeWidget> analyze = tab;
    // The runs table's pop-up draws them with this tab's setups.
    hooks.fillPreview.set(
        [analyze](RunData* run, QWidget* popup) { return RunPreviewFiller::fill(analyze.data(), run, popup); });
    RunData::previewMasterKindHook().set([analyze]() { return analyze ? analyze->masterChannelKind() : 0; });
    // "Export only visible channels": what the analysis widgets below the tab show.
    const auto displayedKeys = [analyze]() {
        QStringList keys;
        if (analyze)
            for (AbstractAMdiWidget* widget : analyze->findChildren<AbstractAMdiWidget*>())
                keys += widget->displayedChannelKeys();
        return keys;
    };
    RunData::shownChannelKeysHook().set([analyze, displayedKeys]() {
        if (analyze)
            analyze->ensureDesktops();
        return displayedKeys();
    });
    // A pass keeps what the widgets standing now show; desktops not yet built read when they are.
    RunData::displayedChannelKeysHook().set(displayedKeys);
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
