#pragma once
// What the run records need of the ANALYZE tab, which is built later: whether a
// run file is loaded there and closing it. The ANALYZE side installs the hooks
// (AnalysisModule::install); until then no run is loaded, closing does nothing
// and no run has a preview.

#include "lib/Hook.h"

#include <QString>

class QWidget;
class RunData;

class AnalyzeRunsHook
{
public:
    struct Hooks
    {
        Hook<bool(const QString& fileName)> isRunLoaded;
        Hook<void(const QString& fileName)> closeRun;
        // Draws the run's preview curves into the runs table's pop-up (created
        // on first use); false when the run has none, so no pop-up shows.
        Hook<bool(RunData* run, QWidget* popup)> fillPreview;
    };
    static Hooks& hooks();

    static bool isRunLoaded(const QString& fileName) { return hooks().isRunLoaded(fileName); }
    static void closeRun(const QString& fileName) { hooks().closeRun(fileName); }
};
