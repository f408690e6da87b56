#pragma once
// What the run records need of the ANALYZE tab, which is built later: whether a
// run file is loaded there and closing it. The ANALYZE side installs the hooks
// (AnalysisModule::install); until then no run is loaded and closing does nothing.

#include "lib/Hook.h"

#include <QString>

class AnalyzeRunsHook
{
public:
    struct Hooks
    {
        Hook<bool(const QString& fileName)> isRunLoaded;
        Hook<void(const QString& fileName)> closeRun;
    };
    static Hooks& hooks();

    static bool isRunLoaded(const QString& fileName) { return hooks().isRunLoaded(fileName); }
    static void closeRun(const QString& fileName) { hooks().closeRun(fileName); }
};
