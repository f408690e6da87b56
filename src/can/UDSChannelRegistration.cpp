#include "can/UDSChannelRegistration.h"

#include "can/UDSChannelModel.h"
#include "channels/Channels.h"
#include "runs/RunDefinitionLists.h"
#include "tables/RunChannelLists.h"

#include <QDebug>

namespace {

// A run's copy: analysis mode, filled without undo. Text that does not parse gives
// null (the run keeps the text); a run without UDS channels gets an empty list.
QObject* loadRunUdsChannels(const QString& text, RunData* run)
{
    const char* where = Q_FUNC_INFO;
    return RunChannelLists::runCopyOf<UDSChannelModel>(
        text, run, [where] { qDebug().noquote() << where << "Cannot read the stored UDS channel definitions"; });
}

} // namespace

namespace UDSChannelRegistration {

void install()
{
    // Lookups never build the live table: until something uses it, it is empty.
    UserChannelTable_t& table = Channels::userChannelTable(UserChannelKind::UdsChannels);
    table.channelByKey.set([](const QString& key) -> RunChannel* {
        const UDSChannelModel* live = UDSChannelModel::existingProcessTable();
        return live ? live->channelByName(key) : nullptr;
    });
    table.allChannels.set([]() -> QList<RunChannel*> {
        const UDSChannelModel* live = UDSChannelModel::existingProcessTable();
        return live ? RunChannelLists::asRunChannels(live->items) : QList<RunChannel*>();
    });
    table.channelsOfType.set([](int quantity) -> QList<RunChannel*> {
        const UDSChannelModel* live = UDSChannelModel::existingProcessTable();
        return live ? RunChannelLists::asRunChannels(live->channelsOfQuantity(quantity)) : QList<RunChannel*>();
    });
    RunDefinitionLists::loader(QStringLiteral("udsChannelSetup")).set(loadRunUdsChannels);
}

} // namespace UDSChannelRegistration
