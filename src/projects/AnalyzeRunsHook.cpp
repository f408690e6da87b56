/*
 * Holds the one shared set of ANALYZE hooks, built on first use.
 */
#include "projects/AnalyzeRunsHook.h"

AnalyzeRunsHook::Hooks& AnalyzeRunsHook::hooks()
{
    static Hooks installed;
    return installed;
}
