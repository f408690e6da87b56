/*
 * Band-passes each of two audio inputs, rectifies and scales the result, smooths it to a level and
 * counts a knock when that level climbs past a noise limit looked up from engine speed.
 * decodeKnock() fetches the filtered engine speed once for both inputs, so that channel has to be
 * computed beforehand. One walk over the audio then fills the level, knock level and count
 * channels at the run's sample rate.
 */
#include "runs/recalculation/Knock.h"

#include "channels/ChannelId.h"
#include "lib/signal/BandPassFilter.h"
#include "lib/signal/LowPassFilter.h"
#include "lib/signal/PointListInterpolator.h"
#include "runs/RunData.h"
#include "runs/VectorChannel.h"

#include <QPointF>

#include <cmath>
#include <limits>

namespace {

// Audio samples after a counted knock in which no other is counted (5 ms at 48 kHz).
constexpr int KnockDeadTime = 240;
constexpr double AudioFullScale = 32767.0;

void decodeKnockInput(RunData& run, int k, const QList<double>& engineSpeed)
{
    const QList<qint16>& audio = run.getFrames().audio[k];
    VectorChannel* levelChannel = run.getVectorChannel(ChannelId::audioLevel, k);
    VectorChannel* knockLevelChannel = run.getVectorChannel(ChannelId::audioKnockLevel, k);
    VectorChannel* countChannel = run.getVectorChannel(ChannelId::audioKnockCount, k);
    if (audio.isEmpty() || !levelChannel || !knockLevelChannel || !countChannel)
        return;

    const double audioRate = run.getFrameSamplingFrequency(Frame_audio_1);
    // Run samples per audio sample: with a run rate of 1000 and an audio rate of 48000 it is 1/48,
    // so audio index 100 falls in run sample 2.
    const double step = run.sampleRate() / audioRate;
    const qsizetype samples = run.getSampleCount();
    QList<double>& level = levelChannel->getRawValuesForWrite();
    QList<double>& knockLevel = knockLevelChannel->getRawValuesForWrite();
    QList<double>& count = countChannel->getRawValuesForWrite();
    level.resize(samples);
    knockLevel.resize(samples);
    count.resize(samples);

    BandPassFilter bandPass;
    bandPass.setup(float(audioRate), float(run.getDynoSettingDouble(IdAudioKnockFrequency, k, 0.0)),
                   float(run.getDynoSettingDouble(IdAudioKnockFilterShape, k, 0.0)));
    LowPassFilter levelFilter;
    levelFilter.setup(audioRate, run.getDynoSettingDouble(IdAudioKnockLevelFilter, k, 0.0));

    const QList<QPointF> points = run.getDynoSettingPoints(IdAudioKnockEngineNoise, k);
    PointListInterpolator noiseOf(&points);
    double noise = noiseOf.valueAt(engineSpeed.isEmpty() ? 0.0 : engineSpeed.at(0));
    const double gain = run.getDynoSettingDouble(IdAudioKnockGain, k, 0.0);
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();

    double knocks = 0.0;
    int dead = 0;
    float held = nan;
    qsizetype p = 0;
    for (qsizetype i = 0; i < audio.size(); ++i) {
        const qsizetype j = qsizetype(std::floor(double(i) * step));
        if (j != p) {
            if (j >= samples)
                break;
            noise = noiseOf.valueAt(j < engineSpeed.size() ? engineSpeed.at(j) : std::nan(""));
        }
        const float y = bandPass.filter(float(audio.at(i)));
        const double e = std::abs(double(y) / AudioFullScale * gain);

        // Until the filter has warmed up this is NaN, which fails the comparison below, so its
        // settling is not counted as a knock.
        const double before = levelFilter.elapsed >= levelFilter.warmUpTime ? levelFilter.value
                                                                            : std::numeric_limits<double>::quiet_NaN();
        const float value = float(levelFilter.filter(e));

        // A count at audio index 1000 blocks indices 1001 to 1240. A level that rose meanwhile and
        // stays above the noise is not counted later, since a count needs a step from at or below
        // the limit to above it.
        if (dead > 0) {
            --dead;
        } else if (before <= noise && noise < value) {
            knocks += 1.0;
            dead = KnockDeadTime;
        }
        // Keeps the peak level within the current run sample; a NaN level discards the peak
        // gathered so far.
        if (std::isnan(value))
            held = nan;
        else if (value > held || std::isnan(held))
            held = value;

        // The count is a running total and carries on, while the peak starts afresh for the next
        // run sample.
        if (j != p) {
            level[p] = held;
            knockLevel[p] = double(held) - noise;
            count[p] = knocks;
            held = nan;
            p = j;
        }
    }
    // The last analysis sample is unfinished; samples past the stream have no audio.
    for (qsizetype j = p; j < samples; ++j) {
        level[j] = std::numeric_limits<double>::quiet_NaN();
        knockLevel[j] = std::numeric_limits<double>::quiet_NaN();
        count[j] = std::numeric_limits<double>::quiet_NaN();
    }
}

} // namespace

namespace Recalculation {

int decodeKnock(RunData& run)
{
    VectorChannel* engineSpeed = run.getVectorChannel(ChannelId::engineSpeed, 0);
    if (!engineSpeed)
        return 0;
    const QList<double> speeds = engineSpeed->getFilteredValues();
    for (int k = 0; k < 2; ++k)
        decodeKnockInput(run, k, speeds);
    return 0;
}

} // namespace Recalculation
