#include "runs/recalculation/Mechanics.h"

#include "runs/RunData.h"

namespace Recalculation {

int computeMechanics(RunData& run)
{
    // The roller mechanics are not built yet: no roller channels.
    Q_UNUSED(run);
    return 0;
}

} // namespace Recalculation
