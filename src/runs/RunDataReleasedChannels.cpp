// Channels nobody reads do not hold memory: after a pass the run releases the
// values that neither the statistics, the time base nor a shown widget read,
// and the first read of one brings all released ones back, computed by the
// same stages from the same frames, settings and user settings as the pass
// (their bits are the pass's). Values brought back and not read are released
// again after a while. Channels no stage of the pass needs are computed only
// when first read: their stage leaves its work with them.
#include "runs/RunData.h"

#include "app/DynoApplication.h"
#include "app/MySettings.h"
#include "channels/ChannelId.h"
#include "channels/ChannelSetup.h"
#include "lib/Globals.h"
#include "lib/Tools.h"
#include "runs/ChannelValueProducer.h"
#include "runs/VectorChannel.h"
#include "runs/recalculation/RecalculationStages.h"
#include "runs/recalculation/SampleBuffers.h"

#include <QDebug>
#include <QGuiApplication>
#include <QHash>
#include <QMainWindow>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <utility>

namespace {

std::atomic<bool> releasing{true};

} // namespace

void RunData::setReleasingChannels(bool on)
{
    releasing.store(on);
}

bool RunData::isReleasingChannels()
{
    return releasing.load();
}

QList<VectorChannel*> RunData::distinctChannels(const QMap<int, QList<VectorChannel*>>& registry, VectorChannel* time)
{
    // A channel may sit in more than one slot.
    QList<VectorChannel*> all;
    for (const QList<VectorChannel*>& list : registry)
        for (VectorChannel* channel : list)
            if (channel && !all.contains(channel))
                all.append(channel);
    if (time && !all.contains(time))
        all.append(time);
    return all;
}

QList<VectorChannel*> RunData::allChannelObjects() const
{
    return distinctChannels(channelRegistry, timeChannel);
}

QVariant RunData::passUserSetting(const QString& key, const QVariant& defaultValue) const
{
    if (restoring)
        return passUserSettings.value(key, defaultValue);
    const QVariant value = MySettings::instance().value(key, defaultValue);
    passUserSettings.insert(key, value);
    return value;
}

void RunData::computeWhenRead(const QList<VectorChannel*>& channels, std::function<void()> work)
{
    leaveWork(channels, std::move(work), false);
}

void RunData::computeIfReadInPass(const QList<VectorChannel*>& channels, std::function<void()> work)
{
    leaveWork(channels, std::move(work), true);
}

void RunData::leaveWork(const QList<VectorChannel*>& channels, std::function<void()> work, bool endsWithPass)
{
    if (!releasing.load() || !(passRunning || restoring)) {
        Recalculation::deferToPass(*this, std::move(work));
        return;
    }
    auto producer = std::make_shared<ChannelValueProducer_t>();
    producer->work = std::move(work);
    producer->endsWithPass = endsWithPass;
    for (VectorChannel* channel : channels)
        if (channel && !producer->channels.contains(channel))
            producer->channels.append(channel);
    QMutexLocker lock(&valueStateMutex);
    for (VectorChannel* channel : std::as_const(producer->channels)) {
        channel->ownerRun = this;
        channel->producer = producer;
        channel->valueState.store(VectorChannel::ValuesPending);
    }
}

QList<std::shared_ptr<ChannelValueProducer_t>> RunData::pendingWorkOf(const QList<VectorChannel*>& channels)
{
    QList<std::shared_ptr<ChannelValueProducer_t>> producers;
    QMutexLocker lock(&valueStateMutex);
    for (VectorChannel* channel : channels)
        if (channel->producer && !producers.contains(channel->producer))
            producers.append(channel->producer);
    return producers;
}

void RunData::endWork(const std::shared_ptr<ChannelValueProducer_t>& producer, int state)
{
    // A channel holds its producer exactly while it is pending.
    QMutexLocker lock(&valueStateMutex);
    for (VectorChannel* channel : std::as_const(producer->channels)) {
        if (channel->producer != producer)
            continue;
        channel->producer.reset();
        channel->valueState.store(state);
    }
}

