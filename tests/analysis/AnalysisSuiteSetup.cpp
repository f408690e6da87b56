#include "AnalysisSuiteSetup.h"

#include "app/MySettings.h"
#include "channels/Channels.h"
#include "channels/ChannelsModule.h"
#include "channels/DeviceProfile.h"
#include "lib/Units.h"
#include "lib/ui/AppColors.h"
#include "lib/ui/AppFonts.h"
#include "lib/ui/AppIcons.h"

void setUpAnalysisSuite()
{
    Units::init();
    ChannelsModule::install();
    MySettings::instance().loadChannelSetups();
    deviceProfile.setDeviceCode(1);
    channels.initChannels();
    AppColors::init(false);
    // Made before the application, the shared fonts have no size at all: a plot
    // measures its axis titles as nothing and draws them over its edges.
    AppFonts::init();
    AppIcons::load();
}
