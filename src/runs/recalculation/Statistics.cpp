#include "runs/recalculation/Statistics.h"

#include "runs/RunData.h"

namespace Recalculation {

void updateRunStatistics(RunData& run)
{
    run.slot_updateRunInfoStats();
    // The runs table's preview follows every pass, also for runs not shown in ANALYZE.
    run.updatePreviewData();
}

} // namespace Recalculation