void RunData::settlePassWork(bool passSucceeded)
{
    QList<std::shared_ptr<ChannelValueProducer_t>> producers = pendingWorkOf(allChannelObjects());
    producers.removeIf([](const std::shared_ptr<ChannelValueProducer_t>& p) { return !p->endsWithPass; });
    if (producers.isEmpty())
        return;
    const QStringList shown = passSucceeded ? displayedChannelKeys() : QStringList();
    for (const std::shared_ptr<ChannelValueProducer_t>& producer : std::as_const(producers)) {
        bool needed = !passSucceeded;
        for (VectorChannel* channel : std::as_const(producer->channels))
            needed = needed || (channel->setup && shown.contains(channel->setup->key));
        if (needed) {
            produceValues(producer);
            continue;
        }
        // Waits for a reader that began it; the copies of the pass's lists it holds go now.
        producer->stop();
        endWork(producer, VectorChannel::ValuesReleased);
    }
}

QStringList RunData::displayedChannelKeys()
{
    return displayedChannelKeysHook().isSet() ? displayedChannelKeysHook()() : QStringList();
}

void RunData::produceValues(const std::shared_ptr<ChannelValueProducer_t>& producer)
{
    QMutexLocker once(&producer->mutex);
    if (!producer->done) {
        producer->work();
        producer->done = true;
        producer->work = nullptr;
    }
    // Also when it could not run (a channel of it is gone): no reader waits for it again.
    endWork(producer, VectorChannel::ValuesUnread);
}

void RunData::markChannelsUnread()
{
    const QList<VectorChannel*> all = allChannelObjects();
    QMutexLocker lock(&valueStateMutex);
    for (VectorChannel* channel : all) {
        channel->ownerRun = this;
        // Written values stay, and released ones have none to mark.
        if (channel->valueState.load() == VectorChannel::ValuesKept)
            channel->valueState.store(VectorChannel::ValuesUnread);
    }
}

void RunData::releaseAfterPass()
{
    const QList<VectorChannel*> all = allChannelObjects();
    if (!releasing.load()) {
        QMutexLocker lock(&valueStateMutex);
        for (VectorChannel* channel : all)
            if (channel->valueState.load() == VectorChannel::ValuesUnread)
                channel->valueState.store(VectorChannel::ValuesKept);
        return;
    }
    // What the time axis and the shown widgets need is kept with what the statistics read.
    QList<VectorChannel*> kept
        = {timeChannel, getVectorChannel(ChannelId::clockTime, 0), getVectorChannel(ChannelId::selectedTime, 0)};
    const QStringList shown = displayedChannelKeys();
    for (VectorChannel* channel : all)
        if (channel->setup && shown.contains(channel->setup->key))
            kept.append(channel);
    {
        QMutexLocker lock(&valueStateMutex);
        for (VectorChannel* channel : all) {
            channel->ownerRun = this;
            if (kept.contains(channel) && channel->valueState.load() == VectorChannel::ValuesUnread)
                channel->valueState.store(VectorChannel::ValuesKept);
        }
    }
    releaseUnreadChannels();
}

void RunData::releaseUnreadChannels()
{
    if (!releasing.load() || passRunning || restoring || !channelsComputed)
        return;
    bool freed = false;
    // Only the Speed Signal Analyzer reads the raw series, when it opens.
    if (!rawSeriesReleased) {
        bool detached = true;
        for (const RunRawSeries_t& series : freqInputRaw)
            detached = detached && (series.times.isEmpty() || series.times.isDetached())
                && (series.values.isEmpty() || series.values.isDetached());
        if (detached) {
            for (RunRawSeries_t& series : freqInputRaw) {
                freed = freed || !series.times.isEmpty() || !series.values.isEmpty();
                series = RunRawSeries_t();
            }
            rawSeriesReleased = true;
        }
    }
    // Channels sharing one list go together: it is freed only when none of them
    // is read. A list still being computed (pending) is not looked at.
    QMutexLocker lock(&valueStateMutex);
    QHash<const double*, QList<VectorChannel*>> byList;
    for (VectorChannel* channel : allChannelObjects())
        if (channel->ownerRun == this && channel->valueState.load() != VectorChannel::ValuesPending
            && !channel->rawValues.isEmpty())
            byList[channel->rawValues.constData()].append(channel);
    for (const QList<VectorChannel*>& sharing : std::as_const(byList)) {
        bool unread = true;
        for (VectorChannel* channel : sharing)
            unread = unread && channel->valueState.load() == VectorChannel::ValuesUnread;
        if (!unread) {
            // One of them is read or written: the list stays, and so do the others'.
            for (VectorChannel* channel : sharing)
                if (channel->valueState.load() == VectorChannel::ValuesUnread)
                    channel->valueState.store(VectorChannel::ValuesKept);
            continue;
        }
        // A reader of an unread channel waits for the mutex, so these lists are ours to change.
        QList<double> values = std::exchange(sharing.first()->rawValues, QList<double>());
        for (VectorChannel* channel : sharing)
            channel->rawValues = QList<double>();
        // A copy held elsewhere keeps the memory anyway: nothing to gain, the values stay.
        const bool release = values.isDetached();
        freed = freed || release;
        for (VectorChannel* channel : sharing) {
            if (release) {
                channel->filteredFilterTime = -1.0;
                channel->filteredValues = QList<double>();
                channel->valueState.store(VectorChannel::ValuesReleased);
            } else {
                channel->rawValues = values;
                channel->valueState.store(VectorChannel::ValuesKept);
            }
        }
    }
    lock.unlock();
    if (freed)
        Recalculation::returnFreedSamples();
}

