/*
 * Keeps the run's selection, a start and an end in seconds stored as run info, and derives the
 * peak statistics and the preview curves from it. getSelectionIndexRange() turns the seconds into
 * sample indices, which the statistics, the preview and the engine speed ratio calculations share.
 * A new selection goes through setSelection(), which also shifts the selected-time channel but
 * leaves the statistics as they were; selectRange() refreshes them and signals the change. The
 * statistics read filtered values and write their results back to run info, while the preview
 * reads raw values and goes to the run file.
 */
#include "runs/RunData.h"

#include "channels/ChannelId.h"
#include "channels/ChannelSetup.h"
#include "runs/VectorChannel.h"
#include "app/MySettings.h"
#include "lib/Globals.h"
#include "lib/Tools.h"
#include "runs/RunFile.h"
#include "runs/recalculation/SampleBuffers.h"

#include <QDebug>
#include <QMainWindow>

#include <algorithm>
#include <cmath>
#include <limits>

// Fills the selected-time channel with the run's time counted from the selection's start, so
// samples before it are negative: with a start of 2.0 the sample at 1.5 becomes -0.5.
void RunData::updateSelectedTime()
{
    VectorChannel* selected = getVectorChannel(ChannelId::selectedTime, 0);
    if (!selected || !timeChannel)
        return;
    const double start = getRunInfo(RunField_selectionStart, 0.0).toDouble();
    const QList<double>& time = timeChannel->getRawValues();
    QList<double>& values = selected->getRawValuesForWrite();
    values.resize(time.size());
    // Taken after the resize, which may move the memory, and before the chunks, which write
    // through this pointer to ranges of their own.
    double* out = values.data();
    const double* t = time.constData();
    Recalculation::forEachChunk(time.size(), [out, t, start](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i)
            out[i] = t[i] - start;
    });
}

// Each call adds another connection, so a channel linked twice would run the statistics twice for
// one setup change.
void RunData::linkRunInfoStats(VectorChannel* channel)
{
    // Linked by the pass that made the kept channels.
    if (restoring || !channel || !channel->setup)
        return;
    connections.append(
        connect(channel->setup, &ChannelSetup::signal_setupChanged, this, &RunData::slot_updateRunInfoStats));
}

QPair<double, double> RunData::getSelection() const
{
    return {getRunInfo(RunField_selectionStart, 0.0).toDouble(), getRunInfo(RunField_selectionEnd, 0.0).toDouble()};
}

// Gives the selection as sample indices clamped to the time channel, the second never below the
// first. With 1000 samples at 100 per second, 2.5 to 20 seconds becomes 250 to 999. The statistics
// stop before the second index, the preview includes it.
QPair<int, int> RunData::getSelectionIndexRange() const
{
    if (!timeChannel || timeChannel->getRawValues().isEmpty())
        return {0, 0};
    const double rate = timeChannel->getSampleRate();
    const qint64 lastIndex = timeChannel->getRawValues().size() - 1;
    const auto toIndex = [rate, lastIndex](double seconds) -> qint64 {
        const double scaled = std::trunc(rate * seconds);
        // Negated so that NaN lands here too and becomes 0. Comparing as double before the cast
        // keeps huge or infinite values from overflowing the integer.
        if (!(scaled < double(lastIndex)))
            return std::isnan(scaled) ? 0 : lastIndex;
        return scaled < 0.0 ? qint64(std::floor(scaled)) : qint64(scaled);
    };
    const QPair<double, double> selection = getSelection();
    const qint64 first = std::max<qint64>(0, toIndex(selection.first));
    // A selection whose end lies before its start shrinks to its first index, which the statistics
    // treat as empty.
    const qint64 last = std::max(first, toIndex(selection.second));
    return {int(first), int(last)};
}

// The start has to be stored before the last call, because updateSelectedTime() reads it back from
// run info. The peaks still belong to the old selection until slot_updateRunInfoStats() runs.
void RunData::setSelection(const QPair<double, double>& selection)
{
    setRunInfo(RunField_selectionStart, selection.first);
    setRunInfo(RunField_selectionEnd, selection.second);
    updateSelectedTime();
}

