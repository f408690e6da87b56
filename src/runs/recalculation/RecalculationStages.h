#pragma once
// The fixed order of a run's recalculation: one row per stage with the progress
// reported before it and whether its failure ends the pass. RunData::recalculate
// walks the table; each stage family lives in its own file of this folder.

#include "lib/Hook.h"

#include <QList>

class RunData;

struct RecalculationStage_t
{
    const char* name;
    // Emitted before the stage; negative: nothing.
    float progress;
    // A non-zero result ends the pass as a failure.
    bool stopsOnFailure;
    // Runs only in developer mode.
    bool developerOnly;
    int (*run)(RunData& run, bool calculateLossModel);
};

namespace Recalculation {

// Steps 2 to 23 in order (step 1, clearing, and the final announcement are the driver's).
const QList<RecalculationStage_t>& stages();

// The user functions of a run, evaluated after every other channel of the run
// (installed by the functions subsystem; without it the stage computes nothing).
Hook<int(RunData&)>& userFunctionsHook();

} // namespace Recalculation
