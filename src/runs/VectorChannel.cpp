/*
 * Implements a channel's storage, its setup and the reads built on both. A constructor either
 * makes a private setup copy or takes a shared one by key from the analysis setup model, and falls
 * back to a private default when there is none. Reads run from raw values through the cached
 * low-pass filter to the display unit. Raw access first checks the value state, so values a run
 * has released or left pending are brought back before use, and write access invalidates the
 * filter cache.
 */
#include "runs/VectorChannel.h"

#include "channels/ChannelSetup.h"
#include "channels/ChannelSetupModel.h"
#include "channels/ChannelSetupTables.h"
#include "channels/RunChannel.h"
#include "lib/Unit.h"
#include "lib/signal/ZeroPhaseLowPass.h"
#include "runs/ChannelValueProducer.h"
#include "runs/RunData.h"
#include "runs/recalculation/SampleBuffers.h"

#include <QDebug>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

// Name of the dynamic property that stores the key on the setup object itself, so it is available
// to whoever holds the setup, without the channel.
const char* const sourceKeyProperty = "sourceKey";

// Fills `count` values from `first`; what lies outside the source is NaN, so a
// caller's slip never reads past the end. `from` is taken by value (a shared
// copy) so that a channel can copy a range of itself.
void copyRange(const QList<double> from, QList<double>& to, int first, int count)
{
    // A negative count gives an empty list.
    const int n = qMax(0, count);
    to.resize(n);
    const qsizetype size = from.size();
    for (int i = 0; i < n; ++i) {
        // The sum is made in 64 bits, so a large first plus i cannot overflow int. With first -1
        // and count 3 on a source of two values, the result is NaN, value 0, value 1.
        const qint64 index = qint64(first) + i;
        to[i] = (index >= 0 && index < size) ? from.at(index) : std::numeric_limits<double>::quiet_NaN();
    }
}

} // namespace

QString VectorChannel::sourceKeyOf(const ChannelSetup* setup)
{
    return setup ? setup->property(sourceKeyProperty).toString() : QString();
}

void VectorChannel::setSourceKey(ChannelSetup* setup, const QString& key)
{
    if (setup)
        setup->setProperty(sourceKeyProperty, key);
}

void VectorChannel::usePrivateCopy(const ChannelSetup* source)
{
    auto* copy = new ChannelSetup(this, source);
    // The source key lives in a dynamic property, so it is carried over explicitly to the copy.
    if (source)
        setSourceKey(copy, sourceKeyOf(source));
    setSetup(copy);
}

// Falling back to a private default leaves the channel with a setup even when the model has none
// to give, so the constructors can go on to write to it.
void VectorChannel::useSharedSetup(ChannelSetup* shared)
{
    if (shared)
        setSetup(shared);
    else
        usePrivateCopy(nullptr);
}

VectorChannel::VectorChannel(ChannelSetup* setup, double sampleRate, VectorChannel* timeChannel)
    : timeChannel(timeChannel)
    , sampleRate(sampleRate)
{
    usePrivateCopy(setup);
}

VectorChannel::VectorChannel(double sampleRate, int sourceFlags, const QString& key, ChannelSetup* templateSetup,
                             VectorChannel* timeChannel)
    : timeChannel(timeChannel)
    , sampleRate(sampleRate)
{
    ChannelSetup* shared = nullptr;
    if (templateSetup)
        shared
            = analyzeSetupModel->getSetup(key, templateSetup->displayName, int(templateSetup->unitType), templateSetup);
    else
        shared = analyzeSetupModel->getSetup(key);
    useSharedSetup(shared);
    // The source key is the template's own key, not the key the shared setup was requested with.
    if (templateSetup)
        setSourceKey(setup, templateSetup->key);
    // The flags are written to the setup, not the channel, so other channels sharing that setup
    // see them too.
    setup->flags = quint32(sourceFlags);
}

// Reading through getRawValues brings released values back before they are shared. The owning run
// and the filter cache are not taken over, so the copy starts as unowned with its values marked
// kept, and filters afresh.
VectorChannel::VectorChannel(const VectorChannel& other)
    : AbstractChannel(nullptr)
    , timeChannel(other.timeChannel)
    , sampleRate(other.sampleRate)
    , rawValues(other.getRawValues())
    , name_(other.name_)
{
    usePrivateCopy(other.setup);
}

VectorChannel::VectorChannel(RunChannel* source, int instance, int sampleCount, double sampleRate,
                             VectorChannel* timeChannel, const QString& name, int quantity)
    : timeChannel(timeChannel)
    , sampleRate(sampleRate)
    , rawValues(qMax(0, sampleCount), 0.0)
    , name_(name)
{
    ChannelSetup* sourceSetup = source ? source->setup : nullptr;
    ChannelSetup* shared = nullptr;
    if (source && sourceSetup) {
        // Null and empty names differ: QString() takes the source's unit type and instance display
        // name and ignores quantity, while an empty but non-null name is used as given along with
        // quantity.
        if (!name.isNull()) {
            const QString key = source->getVectorKey(instance, name, quantity);
            shared = analyzeSetupModel->getSetup(key, name, quantity, sourceSetup);
        } else {
            const int q = int(sourceSetup->unitType);
            const QString key = source->getVectorKey(instance, name, q);
            shared = analyzeSetupModel->getSetup(key, source->getInstanceDisplayName(instance), q, sourceSetup);
        }
    }
    useSharedSetup(shared);
    if (sourceSetup)
        setSourceKey(setup, sourceSetup->key);
}

