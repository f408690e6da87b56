/*
 * Runs the start-up registration of the input channels, their operand-row hooks, the Modbus
 * interfaces and the serial input devices, one after the other.
 */
#include "devices/DevicesModule.h"

#include "devices/ArgumentWidgetInputChannels.h"
#include "devices/InputChannelsModel.h"
#include "devices/ModbusInterfaceModel.h"
#include "devices/SerialInputDevicesModel.h"

namespace DevicesModule {

void install()
{
    InputChannelsModel::registerExtensions();
    ArgumentWidgetInputChannels::install();
    ModbusInterfaceModel::registerExtensions();
    SerialInputDevicesModel::registerExtensions();
}

} // namespace DevicesModule
