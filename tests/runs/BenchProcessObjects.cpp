/*
 * Creates the objects of four modules in a fixed order, app first and runs last, and destroys them
 * together.
 */
#include "BenchProcessObjects.h"

#include "app/AppModule.h"
#include "app/MySettings.h"
#include "channels/Channels.h"
#include "channels/ChannelsModule.h"
#include "channels/DeviceProfile.h"
#include "dyno/DynoModule.h"
#include "lib/ProcessObject.h"
#include "lib/Units.h"
#include "runs/RunsModule.h"

BenchProcessObjects::BenchProcessObjects()
{
    AppModule::createObjects();
    ChannelsModule::createObjects();
    DynoModule::createObjects();
    RunsModule::createObjects();
}

BenchProcessObjects::~BenchProcessObjects()
{
    ProcessObjects::destroyAll();
}

void BenchProcessObjects::initChannels()
{
    Units::init();
    MySettings::instance();
    // Set before the channels are initialised, so that they are those of this device code.
    deviceProfile.setDeviceCode(1);
    channels.initChannels();
}