// For kind 2 the bounds are seconds and are taken as they are. For kinds 0 and 1 they are speeds,
// `from` the lower and `to` the upper, and the search walks away from the speed's peak to find the
// samples where they are passed.
void RunData::selectRange(int kind, double from, double to)
{
    if (kind == 2) {
        setSelection({from, to});
    } else if (kind == 0 || kind == 1) {
        VectorChannel* speed = getVectorChannel(kind == 0 ? ChannelId::engineSpeed : ChannelId::dynoSpeed, 0);
        if (speed && timeChannel) {
            const QList<double> s = speed->getFilteredValues();
            const QList<double>& t = timeChannel->getRawValues();
            const qsizetype n = s.size();
            double maximum = qQNaN();
            qsizetype peak = 0;
            for (qsizetype i = 0; i < n; ++i) {
                // A comparison with NaN is false, so the second test lets the first number in
                // after leading gaps. Of equal maxima the earliest is the peak.
                if (s.at(i) > maximum || std::isnan(maximum)) {
                    maximum = s.at(i);
                    peak = i;
                }
            }
            if (std::isnan(maximum) || maximum == 0.0) {
                showInfo(tr("No speed data available"), mainWindow);
            } else {
                const int mode
                    = MySettings::instance()
                          .value(QStringLiteral("UserSetting/comboBox_settings_defaultDisplayRangeSelectionMode"), 0)
                          .toInt();
                qsizetype startIndex = 0;
                qsizetype endIndex = n - 1;
                if (mode == 1) {
                    // Falling part after the peak.
                    qsizetype j = peak;
                    bool stopped = false;
                    // Stops at the first sample below `to`, or at the last number before a gap. A
                    // peak that is itself below `to` stops at once and becomes the start.
                    for (; j < n - 1; ++j)
                        if (s.at(j) < to || std::isnan(s.at(j + 1))) {
                            stopped = true;
                            break;
                        }
                    // When `to` is not passed, the selection starts at the run's first sample, but
                    // `from` is still looked for after the peak.
                    qsizetype k = stopped ? j : peak;
                    startIndex = stopped ? j : 0;
                    for (; k < n - 1; ++k)
                        if (s.at(k) < from || std::isnan(s.at(k + 1)))
                            break;
                    endIndex = k;
                } else {
                    // Rising part before the peak.
                    qsizetype j = peak;
                    bool stopped = false;
                    // With speeds 10, 20, 30, 40 and bounds 25 to 35, the walk back from 40 stops
                    // at 30 for the end and then at 20 for the start: each end is the first sample
                    // below its bound.
                    for (; j > 0; --j)
                        if (s.at(j) < to || std::isnan(s.at(j - 1))) {
                            stopped = true;
                            break;
                        }
                    qsizetype k = stopped ? j : peak;
                    // When `to` is not passed on the way back, the selection reaches to the run's
                    // last sample.
                    endIndex = stopped ? j : n - 1;
                    for (; k > 0; --k)
                        if (s.at(k) < from || std::isnan(s.at(k - 1)))
                            break;
                    startIndex = k;
                }
                // The speed and time channels may differ in length; an index without a time leaves
                // the selection unchanged.
                if (startIndex < t.size() && endIndex < t.size())
                    setSelection({t.at(startIndex), t.at(endIndex)});
            }
        }
    }
    // Runs even when no new selection was set; after setSelection() it is what brings the peaks up
    // to date.
    slot_updateRunInfoStats();
    emit signal_vectorsChanged();
}

namespace {

// A channel's filtered values; empty when the run lacks it.
QList<double> statsFilteredValues(const RunData& run, ChannelId id)
{
    VectorChannel* channel = run.getVectorChannel(id, 0);
    return channel ? channel->getFilteredValues() : QList<double>();
}

// NaN outside the list lets channels of different lengths, or missing ones, be read with one
// common index.
double statsValueAt(const QList<double>& values, qsizetype index)
{
    return index >= 0 && index < values.size() ? values.at(index) : qQNaN();
}

} // namespace

