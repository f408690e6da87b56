// The recalculation of a run's channels from its frames and records.
#include "runs/RunData.h"

#include <QDebug>

int RunData::recalculate(bool calculateLossModel)
{
    Q_UNUSED(calculateLossModel);
    clearVectorChannels();
    // The decoding stages come with the channel decoders; until they are in,
    // a recalculation computes nothing and says so.
    qDebug().noquote() << Q_FUNC_INFO << "Run channels cannot be computed in this build" << fileName;
    return -1;
}
