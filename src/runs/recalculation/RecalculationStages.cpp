/*
 * Lays out a recalculation pass as a table of stages and runs their postponed sample loops beside
 * them. The read and write masks of the rows decide which earlier work beginStage waits for, at
 * what priority deferToPass queues new work, and which rows stagesWriting picks to rebuild a group
 * of channels. A PassWork covers one pass: beginStage comes before each stage and waitAll after
 * the last, and work deferred in between is filed under the current row. Live passes are chained
 * from innermostPass, where deferToPass looks for its run's.
 */
#include "runs/recalculation/RecalculationStages.h"

#include "runs/RunData.h"
#include "runs/RunFrameRecords.h"
#include "runs/recalculation/AmbientAndCorrection.h"
#include "runs/recalculation/AnalogSensors.h"
#include "runs/recalculation/CanUds.h"
#include "runs/recalculation/EngineSpeedAndDerived.h"
#include "runs/recalculation/Knock.h"
#include "runs/recalculation/LoadCellsAndControllers.h"
#include "runs/recalculation/Mechanics.h"
#include "runs/recalculation/PoolTask.h"
#include "runs/recalculation/RecordedInputs.h"
#include "runs/recalculation/SampleBuffers.h"
#include "runs/recalculation/Statistics.h"

namespace {

// Adapters from the stage signature to each family's function.
int stageTimeBase(RunData& run, bool)
{
    return run.createTimeBase();
}

int stageVehicleParameters(RunData& run, bool)
{
    run.resetVehicleParameterSlots();
    return 0;
}

int stageObd(RunData& run, bool)
{
    return Recalculation::decodeObdChannels(run);
}

int stageCan(RunData& run, bool)
{
    return Recalculation::decodeCanChannels(run);
}

int stageUserInputs(RunData& run, bool)
{
    return Recalculation::decodeUserInputChannels(run);
}

int stageSerial(RunData& run, bool)
{
    return Recalculation::decodeSerialDeviceChannels(run);
}

int stageModbus(RunData& run, bool)
{
    return Recalculation::decodeModbusChannels(run);
}

int stageUds(RunData& run, bool)
{
    return Recalculation::decodeUdsChannels(run);
}

int stageMisc(RunData& run, bool)
{
    return Recalculation::decodeMiscChannels(run);
}

int stageAmbient(RunData& run, bool)
{
    return run.decodeAmbientFrames();
}

int stageHpAin(RunData& run, bool)
{
    return Recalculation::decodeHighPrecisionAnalogInputs(run);
}

int stageAin(RunData& run, bool)
{
    return Recalculation::decodeAnalogInputs(run);
}

int stageLoadCells(RunData& run, bool)
{
    return run.decodeLoadCells();
}

int stageControllers(RunData& run, bool)
{
    Recalculation::decodeControllerFrames(run);
    return 0;
}

int stagePidDetails(RunData& run, bool)
{
    run.decodePidDetails();
    return 0;
}

int stageFrequencyInputs(RunData& run, bool)
{
    return run.decodeFrequencyInputs();
}

int stageMechanics(RunData& run, bool)
{
    return Recalculation::computeMechanics(run);
}

int stageDerived(RunData& run, bool calculateLossModel)
{
    // The one adapter that passes calculateLossModel on; the others take it just to fit the
    // table's function type.
    return Recalculation::computeEngineSpeedAndDerived(run, calculateLossModel);
}

int stageKnock(RunData& run, bool)
{
    return Recalculation::decodeKnock(run);
}

int stageUserFunctions(RunData& run, bool)
{
    return Recalculation::userFunctionsHook()(run);
}

int stageCapacity(RunData& run, bool)
{
    return run.checkVectorCapacity();
}

int stageStatistics(RunData& run, bool)
{
    // What the statistics and the preview read is kept after the pass.
    run.markChannelsUnread();
    Recalculation::updateRunStatistics(run);
    return 0;
}

} // namespace

