#include "devices/DevicesModule.h"

#include "devices/InputChannelsModel.h"

namespace DevicesModule {

void install()
{
    InputChannelsModel::registerExtensions();
}

} // namespace DevicesModule