void RunData::bringBackValues(const VectorChannel* channel)
{
    std::shared_ptr<ChannelValueProducer_t> producer;
    {
        QMutexLocker lock(&valueStateMutex);
        const int state = channel->valueState.load();
        if (state == VectorChannel::ValuesUnread)
            channel->valueState.store(VectorChannel::ValuesKept);
        if (state == VectorChannel::ValuesPending)
            producer = channel->producer;
        else if (state != VectorChannel::ValuesReleased)
            return;
    }
    if (producer) {
        produceValues(producer);
        QMutexLocker lock(&valueStateMutex);
        if (channel->valueState.load() == VectorChannel::ValuesUnread)
            channel->valueState.store(VectorChannel::ValuesKept);
        return;
    }
    restoreOnRunThread(false);
    // Kept also when it could not be brought back: no reader waits for it again.
    QMutexLocker lock(&valueStateMutex);
    if (channel->valueState.load() > VectorChannel::ValuesWritten)
        channel->valueState.store(VectorChannel::ValuesKept);
}

void RunData::noteWritten(const VectorChannel* channel)
{
    if (channel->valueState.load() > VectorChannel::ValuesWritten)
        bringBackValues(channel);
    if (passRunning || restoring)
        return;
    QMutexLocker lock(&valueStateMutex);
    channel->valueState.store(VectorChannel::ValuesWritten);
}

void RunData::restoreOnRunThread(bool rawSeriesOnly)
{
    // Computed on the run's thread; a reader on another one waits for it.
    if (QThread::currentThread() == thread())
        restoreReleasedChannels(rawSeriesOnly);
    else
        QMetaObject::invokeMethod(
            this, [this, rawSeriesOnly] { restoreReleasedChannels(rawSeriesOnly); }, Qt::BlockingQueuedConnection);
}

