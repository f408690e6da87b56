#pragma once
// The table of serial input devices ("serialInputDevices.xml") with their
// channels. The program-wide one puts every device it receives into service;
// each opened run builds its own from the run file's text, which never opens
// a port, and splits the run's records by device row and channel index.

#include "devices/SerialInputDevice.h"
#include "runs/AbstractRunDefinitionList.h"
#include "runs/RunFrameRecords.h"
#include "tables/AbstractParentTableModelTemplate.h"

#include <QList>

class RunChannel;
class SerialInputChannel;

class SerialInputDevicesModel : public AbstractParentTableModelTemplate<SerialInputDevice>,
                                public AbstractRunDefinitionList
{
    Q_OBJECT
public:
    static constexpr int ColumnCount = 3;

    explicit SerialInputDevicesModel(bool analyzeMode);
    ~SerialInputDevicesModel() override;

    // The program-wide table; built on first use.
    static SerialInputDevicesModel* programWide();
    // Registers the channel lookups and the run's loader ("serialInputDevicesSetup").
    static void registerExtensions();

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QStringList childChannelNames() override;
    void initialiseItem(SerialInputDevice* device) override;

    SerialInputChannel* channelByKey(const QString& key) const;
    QList<SerialInputChannel*> allChannels() const;
    // -1 gives every channel.
    QList<SerialInputChannel*> channelsOfType(int quantity) const;
    int channelCount() const;

    // [device row][channel index]; times in s.
    void vectorsFromFrames(const QList<channelFrame_t>& records, QList<QList<QList<double>>>& times,
                           QList<QList<QList<double>>>& values) const;

    int runChannelCount() const override;
    AbstractChannel* runChannelAt(int index) const override;
    int runChannelVehicleParameter(int index) const override;
    QList<RunRawSeries_t> buildRunVectors(const RunFrames& frames) const override;

signals:
    void signal_newData(double data, quint16 id, qint64 timestamp);

public slots:
    void slot_newDeviceData(double data, quint8 channelId, qint64 timestamp);

private:
    bool rowRangeLogged = false;
};
