// The recalculation of a run's channels from its frames and records: the
// driver over the stage table, and the machinery the stages share (the
// channel registry, time vectors of frame kinds, parallel low-pass filtering).
// The stages themselves live in src/runs/recalculation/.
#include "runs/RunData.h"

#include "app/DynoApplication.h"
#include "channels/ChannelSetup.h"
#include "channels/Channels.h"
#include "channels/RunChannel.h"
#include "lib/Globals.h"
#include "lib/Tools.h"
#include "lib/signal/Resample.h"
#include "runs/VectorChannel.h"
#include "runs/recalculation/AmbientAndCorrection.h"
#include "runs/recalculation/FilterTasks.h"
#include "runs/recalculation/LoadCellsAndControllers.h"
#include "runs/recalculation/RecalculationStages.h"
#include "runs/recalculation/SampleBuffers.h"
#include "runs/recalculation/SampleNumerics.h"
#include "runs/recalculation/TimeBaseAndFrequencyInputs.h"

#include <QDebug>
#include <QMainWindow>
#include <QTimer>

#include <cmath>
#include <limits>

int RunData::recalculate(bool calculateLossModel)
{
    // A modal box inside a pass runs a nested event loop; a request from there
    // must not delete the channels the pass is working on.
    if (recalculating) {
        recalculationDeferred = true;
        deferredLossModel = deferredLossModel || calculateLossModel;
        qDebug().noquote() << Q_FUNC_INFO << "Recalculation requested during a pass, deferred" << fileName;
        return -1;
    }
    // A run known only by its information (runs table, run database jobs) has
    // no frames to compute from.
    if (!allDataLoaded) {
        qDebug().noquote() << Q_FUNC_INFO << "Run data not loaded" << fileName;
        return -1;
    }
    recalculating = true;
    passRunning = true;
    passUserSettings.clear();
    clearPassTimeVectors();
    // One rate for every stage of the pass, whatever SETTINGS does meanwhile.
    passSampleRate = analysisSampleRate();

    int result = 0;
    // A bad length is reported by the time base.
    const double runLength = getRunInfo(RunField_runLength, 0.0).toDouble();
    Recalculation::beginSampleReserve(
        std::isfinite(runLength) && runLength > 0 ? Recalculation::timeBaseSampleCount(runLength, passSampleRate) : 0,
        true);
    // After the reserve began: the old lists' storage goes to the new ones.
    clearVectorChannels();
    // Released after the pass anyway: the frequency inputs filter their decoded
    // values in place instead of into lists of their own.
    keepRawSeries = !isReleasingChannels();
    emit signal_progress(0.0f);
    {
        Recalculation::PassWork work(*this);
        const QList<RecalculationStage_t>& table = Recalculation::stages();
        for (int i = 0; i < table.size(); ++i) {
            const RecalculationStage_t& stage = table.at(i);
            if (stage.developerOnly && !DynoApplication::devMode)
                continue;
            work.beginStage(i);
            // Shared within a stage only: a list no later stage asks for is freed with its last reader.
            clearPassTimeVectors();
            if (stage.progress >= 0.0f)
                emit signal_progress(stage.progress);
            const int status = stage.run(*this, calculateLossModel);
            if (stage.stopsOnFailure && status != 0) {
                qDebug().noquote() << Q_FUNC_INFO << "Recalculation stopped at" << stage.name << fileName;
                result = -1;
                break;
            }
        }
        // Every channel complete before anyone hears of the pass.
        work.waitAll();
        settlePassWork(result == 0);
    }
    // Begun for stages the pass did not reach or whose settings it did not take.
    dropPrefetch();
    // A reader brings them back.
    if (!keepRawSeries)
        rawSeriesReleased = true;
    Recalculation::endSampleReserve();
    clearPassTimeVectors();
    passRunning = false;
    emit signal_progress(1.0f);
    if (result == 0) {
        channelsComputed = true;
        releaseAfterPass();
        emit signal_vectorsChanged();
    } else {
        showError(tr("Invalid run data in file. Details in") + QStringLiteral(" .varnix/log/"), mainWindow);
    }

    recalculating = false;
    if (recalculationDeferred) {
        const bool lossModel = deferredLossModel;
        recalculationDeferred = false;
        deferredLossModel = false;
        QTimer::singleShot(RecalculationDelayMs, this, [this, lossModel] { recalculate(lossModel); });
    }
    return result;
}

void RunData::clearPassTimeVectors() const
{
    QMutexLocker lock(&passTimeVectorsMutex);
    passTimeVectors.clear();
}

