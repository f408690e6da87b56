#include "runs/recalculation/TimeBaseAndFrequencyInputs.h"

#include "channels/ChannelId.h"
#include "dyno/DynoSettings.h"
#include "lib/signal/PointListInterpolator.h"
#include "lib/signal/Resample.h"
#include "lib/signal/RollingAverage.h"
#include "lib/signal/VariableSamplingIIR.h"
#include "lib/signal/ZeroPhaseLowPass.h"
#include "lib/ui/FreqInputIndex.h"
#include "runs/RunData.h"
#include "runs/VectorChannel.h"
#include "runs/recalculation/PoolTask.h"
#include "runs/recalculation/SampleBuffers.h"
#include "runs/recalculation/SampleNumerics.h"

#include <QDebug>
#include <QPointF>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <utility>

namespace {

constexpr double freqNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int EngineSpeedInput = 2;
constexpr int ModePulseCapture = 0;
constexpr int ModePulseCount = 1;
constexpr int ModeCycleMeasure = 2;
constexpr double LongestRunSeconds = 48.0 * 3600.0;
// Mode 0 output bound: a crafted group count must not make us allocate gigabytes.
constexpr qint64 MaxPulseSamples = qint64(1) << 27;

struct DecodedInput_t
{
    QList<double> times;
    QList<double> values;
    QList<double> pulseWidth;
    QList<double> duty;
    // Too few records: every list made from the input is NaN by construction.
    bool allNaN = false;
};

// Too few records: NaN over the whole run.
void freqShortCase(DecodedInput_t& d, double endTime, bool cycle)
{
    d.times = {0.0, endTime};
    d.values = {freqNaN, freqNaN};
    // With no time span the resampling divides by zero, a NaN of its own.
    d.allNaN = endTime > 0.0;
    if (cycle) {
        d.pulseWidth = d.values;
        d.duty = d.values;
    }
}

qint32 recordAsInt(const freqFrame_t& r)
{
    qint32 v;
    std::memcpy(&v, r.data, 4);
    return v;
}

// A pulse capture record: one period, or a group of pulses over one duration, in clock ticks.
struct PulseRecord_t
{
    quint64 ticks;
    int count;
};

PulseRecord_t pulseRecord(const freqFrame_t& record)
{
    const qint32 r = recordAsInt(record);
    if (r >= 0)
        return {quint64(r), 1};
    return {quint64(r & 0xFFFF), (r >> 16) & 0x7FFF};
}

double pulseFrequency(const PulseRecord_t& p, double clock)
{
    return clock * p.count / double(p.ticks);
}

// The record's `count` values from times/values on, the record starting
// `accumulator` ticks into the input.
void writePulses(const PulseRecord_t& p, quint64 accumulator, double clock, double* times, double* values)
{
    if (p.ticks == 0) {
        // No duration: an unknown frequency at its time.
        for (int m = 0; m < p.count; ++m) {
            times[m] = double(accumulator) / clock;
            values[m] = freqNaN;
        }
        return;
    }
    const double frequency = pulseFrequency(p, clock);
    for (int m = 0; m < p.count; ++m) {
        times[m] = ((m + 0.5) * double(p.ticks) / p.count + double(accumulator)) / clock;
        values[m] = frequency;
    }
}

// What the records after the first hold in a range of them: values and ticks,
// and the frequency of the range's last record with a duration (NaN: none).
struct PulseSums_t
{
    qint64 values = 0;
    quint64 ticks = 0;
    double lastFrequency = freqNaN;
};

// The spike filter between two records: the frequency of the last record with
// a duration, and whether the next such record is dropped.
struct SpikeState_t
{
    double previous = std::numeric_limits<double>::infinity();
    bool skip = false;
};

// Records [begin, end) through the spike filter from `state`, left as it is
// after them; the number of values output, written from times/values on when
// `times` is set. A frequency above twice the one before is a spike: its
// record and the next with a duration are dropped.
qint64 spikeFiltered(const freqFrame_t* records, qsizetype begin, qsizetype end, double clock, SpikeState_t& state,
                     quint64 accumulator, double* times, double* values)
{
    qint64 written = 0;
    for (qsizetype j = begin; j < end; ++j) {
        const PulseRecord_t p = pulseRecord(records[j]);
        bool output = true;
        // A record without a duration leaves the spike reference alone.
        if (p.ticks != 0) {
            const double frequency = pulseFrequency(p, clock);
            if (state.skip) {
                state.skip = false;
                output = false;
            } else if (frequency > 2.0 * state.previous) {
                state.skip = true;
                output = false;
            }
            state.previous = frequency;
        }
        if (output) {
            if (times)
                writePulses(p, accumulator, clock, times + written, values + written);
            written += p.count;
        }
        accumulator += p.ticks;
    }
    return written;
}

// With the spike filter, what a range outputs depends on its state on entry:
// the frequency before it, known from the ranges before, and whether it begins
// by dropping, one of two. So each range counts its output from both, the
// ranges' entries follow one after the other, and each range then writes from
// its entry, side by side.
void decodeWithSpikeFilter(const freqFrame_t* after, qsizetype later, double clock, quint64 start,
                           QList<PulseSums_t>& chunks, DecodedInput_t& d)
{
    struct Entry_t
    {
        SpikeState_t state;
        qint64 written = 0;
        quint64 ticks = 0;
        // Output and the state after the range, entered without and with a drop.
        qint64 counts[2] = {0, 0};
        bool skips[2] = {false, false};
    };
    QList<Entry_t> entries(chunks.size());
    double previous = std::numeric_limits<double>::infinity();
    for (qsizetype c = 0; c < chunks.size(); ++c) {
        entries[c].state.previous = previous;
        if (!std::isnan(chunks.at(c).lastFrequency))
            previous = chunks.at(c).lastFrequency;
    }
    Entry_t* entry = entries.data();
    Recalculation::forEachChunk(later, [after, clock, entry](qsizetype begin, qsizetype end) {
        Entry_t& e = entry[begin / Recalculation::ChunkSamples];
        for (int skip = 0; skip < 2; ++skip) {
            SpikeState_t state{e.state.previous, skip != 0};
            e.counts[skip] = spikeFiltered(after, begin, end, clock, state, 0, nullptr, nullptr);
            e.skips[skip] = state.skip;
        }
    });
    bool skip = false;
    qint64 written = 0;
    quint64 ticks = start;
    for (qsizetype c = 0; c < entries.size(); ++c) {
        Entry_t& e = entries[c];
        e.state.skip = skip;
        e.written = written;
        e.ticks = ticks;
        written += e.counts[skip];
        skip = e.skips[skip];
        ticks += chunks.at(c).ticks;
    }
    for (QList<double>* list : {&d.times, &d.values})
        Recalculation::allocateSamplesWrittenSideBySide(*list, written);
    double* times = d.times.data();
    double* values = d.values.data();
    Recalculation::forEachChunk(later, [after, clock, entry, times, values](qsizetype begin, qsizetype end) {
        const Entry_t& e = entry[begin / Recalculation::ChunkSamples];
        SpikeState_t state = e.state;
        spikeFiltered(after, begin, end, clock, state, e.ticks, times + e.written, values + e.written);
    });
}

// Pulse capture records: periods and groups of pulses in clock ticks. False
// (logged) when the output would exceed the bound. Every record's place in the
// output and its start follow from the records before it, so ranges of
// records are decoded side by side (the ticks are summed in integers: each
// time keeps its bits).
bool decodePulseCapture(const QList<freqFrame_t>& records, double clock, bool spikeFilter, DecodedInput_t& d)
{
    const qsizetype n = records.size();
    if (n < 2)
        return false;
    const qsizetype later = n - 1;
    // Chunks of the records after the first, at multiples of ChunkSamples.
    const freqFrame_t* after = records.constData() + 1;
    QList<PulseSums_t> chunks = Recalculation::partsOfChunks<PulseSums_t>(
        later, [after, clock, spikeFilter](PulseSums_t& s, qsizetype begin, qsizetype end) {
            for (qsizetype j = begin; j < end; ++j) {
                const PulseRecord_t p = pulseRecord(after[j]);
                s.values += p.count;
                s.ticks += p.ticks;
            }
            for (qsizetype j = end - 1; spikeFilter && j >= begin && std::isnan(s.lastFrequency); --j)
                if (const PulseRecord_t p = pulseRecord(after[j]); p.ticks != 0)
                    s.lastFrequency = pulseFrequency(p, clock);
        });
    qint64 upperBound = 0;
    for (const PulseSums_t& s : std::as_const(chunks))
        upperBound += s.values;
    if (upperBound > MaxPulseSamples) {
        qDebug().noquote() << Q_FUNC_INFO << "pulse count" << upperBound << "out of range, input ignored";
        return false;
    }
    // The first record only sets where the tick count starts.
    const quint64 start = pulseRecord(records.at(0)).ticks;
    if (spikeFilter) {
        decodeWithSpikeFilter(after, later, clock, start, chunks, d);
        return true;
    }
    for (QList<double>* list : {&d.times, &d.values})
        Recalculation::allocateSamplesWrittenSideBySide(*list, upperBound);
    double* times = d.times.data();
    double* values = d.values.data();
    // Each chunk's first value and tick count, from the chunks before it.
    PulseSums_t* const sums = chunks.data();
    PulseSums_t before{0, start};
    for (qsizetype c = 0; c < chunks.size(); ++c)
        sums[c] = std::exchange(before, PulseSums_t{before.values + sums[c].values, before.ticks + sums[c].ticks});
    Recalculation::forEachChunk(later, [sums, after, clock, times, values](qsizetype begin, qsizetype end) {
        qint64 written = sums[begin / Recalculation::ChunkSamples].values;
        quint64 accumulator = sums[begin / Recalculation::ChunkSamples].ticks;
        for (qsizetype j = begin; j < end; ++j) {
            const PulseRecord_t p = pulseRecord(after[j]);
            writePulses(p, accumulator, clock, times + written, values + written);
            written += p.count;
            accumulator += p.ticks;
        }
    });
    return true;
}

void decodePulseCount(const QList<freqFrame_t>& records, double frameRate, double endTime, DecodedInput_t& d)
{
    const qsizetype n = records.size();
    if (n <= 2 || !(frameRate > 0)) {
        freqShortCase(d, endTime, false);
        return;
    }
    d.times.resize(n);
    d.values.resize(n);
    for (qsizetype j = 0; j < n; ++j) {
        d.times[j] = j / frameRate;
        float f;
        std::memcpy(&f, records.at(j).data, 4);
        d.values[j] = j < 2 ? freqNaN : double(f);
    }
}

void decodeCycleMeasure(const QList<freqFrame_t>& records, double frameRate, double tick, double endTime,
                        DecodedInput_t& d)
{
    const qsizetype n = records.size();
    if (n <= 2 || !(frameRate > 0)) {
        freqShortCase(d, endTime, true);
        return;
    }
    d.times.resize(n);
    d.values.resize(n);
    d.pulseWidth.resize(n);
    d.duty.resize(n);
    for (qsizetype j = 0; j < n; ++j) {
        d.times[j] = j / frameRate;
        quint16 width;
        quint16 period;
        std::memcpy(&width, records.at(j).data, 2);
        std::memcpy(&period, reinterpret_cast<const char*>(records.at(j).data) + 2, 2);
        if (j < 2 || width == 0 || period == 0) {
            d.values[j] = d.pulseWidth[j] = d.duty[j] = freqNaN;
            continue;
        }
        d.values[j] = 1.0 / (period * tick);
        d.pulseWidth[j] = width * tick;
        d.duty[j] = double(width) / double(period);
    }
}

VectorChannel* freqEntry(const QList<VectorChannel*>& list, int index)
{
    return index >= 0 && index < list.size() ? list.at(index) : nullptr;
}

// Instance of a numbered input; -1 for the engine speed input and inputs without one.
int freqInstanceOf(int input)
{
    if (input == EngineSpeedInput)
        return -1;
    const quint8 k = freqInputToIndex(quint8(input));
    return k == 0xFF ? -1 : int(k);
}

struct PrefetchedInput_t;

// One enabled input's decoding and filtering, as pass 1 hands it to a worker.
struct FreqInputJob_t
{
    const QList<freqFrame_t>* records = nullptr;
    double clock = 0.0;
    double frameRate = 0.0;
    int mode = ModePulseCapture;
    bool spikeFilter = false;
    double tick = 0.0;
    double endTime = 0.0;
    int rate = 1;
    int samples = 0;
    // Engine speed input in pulse capture: the rolling average's length.
    int pulsesPerRotation = 0;
    bool stopAfterRaw = false;
    RunRawSeries_t* raw = nullptr;
    double cutoff = 0.0;
    QList<double>* frequency = nullptr;
    QList<double>* pulseWidth = nullptr;
    QList<double>* duty = nullptr;
    // The second part, from the filtered frequency: speed and acceleration, or
    // a sensor's value (then speed and acceleration are zeros).
    bool speedPart = false;
    bool sensor = false;
    QList<double>* speed = nullptr;
    QList<double>* acceleration = nullptr;
    QList<double>* sensorValue = nullptr;
    QList<QPointF> characteristic;
    double speedFactor = 0.0;
    double accelerationCutoff = 0.0;
    // The decoding and filter begun while the frames were read, for this job's records and settings.
    std::shared_ptr<PrefetchedInput_t> prefetched;
    std::shared_ptr<Recalculation::PoolTask> prefetchTask;
};

// The decoding part of input i's job from the run's settings; false on a
// setting that makes the inputs unreadable (logged when `log`): the job then
// has no records, or decodes only (stopAfterRaw).
bool planDecoding(const QMap<QString, QVariant>& settings, const RunFrames& frames, int i, double endTime, int rate,
                  bool log, FreqInputJob_t& job)
{
    const auto setting = [&settings](DynoSettingId id, int instance, const QVariant& defaultValue) {
        return RunData::dynoSettingIn(settings, id, instance, defaultValue);
    };
    const double clock = setting(IdFreqInputClockFrequency, 0, 0.0).toDouble();
    if (!(clock > 0)) {
        if (log)
            qDebug().noquote() << Q_FUNC_INFO << "invalid settings in log file: clock frequency";
        return false;
    }
    job.records = &frames.freq[i];
    job.clock = clock;
    job.frameRate = frames.samplingFrequency[Frame_freq_1 + i];
    job.mode = setting(IdFreqInputMode, i, ModePulseCapture).toInt();
    job.spikeFilter = i == EngineSpeedInput && setting(IdFreqInputSpikeFilter, i, false).toBool();
    if (job.mode == ModeCycleMeasure)
        job.tick = getFreqInputTickPeriod(quint8(qBound(0, setting(IdFreqInputCycleLengthRange, i, 0).toInt(), 255)));
    job.endTime = endTime;
    job.rate = rate;
    if (i == EngineSpeedInput && job.mode == ModePulseCapture) {
        job.pulsesPerRotation = setting(IdFreqInputSignalsPerRotation, EngineSpeedInput, 0).toInt();
        if (job.pulsesPerRotation < 1) {
            // The decoded series is still kept, as far as the input got.
            if (log)
                qDebug().noquote() << Q_FUNC_INFO << "invalid file data: engine speed input - signals per rotation";
            job.stopAfterRaw = true;
            return false;
        }
    }
    return true;
}

using Recalculation::sameBits;

// Whether two jobs decode and filter the same records alike, keeping the raw series or not.
bool sameDecoding(const FreqInputJob_t& a, const FreqInputJob_t& b)
{
    return a.records && b.records && a.records->constData() == b.records->constData()
        && a.records->size() == b.records->size() && sameBits(a.clock, b.clock) && sameBits(a.frameRate, b.frameRate)
        && a.mode == b.mode && a.spikeFilter == b.spikeFilter && sameBits(a.tick, b.tick)
        && sameBits(a.endTime, b.endTime) && a.rate == b.rate && a.pulsesPerRotation == b.pulsesPerRotation
        && a.stopAfterRaw == b.stopAfterRaw && bool(a.raw) == bool(b.raw);
}

// Whether two jobs also make the same lists alike from the decoded values.
bool sameJob(const FreqInputJob_t& a, const FreqInputJob_t& b)
{
    const auto samePoints = [](const QList<QPointF>& x, const QList<QPointF>& y) {
        return x.size() == y.size()
            && std::equal(x.cbegin(), x.cend(), y.cbegin(), [](const QPointF& p, const QPointF& q) {
                   return sameBits(p.x(), q.x()) && sameBits(p.y(), q.y());
               });
    };
    return sameDecoding(a, b) && a.samples == b.samples && sameBits(a.cutoff, b.cutoff)
        && bool(a.frequency) == bool(b.frequency) && bool(a.pulseWidth) == bool(b.pulseWidth)
        && bool(a.duty) == bool(b.duty) && a.speedPart == b.speedPart && a.sensor == b.sensor
        && bool(a.speed) == bool(b.speed) && bool(a.acceleration) == bool(b.acceleration)
        && bool(a.sensorValue) == bool(b.sensorValue) && samePoints(a.characteristic, b.characteristic)
        && sameBits(a.speedFactor, b.speedFactor) && sameBits(a.accelerationCutoff, b.accelerationCutoff);
}

// The decoding, the raw series (when the job keeps them) and the filtering of
// the decoded values; false when the job stops after the raw series.
bool decodeAndFilter(const FreqInputJob_t& job, DecodedInput_t& d)
{
    switch (job.mode) {
    case ModePulseCapture:
        if (job.records->size() <= 1 || !decodePulseCapture(*job.records, job.clock, job.spikeFilter, d)) {
            d = {};
            freqShortCase(d, job.endTime, false);
        }
        break;
    case ModePulseCount:
        decodePulseCount(*job.records, job.frameRate, job.endTime, d);
        break;
    case ModeCycleMeasure:
        decodeCycleMeasure(*job.records, job.frameRate, job.tick, job.endTime, d);
        break;
    default:
        break;
    }
    if (job.raw) {
        job.raw->times = d.times;
        job.raw->values = d.values;
    }
    if (job.stopAfterRaw)
        return false;
    if (job.pulsesPerRotation > 0 && !d.allNaN)
        rollingAverageInPlace(d.values, job.pulsesPerRotation);
    if (d.allNaN) {
        // Filtering, resampling and differentiating NaN give that NaN: the lists share one.
    } else {
        // A raw series kept keeps the decoded values: filtered into a list of their own.
        Recalculation::variableSamplingLowPass(d.values, d.times, job.rate / 4.0);
    }
    return true;
}

// One input's decodeAndFilter begun on the pool while the frames were read,
// with its own reference to the records it decodes and its own raw series.
struct PrefetchedInput_t
{
    FreqInputJob_t job;
    QList<freqFrame_t> records;
    DecodedInput_t decoded;
    RunRawSeries_t raw;
    bool complete = false;
    // The whole job, where it shares no constant list (those are shared among
    // the passes running, which the read is not): into the lists below.
    bool whole = false;
    bool wholeDone = false;
    QList<double> lists[6];
};

// The rest of input i's job as a pass plans it from the same settings, into
// the prefetch's own lists, on a dyno of `channelsCount` numbered inputs:
// only for an input whose job makes no constant list (no sensor, a speed part).
void planWholeJob(const QMap<QString, QVariant>& settings, int i, int channelsCount, PrefetchedInput_t& begun)
{
    const auto setting = [&settings](DynoSettingId id, int instance, const QVariant& defaultValue) {
        return RunData::dynoSettingIn(settings, id, instance, defaultValue);
    };
    FreqInputJob_t& job = begun.job;
    const int k = freqInstanceOf(i);
    const bool engine = i == EngineSpeedInput;
    if ((!engine && !(k >= 0 && k < channelsCount)) || setting(IdFreqInputSensor, i, 0).toInt() != 0)
        return;
    const double signalsPerRotation
        = setting(IdFreqInputSignalsPerRotation, i, std::numeric_limits<double>::infinity()).toDouble();
    if (!(signalsPerRotation > 0))
        return;
    job.cutoff = setting(IdFreqInputFilter, i, double(job.rate)).toDouble();
    job.frequency = &begun.lists[0];
    if (!engine && job.mode == ModeCycleMeasure) {
        job.pulseWidth = &begun.lists[1];
        job.duty = &begun.lists[2];
    }
    job.speed = &begun.lists[3];
    job.acceleration = &begun.lists[4];
    job.speedPart = true;
    job.speedFactor = setting(IdFreqInputMultiplier, i, 1.0).toDouble() * (2.0 * std::numbers::pi / signalsPerRotation);
    job.accelerationCutoff = setting(IdFreqInputDiffFilter, i, double(job.rate)).toDouble();
    begun.whole = true;
}

// The lists a job makes, in one order.
std::array<QList<double>*, 6> outputsOf(const FreqInputJob_t& job)
{
    return {job.frequency, job.pulseWidth, job.duty, job.speed, job.acceleration, job.sensorValue};
}

// The lists from the decoded values: frequency, pulse width and duty; then
// speed and acceleration, or a sensor's value.
void completeJob(const FreqInputJob_t& job, const DecodedInput_t& d);

// The prefetched result, once it is done: the job's lists where the whole job
// is the same (`whole`), else the decoded values into `d`; the raw series too.
// False when the job has none (or it never ran).
bool takePrefetched(const FreqInputJob_t& job, DecodedInput_t& d, bool& whole)
{
    if (!job.prefetched || !job.prefetchTask)
        return false;
    job.prefetchTask->finish();
    PrefetchedInput_t& done = *job.prefetched;
    if (!done.complete)
        return false;
    if (job.raw)
        *job.raw = std::move(done.raw);
    whole = done.wholeDone && sameJob(done.job, job);
    if (!whole) {
        d = std::move(done.decoded);
        return true;
    }
    const std::array<QList<double>*, 6> outputs = outputsOf(job);
    for (size_t i = 0; i < outputs.size(); ++i)
        if (outputs.at(i))
            *outputs.at(i) = std::move(done.lists[i]);
    return true;
}

void runFreqInputJob(const FreqInputJob_t& job)
{
    DecodedInput_t d;
    bool whole = false;
    if (!takePrefetched(job, d, whole) && !decodeAndFilter(job, d))
        return;
    if (!whole)
        completeJob(job, d);
}

void completeJob(const FreqInputJob_t& job, const DecodedInput_t& d)
{
    if (!job.frequency)
        return;
    if (d.allNaN) {
        // Pulse width and duty exist in cycle measure, whose short case is NaN too.
        for (QList<double>* list : {job.frequency, job.pulseWidth, job.duty})
            if (list)
                Recalculation::shareConstant(*list, job.samples, freqNaN);
    } else {
        Recalculation::resampleInto(d.times, d.values, job.frequency, job.rate, job.samples, 1);
        zeroPhaseLowPass4InPlace(job.frequency, job.rate, job.cutoff);
        for (auto [out, series] : {std::pair{job.pulseWidth, &d.pulseWidth}, std::pair{job.duty, &d.duty}}) {
            if (!out)
                continue;
            Recalculation::resampleInto(d.times, *series, out, job.rate, job.samples, 1);
            zeroPhaseLowPass4InPlace(out, job.rate, job.cutoff);
        }
    }
    if (!job.speedPart)
        return;
    const QList<double>& freq = *job.frequency;
    const qsizetype m = freq.size();
    if (m == 0)
        return;
    if (job.sensor) {
        // A sensor input turns no roller.
        for (QList<double>* zeros : {job.speed, job.acceleration})
            if (zeros)
                Recalculation::shareZeros(*zeros, m);
        if (!job.sensorValue)
            return;
        PointListInterpolator characteristic(&job.characteristic);
        QList<double>& out = *job.sensorValue;
        Recalculation::allocateSamplesForOverwrite(out, m);
        for (qsizetype j = 0; j < m; ++j)
            out[j] = characteristic.valueAt(freq.at(j));
        return;
    }
    if (!job.speed) {
        if (job.acceleration)
            Recalculation::shareZeros(*job.acceleration, m);
        return;
    }
    QList<double>& speed = *job.speed;
    const double speedOfNaN = job.speedFactor * freqNaN;
    if (d.allNaN && std::bit_cast<quint64>(speedOfNaN) == std::bit_cast<quint64>(freqNaN)) {
        Recalculation::shareConstant(speed, m, speedOfNaN);
        if (job.acceleration)
            Recalculation::shareConstant(*job.acceleration, m, freqNaN);
        return;
    }
    Recalculation::allocateSamplesForOverwrite(speed, m);
    for (qsizetype j = 0; j < m; ++j)
        speed[j] = job.speedFactor * freq.at(j);
    if (!job.acceleration)
        return;
    Recalculation::centralDifference(speed, *job.acceleration, job.rate);
    zeroPhaseLowPass4InPlace(job.acceleration, job.rate, job.accelerationCutoff);
}

// Lists a job did not write (no input behind them, a failed pass) hold zeros as long as the run.
void zerosWhereUnwritten(const QList<QList<VectorChannel*>*>& families, int samples)
{
    for (const QList<VectorChannel*>* family : families)
        for (VectorChannel* channel : *family)
            if (channel && channel->getRawValues().isEmpty())
                Recalculation::shareZeros(channel->getRawValuesForWrite(), samples);
}

} // namespace

