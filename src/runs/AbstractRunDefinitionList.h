#pragma once
// What a run asks of its own copy of a definition list (CAN inputs, UDS
// channels, input channels, serial devices, Modbus interfaces): the channels it
// defines, in one flat order (rows, or each device row's channels in turn), and
// their recorded series. The run reaches a list through
// RunData::getDefinitionList and a cast to this interface.

#include "runs/recalculation/RunRawSeries.h"

#include <QList>

class AbstractChannel;
class RunFrames;

class AbstractRunDefinitionList
{
public:
    virtual ~AbstractRunDefinitionList() = default;

    // The number of channels in the flat order.
    virtual int runChannelCount() const = 0;
    // Channel `index` of that order, with its ChannelSetup; null out of range.
    virtual AbstractChannel* runChannelAt(int index) const = 0;
    // The vehicle parameter the channel overrides; -1 for none.
    virtual int runChannelVehicleParameter(int index) const = 0;
    // One series (times in s, values) per channel in the flat order, from the
    // run's records of the list's kind; a channel without records gets an empty one.
    virtual QList<RunRawSeries_t> buildRunVectors(const RunFrames& frames) const = 0;
};
