#include "runs/recalculation/EngineSpeedAndDerived.h"

#include "runs/RunData.h"

namespace Recalculation {

int computeEngineSpeedAndDerived(RunData& run, bool calculateLossModel)
{
    // Not built yet: no derived channels.
    Q_UNUSED(run);
    Q_UNUSED(calculateLossModel);
    return 0;
}

} // namespace Recalculation
