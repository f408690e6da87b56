#pragma once
// A run definition list for tests: rows of channels, each with its own setup,
// an optional vehicle-parameter override and the record id it reads. CAN
// records match on their channel-and-identifier word and give their data word
// as the value; the other record kinds match on their id.

#include "channels/AbstractChannel.h"
#include "runs/AbstractRunDefinitionList.h"

#include <QList>
#include <QObject>
#include <QString>
#include <memory>

class RecordedListDouble : public QObject, public AbstractRunDefinitionList
{
public:
    enum Records {
        CanRecords,
        ChannelRecords,
        UdsRecords
    };

    struct Row_t
    {
        QString key;
        Quantity quantity;
        int sampling;
        quint32 recordId;
        int vehicleParameter;
    };

    RecordedListDouble(Records records, const QList<Row_t>& rows);
    ~RecordedListDouble() override;

    int runChannelCount() const override;
    AbstractChannel* runChannelAt(int index) const override;
    int runChannelVehicleParameter(int index) const override;
    QList<RunRawSeries_t> buildRunVectors(const RunFrames& frames) const override;

    // How often the records were decoded.
    mutable int builds = 0;

private:
    Records records;
    QList<Row_t> rows;
    QList<AbstractChannel*> channels;
};