namespace Recalculation {

// Per input: the work (a PrefetchedInput_t, a type of this file alone) and its pool task.
struct FrequencyPrefetch_t
{
    std::shared_ptr<void> inputs[6];
    std::shared_ptr<PoolTask> tasks[6];

    std::shared_ptr<PrefetchedInput_t> input(int i) const
    {
        return std::static_pointer_cast<PrefetchedInput_t>(inputs[i]);
    }

    ~FrequencyPrefetch_t()
    {
        for (const std::shared_ptr<PoolTask>& task : tasks)
            if (task)
                task->cancel();
    }
};

int timeBaseSampleCount(double runLength, int rate)
{
    if (!std::isfinite(runLength) || rate < 1) {
        qDebug().noquote() << Q_FUNC_INFO << "invalid run length" << runLength << "at" << rate << "Hz";
        return -1;
    }
    const double samples = std::trunc(double(rate) * runLength);
    if (samples > LongestRunSeconds * rate) {
        qDebug().noquote() << Q_FUNC_INFO << "run length out of range" << runLength;
        return -1;
    }
    if (samples < 1.0) {
        qDebug().noquote() << Q_FUNC_INFO << "run too short" << runLength;
        return -1;
    }
    return int(samples);
}

void fillTimeBase(VectorChannel* time, VectorChannel* clockTime, int rate, int count, quint64 creationTimestampMs)
{
    const double dt = 1.0 / rate;
    if (time)
        Recalculation::shareTimeBase(time->getRawValuesForWrite(), rate, count);
    if (clockTime) {
        // Seconds since the epoch; the creation time is stored in milliseconds.
        const double start = double(creationTimestampMs) / 1000.0;
        QList<double>& c = clockTime->getRawValuesForWrite();
        for (qsizetype i = 0; i < c.size(); ++i)
            c[i] = start + double(i) * dt;
    }
}

namespace {

// The frequency inputs of one pass. Pass 1 makes the frequencies, pass 2 the
// speeds and sensor values. The settings, checks and channel removals of both
// passes are planned here, in input order; then each input's decoding,
// filtering, speed and acceleration (or sensor value) run as one job, the
// inputs side by side, each on its own lists.
class FreqInputsPass
{
public:
    explicit FreqInputsPass(RunData& run)
        : run(run)
        , rate(run.sampleRate())
        , samples(run.getSampleCount())
        , timeChannel(run.getTimeChannel())
        , endTime(timeChannel && samples > 0 ? timeChannel->getRawValues().value(samples - 1) : 0.0)
        , frames(run.getFrames())
        , inputs(qBound(0, run.getDeviceProfile().frequencyInputs, 6))
        , channelsCount(qBound(0, run.getDeviceProfile().frequencyInputChannels, 5))
        , prefetch(run.takeFrequencyPrefetch())
    { }

