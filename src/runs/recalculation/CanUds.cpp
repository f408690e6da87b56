#include "runs/recalculation/CanUds.h"

#include "runs/RunData.h"
#include "runs/recalculation/RecordedInputs.h"

namespace {

constexpr int CanChannelFamily = 100;
constexpr int UdsChannelFamily = 99;
constexpr int CanSourceFlags = 16;
constexpr int UdsSourceFlags = 128;

} // namespace

namespace Recalculation {

int decodeCanChannels(RunData& run)
{
    // Emptied every pass: the map must never outlive the channels it names.
    run.canChannelsByKey().clear();
    if (run.getFrames().can.isEmpty())
        return -1;
    // The list decodes every frame once for all its inputs.
    return addDefinitionListChannels(run, QStringLiteral("canParserSetup"), CanChannelFamily, CanSourceFlags, -1, true,
                                     &run.canChannelsByKey());
}

int decodeUdsChannels(RunData& run)
{
    if (run.getFrames().udsInputChannel.isEmpty())
        return -1;
    return addDefinitionListChannels(run, QStringLiteral("udsChannelSetup"), UdsChannelFamily, UdsSourceFlags, -1, true,
                                     nullptr);
}

} // namespace Recalculation
