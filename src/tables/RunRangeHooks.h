#pragma once
// What the run range dialog needs of the ANALYZE tab: its run overview plot and
// the range selection over every visible loaded run. Both are installed by the
// analysis subsystem; without them the dialog shows an empty frame in place of
// the plot and the "in all visible runs" buttons change nothing.

#include "lib/Hook.h"

#include <functional>

class QWidget;
class RunData;

struct RunRangeHooks
{
    // The plot widget (a child of parent) and the way to show a span on it
    // without it announcing anything. The plot calls onNewSelection with the
    // span (seconds) the user marked with the mouse.
    struct Plot_t
    {
        QWidget* widget = nullptr;
        std::function<void(double start, double end)> setSelection;
    };
    Hook<Plot_t(QWidget* parent, RunData* run, std::function<void(double start, double end)> onNewSelection)>
        createPlot;

    // RunData::selectRange(kind, from, to) on every visible loaded run, each then recalculated.
    Hook<void(int kind, double from, double to)> selectRangeOfVisibleRuns;

    static RunRangeHooks& hooks();
};
