/*
 * Creates the one shared hook set on the first call and returns that same object by reference
 * afterwards.
 */
#include "dyno/SettingsHooks.h"

SettingsHooks& SettingsHooks::hooks()
{
    static SettingsHooks instance;
    return instance;
}
