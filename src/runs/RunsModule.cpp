#include "runs/RunsModule.h"

#include "app/MySettings.h"
#include "lib/ProcessObject.h"
#include "runs/DynoSettingsRunSchema.h"
#include "runs/RunFileFrameTable.h"
#include "runs/OpenedRunsManager.h"

namespace {
constinit ProcessObject<OpenedRunsManager> openedRunsManagerObject;
} // namespace

OpenedRunsManager& openedRunsManager = openedRunsManagerObject.object();

void RunsModule::createObjects()
{
    openedRunsManagerObject.create();
    // The frame records travel in variants and queued signals; the store registers them.
    MySettings::addMetaTypeRegistration(&RunFileFrameTable::registerMetaTypes);
}

void RunsModule::settingsReady()
{
    DynoSettingsRunSchema::install();
}
