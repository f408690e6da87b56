#pragma once
// Channels from recorded external inputs: OBD PIDs, user input channels,
// serial devices, Modbus functions and the misc channels of the run's
// descriptor. Each returns -1 when the run has no records of its kind; the
// pass does not look at the result.

class RunData;

namespace Recalculation {

int decodeObdChannels(RunData& run);
int decodeUserInputChannels(RunData& run);
int decodeSerialDeviceChannels(RunData& run);
int decodeModbusChannels(RunData& run);
int decodeMiscChannels(RunData& run);

} // namespace Recalculation
