/*
 * Holds the serial devices as table rows and gives the rest of the program their channels, both
 * live and from a recorded run. A live value arrives with its channel index, gets the device's row
 * packed in front of it and is sent on under that 16-bit id. Reading a run reverses the packing
 * and sorts the records back by row and channel. Row order is therefore part of the data: the same
 * devices in another order would give other ids.
 */
#include "devices/SerialInputDevicesModel.h"

#include "channels/ChannelSetup.h"
#include "channels/Channels.h"
#include "channels/UserChannelTable.h"
#include "devices/SerialInputChannel.h"
#include "lib/ProcessObject.h"
#include "runs/RunDefinitionLists.h"
#include "runs/RunFrames.h"
#include "tables/RunChannelLists.h"

#include <QCoreApplication>
#include <QDebug>

namespace serialdevicesmodelimpl {

// constinit makes the compiler reject any start-up code for this holder, so its use doesn't depend
// on the initialisation order of other files. The table itself is built by create().
constinit ProcessObject<SerialInputDevicesModel> programWideObject;

} // namespace serialdevicesmodelimpl

SerialInputDevicesModel::SerialInputDevicesModel(bool analyzeMode)
    : AbstractParentTableModelTemplate(analyzeMode, QStringLiteral("serialInputDevices.xml"),
                                       QStringLiteral("serialInputDevices"), QStringLiteral("device"))
{
    _columnTitles = {
        QCoreApplication::translate("SerialInputDevicesModel", "Name"),
        QCoreApplication::translate("SerialInputDevicesModel", "Serial port"),
        QCoreApplication::translate("SerialInputDevicesModel", "Setup"),
    };
    // A table built for analysis gets no server kind.
    if (!analyzeMode)
        setServerKind(QStringLiteral("serialinputdevices"));
}

SerialInputDevicesModel::~SerialInputDevicesModel() = default;

SerialInputDevicesModel* SerialInputDevicesModel::programWide()
{
    // The false selects live mode, not analysis.
    return &serialdevicesmodelimpl::programWideObject.create(false);
}

void SerialInputDevicesModel::registerExtensions()
{
    UserChannelTable_t& table = Channels::userChannelTable(UserChannelKind::SerialDevices);
    // The lambdas ask for the program-wide table when they are called, so registering them does
    // not build it.
    table.channelByKey.set([](const QString& key) -> RunChannel* { return programWide()->channelByKey(key); });
    table.allChannels.set([]() { return RunChannelLists::asRunChannels(programWide()->allChannels()); });
    table.channelsOfType.set(
        [](int quantity) { return RunChannelLists::asRunChannels(programWide()->channelsOfType(quantity)); });
    RunDefinitionLists::loader(QStringLiteral("serialInputDevicesSetup"))
        .set([](const QString& xmlText, RunData* run) -> QObject* {
            // The run gets its own table built from the XML text; the callback only logs that the
            // text could not be read.
            return RunChannelLists::runCopyOf<SerialInputDevicesModel>(xmlText, run, [] {
                qWarning() << "void SerialInputDevicesModel::registerExtensions()"
                           << "the run's serial device list cannot be read";
            });
        });
}

int SerialInputDevicesModel::columnCount(const QModelIndex&) const
{
    return ColumnCount;
}

QVariant SerialInputDevicesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= items.size())
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const SerialInputDevice* device = items.at(index.row());
    switch (index.column()) {
    case 0:
        return device->name;
    case 1:
        return device->serialPort;
    case 2:
        return device->setupText();
    default:
        return {};
    }
}

QStringList SerialInputDevicesModel::childChannelNames()
{
    QStringList names;
    for (SerialInputDevice* device : std::as_const(items))
        for (SerialInputChannel* channel : std::as_const(device->channels))
            names.append(channel->name());
    return names;
}

void SerialInputDevicesModel::initialiseItem(SerialInputDevice* device)
{
    device->slot_deviceInit();
}

// The first match in row and channel order wins. Channels without a setup are skipped, and an
// unknown key gives null.
SerialInputChannel* SerialInputDevicesModel::channelByKey(const QString& key) const
{
    for (SerialInputDevice* device : items)
        for (SerialInputChannel* channel : std::as_const(device->channels))
            if (channel->setup && channel->setup->key == key)
                return channel;
    return nullptr;
}

