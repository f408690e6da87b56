#pragma once
// How the channel registry reaches a table of user channels. Each kind of user
// channel table installs its operations (Channels::userChannelTable) from its
// subsystem's Module; until then the registry sees no channels of that kind.

#include "lib/Hook.h"

#include <QList>
#include <QString>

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
    Hook<RunChannel*(const QString& key)> channelByKey;
    // Every channel of the table in its own order.
    Hook<QList<RunChannel*>()> allChannels;
    // The channels whose setup quantity equals quantity; -1 selects all.
    Hook<QList<RunChannel*>(int quantity)> channelsOfType;
};