    int decode()
    {
        createFrequencyChannels();
        if (!planFrequencies()) {
            // The inputs planned before the failing one still run.
            forEachInParallel(jobs, [](const FreqInputJob_t& job) { runFreqInputJob(job); });
            zerosWhereUnwritten({&frequency, &engineFrequency}, samples);
            return -1;
        }
        createSpeedChannels();
        const bool complete = planSpeedParts();
        runJobsLongestFirst();
        zerosWhereUnwritten({&frequency, &engineFrequency, &speed, &acceleration, &engineSpeed, &engineAcceleration},
                            samples);
        for (const auto& [channel, parameter] : std::as_const(parameterCopies))
            run.setVehicleParameterValues(channel, parameter);
        return complete ? 0 : -1;
    }

private:
    void createFrequencyChannels()
    {
        // The frequencies get their storage from the resampling, written once.
        frequency = run.createVectorChannels(int(ChannelId::freqInputFrequency), channelsCount, 0, timeChannel);
        // Only cycle-measure inputs keep these: their storage comes with the values.
        pulseWidth = run.createVectorChannels(int(ChannelId::freqInputPulseWidth), channelsCount, 0, timeChannel);
        duty = run.createVectorChannels(int(ChannelId::freqInputDutyCycle), channelsCount, 0, timeChannel);
        engineFrequency = run.createVectorChannels(int(ChannelId::freqInputEngineSpeedFrequency), 1, 0, timeChannel);
    }

