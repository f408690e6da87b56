#include "runs/recalculation/Knock.h"

#include "runs/RunData.h"

namespace Recalculation {

int decodeKnock(RunData& run)
{
    // Not built yet: no audio channels.
    Q_UNUSED(run);
    return 0;
}

} // namespace Recalculation
