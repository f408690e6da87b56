#include "runs/recalculation/AnalogSensors.h"

#include "runs/RunData.h"

// Not built yet: no analog sensor channels.
namespace Recalculation {

int decodeHighPrecisionAnalogInputs(RunData& run)
{
    Q_UNUSED(run);
    return 0;
}

int decodeAnalogInputs(RunData& run)
{
    Q_UNUSED(run);
    return 0;
}

} // namespace Recalculation