namespace Recalculation {

// Row order carries meaning: PassWork waits only for rows above the one that begins, and
// stagesWriting pulls in only rows above a needed one, so a stage must stand below those whose
// channels it reads. A group left out of `reads` is neither waited for nor rebuilt for that stage.
const QList<RecalculationStage_t>& stages()
{
    constexpr unsigned T = ChannelsTimeBase;
    constexpr unsigned VP = ChannelsVehicleParameter;
    // name, progress, stops on failure, developer only, run, reads, writes, pass only
    static const QList<RecalculationStage_t> table = {
        {"time base", 0.05f, true, false, stageTimeBase, 0, T},
        {"vehicle parameters", 0.1f, false, false, stageVehicleParameters, 0, VP},
        {"OBD channels", 0.12f, false, false, stageObd, T, ChannelsRecorded},
        {"CAN input channels", 0.15f, false, false, stageCan, T | VP, ChannelsRecorded | VP},
        {"user input channels", 0.2f, false, false, stageUserInputs, T, ChannelsRecorded},
        {"serial-device channels", 0.25f, false, false, stageSerial, T, ChannelsRecorded},
        {"Modbus channels", 0.3f, false, false, stageModbus, T, ChannelsRecorded},
        {"UDS channels", 0.35f, false, false, stageUds, T | VP, ChannelsRecorded | VP},
        {"misc channels", 0.4f, false, false, stageMisc, T, ChannelsRecorded},
        {"ambient channels", 0.45f, true, false, stageAmbient, T, ChannelsAmbient},
        {"high-precision analog inputs", 0.5f, false, false, stageHpAin, T | VP, ChannelsAnalog | VP},
        // The ratiometric inputs read the supply voltage, a recorded channel.
        {"analog inputs", 0.55f, false, false, stageAin, T | VP | ChannelsRecorded | ChannelsAnalog,
         ChannelsAnalog | VP},
        {"load cells", 0.6f, true, false, stageLoadCells, T, ChannelsLoadCell},
        {"controller frames", 0.65f, false, false, stageControllers, T, ChannelsController},
        {"PID details", -1.0f, false, false, stagePidDetails, T, ChannelsPid},
        {"frequency inputs", 0.7f, true, false, stageFrequencyInputs, T | VP, ChannelsFrequency | VP},
        {"roller mechanics", 0.75f, true, false, stageMechanics, T | VP | ChannelsLoadCell | ChannelsFrequency,
         ChannelsMechanics},
        // May open a dialog (loss model): nothing may still be written then.
        {"engine speed and derived channels", 0.8f, true, false, stageDerived, ChannelsAll, ChannelsDerived},
        {"audio and knock", 0.85f, false, false, stageKnock, ChannelsAll, ChannelsKnock},
        {"user functions", 0.9f, false, false, stageUserFunctions, ChannelsAll, ChannelsUserFunction | VP},
        {"capacity check", 0.95f, false, true, stageCapacity, ChannelsAll, 0, true},
        {"run statistics", -1.0f, false, false, stageStatistics, ChannelsAll, 0, true},
    };
    return table;
}

// Walks the table backwards so that one sweep is enough: when a row is reached, `reads` already
// holds what the needed rows below it read. For ChannelsLoadCell the load cell row matches and
// adds ChannelsTimeBase, which then picks the time base row and no other. For ChannelsMechanics
// the rollers add ChannelsVehicleParameter, which pulls in the analog inputs because they write it
// too, and through them the recorded channels.
QList<bool> stagesWriting(unsigned channels)
{
    const QList<RecalculationStage_t>& table = stages();
    QList<bool> needed(table.size(), false);
    unsigned reads = 0;
    for (qsizetype i = table.size() - 1; i >= 0; --i) {
        const RecalculationStage_t& stage = table.at(i);
        // A stage that writes nothing (a check) is never needed by another.
        needed[i] = (stage.writes & channels) || (stage.writes & reads);
        if (needed.at(i))
            reads |= stage.reads;
    }
    return needed;
}

Hook<int(RunData&)>& userFunctionsHook()
{
    // Built on the first call, so it exists whenever a function is installed, whatever order
    // static objects are set up in.
    static Hook<int(RunData&)> hook;
    return hook;
}

namespace {

// The passes running now (a dialog inside one may start another run's), innermost first.
PassWork* innermostPass = nullptr;

} // namespace

PassWork::PassWork(RunData& run)
    : run(run)
    , outer(innermostPass)
    , deferred(stages().size())
{
    innermostPass = this;
}

PassWork::~PassWork()
{
    // Has to come first: a pass that ends early may still have work on the pool writing to sample
    // lists, and that must be done before the pass is gone.
    waitAll();
    // Passes end in the reverse order they began.
    if (innermostPass == this)
        innermostPass = outer;
}

void PassWork::waitFor(QList<std::shared_ptr<PoolTask>>& list)
{
    // What nobody has taken yet runs here first; then the wait for what runs elsewhere.
    for (const std::shared_ptr<PoolTask>& item : std::as_const(list))
        item->runIfFree();
    // A second loop instead of finish() on each item: that would block on an item running
    // elsewhere while later ones still lay untaken.
    for (const std::shared_ptr<PoolTask>& item : std::as_const(list))
        item->waitForFinished();
    list.clear();
}

// Collects the deferred work of earlier rows whose writes overlap this row's reads and leaves the
// rest running. The controller frames read only the time base, for example, so they start without
// waiting for loops left by the analog inputs or load cells. An index outside the table changes
// nothing.
void PassWork::beginStage(int index)
{
    const QList<RecalculationStage_t>& table = stages();
    if (index < 0 || index >= table.size())
        return;
    const unsigned reads = table.at(index).reads;
    QList<std::shared_ptr<PoolTask>> needed;
    for (int j = 0; j < index && j < deferred.size(); ++j) {
        if (!(table.at(j).writes & reads))
            continue;
        needed += deferred[j];
        deferred[j].clear();
    }
    waitFor(needed);
    current = index;
}

void PassWork::waitAll()
{
    QList<std::shared_ptr<PoolTask>> all;
    for (QList<std::shared_ptr<PoolTask>>& list : deferred) {
        all += list;
        list.clear();
    }
    waitFor(all);
    current = -1;
}

void deferToPass(RunData& run, std::function<void()> work)
{
    PassWork* pass = nullptr;
    // The innermost pass may belong to another run, started from a dialog inside this run's stage,
    // so the chain is searched for the pass that holds this very run.
    for (PassWork* p = innermostPass; p && !pass; p = p->outer)
        if (&p->run == &run)
            pass = p;
    // Before the first beginStage and after waitAll no row is current to own the work, so it runs
    // here at once.
    if (!pass || pass->current < 0 || pass->current >= pass->deferred.size()) {
        work();
        return;
    }
    // Work a later stage names among its reads is waited for soon: as high as
    // the loops a stage waits for. Work only the stages that read everything
    // wait for fills the pool's gaps below them. Its nested loops keep its priority.
    const QList<RecalculationStage_t>& table = stages();
    const unsigned writes = table.at(pass->current).writes;
    bool readSoon = false;
    // Rows that read ChannelsAll do not count as reading soon. Load cell work gets
    // WaitedWorkPriority because the roller mechanics name ChannelsLoadCell; the rollers' own work
    // gets DeferredWorkPriority, as the only later rows that read it read everything.
    for (int j = pass->current + 1; j < table.size(); ++j)
        readSoon = readSoon || (table.at(j).reads != ChannelsAll && (table.at(j).reads & writes));
    pass->deferred[pass->current].append(
        PoolTask::spawn(std::move(work), readSoon ? WaitedWorkPriority : DeferredWorkPriority));
}

} // namespace Recalculation