// Finds the peaks inside the selection and stores them in run info with the engine speed at each.
// The distance alone covers the whole run. The ambient values are those at the power peak, so they
// depend on the peaks being merged first.
void RunData::slot_updateRunInfoStats()
{
    const QList<double> p = statsFilteredValues(*this, ChannelId::engineCorrectedPower);
    const QList<double> n = statsFilteredValues(*this, ChannelId::engineSpeed);
    const QList<double> q = statsFilteredValues(*this, ChannelId::engineCorrectedTorque);
    const QList<double> w = statsFilteredValues(*this, ChannelId::dynoOnWheelsPower);
    const QList<double> l = statsFilteredValues(*this, ChannelId::dynoLossPower);
    const QList<double> v = statsFilteredValues(*this, ChannelId::dynoSpeed);

    struct Peak
    {
        // Starting at 0 means only positive values can become a peak: samples of -5 and -3 leave a
        // known peak of 0 at index 0.
        double value = 0.0;
        double engineSpeed = 0.0;
        int index = 0;
        // Whether any sample was a number: a peak of none is unknown, not 0.
        bool known = false;
        // `bySpeed`: a value that is one only where the engine speed is known (the torque).
        void take(const QList<double>& values, const QList<double>& speed, int i, bool bySpeed = false)
        {
            const double x = bySpeed && std::isnan(statsValueAt(speed, i)) ? qQNaN() : statsValueAt(values, i);
            known = known || !std::isnan(x);
            if (x > value) {
                value = x;
                engineSpeed = statsValueAt(speed, i);
                index = i;
            }
        }
        // A later range's peak: taken only where higher, so the first of its value stays.
        void takeLater(const Peak& later)
        {
            // A later range that is not taken still counts as known: only NaN in the first and -3
            // in the second gives a peak of 0, not an unknown one.
            const bool anyKnown = known || later.known;
            if (later.value > value)
                *this = later;
            known = anyKnown;
        }
        // The index stays 0, so the ambient values stored for an unknown power peak are those of
        // the run's first sample.
        void markUnknown()
        {
            if (!known)
                value = engineSpeed = qQNaN();
        }
    };
    struct Peaks_t
    {
        Peak power, torque, wheel, loss, road, engine;
    };
    // Range by range side by side, then in order, as one loop would find them.
    const QPair<int, int> range = getSelectionIndexRange();
    const qsizetype span = qMax(0, range.second - range.first);
    const QList<Peaks_t> parts
        = Recalculation::partsOfChunks<Peaks_t>(span, [&](Peaks_t& part, qsizetype begin, qsizetype end) {
              // Chunks count from the selection's start: in a selection from index 500, the chunk
              // 100 to 200 covers samples 600 to 699. The stored index is therefore one into the
              // whole channel.
              for (int i = range.first + int(begin); i < range.first + int(end); ++i) {
                  part.power.take(p, n, i);
                  part.torque.take(q, n, i, true);
                  part.wheel.take(w, n, i);
                  part.loss.take(l, n, i);
                  part.road.take(v, n, i);
                  part.engine.take(n, n, i);
              }
          });
    Peak power, torque, wheel, loss, road, engine;
    for (const Peaks_t& part : std::as_const(parts)) {
        power.takeLater(part.power);
        torque.takeLater(part.torque);
        wheel.takeLater(part.wheel);
        loss.takeLater(part.loss);
        road.takeLater(part.road);
        engine.takeLater(part.engine);
    }
    // An empty selection keeps its peaks of 0.
    if (span > 0)
        for (Peak* peak : {&power, &torque, &wheel, &loss, &road, &engine})
            peak->markUnknown();
    // Sums speed over time in steps of one sample: 300 samples of 10 at 100 per second give 30.
    // Gaps are skipped, since a single NaN would make the whole sum NaN.
    double distance = 0.0;
    for (double x : v)
        if (std::isfinite(x))
            distance += x;
    distance /= double(sampleRate());

    peakPowerIndex = power.index;
    peakWheelPowerIndex = wheel.index;
    peakTorqueIndex = torque.index;

    const auto ambient = [this](ChannelId id, int index) {
        VectorChannel* channel = getVectorChannel(id, 0);
        return channel ? statsValueAt(channel->getFilteredValues(), index) : qQNaN();
    };
    const QPair<double, double> selection = getSelection();
    setRunInfo(RunField_measuredEnginePower, power.value);
    setRunInfo(RunField_measuredEnginePowerRPM, power.engineSpeed);
    setRunInfo(RunField_measuredEngineTorque, torque.value);
    setRunInfo(RunField_measuredEngineTorqueRPM, torque.engineSpeed);
    setRunInfo(RunField_measuredWheelPower, wheel.value);
    setRunInfo(RunField_measuredWheelPowerRPM, wheel.engineSpeed);
    setRunInfo(RunField_peakLossPower, loss.value);
    setRunInfo(RunField_peakLossPowerRPM, loss.engineSpeed);
    setRunInfo(RunField_peakRoadSpeed, road.value);
    setRunInfo(RunField_peakEngineSpeed, engine.value);
    // A calculated engine speed has its ratio from the settings (written by the
    // pass); any other source gives the ratio its engine speed has at its peak,
    // against the road speed's peak. Without slip that needs no tractive force,
    // a channel the pass leaves uncomputed.
    if (getRunInfo(RunField_engineSpeedSource, 0).toInt() != 0) {
        // Stays NaN when the selection is empty or a peak is missing. Without slip, an engine
        // speed of 360 against a road speed of 30 on a radius of 0.25 gives 360 / 120 = 3.
        double ratio = qQNaN();
        if (span > 0 && !std::isnan(engine.value) && road.value > 0.0) {
            const double slip = getSlipPerTractiveForce(getDynoSettingDouble(IdSlipEstimationCoefficient, 0, 0.0));
            ratio = slip == 0.0 ? engine.value / (road.value / getRollerRadius(0))
                                : getEngineSpeedRatioForPeak(engine.value);
        }
        setRunInfo(RunField_engineSpeedRatio, ratio);
    }
    setRunInfo(
        RunField_enginePowerCorrectionStandard,
        MySettings::instance().value(QStringLiteral("UserSetting/comboBox_settings_powerCorrection"), 0).toInt());
    setRunInfo(RunField_distance, distance);
    setRunInfo(RunField_selectionLength, selection.second - selection.first);
    setRunInfo(RunField_ambientHumidity, ambient(ChannelId::ambientHumidity, power.index));
    setRunInfo(RunField_ambientPressure, ambient(ChannelId::ambientPressure, power.index));
    setRunInfo(RunField_ambientTemperature, ambient(ChannelId::ambientTemperature, power.index));
    setRunInfo(RunField_enginePowerCorrectionValue, ambient(ChannelId::ambientCorrectionFactor, power.index));
}

