#pragma once
// What the definition tables share when they hand their channels to the
// channel registry.

#include <QList>

class RunChannel;

namespace RunChannelLists {

// The channels of a table as the registry takes them, in the same order.
template<class T> QList<RunChannel*> asRunChannels(const QList<T*>& channels)
{
    QList<RunChannel*> result;
    result.reserve(channels.size());
    for (T* channel : channels)
        result.append(channel);
    return result;
}

} // namespace RunChannelLists
