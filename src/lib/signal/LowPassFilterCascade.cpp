/*
 * Clears the base filter and every stage, so each restarts from its input.
 */
#include "lib/signal/LowPassFilterCascade.h"

void LowPassFilterCascade::reset()
{
    LowPassFilter::reset();
    for (double& s : stage)
        s = std::numeric_limits<double>::quiet_NaN();
}