// ---- channel registry ----------------------------------------------------------------------

QList<VectorChannel*> RunData::createVectorChannels(int family, int count, int sampleCount, VectorChannel* timeChannel,
                                                    const QList<QString>* names, const QList<int>* quantities)
{
    QList<VectorChannel*> list(qMax(0, count), nullptr);
    // Only the built-in families have live channels to take a setup from.
    const bool builtIn = family > 0 && family < int(ChannelId::vehicleParameter) && channels.isInitialized();
    for (int i = 0; i < list.size(); ++i) {
        RunChannel* source = builtIn ? channels.getChannel(ChannelId(family), i) : nullptr;
        if (!source && builtIn)
            source = channels.getChannel(ChannelId(family), 0);
        if (!source) {
            qDebug().noquote() << Q_FUNC_INFO << "No channel of family" << family << "to make instance" << i;
            continue;
        }
        QString name;
        int quantity = source->setup ? int(source->setup->unitType) : 0;
        if (names && quantities && i < names->size() && i < quantities->size()) {
            name = names->at(i).isNull() ? QString(QLatin1String("")) : names->at(i);
            quantity = quantities->at(i);
        }
        list[i] = new VectorChannel(source, i, 0, double(sampleRate()), timeChannel, name, quantity);
    }
    QList<QList<double>*> storage;
    for (VectorChannel* channel : std::as_const(list))
        if (channel)
            storage.append(&channel->getRawValuesForWrite());
    Recalculation::allocateSamples(storage, sampleCount);
    const QList<VectorChannel*> old = channelRegistry.value(family);
    channelRegistry.insert(family, list);
    for (VectorChannel* channel : old) {
        if (!channel || channel == this->timeChannel)
            continue;
        bool elsewhere = false;
        for (const QList<VectorChannel*>& other : std::as_const(channelRegistry))
            elsewhere = elsewhere || other.contains(channel);
        if (!elsewhere)
            delete channel;
    }
    return list;
}

void RunData::addResampledChannel(int channelId, const QList<double>& times, const QList<double>& values,
                                  const QList<QString>* names, const QList<int>* quantities, int mode)
{
    const QList<VectorChannel*> list = createVectorChannels(channelId, 1, 0, timeChannel, names, quantities);
    if (VectorChannel* channel = list.value(0))
        Recalculation::resampleInto(times, values, &channel->getRawValuesForWrite(), double(sampleRate()), sampleCount,
                                    mode);
}

QList<VectorChannel*> RunData::addResampledChannels(int channelId, const QList<double>& times,
                                                    const QList<QList<double>>& values, const QList<QString>* names,
                                                    const QList<int>* quantities, int mode,
                                                    const QList<quint8>* present)
{
    // Each list gets its storage from the resampling, written once.
    QList<VectorChannel*> list = createVectorChannels(channelId, int(values.size()), 0, timeChannel, names, quantities);
    // Each instance resamples its own series into its own list, side by side.
    QList<QPair<const QList<double>*, QList<double>*>> jobs;
    for (int i = 0; i < list.size(); ++i) {
        if (present && i < present->size() && present->at(i) == 0) {
            removeVectorChannel(list, i);
            continue;
        }
        if (VectorChannel* channel = list.at(i))
            jobs.append({&values.at(i), &channel->getRawValuesForWrite()});
    }
    const double rate = double(sampleRate());
    const int count = sampleCount;
    Recalculation::forEachInParallel(
        jobs, [&times, rate, count, mode](const QPair<const QList<double>*, QList<double>*>& job) {
            Recalculation::resampleInto(times, *job.first, job.second, rate, count, mode);
        });
    return channelRegistry.value(channelId);
}

// ---- shared machinery ----------------------------------------------------------------------

