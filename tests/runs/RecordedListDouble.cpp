/*
 * Turns a table of rows into channels, each with its own setup, and picks out of a run's frames
 * the records whose id matches each row. Row i, channel i and output series i belong together, so
 * callers can join them by index. Frames are only read; after construction the one state that
 * changes here is the count of decodings.
 */
#include "RecordedListDouble.h"

#include "channels/ChannelSetup.h"
#include "runs/RunFrames.h"

RecordedListDouble::RecordedListDouble(Records records, const QList<Row_t>& rows)
    : records(records)
    , rows(rows)
{
    for (const Row_t& row : rows) {
        auto* channel = new AbstractChannel(this);
        channel->setup = new ChannelSetup();
        channel->setup->setParent(channel);
        channel->setup->key = row.key;
        channel->setup->unitType = row.quantity;
        channel->setup->sampling = row.sampling;
        channels.append(channel);
    }
}

RecordedListDouble::~RecordedListDouble() = default;

int RecordedListDouble::runChannelCount() const
{
    return int(rows.size());
}

AbstractChannel* RecordedListDouble::runChannelAt(int index) const
{
    return channels.value(index, nullptr);
}

int RecordedListDouble::runChannelVehicleParameter(int index) const
{
    return index >= 0 && index < rows.size() ? rows.at(index).vehicleParameter : -1;
}

QList<RunRawSeries_t> RecordedListDouble::buildRunVectors(const RunFrames& frames) const
{
    ++builds;
    // Sized up front, so a row without matching records still has an empty series at its index.
    QList<RunRawSeries_t> out(rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        if (records == CanRecords) {
            for (const canFrame_t& f : frames.can)
                if (f.canChannelAndId == rows.at(i).recordId) {
                    // Milliseconds to seconds: a timestamp of 2500 becomes 2.5.
                    out[i].times.append(f.timestamp / 1000.0);
                    out[i].values.append(double(f.canData));
                }
            continue;
        }
        const QList<channelFrame_t>& list = records == UdsRecords ? frames.udsInputChannel : frames.channel;
        for (const channelFrame_t& f : list)
            if (f.id == rows.at(i).recordId) {
                out[i].times.append(f.timestamp / 1000.0);
                out[i].values.append(f.value);
            }
    }
    return out;
}