VectorChannel::VectorChannel(RunChannel* source, int sampleCount, double sampleRate, VectorChannel* timeChannel,
                             bool privateSetup)
    : timeChannel(timeChannel)
    , sampleRate(sampleRate)
    , rawValues(qMax(0, sampleCount), 0.0)
{
    ChannelSetup* sourceSetup = source ? source->setup : nullptr;
    // A missing source or setup leaves nothing to derive a key from, so it ends in a private setup
    // even when a shared one was asked for.
    if (privateSetup || !sourceSetup) {
        usePrivateCopy(sourceSetup);
    } else {
        const QString key = source->getVectorKey(-1, QString(), -1);
        useSharedSetup(
            analyzeSetupModel->getSetup(key, sourceSetup->displayName, int(sourceSetup->unitType), sourceSetup));
    }
    if (sourceSetup)
        setSourceKey(setup, sourceSetup->key);
}

VectorChannel::VectorChannel(double sampleRate, const QString& key, const QString& displayName, int quantity,
                             int sampleCount, VectorChannel* timeChannel)
    : timeChannel(timeChannel)
    , sampleRate(sampleRate)
    , rawValues(qMax(0, sampleCount), 0.0)
{
    useSharedSetup(key.isEmpty() ? nullptr : analyzeSetupModel->getSetup(key, displayName, quantity));
}

VectorChannel::VectorChannel(const VectorChannel& source, int first, int count, const QString& displayName)
    : AbstractChannel(nullptr)
    , timeChannel(source.timeChannel)
    , sampleRate(source.sampleRate)
    , name_(source.name_)
{
    usePrivateCopy(source.setup);
    if (!displayName.isNull())
        setup->displayName = displayName;
    // Writes straight to the member: a channel under construction has no owning run to notify and
    // no filtered values to invalidate.
    copyRange(source.getRawValues(), rawValues, first, count);
}

VectorChannel::~VectorChannel()
{
    // Its list is gone: the work that would fill it may not run any more.
    if (producer)
        producer->stop();
}

QList<double> VectorChannel::getFilteredValues()
{
    const double tau = setup ? setup->filter : 0.0;
    const QList<double>& raw = getRawValues();
    // No (or a meaningless negative) time constant: nothing to filter.
    if (tau == 0.0 || tau < 0.0)
        return raw;
    // The cache is keyed by the filter time alone; the -1 left by a write can never equal a
    // positive tau, which forces a rebuild. Written as a negated equality, the test also
    // recomputes for a NaN tau. The cutoff is 1/(2*pi*tau), so a tau of 0.1 s gives about 1.59 Hz.
    if (!(tau == filteredFilterTime)) {
        zeroPhaseLowPass(raw, filteredValues, sampleRate, 1.0 / (2.0 * std::numbers::pi * tau));
        filteredFilterTime = tau;
    }
    return filteredValues;
}

QList<double> VectorChannel::getValues()
{
    const Unit* unit = setup ? setup->unit : nullptr;
    // With no unit, or one with factor 1 and offset 0, display values equal SI values and the
    // filtered list is returned shared, without a conversion.
    if (!unit || (unit->factor == 1.0 && unit->offset == 0.0))
        return getFilteredValues();
    const QList<double> filtered = getFilteredValues();
    // Storage written once, its pages mapped in one call.
    QList<double> converted;
    Recalculation::allocateSamplesForOverwrite(converted, filtered.size());
    unit->fromSI(filtered, converted);
    return converted;
}

// The cache is invalidated when the reference is handed out, not when it is written through. Take
// a new reference for each round of writes: writing through an old one after a filtered read would
// leave that result stale.
QList<double>& VectorChannel::getRawValuesForWrite()
{
    // Values written after the pass are not the pass's: never released.
    if (ownerRun)
        ownerRun->noteWritten(this);
    else if (valueState.load(std::memory_order_acquire) > ValuesWritten)
        noteRead();
    filteredFilterTime = -1.0;
    return rawValues;
}

VectorChannel* VectorChannel::getTimeVector()
{
    if (!timeChannel) {
        qDebug().noquote() << "Time vector is not set on VectorChannel " + (setup ? setup->key : QString());
        return this;
    }
    return timeChannel;
}

void VectorChannel::copyRawRange(const VectorChannel& source, int first, int count)
{
    copyRange(source.getRawValues(), getRawValuesForWrite(), first, count);
}

// Reached for the states ordered after ValuesWritten, so the enum order matters. It is const
// because reads are; the state is mutable for that reason. Without an owning run there is nothing
// to recompute, and the values are simply marked kept.
void VectorChannel::noteRead() const
{
    if (ownerRun)
        ownerRun->bringBackValues(this);
    else
        valueState.store(ValuesKept);
}
