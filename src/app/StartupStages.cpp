/*
 * Collects named time spans in one process-wide state: enabling drops old marks and restarts the
 * clock, and taking hands the list over and leaves it empty.
 */
#include "app/StartupStages.h"

#include <QElapsedTimer>

#include <utility>

namespace {

struct StartupStagesState
{
    bool enabled = false;
    QElapsedTimer clock;
    qint64 last = 0;
    QList<StartupStages::Stage_t> stages;
};

StartupStagesState& startupStagesState()
{
    static StartupStagesState state;
    return state;
}

} // namespace

void StartupStages::enable()
{
    StartupStagesState& s = startupStagesState();
    s.enabled = true;
    s.stages.clear();
    s.clock.start();
    s.last = 0;
}

void StartupStages::mark(const char* stage)
{
    StartupStagesState& s = startupStagesState();
    if (!s.enabled)
        return;
    const qint64 now = s.clock.nsecsElapsed();
    // Marks made 5 ms and 12 ms after enabling are recorded as 5 and 7 ms.
    s.stages.append({QString::fromLatin1(stage), now - s.last});
    s.last = now;
}

QList<StartupStages::Stage_t> StartupStages::take()
{
    return std::exchange(startupStagesState().stages, {});
}
