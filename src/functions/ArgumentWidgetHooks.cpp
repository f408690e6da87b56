/*
 * Holds the one set of hooks, created on the first call.
 */
#include "functions/ArgumentWidgetHooks.h"

ArgumentWidgetHooks::Hooks& ArgumentWidgetHooks::hooks()
{
    static Hooks installed;
    return installed;
}
