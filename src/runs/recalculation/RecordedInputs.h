#pragma once
// Channels from recorded external inputs: OBD PIDs, user input channels,
// serial devices, Modbus functions and the misc channels of the run's
// descriptor. Each returns -1 when the run has no records of its kind; the
// pass does not look at the result.

#include <QMap>
#include <QPointer>
#include <QString>

class RunData;
class VectorChannel;

namespace Recalculation {

int decodeObdChannels(RunData& run);
int decodeUserInputChannels(RunData& run);
int decodeSerialDeviceChannels(RunData& run);
int decodeModbusChannels(RunData& run);
int decodeMiscChannels(RunData& run);

// One channel per channel of the run's definition list `elementName` that has
// records, stored as `family`: key = setup key + "_" + quantity symbol, the
// setup made from the list channel's, `sourceFlags` flags, resampled with `mode`
// (negative: the channel setup's sampling mode). With `vehicleParameters` a
// channel's override fills its vehicle-parameter channel; `keyMap` (when given)
// maps each setup key to its channel, the later one winning. -1 when the run
// has no such list (no channels then), else 0.
int addDefinitionListChannels(RunData& run, const QString& elementName, int family, int flags, int mode,
                              bool vehicleParameters, QMap<QString, QPointer<VectorChannel>>* keyMap);

} // namespace Recalculation
