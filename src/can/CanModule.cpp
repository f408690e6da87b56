#include "can/CanModule.h"

#include "can/CanInputsModel.h"
#include "can/UDSChannelRegistration.h"
#include "channels/Channels.h"
#include "channels/UserChannelTable.h"
#include "runs/RunDefinitionLists.h"
#include "tables/RunChannelLists.h"

namespace canmoduleimpl {

// -1 selects every input.
QList<RunChannel*> liveCanInputsOfQuantity(int quantity)
{
    return CanInputsModel::processTableExists()
        ? RunChannelLists::asRunChannels(CanInputsModel::processTable().channelsOfQuantity(quantity))
        : QList<RunChannel*>();
}

// The registry sees the live table once something built it; before that it has no inputs.
void installCanInputs()
{
    UserChannelTable_t& table = Channels::userChannelTable(UserChannelKind::CanInputs);
    table.channelByKey.set([](const QString& key) -> RunChannel* {
        return CanInputsModel::processTableExists() ? CanInputsModel::processTable().channelByName(key) : nullptr;
    });
    table.allChannels.set([]() { return liveCanInputsOfQuantity(-1); });
    table.channelsOfType.set(liveCanInputsOfQuantity);
    // A run's own copy; text that does not parse gives none.
    RunDefinitionLists::loader(QStringLiteral("canParserSetup")).set([](const QString& text, RunData* run) -> QObject* {
        return RunChannelLists::runCopyOf<CanInputsModel>(text, run, [] {});
    });
}

} // namespace canmoduleimpl

namespace CanModule {

void install()
{
    canmoduleimpl::installCanInputs();
    UDSChannelRegistration::install();
}

} // namespace CanModule
