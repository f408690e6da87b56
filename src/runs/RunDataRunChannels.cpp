/*
 * Keeps the registry of channel lists by family, deleting a channel that a replaced list drops
 * once no family holds it, and holds the OBD engine speed channel beside it.
 */
#include "runs/RunData.h"

#include "runs/VectorChannel.h"

void RunData::setVectorChannelList(int family, const QList<VectorChannel*>& list)
{
    const QList<VectorChannel*> old = channelRegistry.value(family);
    channelRegistry.insert(family, list);
    for (VectorChannel* channel : old) {
        if (!channel || channel == timeChannel || list.contains(channel))
            continue;
        // The new list is already registered, so a channel that moved to another family is found
        // here and survives.
        bool elsewhere = false;
        for (const QList<VectorChannel*>& other : std::as_const(channelRegistry))
            elsewhere = elsewhere || other.contains(channel);
        if (!elsewhere)
            delete channel;
    }
}

void RunData::appendVectorChannel(int family, VectorChannel* channel)
{
    if (channel)
        channelRegistry[family].append(channel);
}

VectorChannel* RunData::getObdEngineSpeedChannel() const
{
    return obdEngineSpeedChannel.data();
}

void RunData::setObdEngineSpeedChannel(VectorChannel* channel)
{
    obdEngineSpeedChannel = channel;
}
