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
#include "runs/recalculation/RecordedInputs.h"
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
    Recalculation::updateRunStatistics(run);
    return 0;
}

} // namespace

namespace Recalculation {

const QList<RecalculationStage_t>& stages()
{
    static const QList<RecalculationStage_t> table = {
        {"time base", 0.05f, true, false, stageTimeBase},
        {"vehicle parameters", 0.1f, false, false, stageVehicleParameters},
        {"OBD channels", 0.12f, false, false, stageObd},
        {"CAN input channels", 0.15f, false, false, stageCan},
        {"user input channels", 0.2f, false, false, stageUserInputs},
        {"serial-device channels", 0.25f, false, false, stageSerial},
        {"Modbus channels", 0.3f, false, false, stageModbus},
        {"UDS channels", 0.35f, false, false, stageUds},
        {"misc channels", 0.4f, false, false, stageMisc},
        {"ambient channels", 0.45f, true, false, stageAmbient},
        {"high-precision analog inputs", 0.5f, false, false, stageHpAin},
        {"analog inputs", 0.55f, false, false, stageAin},
        {"load cells", 0.6f, true, false, stageLoadCells},
        {"controller frames", 0.65f, false, false, stageControllers},
        {"PID details", -1.0f, false, false, stagePidDetails},
        {"frequency inputs", 0.7f, true, false, stageFrequencyInputs},
        {"roller mechanics", 0.75f, true, false, stageMechanics},
        {"engine speed and derived channels", 0.8f, true, false, stageDerived},
        {"audio and knock", 0.85f, false, false, stageKnock},
        {"user functions", 0.9f, false, false, stageUserFunctions},
        {"capacity check", 0.95f, false, true, stageCapacity},
        {"run statistics", -1.0f, false, false, stageStatistics},
    };
    return table;
}

Hook<int(RunData&)>& userFunctionsHook()
{
    static Hook<int(RunData&)> hook;
    return hook;
}

} // namespace Recalculation