    // Pass 1's jobs, in input order; false on a setting that makes the inputs
    // unreadable (the jobs then hold the inputs before it, and maybe its own raw decoding).
    bool planFrequencies()
    {
        for (int i = 0; i < inputs; ++i) {
            const int k = freqInstanceOf(i);
            const bool numbered = k >= 0 && k < channelsCount;
            if (!run.getDynoSetting(IdFreqInputEnabled, i, true).toBool()) {
                if (i == EngineSpeedInput) {
                    run.removeVectorChannel(engineFrequency, 0);
                } else if (numbered) {
                    run.removeVectorChannel(frequency, k);
                    run.removeVectorChannel(pulseWidth, k);
                    run.removeVectorChannel(duty, k);
                }
                continue;
            }
            FreqInputJob_t job;
            const bool planned = planDecoding(run.getDynoSettings(), frames, i, endTime, rate, true, job);
            if (!job.records)
                return false;
            job.samples = samples;
            job.raw = run.keepsRawSeries() ? &run.freqInputRawSeriesForWrite(i) : nullptr;
            if (!planned) {
                jobs.append(job);
                return false;
            }
            takePrefetch(job, i);
            VectorChannel* target = i == EngineSpeedInput ? freqEntry(engineFrequency, 0) : freqEntry(frequency, k);
            if (target) {
                job.cutoff = run.getDynoSettingDouble(IdFreqInputFilter, i, double(rate));
                job.frequency = &target->getRawValuesForWrite();
                if (i != EngineSpeedInput)
                    bindCycleMeasureLists(job, k);
            }
            jobs.append(job);
        }
        return true;
    }

