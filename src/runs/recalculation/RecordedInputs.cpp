#include "runs/recalculation/RecordedInputs.h"

#include "runs/RunData.h"

// Not built yet: the families stay absent, as for a run without such records.
namespace Recalculation {

int decodeObdChannels(RunData& run)
{
    Q_UNUSED(run);
    return -1;
}

int decodeUserInputChannels(RunData& run)
{
    Q_UNUSED(run);
    return -1;
}

int decodeSerialDeviceChannels(RunData& run)
{
    Q_UNUSED(run);
    return -1;
}

int decodeModbusChannels(RunData& run)
{
    Q_UNUSED(run);
    return -1;
}

int decodeMiscChannels(RunData& run)
{
    Q_UNUSED(run);
    return -1;
}

} // namespace Recalculation
