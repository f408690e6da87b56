#include "runs/RunsModule.h"

#include "lib/ProcessObject.h"
#include "runs/DynoSettingsRunSchema.h"
#include "runs/OpenedRunsManager.h"

namespace {
constinit ProcessObject<OpenedRunsManager> openedRunsManagerObject;
} // namespace

OpenedRunsManager& openedRunsManager = openedRunsManagerObject.object();

void RunsModule::createObjects()
{
    openedRunsManagerObject.create();
}

void RunsModule::settingsReady()
{
    DynoSettingsRunSchema::install();
}