int RunData::createTimeBase()
{
    sampleCount = 0;
    timeChannel = nullptr;
    const int rate = sampleRate();
    const int count = Recalculation::timeBaseSampleCount(getRunInfo(RunField_runLength, 0.0).toDouble(), rate);
    if (count < 1)
        return -1;
    sampleCount = count;
    // Clock time is written whole by fillTimeBase; the time base is shared.
    VectorChannel* time = createVectorChannels(int(ChannelId::time), 1, 0, nullptr).value(0);
    if (!time) {
        qDebug().noquote() << Q_FUNC_INFO << "No time channel" << fileName;
        sampleCount = 0;
        return -1;
    }
    timeChannel = time;
    // The time base is its own time vector.
    time->setTimeChannel(time);
    VectorChannel* clock = createVectorChannels(int(ChannelId::clockTime), 1, 0, time).value(0);
    if (clock)
        Recalculation::allocateSamplesForOverwrite(clock->getRawValuesForWrite(), count);
    VectorChannel* selected = createVectorChannels(int(ChannelId::selectedTime), 1, count, time).value(0);
    for (VectorChannel* channel : {time, clock, selected}) {
        if (channel && channel->setup) {
            channel->setup->filter = 0.0;
            channel->setup->filterFixed = true;
        }
    }
    Recalculation::fillTimeBase(time, clock, rate, count, getRunInfo(RunField_creationTimestamp, 0).toULongLong());
    return 0;
}

void RunData::generateTimeVector(int frameKind, int n, QList<double>* out) const
{
    if (!out || frameKind < 0 || frameKind >= Frame_COUNT)
        return;
    if (frames.samplingType[frameKind] != 1)
        qDebug().noquote() << Q_FUNC_INFO << "Wrong generateTimeVector function called";
    const double frequency = frames.samplingFrequency[frameKind];
    if (!(frequency > 0)) {
        qDebug().noquote() << Q_FUNC_INFO << "No sampling frequency for frame kind" << frameKind;
        out->fill(std::numeric_limits<double>::quiet_NaN(), qMax(0, n));
        return;
    }
    // Frame kinds at one rate and count have the same times: within a stage of a
    // pass they share one list (read only by the stages), fresh memory made once.
    const QPair<int, int> key(frames.samplingFrequency[frameKind], qMax(0, n));
    const bool inPass = passRunning || restoring;
    if (inPass) {
        QMutexLocker lock(&passTimeVectorsMutex);
        const auto it = passTimeVectors.constFind(key);
        if (it != passTimeVectors.constEnd()) {
            *out = it.value();
            return;
        }
    }
    Recalculation::frameTimes(*out, n, frequency);
    if (inPass) {
        QMutexLocker lock(&passTimeVectorsMutex);
        passTimeVectors.insert(key, *out);
    }
}

void RunData::lowPassInParallel(int channelId, DynoSettingId dynoSettingId)
{
    const QList<VectorChannel*> list = channelRegistry.value(channelId);
    FilterTasks tasks;
    for (int i = 0; i < list.size(); ++i) {
        VectorChannel* channel = list.at(i);
        if (!channel)
            continue;
        const double cutoff = getDynoSetting(dynoSettingId, i, double(sampleRate())).toDouble();
        tasks.lowPass4(&channel->getRawValuesForWrite(), channel->getSampleRate(), cutoff);
    }
    tasks.waitAll();
}

int RunData::checkVectorCapacity() const
{
    // The lists that exist: a channel still to be computed has none.
    for (VectorChannel* channel : getVectorChannels()) {
        const qsizetype capacity = channel->storedValues().capacity();
        if (double(capacity) > 2.5 * sampleCount) {
            const QString name = channel->setup ? channel->setup->getDisplayName() : QString();
            qDebug().noquote() << "Channel with oversized capacity: " + name
                    + " ,capacity: " + QString::number(capacity) + " ,sample count: " + QString::number(sampleCount);
        }
    }
    return 0;
}

const RunRawSeries_t& RunData::getFreqInputRawSeries(int input)
{
    static const RunRawSeries_t none;
    if (input < 0 || input >= 6)
        return none;
    if (rawSeriesReleased)
        restoreOnRunThread(true);
    return freqInputRaw[input];
}

RunRawSeries_t& RunData::freqInputRawSeriesForWrite(int input)
{
    return freqInputRaw[qBound(0, input, 5)];
}

// ---- stages named on the run ---------------------------------------------------------------

int RunData::decodeAmbientFrames()
{
    return Recalculation::decodeAmbientFrames(*this);
}

int RunData::decodeLoadCells()
{
    return Recalculation::decodeLoadCells(*this);
}

void RunData::decodeOutputFrames(int frameKind, int count, int channelId)
{
    Recalculation::decodeOutputFrames(*this, frameKind, count, channelId);
}

void RunData::decodeSetpointFrames(int frameKind, int count, int channelId)
{
    Recalculation::decodeSetpointFrames(*this, frameKind, count, channelId);
}

int RunData::decodePidDetails()
{
    return Recalculation::decodePidDetails(*this);
}

int RunData::decodeFrequencyInputs()
{
    return Recalculation::decodeFrequencyInputs(*this);
}