// One hook shared by all runs, created at the first call. It supplies the kind that
// masterChannelIdOfKind() turns into a channel.
Hook<int()>& RunData::previewMasterKindHook()
{
    static Hook<int()> hook;
    return hook;
}

// Any kind other than 1 or 2 falls back to the engine speed, so an unknown number read from a file
// still gives a channel.
int RunData::masterChannelIdOfKind(int kind)
{
    switch (kind) {
    case 1:
        return int(ChannelId::dynoSpeed);
    case 2:
        return int(ChannelId::time);
    default:
        return int(ChannelId::engineSpeed);
    }
}

// Thins the selection to 100 points per curve and writes them to the run file if there is one. All
// three curves use the same sample index, so their points belong together.
void RunData::updatePreviewData()
{
    const QPair<int, int> range = getSelectionIndexRange();
    // Both ends count here, so a selection of one sample gives one point.
    const qint64 count = qint64(range.second) - range.first + 1;
    previewMasterKind = previewMasterKindHook()();
    const auto rawOf = [this](int channelId) {
        VectorChannel* channel = getVectorChannel(channelId, 0);
        return channel ? channel->getRawValues() : QList<double>();
    };
    const QList<double> power = rawOf(int(ChannelId::engineCorrectedPower));
    const QList<double> torque = rawOf(int(ChannelId::engineCorrectedTorque));
    const QList<double> master = rawOf(masterChannelIdOfKind(previewMasterKind));
    constexpr int entries = 100;
    previewPower.fill(qQNaN(), entries);
    previewTorque.fill(qQNaN(), entries);
    previewMaster.fill(qQNaN(), entries);
    // A selection shorter than 100 samples is copied one to one and the remaining entries stay
    // NaN.
    for (int j = 0; j < entries && j < count; ++j) {
        // For 1000 samples from index 200, entry 1 reads sample 210 and entry 99 sample 1190. The
        // selection's last sample is not itself hit when samples are skipped.
        const qsizetype index = count > entries
            ? range.first + qsizetype(std::trunc(double(j) * double(count) / entries))
            : range.first + j;
        previewPower[j] = statsValueAt(power, index);
        previewTorque[j] = statsValueAt(torque, index);
        previewMaster[j] = statsValueAt(master, index);
    }
    if (runFile) {
        const int status = runFile->writePreviewData(previewPower, previewTorque, previewMaster, previewMasterKind);
        if (status != 0)
            qDebug().noquote() << Q_FUNC_INFO << "Writing the preview failed" << fileName;
        reportWriteResult(status, tr("the preview curves"));
    }
}

