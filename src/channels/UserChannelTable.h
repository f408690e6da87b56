#pragma once
// How the channel registry reaches a table of user channels. Each kind of user
// channel table installs its operations here when it is created; until then
// the registry sees no channels of that kind.

#include <QList>
#include <QString>
#include <functional>

class RunChannel;

enum class UserChannelKind {
    Functions = 0,
    InputChannels,
    CanInputs,
    SerialDevices,
    ModbusInterfaces,
    UdsChannels,
};
constexpr int UserChannelKindCount = 6;

struct UserChannelTable_t
{
    // The table's channel whose setup key equals key, or null.
    std::function<RunChannel*(const QString& key)> channelByKey;
    // Every channel of the table in its own order.
    std::function<QList<RunChannel*>()> allChannels;
    // The channels whose setup quantity equals quantity; -1 selects all.
    std::function<QList<RunChannel*>(int quantity)> channelsOfType;
};
