#include "runs/RunData.h"

#include "channels/ChannelId.h"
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