    // What was begun for input i while the frames were read, where it decodes as the job does.
    void takePrefetch(FreqInputJob_t& job, int i)
    {
        const std::shared_ptr<PrefetchedInput_t> begun = prefetch ? prefetch->input(i) : nullptr;
        if (!begun || !sameDecoding(begun->job, job))
            return;
        job.prefetched = begun;
        job.prefetchTask = prefetch->tasks[i];
    }

    // Pulse width and duty cycle of a numbered input: kept in cycle measure, else removed.
    void bindCycleMeasureLists(FreqInputJob_t& job, int k)
    {
        if (job.mode == ModeCycleMeasure) {
            if (VectorChannel* width = freqEntry(pulseWidth, k))
                job.pulseWidth = &width->getRawValuesForWrite();
            if (VectorChannel* dutyCycle = freqEntry(duty, k))
                job.duty = &dutyCycle->getRawValuesForWrite();
        } else {
            run.removeVectorChannel(pulseWidth, k);
            run.removeVectorChannel(duty, k);
        }
    }

    void createSpeedChannels()
    {
        QList<QString> names;
        QList<int> quantities;
        for (int k = 0; k < channelsCount; ++k) {
            const int m = freqInputFromIndex5(quint8(k));
            if (run.getDynoSetting(IdFreqInputSensor, m, 0).toInt() != 0) {
                quantities.append(run.getDynoSetting(IdFreqInputSensorQuantity, m, 0).toInt());
                names.append(run.getDynoSetting(IdFreqInputSensorName, m, QString()).toString());
            } else {
                quantities.append(0);
                names.append(QString(""));
            }
        }
        speed = run.createVectorChannels(int(ChannelId::freqInputRotationalSpeed), channelsCount, 0, timeChannel);
        acceleration
            = run.createVectorChannels(int(ChannelId::freqInputRotationalAcceleration), channelsCount, 0, timeChannel);
        // Only general purpose sensors keep theirs.
        sensorValue = run.createVectorChannels(int(ChannelId::freqInputSensorValue), channelsCount, 0, timeChannel,
                                               &names, &quantities);
        engineSpeed = run.createVectorChannels(int(ChannelId::freqInputEngineSpeedRotationalSpeed), 1, 0, timeChannel);
        engineAcceleration
            = run.createVectorChannels(int(ChannelId::freqInputEngineSpeedRotationalAcceleration), 1, 0, timeChannel);
    }

