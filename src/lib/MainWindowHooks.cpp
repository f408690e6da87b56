/*
 * Keeps the hook in a function-local static and returns a reference.
 */
#include "lib/MainWindowHooks.h"

Hook<QTabWidget*()>& MainWindowHooks::mainTabs()
{
    static Hook<QTabWidget*()> hook;
    return hook;
}