bool RunData::restoreReleasedChannels(bool rawSeriesOnly)
{
    bool any = rawSeriesOnly && rawSeriesReleased;
    if (!rawSeriesOnly)
        for (VectorChannel* channel : allChannelObjects())
            any = any || channel->valueState.load() == VectorChannel::ValuesReleased;
    if (!any)
        return true;
    if (passRunning || restoring || !allDataLoaded) {
        qDebug().noquote() << Q_FUNC_INFO << "Released channels asked for during a pass" << fileName;
        return false;
    }
    restoring = true;
    // Only the raw series asked for are kept; the others are set aside below and come back.
    keepRawSeries = rawSeriesOnly;
    // Half a second for a 20-minute run: the user sees it is busy.
    const bool cursor = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    if (cursor)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The pass's state is set aside; the stages make their channels anew beside it.
    const QMap<int, QList<VectorChannel*>> keptRegistry = std::exchange(channelRegistry, {});
    VectorChannel* const keptTime = std::exchange(timeChannel, nullptr);
    const int keptSampleCount = sampleCount;
    const QMap<QString, QPointer<VectorChannel>> keptCanChannels = std::exchange(canChannelMap, {});
    const QPointer<VectorChannel> keptObdChannel = std::exchange(obdEngineSpeedChannel, nullptr);
    RunRawSeries_t keptRaw[6];
    for (int i = 0; i < 6; ++i)
        keptRaw[i] = std::exchange(freqInputRaw[i], RunRawSeries_t());
    const QPair<double, double> keptRange = automaticDisplayRange;

    int status = 0;
    clearPassTimeVectors();
    Recalculation::beginSampleReserve(keptSampleCount);
    {
        Recalculation::PassWork work(*this);
        const QList<RecalculationStage_t>& table = Recalculation::stages();
        // The raw series need only the frequency inputs and what they read.
        const QList<bool> needed = rawSeriesOnly ? Recalculation::stagesWriting(Recalculation::ChannelsFrequency)
                                                 : QList<bool>(table.size(), true);
        for (int i = 0; i < table.size() && status == 0; ++i) {
            const RecalculationStage_t& stage = table.at(i);
            if (!needed.at(i) || stage.passOnly || (stage.developerOnly && !DynoApplication::devMode))
                continue;
            work.beginStage(i);
            clearPassTimeVectors();
            if (stage.run(*this, false) != 0 && stage.stopsOnFailure)
                status = -1;
        }
        work.waitAll();
    }
    Recalculation::endSampleReserve();
    clearPassTimeVectors();

    // Slot by slot, each released channel's stand-in among the new channels (the
    // same key); stand-ins left to be computed when read are computed now.
    QList<QPair<VectorChannel*, VectorChannel*>> standIns;
    QList<VectorChannel*> unmatched;
    QList<std::shared_ptr<ChannelValueProducer_t>> toCompute;
    if (!rawSeriesOnly) {
        QMutexLocker lock(&valueStateMutex);
        for (auto it = keptRegistry.cbegin(); it != keptRegistry.cend(); ++it) {
            const QList<VectorChannel*> fresh = channelRegistry.value(it.key());
            for (qsizetype i = 0; i < it->size(); ++i) {
                VectorChannel* old = it->at(i);
                // A channel in two slots gets its values once.
                const auto isOld = [old](const QPair<VectorChannel*, VectorChannel*>& p) { return p.first == old; };
                if (!old || old->valueState.load() != VectorChannel::ValuesReleased
                    || std::any_of(standIns.cbegin(), standIns.cend(), isOld))
                    continue;
                VectorChannel* replacement = status == 0 ? fresh.value(i) : nullptr;
                const bool same
                    = replacement && replacement->setup && old->setup && replacement->setup->key == old->setup->key;
                if (!same) {
                    if (!unmatched.contains(old))
                        unmatched.append(old);
                    continue;
                }
                standIns.append(qMakePair(old, replacement));
                if (replacement->producer && !toCompute.contains(replacement->producer))
                    toCompute.append(replacement->producer);
            }
        }
    }
    for (const std::shared_ptr<ChannelValueProducer_t>& producer : std::as_const(toCompute))
        produceValues(producer);
    const QMap<int, QList<VectorChannel*>> made = std::exchange(channelRegistry, keptRegistry);
    VectorChannel* const madeTime = std::exchange(timeChannel, keptTime);
    {
        QMutexLocker lock(&valueStateMutex);
        for (const auto& [old, replacement] : std::as_const(standIns)) {
            old->rawValues = std::move(replacement->rawValues);
            old->filteredFilterTime = -1.0;
            old->valueState.store(VectorChannel::ValuesUnread);
        }
        // What could not be computed again stays empty; no reader waits for it forever.
        for (VectorChannel* channel : std::as_const(unmatched))
            channel->valueState.store(VectorChannel::ValuesKept);
    }
    sampleCount = keptSampleCount;
    canChannelMap = keptCanChannels;
    obdEngineSpeedChannel = keptObdChannel;
    // Released raw series stay so unless asked for.
    if (rawSeriesOnly)
        rawSeriesReleased = false;
    else
        for (int i = 0; i < 6; ++i)
            freqInputRaw[i] = std::move(keptRaw[i]);
    automaticDisplayRange = keptRange;

    qDeleteAll(distinctChannels(made, madeTime));
    restoring = false;
    if (cursor)
        QGuiApplication::restoreOverrideCursor();

    if (!unmatched.isEmpty()) {
        QStringList names;
        for (VectorChannel* channel : std::as_const(unmatched))
            if (channel->setup && names.size() < 5)
                names.append(channel->setup->getDisplayName());
        qDebug().noquote() << Q_FUNC_INFO << "Channels not computed again" << names << fileName;
        if (!restoreFailureShown) {
            restoreFailureShown = true;
            showError(tr("The values of %1 of %2 could not be computed again; the run is recalculated.")
                          .arg(names.join(QStringLiteral(", ")), fileName),
                      mainWindow);
        }
        requestRecalculation();
        return false;
    }
    releaseTimer->start();
    return true;
}