    // Pass 2's part of each job; a failure ends it there (false), the inputs before it complete.
    // Sensor values are copied into vehicle parameters, in input order, once computed.
    bool planSpeedParts()
    {
        for (int i = 0; i < inputs; ++i) {
            const int k = freqInstanceOf(i);
            const bool engine = i == EngineSpeedInput;
            if (!engine && !(k >= 0 && k < channelsCount))
                continue;
            if (!run.getDynoSetting(IdFreqInputEnabled, i, true).toBool()) {
                if (engine) {
                    run.removeVectorChannel(engineSpeed, 0);
                    run.removeVectorChannel(engineAcceleration, 0);
                } else {
                    run.removeVectorChannel(speed, k);
                    run.removeVectorChannel(acceleration, k);
                    run.removeVectorChannel(sensorValue, k);
                }
                continue;
            }
            const int sensor = run.getDynoSetting(IdFreqInputSensor, i, 0).toInt();
            VectorChannel* source = engine ? run.getVectorChannel(ChannelId::freqInputEngineSpeedFrequency, 0)
                                           : run.getVectorChannel(ChannelId::freqInputFrequency, k);
            VectorChannel* speedTarget = engine ? freqEntry(engineSpeed, 0) : freqEntry(speed, k);
            VectorChannel* accelerationTarget = engine ? freqEntry(engineAcceleration, 0) : freqEntry(acceleration, k);
            VectorChannel* sensorTarget = nullptr;
            if (!engine) {
                if (sensor != 0)
                    sensorTarget = freqEntry(sensorValue, k);
                else
                    run.removeVectorChannel(sensorValue, k);
            }
            FreqInputJob_t* job = jobOfFrequency(source);
            if (!job)
                continue;
            job->speed = speedTarget ? &speedTarget->getRawValuesForWrite() : nullptr;
            job->acceleration = accelerationTarget ? &accelerationTarget->getRawValuesForWrite() : nullptr;
            if (sensor != 0) {
                planSensorPart(*job, i, sensorTarget);
                continue;
            }
            const double signalsPerRotation
                = run.getDynoSetting(IdFreqInputSignalsPerRotation, i, std::numeric_limits<double>::infinity())
                      .toDouble();
            const double multiplier = run.getDynoSettingDouble(IdFreqInputMultiplier, i, 1.0);
            if (!(signalsPerRotation > 0)) {
                qDebug().noquote() << Q_FUNC_INFO
                                   << "invalid settings in log file: clock frequency | signals per rotation";
                return false;
            }
            job->speedPart = true;
            job->speedFactor = multiplier * (2.0 * std::numbers::pi / signalsPerRotation);
            if (job->speed && job->acceleration)
                job->accelerationCutoff = run.getDynoSettingDouble(IdFreqInputDiffFilter, i, double(rate));
        }
        return true;
    }

