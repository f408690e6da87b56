#include "runs/recalculation/Statistics.h"

#include "runs/RunData.h"

namespace Recalculation {

void updateRunStatistics(RunData& run)
{
    // Not built yet: the statistics fields keep their stored values.
    Q_UNUSED(run);
}

} // namespace Recalculation