// Reads the stored curves only while none are in memory, so curves made by updatePreviewData() are
// not overwritten by the file's.
void RunData::loadPreviewData()
{
    if (!previewPower.isEmpty() || !runFile)
        return;
    // Read into locals first: a failed read, reported as non-zero, leaves the members as they were
    // and a later call tries again.
    QList<double> power, torque, master;
    int kind = 0;
    if (runFile->readPreviewData(power, torque, master, kind))
        return;
    previewPower = power;
    previewTorque = torque;
    previewMaster = master;
    previewMasterKind = kind;
}

// True as soon as one coefficient of the active model or of a roller's model is not zero. Empty or
// all-zero models count as none.
bool RunData::hasLossModel() const
{
    const auto nonZero = [](const QVariant& model) {
        for (double c : toDoubleList(model))
            if (c != 0.0)
                return true;
        return false;
    };
    const int setup = getDynoSetting(IdActiveSetup, 0, -1).toInt();
    // Setups 0 to 4 have a model of their own; any other value, such as the default -1, uses the
    // general one.
    const QVariant model = setup >= 0 && setup <= 4 ? getDynoSetting(IdSetupInternalLossModel, setup)
                                                    : getDynoSetting(IdInternalLossModel, 0);
    if (nonZero(model))
        return true;
    for (int roller = 0; roller < runDeviceProfile.rollers; ++roller) {
        const int instance = rollerInstance(roller);
        // A negative instance has no settings to read, so that roller is skipped.
        if (instance >= 0 && nonZero(getDynoSetting(IdRollerInternalLossModel, instance)))
            return true;
    }
    return false;
}

// Finds the selected sample with the highest slip-corrected speed and relates the given engine
// speed to it. With slip 0.0001, force 1000, speed 20 and radius 0.5, a peak of 88 gives 88 / 40 /
// 1.1 = 2. Falls back to 1 when the selection is empty or has no usable sample.
double RunData::getEngineSpeedRatioForPeak(double peakEngineSpeed)
{
    const double slip = getSlipPerTractiveForce(getDynoSettingDouble(IdSlipEstimationCoefficient, 0, 0.0));
    const QPair<int, int> range = getSelectionIndexRange();
    if (range.second <= range.first)
        return 1.0;
    const QList<double> v = statsFilteredValues(*this, ChannelId::dynoSpeed);
    const QList<double> f = statsFilteredValues(*this, ChannelId::dynoTractiveForce);
    double best = qQNaN();
    int bestIndex = -1;
    for (int i = range.first; i < range.second; ++i) {
        const double wheel = (slip * statsValueAt(f, i) + 1.0) * statsValueAt(v, i);
        // The second test takes the first number whatever its sign, as nothing compares greater
        // than NaN. A sample missing in either channel gives NaN and is not chosen, which keeps
        // the at() calls below within both lists.
        if (wheel > best || (bestIndex < 0 && !std::isnan(wheel))) {
            best = wheel;
            bestIndex = i;
        }
    }
    if (bestIndex < 0)
        return 1.0;
    const double radius = getRollerRadius(0);
    return peakEngineSpeed / (v.at(bestIndex) / radius) / (slip * f.at(bestIndex) + 1.0);
}

// The reverse of getEngineSpeedRatioForPeak(): the highest engine speed the selection gives for a
// ratio. With its example numbers, a ratio of 2 gives 20 / 0.5 * 2 * 1.1 = 88.
double RunData::getPeakEngineSpeedForRatio(double ratio)
{
    const double slip = getSlipPerTractiveForce(getDynoSettingDouble(IdSlipEstimationCoefficient, 0, 0.0));
    const QPair<int, int> range = getSelectionIndexRange();
    // Also the result when the selection is empty or holds only NaN, so callers must expect minus
    // infinity.
    double best = -std::numeric_limits<double>::infinity();
    if (range.first >= range.second)
        return best;
    const QList<double> v = statsFilteredValues(*this, ChannelId::dynoSpeed);
    const QList<double> f = statsFilteredValues(*this, ChannelId::dynoTractiveForce);
    const double radius = getRollerRadius(0);
    for (int i = range.first; i < range.second; ++i) {
        const double x = statsValueAt(v, i) / radius * ratio * (slip * statsValueAt(f, i) + 1.0);
        if (x > best)
            best = x;
    }
    return best;
}
