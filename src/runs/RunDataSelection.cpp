#include "runs/RunData.h"

#include "channels/ChannelId.h"
#include "channels/ChannelSetup.h"
#include "runs/VectorChannel.h"

void RunData::updateSelectedTime()
{
    VectorChannel* selected = getVectorChannel(ChannelId::selectedTime, 0);
    if (!selected || !timeChannel)
        return;
    const double start = getRunInfo(RunField_selectionStart, 0.0).toDouble();
    const QList<double>& time = timeChannel->getRawValues();
    QList<double>& values = selected->getRawValuesForWrite();
    values.resize(time.size());
    for (qsizetype i = 0; i < time.size(); ++i)
        values[i] = time.at(i) - start;
}

void RunData::linkRunInfoStats(VectorChannel* channel)
{
    if (!channel || !channel->setup)
        return;
    connections.append(
        connect(channel->setup, &ChannelSetup::signal_setupChanged, this, &RunData::slot_updateRunInfoStats));
}

void RunData::slot_updateRunInfoStats() { }
