/*
 * Holds the subsystem's process-wide objects and connects the two setup tables to the settings
 * store. createObjects constructs the objects in dependency order; install only registers
 * callbacks, which reach the tables later when the store calls them.
 */
#include "channels/ChannelsModule.h"

#include "app/MySettings.h"
#include "channels/ChannelSetupDescriptor.h"
#include "channels/ChannelSetupModel.h"
#include "channels/ChannelSetupTables.h"
#include "channels/Channels.h"
#include "channels/DeviceProfile.h"
#include "lib/ProcessObject.h"

namespace {
constinit ProcessObject<DeviceProfile> deviceProfileObject;
constinit ProcessObject<ChannelSetupModel> liveSetupObject;
constinit ProcessObject<ChannelSetupModel> analyzeSetupObject;
constinit ProcessObject<Channels> channelsObject;
} // namespace

// These names are bound to the holders' objects before create() has run, so they must not be used
// until createObjects() has finished.
DeviceProfile& deviceProfile = deviceProfileObject.object();
ChannelSetupModel* const liveSetupModel = &liveSetupObject.object();
ChannelSetupModel* const analyzeSetupModel = &analyzeSetupObject.object();
Channels& channels = channelsObject.object();

void ChannelsModule::createObjects()
{
    deviceProfileObject.create();
    liveSetupObject.create(ChannelSetupModel::Live);
    analyzeSetupObject.create(ChannelSetupModel::Analyze);
    // The registry's channels take their setups from the live table.
    channelsObject.create();
}

void ChannelsModule::install()
{
    MySettings::ChannelSetupHooks& hooks = MySettings::channelSetupHooks();
    hooks.initDescriptor.set([] { ChannelSetupDescriptor::init(); });
    // Only starts the load; the table takes the result in finishLoad() or when it is next looked
    // at.
    hooks.loadLive.set([](const QString& path, const QString& defaultPath) {
        liveSetupModel->startLoadFromFile(
            path, ChannelSetupTables::builtInDefault(defaultPath, QStringLiteral("runVariables.xml")));
    });
    hooks.loadAnalyze.set([](const QString& path, const QString& defaultPath) {
        analyzeSetupModel->startLoadFromFile(
            path, ChannelSetupTables::builtInDefault(defaultPath, QStringLiteral("analyzeVariables.xml")));
    });
    // The table pointers are never null, so the holders are asked whether the objects exist.
    hooks.finishLoads.set([] {
        if (liveSetupObject.exists())
            liveSetupModel->finishLoad();
        if (analyzeSetupObject.exists())
            analyzeSetupModel->finishLoad();
    });
}
