/*
 * Builds the hook set on first use; later calls return the same one.
 */
#include "dyno/DynoProjectHook.h"

DynoProjectHook::Hooks& DynoProjectHook::hooks()
{
    static Hooks installed;
    return installed;
}