    // The pass-1 job whose frequency list is the source's; null when there is none.
    FreqInputJob_t* jobOfFrequency(const VectorChannel* source)
    {
        FreqInputJob_t* job = nullptr;
        for (FreqInputJob_t& candidate : jobs)
            if (source && candidate.frequency == &source->getRawValues())
                job = &candidate;
        return job;
    }

    // A general purpose sensor: its value through the characteristic, speed and acceleration zeros.
    void planSensorPart(FreqInputJob_t& job, int input, VectorChannel* sensorTarget)
    {
        job.speedPart = true;
        job.sensor = true;
        if (!sensorTarget)
            return;
        job.characteristic = run.getDynoSettingPoints(IdFreqInputSensorCharacteristic, input);
        job.sensorValue = &sensorTarget->getRawValuesForWrite();
        const int parameter = run.getDynoSetting(IdFreqInputSensorVehicleParameter, input, 0).toInt();
        if (parameter > 0)
            parameterCopies.append({sensorTarget, parameter - 1});
    }

    // The longest first (the cost follows the records): the threads that run
    // out of jobs then wait only for short ones.
    void runJobsLongestFirst()
    {
        std::stable_sort(jobs.begin(), jobs.end(), [](const FreqInputJob_t& a, const FreqInputJob_t& b) {
            return a.records->size() > b.records->size();
        });
        forEachInParallel(jobs, [](const FreqInputJob_t& job) { runFreqInputJob(job); });
    }

