/*
 * Keeps the one shared set of hooks, created on first call.
 */
#include "tables/RunRangeHooks.h"

RunRangeHooks& RunRangeHooks::hooks()
{
    static RunRangeHooks instance;
    return instance;
}
