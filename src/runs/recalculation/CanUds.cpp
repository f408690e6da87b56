#include "runs/recalculation/CanUds.h"

#include "runs/RunData.h"

// Not built yet: the families stay absent, as for a run without such records.
namespace Recalculation {

int decodeCanChannels(RunData& run)
{
    Q_UNUSED(run);
    return -1;
}

int decodeUdsChannels(RunData& run)
{
    Q_UNUSED(run);
    return -1;
}

} // namespace Recalculation
