/*
 * Turns a run's recorded external inputs into channels on the run's own time axis. Records are
 * gathered into series of times and values, then resampled to the run's sample rate and count, so
 * the channels can share its time channel. OBD records are grouped by PID, the misc channels
 * follow the run's text descriptor, and user, serial and Modbus inputs go through
 * addDefinitionListChannels with their own family, flags and sampling mode. The finished channels
 * are handed to the run under a family number.
 */
#include "runs/recalculation/RecordedInputs.h"

#include "channels/AbstractChannel.h"
#include "channels/ChannelSetup.h"
#include "channels/Channels.h"
#include "channels/ObdParameter.h"
#include "channels/RunChannel.h"
#include "lib/signal/Resample.h"
#include "runs/AbstractRunDefinitionList.h"
#include "runs/RunData.h"
#include "runs/VectorChannel.h"

#include <QDebug>

#include <cmath>

namespace {

constexpr int RecordedObdFamily = 98;
constexpr int ObdEngineSpeedPid = 12;
constexpr int RecordedUserInputFamily = 102;
constexpr int RecordedSerialFamily = 103;
constexpr int RecordedModbusFamily = 104;
constexpr int RecordedUserInputFlags = 32;
constexpr int RecordedSerialFlags = 64;
constexpr int RecordedModbusFlags = 256;

VectorChannel* recordedChannel(RunData& run, AbstractChannel* source, int flags, const RunRawSeries_t& series, int mode)
{
    const QString key = source->getVectorKey(-1, QString(), -1);
    auto* channel = new VectorChannel(double(run.sampleRate()), flags, key, source->setup, run.getTimeChannel());
    // A mode of 0 or more wins, so the 0 of the user inputs overrides their setup; the -1 of the
    // serial, Modbus and misc channels takes the setup's own sampling.
    const int used = mode >= 0 ? mode : (source->setup ? source->setup->sampling : 1);
    resample(&series.times, &series.values, &channel->getRawValuesForWrite(), double(run.sampleRate()),
             run.getSampleCount(), used);
    return channel;
}

} // namespace

namespace Recalculation {

int addDefinitionListChannels(RunData& run, const QString& elementName, int family, int flags, int mode,
                              bool vehicleParameters, QMap<QString, QPointer<VectorChannel>>* keyMap)
{
    const auto* list = dynamic_cast<const AbstractRunDefinitionList*>(run.getDefinitionList(elementName));
    if (!list) {
        qDebug().noquote() << Q_FUNC_INFO << "No definition list" << elementName << "for the recorded channels";
        return -1;
    }
    const QList<RunRawSeries_t> series = list->buildRunVectors(run.getFrames());
    // The list and the decoded series may differ in length; the shorter bounds the loop, so
    // neither is read past its end.
    const int count = qMin(list->runChannelCount(), int(series.size()));
    QList<VectorChannel*> made;
    for (int i = 0; i < count; ++i) {
        AbstractChannel* source = list->runChannelAt(i);
        if (!source || !source->setup || series.at(i).times.isEmpty())
            continue;
        VectorChannel* channel = recordedChannel(run, source, flags, series.at(i), mode);
        made.append(channel);
        if (keyMap)
            keyMap->insert(source->setup->key, channel);
        const int parameter = vehicleParameters ? list->runChannelVehicleParameter(i) : -1;
        if (parameter >= 0)
            run.setVehicleParameterValues(channel, parameter);
    }
    // Skipped channels leave no gap: if only the second of four has no records, the third is
    // stored at position 1, so a position here is not one in the definition list.
    run.setVectorChannelList(family, made);
    return 0;
}

int decodeObdChannels(RunData& run)
{
    // Cleared before the check for records, so a run without any does not keep an engine speed
    // channel set earlier.
    run.setObdEngineSpeedChannel(nullptr);
    const QList<obdFrame_t>& records = run.getFrames().obd;
    if (records.isEmpty())
        return -1;
    RunRawSeries_t byPid[256];
    for (const obdFrame_t& record : records) {
        // Milliseconds to seconds: a timestamp of 1500 gives 1.5.
        byPid[record.pid].times.append(record.timestamp / 1000.0);
        byPid[record.pid].values.append(record.value);
    }
    const double rate = double(run.sampleRate());
    QList<VectorChannel*> made;
    // Goes up by PID, so the stored list is in PID order whatever order the records came in; a PID
    // without a known parameter gets no channel.
    for (int pid = 0; pid < 256; ++pid) {
        const ObdParameter* parameter = obdParameterForPid(pid);
        if (!parameter || byPid[pid].times.isEmpty())
            continue;
        auto* channel = new VectorChannel(rate, getObdChannelKey(*parameter), getObdChannelDisplayName(*parameter),
                                          int(parameter->quantity), 0, run.getTimeChannel());
        made.append(channel);
        if (pid == ObdEngineSpeedPid)
            run.setObdEngineSpeedChannel(channel);
        resample(&byPid[pid].times, &byPid[pid].values, &channel->getRawValuesForWrite(), rate, run.getSampleCount(),
                 1);
    }
    run.setVectorChannelList(RecordedObdFamily, made);
    return 0;
}

int decodeUserInputChannels(RunData& run)
{
    if (run.getFrames().channel.isEmpty())
        return -1;
    return addDefinitionListChannels(run, QStringLiteral("inputChannelsSetup"), RecordedUserInputFamily,
                                     RecordedUserInputFlags, 0, false, nullptr);
}

int decodeSerialDeviceChannels(RunData& run)
{
    if (run.getFrames().serialInputChannel.isEmpty())
        return -1;
    return addDefinitionListChannels(run, QStringLiteral("serialInputDevicesSetup"), RecordedSerialFamily,
                                     RecordedSerialFlags, -1, false, nullptr);
}

int decodeModbusChannels(RunData& run)
{
    if (run.getFrames().modbus.isEmpty())
        return -1;
    return addDefinitionListChannels(run, QStringLiteral("modbusSetup"), RecordedModbusFamily, RecordedModbusFlags, -1,
                                     false, nullptr);
}

int decodeMiscChannels(RunData& run)
{
    // The same records the user inputs check for; here each descriptor line of the form `id,key`
    // picks its own by id.
    const QList<channelFrame_t>& records = run.getFrames().channel;
    if (records.isEmpty())
        return -1;
    const QStringList lines = run.getMiscChannelsDescriptor().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const QStringList parts = line.split(QLatin1Char(','));
        if (parts.size() < 2)
            continue;
        const int id = parts.at(0).toInt(); // 0 when it is no number
        const QString& key = parts.at(1);
        RunChannel* source = channels.getChannelByKey(key);
        // The channel's id doubles as the family it is stored under, and 0 is taken as no such
        // channel.
        const int family = int(channels.getChannelIdByKey(key));
        if (!source || family == 0 || !source->setup)
            continue;
        RunRawSeries_t series;
        for (const channelFrame_t& record : records) {
            if (record.id != id)
                continue;
            series.times.append(record.timestamp / 1000.0);
            series.values.append(record.value);
        }
        if (series.times.size() < 2)
            continue;
        // Two NaN alone hold no value to resample; a longer series goes through even if it has NaN
        // in it.
        if (series.times.size() == 2 && std::isnan(series.values.at(0)) && std::isnan(series.values.at(1)))
            continue;
        // Appended, not set as a whole list: two lines naming the same key each add a channel to
        // its family.
        run.appendVectorChannel(family, recordedChannel(run, source, RecordedUserInputFlags, series, -1));
    }
    return 0;
}

} // namespace Recalculation
