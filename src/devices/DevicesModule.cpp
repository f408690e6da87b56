#include "devices/DevicesModule.h"

#include "devices/InputChannelsModel.h"
#include "devices/SerialInputDevicesModel.h"

namespace DevicesModule {

void install()
{
    InputChannelsModel::registerExtensions();
    SerialInputDevicesModel::registerExtensions();
}

} // namespace DevicesModule
