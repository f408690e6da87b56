#pragma once
// The fixed order of a run's recalculation: one row per stage with the progress
// reported before it, whether its failure ends the pass, and the groups of
// channels it reads and writes. RunData::recalculate walks the table; each
// stage family lives in its own file of this folder.
//
// A stage does its setup (settings, channels made or removed) on the calling
// thread; a stage whose sample loops nothing of the next stages needs hands
// them to deferToPass, and they run on the thread pool beside the following
// stages. Before a stage starts, the driver waits for the deferred work of
// every earlier stage that writes what it reads (running itself what no pool
// thread has begun); after the last, for all. A stage whose channels no later
// stage reads (controller frames, PID details) leaves its loops with them
// instead (RunData::computeWhenRead): they run when one is first read, if ever.
// Channels whose inputs are lists of the pass and that no later stage reads
// (the rollers' inertial torque and internal loss, the power of a roller
// without speed, the derived channels' leaves) are left the same way until the pass ends
// (RunData::computeIfReadInPass): computed if read or shown, else released.

#include "lib/Hook.h"

#include <QList>

#include <functional>
#include <memory>

class RunData;

namespace Recalculation {

class PoolTask;

// Groups of channels, for the stages' reads and writes.
enum StageChannels : unsigned {
    ChannelsTimeBase = 1u << 0,
    ChannelsVehicleParameter = 1u << 1,
    ChannelsRecorded = 1u << 2,
    ChannelsAmbient = 1u << 3,
    ChannelsAnalog = 1u << 4,
    ChannelsLoadCell = 1u << 5,
    ChannelsController = 1u << 6,
    ChannelsPid = 1u << 7,
    ChannelsFrequency = 1u << 8,
    ChannelsMechanics = 1u << 9,
    ChannelsDerived = 1u << 10,
    ChannelsKnock = 1u << 11,
    ChannelsUserFunction = 1u << 12,
    ChannelsAll = ~0u,
};

} // namespace Recalculation

struct RecalculationStage_t
{
    const char* name;
    // Emitted before the stage; negative: nothing.
    float progress;
    // A non-zero result ends the pass as a failure.
    bool stopsOnFailure;
    // Runs only in developer mode.
    bool developerOnly;
    int (*run)(RunData& run, bool calculateLossModel);
    // StageChannels the stage reads and writes.
    unsigned reads;
    unsigned writes;
    // Left out when released channels are computed again: it makes no channel.
    bool passOnly = false;
};

namespace Recalculation {

// Steps 2 to 23 in order (step 1, clearing, and the final announcement are the driver's).
const QList<RecalculationStage_t>& stages();

// The user functions of a run, evaluated after every other channel of the run
// (installed by the functions subsystem; without it the stage computes nothing).
Hook<int(RunData&)>& userFunctionsHook();

// For each row of stages(): whether it must run for the stages writing `channels`
// to compute them as a whole pass does (they and, before them, what writes what they read).
QList<bool> stagesWriting(unsigned channels);

// `work` on the thread pool until a later stage reads what the current stage
// writes, when `run` is inside a pass; at once otherwise (a stage called on
// its own). It must touch only the sample lists it was given and the run's
// frames, which no stage changes (no settings, no channel registry, no signal).
void deferToPass(RunData& run, std::function<void()> work);

// One pass's deferred work, on the thread that runs the pass.
class PassWork
{
public:
    explicit PassWork(RunData& run);
    ~PassWork();
    PassWork(const PassWork&) = delete;
    PassWork& operator=(const PassWork&) = delete;

    // Waits for what the stage at `index` of stages() reads, then makes it current.
    void beginStage(int index);
    void waitAll();

private:
    friend void deferToPass(RunData& run, std::function<void()> work);
    // Runs what of `list` no thread has taken yet, then waits for the rest.
    static void waitFor(QList<std::shared_ptr<PoolTask>>& list);
    RunData& run;
    PassWork* outer = nullptr;
    int current = -1;
    // Per stage index.
    QList<QList<std::shared_ptr<PoolTask>>> deferred;
};

} // namespace Recalculation