    RunData& run;
    const int rate;
    const int samples;
    VectorChannel* const timeChannel;
    const double endTime;
    const RunFrames& frames;
    const int inputs;
    const int channelsCount;
    // Pass 1's families.
    QList<VectorChannel*> frequency;
    QList<VectorChannel*> pulseWidth;
    QList<VectorChannel*> duty;
    QList<VectorChannel*> engineFrequency;
    // Pass 2's families.
    QList<VectorChannel*> speed;
    QList<VectorChannel*> acceleration;
    QList<VectorChannel*> sensorValue;
    QList<VectorChannel*> engineSpeed;
    QList<VectorChannel*> engineAcceleration;
    QList<FreqInputJob_t> jobs;
    QList<QPair<VectorChannel*, int>> parameterCopies;
    const std::shared_ptr<FrequencyPrefetch_t> prefetch;
};

} // namespace

int decodeFrequencyInputs(RunData& run)
{
    return FreqInputsPass(run).decode();
}

void prefetchFrequencyInput(std::shared_ptr<FrequencyPrefetch_t>& prefetch, int input,
                            const QMap<QString, QVariant>& settings, const RunFrames& frames, int channelsCount,
                            int rate, int samples, bool keepRaw)
{
    if (input < 0 || input >= 6 || rate < 1 || samples < 1
        || !RunData::dynoSettingIn(settings, IdFreqInputEnabled, input, true).toBool())
        return;
    auto begun = std::make_shared<PrefetchedInput_t>();
    // The pass's time base ends at sample samples - 1 (as shareTimeBase makes it).
    const double endTime = double(samples - 1) * (1.0 / rate);
    if (!planDecoding(settings, frames, input, endTime, rate, false, begun->job))
        return;
    begun->records = frames.freq[input];
    begun->job.records = &begun->records;
    begun->job.samples = samples;
    begun->job.raw = keepRaw ? &begun->raw : nullptr;
    planWholeJob(settings, input, channelsCount, *begun);
    if (!prefetch)
        prefetch = std::make_shared<FrequencyPrefetch_t>();
    prefetch->inputs[input] = begun;
    prefetch->tasks[input] = PoolTask::spawn(
        [begun] {
            PrefetchedInput_t& work = *begun;
            work.complete = decodeAndFilter(work.job, work.decoded);
            // An input without values makes shared NaN lists: the pass does that.
            if (work.complete && work.whole && !work.decoded.allNaN) {
                completeJob(work.job, work.decoded);
                work.wholeDone = true;
            }
        },
        DeferredWorkPriority);
}

} // namespace Recalculation