QList<SerialInputChannel*> SerialInputDevicesModel::allChannels() const
{
    return channelsOfType(-1);
}

QList<SerialInputChannel*> SerialInputDevicesModel::channelsOfType(int quantity) const
{
    QList<SerialInputChannel*> found;
    // A channel without a setup has no quantity to compare, so it turns up for -1 only.
    for (SerialInputDevice* device : items)
        for (SerialInputChannel* channel : std::as_const(device->channels))
            if (quantity == -1 || (channel->setup && int(channel->setup->unitType) == quantity))
                found.append(channel);
    return found;
}

int SerialInputDevicesModel::channelCount() const
{
    int count = 0;
    for (SerialInputDevice* device : items)
        count += int(device->channels.size());
    return count;
}

void SerialInputDevicesModel::slot_newDeviceData(double data, quint8 channelId, qint64 timestamp)
{
    // sender() is set only while a signal is being delivered, so a direct call finds no device and
    // the value is dropped, as is one from a device outside this table.
    auto* device = qobject_cast<SerialInputDevice*>(sender());
    const int row = device ? int(items.indexOf(device)) : -1;
    if (row < 0)
        return;
    // A row above 255 would overflow the 16-bit id and land on another device's channels, so the
    // value is dropped. The flag covers the whole table: after the first such device, others are
    // dropped without a message.
    if (row > SerialInputDevice::MaxLiveIndex) {
        if (!rowRangeLogged)
            qDebug() << "void SerialInputDevicesModel::slot_newDeviceData(double, quint8, qint64)"
                     << "device row above 255: no live id for" << device->name;
        rowRangeLogged = true;
        return;
    }
    // Row 2, channel 5 becomes 2 * 256 + 5 = 517; row 255, channel 255 gives 65535, the largest
    // quint16.
    emit signal_newData(data, quint16(row * 256 + channelId), timestamp);
}

void SerialInputDevicesModel::vectorsFromFrames(const QList<channelFrame_t>& records,
                                                QList<QList<QList<double>>>& times,
                                                QList<QList<QList<double>>>& values) const
{
    const int rows = int(items.size());
    times.clear();
    values.clear();
    times.resize(rows);
    values.resize(rows);
    // Each channel gets its list even if no record follows, so positions match the device and
    // channel order.
    for (int row = 0; row < rows; ++row) {
        times[row].resize(items.at(row)->channels.size());
        values[row].resize(items.at(row)->channels.size());
    }
    for (const channelFrame_t& record : records) {
        // Undoes the packing of the live id: 517 >> 8 is row 2 and 517 & 0xFF is channel 5.
        // Records for a row or channel this table lacks are skipped.
        const int row = record.id >> 8;
        const int channel = record.id & 0xFF;
        if (row >= rows || channel >= times.at(row).size())
            continue;
        // Milliseconds to seconds: 1500 becomes 1.5. Time and value are appended together, so both
        // lists stay the same length.
        times[row][channel].append(double(record.timestamp) * 0.001);
        values[row][channel].append(record.value);
    }
}

int SerialInputDevicesModel::runChannelCount() const
{
    return channelCount();
}

AbstractChannel* SerialInputDevicesModel::runChannelAt(int index) const
{
    // A negative index would pass the size test below and reach at(), so it is turned away first.
    if (index < 0)
        return nullptr;
    for (SerialInputDevice* device : items) {
        if (index < device->channels.size())
            return device->channels.at(index);
        // The index runs through all devices in row order. With 2 and 3 channels, index 3 is not
        // below 2, becomes 1 and picks the second device's second channel.
        index -= int(device->channels.size());
    }
    return nullptr;
}

int SerialInputDevicesModel::runChannelVehicleParameter(int) const
{
    return -1;
}

QList<RunRawSeries_t> SerialInputDevicesModel::buildRunVectors(const RunFrames& frames) const
{
    QList<QList<QList<double>>> times;
    QList<QList<QList<double>>> values;
    // The outer lists follow the device rows, the same order runChannelAt() counts in.
    vectorsFromFrames(frames.serialInputChannel, times, values);
    return toRunRawSeries(std::move(times), std::move(values));
}
