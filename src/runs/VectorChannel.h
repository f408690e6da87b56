#pragma once
// One channel of a recalculated run: SI values at a fixed rate, the channel that
// holds its time vector, and a setup that names, filters and shows it. Filtered
// values are cached and rebuilt only when the raw values or the filter time
// change; display-unit values are made on each read and not kept (a linear map
// costs less than a second copy of every shown channel). Raw value lists are
// implicitly shared with copies.
//
// A run may release the values of a channel nobody has read since its pass
// (RunData::releaseUnreadChannels); the next read brings them back through the
// run's stages before it returns, so a reader never sees the difference. The
// run's own thread computes them: a reader on another thread waits for it, so
// no thread the run's thread waits for may read a channel for the first time.
// Channels no stage of the pass needs may get their values only when first
// read (RunData::computeWhenRead), on the reader's thread.

#include "channels/AbstractChannel.h"

#include <QList>
#include <QString>

#include <atomic>
#include <memory>

class ChannelSetup;
class RunChannel;
struct ChannelValueProducer_t;
class RunData;

class VectorChannel : public AbstractChannel
{
    Q_OBJECT

public:
    // Private copy of `setup`, no values (preview curves).
    VectorChannel(ChannelSetup* setup, double sampleRate, VectorChannel* timeChannel);
    // Shared analysis setup of `key`, made from the template when absent; its
    // source key becomes the template's key and its source flags `sourceFlags`.
    VectorChannel(double sampleRate, int sourceFlags, const QString& key, ChannelSetup* templateSetup,
                  VectorChannel* timeChannel);
    // Private copy of the other's setup, shared copy of its values.
    explicit VectorChannel(const VectorChannel& other);
    // A built-in channel instance of a run: shared analysis setup, sampleCount zeros.
    // A null `name` takes the source's display-name pattern; any other name
    // (the empty one too) becomes the key suffix and the display name.
    VectorChannel(RunChannel* source, int instance, int sampleCount, double sampleRate, VectorChannel* timeChannel,
                  const QString& name, int quantity);
    // A whole-source channel: private copy of the source's setup, or the shared
    // analysis setup of the source key with its quantity's symbol.
    VectorChannel(RunChannel* source, int sampleCount, double sampleRate, VectorChannel* timeChannel,
                  bool privateSetup);
    // Shared analysis setup of `key` (a private default one when the key is empty).
    VectorChannel(double sampleRate, const QString& key, const QString& displayName, int quantity, int sampleCount,
                  VectorChannel* timeChannel);
    // `count` raw values of the source from `first`, on the source's time channel;
    // private setup copy, renamed unless displayName is null.
    VectorChannel(const VectorChannel& source, int first, int count, const QString& displayName);
    ~VectorChannel() override;

    VectorChannel& operator=(const VectorChannel&) = delete;

    // Raw values low-pass filtered with the setup's filter time (the raw values
    // themselves when that is 0 or less).
    QList<double> getFilteredValues();
    // Filtered values in the setup's display unit (new storage on each read
    // unless the unit is the SI one).
    QList<double> getValues();
    const QList<double>& getRawValues() const
    {
        if (valueState.load(std::memory_order_acquire) > ValuesWritten)
            noteRead();
        return rawValues;
    }
    // Drops both caches; every change of the values goes through it.
    QList<double>& getRawValuesForWrite();
    // The values as they are now, without bringing back released ones (memory tallies).
    const QList<double>& storedValues() const { return rawValues; }
    bool areValuesReleased() const { return valueState.load() == ValuesReleased; }
    bool areValuesPending() const { return valueState.load() == ValuesPending; }
    // The time channel, or (logged) this channel when none is set.
    VectorChannel* getTimeVector();
    VectorChannel* getTimeChannel() const { return timeChannel; }
    void setTimeChannel(VectorChannel* channel) { timeChannel = channel; }

    double getSampleRate() const { return sampleRate; }
    int sampleCount() const { return int(getRawValues().size()); }
    const QString& instanceName() const { return name_; }

    // raw[i] := source raw[first + i] for i < count; indices outside the source give NaN.
    void copyRawRange(const VectorChannel& source, int first, int count);

    // The key of the live channel a run setup was made from, and its setter; kept
    // with the setup object and carried over to private copies.
    static QString sourceKeyOf(const ChannelSetup* setup);
    static void setSourceKey(ChannelSetup* setup, const QString& key);

private:
    friend class RunData;
    // Kept: read since the values were computed, or not the run's to release.
    // Written: changed after the pass, never released. Unread: computed and not
    // read since. Released: to be computed again. Pending: not computed yet,
    // `producer` computes them.
    enum ValueState {
        ValuesKept,
        ValuesWritten,
        ValuesUnread,
        ValuesReleased,
        ValuesPending
    };
    // A read of values not marked kept: the owning run brings released ones back.
    void noteRead() const;
    void usePrivateCopy(const ChannelSetup* source);
    void useSharedSetup(ChannelSetup* shared);

    VectorChannel* timeChannel = nullptr;
    double sampleRate = 0.0;
    QList<double> filteredValues;
    QList<double> rawValues;
    QString name_;
    double filteredFilterTime = -1.0;
    // The run whose pass made the values (set by the run), and their ValueState.
    RunData* ownerRun = nullptr;
    mutable std::atomic<int> valueState{ValuesKept};
    // While pending (guarded by the run's value-state mutex).
    std::shared_ptr<ChannelValueProducer_t> producer;
};
