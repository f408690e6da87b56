#include "runs/recalculation/EngineSpeedAndDerived.h"

#include "channels/ChannelId.h"
#include "channels/ChannelSetup.h"
#include "lib/Tools.h"
#include "lib/fitting/LossModelValue.h"
#include "lib/signal/ZeroPhaseLowPass.h"
#include "runs/RunData.h"
#include "runs/VectorChannel.h"
#include "runs/recalculation/SampleBuffers.h"

#include <QDebug>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>
#include <limits>
#include <list>

namespace {

constexpr double derivedNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int DerivedMaxRollers = 4;
// 0.01 rpm: below it the torque is 0, not a division by almost nothing.
constexpr double DerivedMinTorqueSpeed = 0.0010471975511965978;

enum DerivedEngineSpeedSource {
    EngineSpeedCalculated = 0,
    EngineSpeedInput = 1,
    EngineSpeedObd = 2,
    EngineSpeedCan = 3,
    EngineSpeedVehicleParameter = 4,
};

int derivedUserSetting(const RunData& run, const char* name, int defaultValue)
{
    return run.passUserSetting(QStringLiteral("UserSetting/") + QLatin1String(name), defaultValue).toInt();
}

double derivedAt(const QList<double>& values, qsizetype k, double beyond)
{
    return k < values.size() ? values.at(k) : beyond;
}

// Step 4's tractive force: the wheel power over the road speed, the speed at least 1 m/s.
double derivedTractiveForce(double wheelPower, double speed)
{
    return std::isnan(speed) ? derivedNaN : wheelPower / qMax(speed, 1.0);
}

// Step 6's inertial power: without an engine inertia there is none, whether
// the engine speed is known or not (the engine power then still follows from
// the road speed).
double derivedInertialPower(double inertia, double acceleration, double speed)
{
    const double power = inertia * acceleration * speed;
    return inertia == 0.0 && std::isnan(power) ? 0.0 : power;
}

// Step 9's loss from load: what of the engine power is neither on the wheels nor another loss.
double derivedLoadLoss(double enginePower, double wheelPower, double drivetrain, double lossFromSpeed,
                       double engineInertial)
{
    return enginePower - wheelPower - drivetrain - lossFromSpeed - engineInertial;
}

// One new channel of the run time base (a scratch list when there is no live channel to copy).
class DerivedChannels
{
public:
    explicit DerivedChannels(RunData& run)
        : run(run)
    { }
    QList<double>& create(ChannelId id, qsizetype samples)
    {
        VectorChannel* channel
            = run.createVectorChannels(int(id), 1, int(qMax<qsizetype>(0, samples)), run.getTimeChannel()).value(0);
        if (channel)
            return channel->getRawValuesForWrite();
        scratch.emplace_back(samples, 0.0);
        return scratch.back();
    }
    // Several channels of one length, their storage made side by side; the lists in the order of `ids`.
    // Only those in `zeroed` start as zeros: the caller writes every value of the others. Those in
    // `constantZeros` stay zeros (nothing is computed into them) and share one list. Those in `left`
    // get no storage: their values are left to computeIfReadInPass (a scratch list has it).
    QList<QList<double>*> createMany(const QList<ChannelId>& ids, qsizetype samples,
                                     const QList<ChannelId>& zeroed = {}, const QList<ChannelId>& constantZeros = {},
                                     const QList<ChannelId>& left = {})
    {
        QList<QList<double>*> lists;
        QList<QList<double>*> zeros;
        QList<QList<double>*> written;
        for (ChannelId id : ids) {
            VectorChannel* channel = run.createVectorChannels(int(id), 1, 0, run.getTimeChannel()).value(0);
            if (channel) {
                lists.append(&channel->getRawValuesForWrite());
                if (constantZeros.contains(id))
                    Recalculation::shareZeros(*lists.last(), qMax<qsizetype>(0, samples));
                else if (!left.contains(id))
                    (zeroed.contains(id) ? zeros : written).append(lists.last());
            } else {
                scratch.emplace_back(qMax<qsizetype>(0, samples), 0.0);
                lists.append(&scratch.back());
            }
        }
        Recalculation::allocateSamples(zeros, qMax<qsizetype>(0, samples));
        Recalculation::allocateSamplesForOverwrite(written, qMax<qsizetype>(0, samples));
        return lists;
    }

private:
    RunData& run;
    // A list keeps its elements in place, so handed-out references stay valid.
    std::list<QList<double>> scratch;
};

// Filtered engine speed and its filtered derivative.
void derivedFilteredPair(RunData& run, const QList<double>& source, QList<double>& speed, QList<double>& acceleration)
{
    const double rate = run.sampleRate();
    zeroPhaseLowPass4(source, speed, rate, 20.0);
    run.differentiate(speed, acceleration);
    zeroPhaseLowPass4InPlace(acceleration, rate, 5.0);
}

// The automatic range around the engine speed peak, from the engine speed
// low-passed at 3 Hz; false keeps the previous one.
bool derivedAutomaticRange(const RunData& run, const QList<double>& filtered, double* start, double* end)
{
    const QList<double> timeValues = run.getTimeChannel() ? run.getTimeChannel()->getRawValues() : QList<double>();
    const double lastTime = timeValues.isEmpty() ? 0.0 : timeValues.last();
    const auto timeAt = [&](qsizetype i) { return derivedAt(timeValues, i, lastTime); };
    // The first sample of the highest value: each range's, side by side, and a
    // later range's only where higher, as one loop would find it.
    struct Peak_t
    {
        double value = derivedNaN;
        qsizetype index = -1;
        void take(double v, qsizetype i)
        {
            if (!std::isnan(v) && (std::isnan(value) || v > value)) {
                value = v;
                index = i;
            }
        }
    };
    const double* const values = filtered.constData();
    const QList<Peak_t> parts
        = Recalculation::partsOfChunks<Peak_t>(filtered.size(), [values](Peak_t& peak, qsizetype begin, qsizetype end) {
              for (qsizetype i = begin; i < end; ++i)
                  peak.take(values[i], i);
          });
    Peak_t highest;
    for (const Peak_t& part : std::as_const(parts))
        if (part.index >= 0)
            highest.take(part.value, part.index);
    const double peak = highest.value;
    const qsizetype peakIndex = highest.index;
    const int mode = derivedUserSetting(run, "comboBox_settings_defaultDisplayRangeSelectionMode", 0);
    if (std::isnan(peak) || peak == 0.0 || mode == 2) {
        *start = 0.0;
        *end = lastTime;
        return true;
    }
    const double threshold = 0.8 * peak;
    const qsizetype n = filtered.size();
    bool found = false;
    if (mode == 1) {
        for (qsizetype i = peakIndex; i + 1 < n && !found; ++i) {
            const double next = filtered.at(i + 1);
            if (filtered.at(i) < threshold && (next >= filtered.at(i) || i == n - 2 || std::isnan(next))) {
                *start = timeAt(peakIndex);
                *end = timeAt(i);
                found = true;
            }
        }
    } else {
        for (qsizetype i = peakIndex; i > 0 && !found; --i) {
            const double previous = filtered.at(i - 1);
            if (filtered.at(i) < threshold && (previous >= filtered.at(i) || i - 1 == 0 || std::isnan(previous))) {
                *start = timeAt(i);
                *end = timeAt(peakIndex);
                found = true;
            }
        }
    }
    if (found && *start == *end) {
        *start = 0.0;
        *end = lastTime;
    }
    return found;
}

} // namespace

namespace Recalculation {

Hook<void(RunData&, bool)>& lossModelCalculatorHook()
{
    static Hook<void(RunData&, bool)> hook;
    return hook;
}

QPair<int, int> selectionIndexRange(const RunData& run)
{
    VectorChannel* time = run.getTimeChannel();
    const int last = time ? time->sampleCount() - 1 : -1;
    const double f = run.sampleRate();
    const double start = run.getRunInfo(RunField_selectionStart, 0.0).toDouble();
    const double end = run.getRunInfo(RunField_selectionEnd, 0.0).toDouble();
    const auto index = [&](double seconds) {
        const double v = std::trunc(f * seconds);
        return std::isnan(v) ? 0 : int(qBound(double(std::numeric_limits<int>::min()), v, double(last)));
    };
    const int first = qMax(0, index(start));
    return {first, qMax(first, index(end))};
}

namespace {

const QList<double>& derivedNone()
{
    static const QList<double> none;
    return none;
}

const QList<double>& derivedRollerValues(const RunData& run, ChannelId id, int r)
{
    VectorChannel* channel = run.getVectorChannel(id, r);
    return channel ? channel->getRawValues() : derivedNone();
}

// The rollers of the dyno and their series, looked up once rather than at every sample.
struct DerivedRollers_t
{
    int count = 0;
    // The longest road speed of them: the length of the road channels.
    qsizetype samples = 0;
    // Those taking part in the wheel power, and of them those taking part in the road speed.
    QList<int> powerSet;
    QList<int> speedSet;
    double radius[DerivedMaxRollers] = {1.0, 1.0, 1.0, 1.0};
    const QList<double>* speed[DerivedMaxRollers] = {};
    const QList<double>* acceleration[DerivedMaxRollers] = {};
    const QList<double>* power[DerivedMaxRollers] = {};
};

// Step 1: the rollers taking part. Each roller's scans side by side; the
// largest of their maxima is the maximum of one scan over all of them.
DerivedRollers_t derivedRollers(const RunData& run)
{
    DerivedRollers_t rollers;
    rollers.count = qMax(0, run.getDeviceProfile().rollers);
    if (rollers.count > DerivedMaxRollers) {
        qDebug().noquote() << Q_FUNC_INFO << "Only the first" << DerivedMaxRollers << "of" << rollers.count
                           << "rollers take part";
        rollers.count = DerivedMaxRollers;
    }
    for (int r = 0; r < DerivedMaxRollers; ++r)
        rollers.speed[r] = rollers.acceleration[r] = rollers.power[r] = &derivedNone();
    QList<int> indices;
    for (int r = 0; r < rollers.count; ++r) {
        rollers.speed[r] = &derivedRollerValues(run, ChannelId::rollerSpeed, r);
        rollers.samples = qMax(rollers.samples, rollers.speed[r]->size());
        indices.append(r);
    }
    double rollerTop[DerivedMaxRollers] = {0.0, 0.0, 0.0, 0.0};
    forEachInParallel(indices, [&](int r) {
        double top = 0.0;
        for (double x : *rollers.speed[r])
            if (x > top)
                top = x;
        rollerTop[r] = top;
    });
    double topSpeed = 0.0;
    for (int r = 0; r < rollers.count; ++r)
        if (rollerTop[r] > topSpeed)
            topSpeed = rollerTop[r];
    bool rollerActive[DerivedMaxRollers] = {false, false, false, false};
    forEachInParallel(indices, [&](int r) {
        bool active = false;
        for (double x : *rollers.speed[r])
            active = active || x > 0.1 * topSpeed;
        rollerActive[r] = active;
    });
    for (int r = 0; r < rollers.count; ++r) {
        rollers.radius[r] = run.getRollerRadius(r);
        if (!rollerActive[r])
            continue;
        rollers.powerSet.append(r);
        if (run.getDynoSetting(IdSupportRoller, r, 0).toInt() == 0)
            rollers.speedSet.append(r);
    }
    for (int r = 0; r < rollers.count; ++r)
        rollers.acceleration[r] = &derivedRollerValues(run, ChannelId::rollerRotationalAcceleration, r);
    // Only these are read: a reading computes a power the mechanics left for later.
    for (int r : std::as_const(rollers.powerSet))
        rollers.power[r] = &derivedRollerValues(run, ChannelId::rollerPower, r);
    return rollers;
}

// Step 2's road acceleration: the mean over the road-speed rollers of their
// acceleration at their radius (copies of their lists, for the work left with it).
struct DerivedRoadAcceleration_t
{
    QList<QList<double>> accelerations;
    QList<double> radii;

    explicit DerivedRoadAcceleration_t(const DerivedRollers_t& rollers)
    {
        for (int r : rollers.speedSet) {
            accelerations.append(*rollers.acceleration[r]);
            radii.append(rollers.radius[r]);
        }
    }
    double at(qsizetype k) const
    {
        if (accelerations.isEmpty())
            return 0.0;
        double a = 0.0;
        for (qsizetype i = 0; i < accelerations.size(); ++i)
            a += derivedAt(accelerations.at(i), k, 0.0) * radii.at(i);
        return a / accelerations.size();
    }
};

// What step 3 takes from the settings: the internal loss model, its load factor and the additional inertia.
struct WheelPowerSettings_t
{
    QList<double> internalLoss;
    double internalLoadFactor = 0.0;
    double additionalInertia = 0.0;

    explicit WheelPowerSettings_t(const RunData& run)
    {
        const int setup = run.getDynoSetting(IdActiveSetup, 0, -1).toInt();
        if (setup >= 0 && setup <= 4) {
            internalLoss = toDoubleList(run.getDynoSetting(IdSetupInternalLossModel, setup));
            internalLoadFactor = run.getDynoSettingDouble(IdSetupInternalLossFromLoadFactor, setup, 0.0);
            additionalInertia = run.getDynoSettingDouble(IdSetupAdditionalInertia, setup, 0.0);
        } else {
            internalLoss = toDoubleList(run.getDynoSetting(IdInternalLossModel, 0));
        }
    }
};

// The channels on the road speed's length, made side by side; steps 2 to 4 and 9 write them.
struct DerivedRoad_t
{
    explicit DerivedRoad_t(const QList<QList<double>*>& lists)
        : speed(*lists[0])
        , acceleration(*lists[1])
        , wheelPower(*lists[2])
        , speedLossInternal(*lists[3])
        , loadLossInternal(*lists[4])
        , speedLoss(*lists[5])
        , loadLoss(*lists[6])
        , totalLoss(*lists[7])
        , tractiveForce(*lists[8])
        , estimatedSlip(*lists[9])
        , estimatedSlipLoss(*lists[10])
        , additionalInertiaPower(*lists[11])
        , drivetrainPower(*lists[12])
    { }
    static QList<QList<double>*> create(DerivedChannels& make, qsizetype samples, const WheelPowerSettings_t& wheel)
    {
        // Step 3 computes nothing into these when their factor is 0.
        QList<ChannelId> constantZeros;
        if (wheel.internalLoadFactor == 0.0)
            constantZeros.append(ChannelId::dynoLossPowerFromLoadInternal);
        if (wheel.additionalInertia == 0.0)
            constantZeros.append(ChannelId::dynoAdditionalInertiaPower);
        return make.createMany({ChannelId::dynoSpeed, ChannelId::dynoAcceleration, ChannelId::dynoOnWheelsPower,
                                ChannelId::dynoLossPowerFromSpeedInternal, ChannelId::dynoLossPowerFromLoadInternal,
                                ChannelId::dynoLossPowerFromSpeed, ChannelId::dynoLossPowerFromLoad,
                                ChannelId::dynoLossPower, ChannelId::dynoTractiveForce, ChannelId::dynoEstimatedSlip,
                                ChannelId::dynoEstimatedSlipLoss, ChannelId::dynoAdditionalInertiaPower,
                                ChannelId::drivetrainInertialPower},
                               samples, {ChannelId::dynoLossPowerFromLoadInternal, ChannelId::dynoEstimatedSlipLoss},
                               constantZeros, leftChannels());
    }
    // What no later step or stage reads: computed only if read (leaveUnreadChannels).
    static QList<ChannelId> leftChannels()
    {
        return {ChannelId::dynoAcceleration, ChannelId::dynoTractiveForce, ChannelId::dynoLossPowerFromSpeedInternal,
                ChannelId::dynoLossPowerFromSpeed, ChannelId::dynoLossPowerFromLoad};
    }

    QList<double>& speed;
    QList<double>& acceleration;
    QList<double>& wheelPower;
    QList<double>& speedLossInternal;
    QList<double>& loadLossInternal;
    QList<double>& speedLoss;
    QList<double>& loadLoss;
    QList<double>& totalLoss;
    QList<double>& tractiveForce;
    QList<double>& estimatedSlip;
    QList<double>& estimatedSlipLoss;
    QList<double>& additionalInertiaPower;
    QList<double>& drivetrainPower;
};

// One pass of the derived channels, step by step. Every loop over the samples
// computes each sample from that sample alone: it runs in chunks side by side
// with the same results.
class DerivedPass
{
public:
    explicit DerivedPass(RunData& run)
        : run(run)
        , rollers(derivedRollers(run))
        , m(rollers.samples)
        , make(run)
        , wheel(run)
        , road(DerivedRoad_t::create(make, m, wheel))
        , roadAcceleration(rollers)
    { }

    int compute(bool calculateLossModel)
    {
        computeRoadSpeed();
        computeWheelPower();
        estimateSlip();
        if (!computeEngineSpeed()) {
            leaveUnreadChannels(false);
            return -1;
        }
        QFuture<QList<double>> rangeFilter = startRangeFilter();
        computeEngineInertia();
        createLeftChannel(ChannelId::engineRollerSpeedRatio);
        const QList<double> lossModel = lossModelAfterCalculator(calculateLossModel);
        computeEnginePower(lossModel);
        computeTorque();
        takeAutomaticRange(rangeFilter.result());
        linkStatistics();
        speedLossModel = lossModel;
        leaveUnreadChannels(true);
        return 0;
    }

private:
    // Step 2: road speed and the equivalent roller shaft.
    void computeRoadSpeed()
    {
        allocateSamplesForOverwrite({&omegaEq, &alphaEq}, m);
        const double referenceRadius = rollers.radius[0];
        const double drivetrainInertia = run.getProjectInfo(ProjectField_drivetrainInertia, 0.0).toDouble();
        // A list of another length is left to computeIfReadInPass.
        const bool storesAcceleration = road.acceleration.size() == m;
        forEachChunk(m, [&](qsizetype begin, qsizetype end) {
            for (qsizetype k = begin; k < end; ++k) {
                double v = 0.0;
                if (!rollers.speedSet.isEmpty()) {
                    for (int r : rollers.speedSet)
                        v += derivedAt(*rollers.speed[r], k, derivedNaN);
                    v /= rollers.speedSet.size();
                }
                const double a = roadAcceleration.at(k);
                road.speed[k] = v;
                if (storesAcceleration)
                    road.acceleration[k] = a;
                omegaEq[k] = v / referenceRadius;
                alphaEq[k] = a / referenceRadius;
                road.drivetrainPower[k] = alphaEq[k] * drivetrainInertia * omegaEq[k];
            }
        });
    }

    // Step 3: power on the wheels.
    void computeWheelPower()
    {
        const QList<double>& internalLoss = wheel.internalLoss;
        const double internalLoadFactor = wheel.internalLoadFactor;
        const double additionalInertia = wheel.additionalInertia;
        // Its channel's values are left to computeIfReadInPass (a scratch list has them).
        const bool storesSpeedLoss = road.speedLossInternal.size() == m;
        forEachChunk(m, [&](qsizetype begin, qsizetype end) {
            for (qsizetype k = begin; k < end; ++k) {
                // Without the inertia its list is the shared zeros, not written.
                double inertiaPower = 0.0;
                if (additionalInertia != 0.0) {
                    inertiaPower = additionalInertia * alphaEq[k] * omegaEq[k];
                    road.additionalInertiaPower[k] = inertiaPower;
                }
                const double speedLossInternal = lossModelValue(internalLoss, road.speed[k]);
                if (storesSpeedLoss)
                    road.speedLossInternal[k] = speedLossInternal;
                double p = speedLossInternal + inertiaPower;
                for (int r : rollers.powerSet)
                    p += derivedAt(*rollers.power[r], k, 0.0);
                if (internalLoadFactor != 0.0) {
                    road.loadLossInternal[k] = internalLoadFactor * p;
                    p += road.loadLossInternal[k];
                }
                road.wheelPower[k] = p;
            }
        });
    }

    // Step 4: slip estimate.
    void estimateSlip()
    {
        const double slipPerForce
            = run.getSlipPerTractiveForce(run.getDynoSettingDouble(IdSlipEstimationCoefficient, 0, 0.0));
        const double slipFactor = run.getDynoSettingDouble(IdLossFromSlipFactor, 0, 0.0);
        const bool storesForce = road.tractiveForce.size() == m;
        forEachChunk(m, [&](qsizetype begin, qsizetype end) {
            for (qsizetype k = begin; k < end; ++k) {
                const double p = road.wheelPower[k];
                const double force = derivedTractiveForce(p, road.speed[k]);
                const double sigma = force * slipPerForce;
                if (storesForce)
                    road.tractiveForce[k] = force;
                road.estimatedSlip[k] = sigma;
                if (sigma > 0 && p > 0)
                    road.estimatedSlipLoss[k] = sigma * p * slipFactor;
                else if (sigma < 0 && p < 0)
                    road.estimatedSlipLoss[k] = slipFactor * sigma * (-p);
            }
        });
    }

    // Step 5: engine speed from its source; false (after a message) when the source has no data.
    bool computeEngineSpeed()
    {
        const int source = run.getDynoSetting(IdEngineSpeedSource, 0, 0).toInt();
        run.setRunInfo(RunField_engineSpeedSource, source);
        switch (source) {
        case EngineSpeedCalculated: {
            const double ratio = run.getDynoSettingDouble(IdEngineSpeedRatio, 0, 0.0);
            run.setRunInfo(RunField_engineSpeedRatio, ratio);
            allocateSamplesForOverwrite({&engineSpeed, &engineAcceleration}, m);
            forEachChunk(m, [&](qsizetype begin, qsizetype end) {
                for (qsizetype k = begin; k < end; ++k) {
                    engineSpeed[k] = ratio * omegaEq[k] * (1.0 + road.estimatedSlip[k]);
                    engineAcceleration[k] = ratio * alphaEq[k] * (1.0 + road.estimatedSlip[k]);
                }
            });
            break;
        }
        case EngineSpeedInput: {
            VectorChannel* input = run.getVectorChannel(ChannelId::freqInputEngineSpeedRotationalSpeed, 0);
            VectorChannel* inputAcceleration
                = run.getVectorChannel(ChannelId::freqInputEngineSpeedRotationalAcceleration, 0);
            if (input) {
                engineSpeed = input->getRawValues();
                if (inputAcceleration)
                    engineAcceleration = inputAcceleration->getRawValues();
            } else {
                qDebug().noquote() << Q_FUNC_INFO << "Engine speed input disabled";
                engineSpeed.fill(derivedNaN, m);
                engineAcceleration.fill(derivedNaN, m);
            }
            break;
        }
        case EngineSpeedObd: {
            VectorChannel* obd = run.getObdEngineSpeedChannel();
            if (!obd) {
                zeroLossesOfStep9();
                showError(QStringLiteral("No OBD data for Engine Speed"));
                return false;
            }
            derivedFilteredPair(run, obd->getRawValues(), engineSpeed, engineAcceleration);
            break;
        }
        case EngineSpeedCan: {
            QString key = run.getDynoSetting(IdEngineSpeedCanChannel, 0).toString();
            if (!key.startsWith(QLatin1String("C_")))
                key.prepend(QLatin1String("C_"));
            VectorChannel* channel = run.canChannelsByKey().value(key).data();
            if (!channel) {
                zeroLossesOfStep9();
                showError(QStringLiteral("No Engine Speed data in CAN channel: ") + key);
                return false;
            }
            derivedFilteredPair(run, channel->getRawValues(), engineSpeed, engineAcceleration);
            break;
        }
        case EngineSpeedVehicleParameter:
            if (VectorChannel* vp = run.getVehicleParameterChannel(0)) {
                derivedFilteredPair(run, vp->getRawValues(), engineSpeed, engineAcceleration);
            } else {
                qDebug().noquote() << Q_FUNC_INFO << "Invalid engine speed source";
                engineSpeed.fill(derivedNaN, m);
                engineAcceleration.fill(derivedNaN, m);
            }
            break;
        default:
            engineSpeed.fill(derivedNaN, m);
            engineAcceleration.fill(derivedNaN, m);
            break;
        }
        // The source's lists themselves, shared: no storage of their own first.
        make.create(ChannelId::engineSpeed, 0) = engineSpeed;
        make.create(ChannelId::engineRotationalAcceleration, 0) = engineAcceleration;
        return true;
    }

    // A pass ending at step 5 leaves zeros in what step 9 would write.
    void zeroLossesOfStep9()
    {
        for (QList<double>* list : {&road.speedLoss, &road.loadLoss, &road.totalLoss})
            if (list->size() == m)
                std::fill(list->begin(), list->end(), 0.0);
            else
                allocateSamples(*list, m);
    }

    // The automatic range's filter on its own copy, beside the next steps.
    QFuture<QList<double>> startRangeFilter() const
    {
        const double sampleRate = run.sampleRate();
        return QtConcurrent::task([speed = engineSpeed, sampleRate] {
                   // Every value is written by the filter.
                   QList<double> filtered;
                   allocateSamplesForOverwrite(filtered, speed.size());
                   zeroPhaseLowPass4(speed, filtered, sampleRate, 3.0);
                   return filtered;
               })
            .withPriority(WaitedWorkPriority)
            .spawn();
    }

    // Step 6: engine inertia.
    void computeEngineInertia()
    {
        double engineInertia = run.getProjectInfo(ProjectField_engineInertia, 0.0).toDouble();
        if (run.isOldRollerNumbering())
            engineInertia += run.getDynoSettingDouble(IdInertia, 2, 0.0);
        const qsizetype na = engineAcceleration.size();
        // The torque is left to computeIfReadInPass.
        const QList<QList<double>*> inertial
            = make.createMany({ChannelId::engineInertialTorque, ChannelId::engineInertialPower}, na, {}, {},
                              {ChannelId::engineInertialTorque});
        QList<double>& engineInertialPower = *inertial[1];
        forEachChunk(na, [&](qsizetype begin, qsizetype end) {
            for (qsizetype k = begin; k < end; ++k)
                engineInertialPower[k] = derivedInertialPower(engineInertia, engineAcceleration.at(k),
                                                              derivedAt(engineSpeed, k, derivedNaN));
        });
        inertialPower = &engineInertialPower;
        engineInertiaValue = engineInertia;
    }

    // Step 8: loss model. The pass stays marked as recalculating across a modal dialog.
    QList<double> lossModelAfterCalculator(bool calculateLossModel)
    {
        // Computing released channels again asks nothing: the pass's model holds.
        if (run.isRestoringChannels())
            return toDoubleList(run.getDynoSetting(IdLossModel, 0));
        if (calculateLossModel) {
            if (lossModelCalculatorHook().isSet())
                lossModelCalculatorHook()(run, false);
        } else if (toDoubleList(run.getDynoSetting(IdLossModel, 0)).isEmpty()
                   && derivedUserSetting(run, "checkBox_calculateLossModelOnRunLoad", 2) != 0) {
            if (lossModelCalculatorHook().isSet())
                lossModelCalculatorHook()(run,
                                          derivedUserSetting(run, "checkBox_automaticallyAcceptLossModel", 2) != 0);
        }
        if ((calculateLossModel || toDoubleList(run.getDynoSetting(IdLossModel, 0)).isEmpty())
            && !lossModelCalculatorHook().isSet()) {
            static bool logged = false;
            if (!logged)
                qDebug().noquote() << Q_FUNC_INFO << "No loss-model calculator installed";
            logged = true;
        }
        return toDoubleList(run.getDynoSetting(IdLossModel, 0));
    }

    // Step 9: engine power and the corrected power.
    void computeEnginePower(const QList<double>& lossModel)
    {
        const double dynoLoadFactor = run.getDynoSettingDouble(IdLossFromLoadFactor, 0, 0.0);
        const double drivetrainLoadFactor = run.getProjectInfo(ProjectField_lossFromLoadFactor, 0.0).toDouble();
        VectorChannel* correctionChannel = run.getVectorChannel(ChannelId::ambientCorrectionFactor, 0);
        const QList<double> correction = correctionChannel ? correctionChannel->getRawValues() : QList<double>();
        const QList<QList<double>*> powers
            = make.createMany({ChannelId::enginePower, ChannelId::engineCorrectedPower}, m);
        enginePower = powers[0];
        correctedPower = powers[1];
        const QList<double>* rollerSlipLossValues[DerivedMaxRollers]
            = {&derivedNone(), &derivedNone(), &derivedNone(), &derivedNone()};
        for (int r = 0; r < rollers.count; ++r)
            rollerSlipLossValues[r] = &derivedRollerValues(run, ChannelId::rollerSlipLoss, r);
        const QList<double>& engineInertialPower = *inertialPower;
        QList<double>& power = *enginePower;
        QList<double>& corrected = *correctedPower;
        // The last recorded factor holds beyond the correction channel's end.
        const qsizetype corrections = correction.size();
        const bool storesLosses = road.speedLoss.size() == m && road.loadLoss.size() == m;
        forEachChunk(m, [&](qsizetype begin, qsizetype end) {
            for (qsizetype k = begin; k < end; ++k) {
                const double drivetrain = road.drivetrainPower[k];
                const double engineInertial = derivedAt(engineInertialPower, k, derivedNaN);
                const double lossFromSpeed = lossModelValue(lossModel, road.speed[k]);
                if (storesLosses)
                    road.speedLoss[k] = lossFromSpeed;
                double slipLosses = road.estimatedSlipLoss[k];
                for (int r = 0; r < rollers.count; ++r)
                    slipLosses += derivedAt(*rollerSlipLossValues[r], k, 0.0);
                const double e1
                    = drivetrain + slipLosses + (lossFromSpeed + road.wheelPower[k]) * (1.0 + dynoLoadFactor);
                const double p = engineInertial + e1 * (1.0 + drivetrainLoadFactor);
                power[k] = p;
                road.totalLoss[k] = p - road.wheelPower[k];
                if (storesLosses)
                    road.loadLoss[k]
                        = derivedLoadLoss(p, road.wheelPower[k], drivetrain, lossFromSpeed, engineInertial);
                const double lastCorrection
                    = k < corrections ? correction.at(k) : (corrections > 0 ? correction.at(corrections - 1) : 0.0);
                corrected[k] = (1.0 + lastCorrection) * p;
            }
        });
    }

    // Step 10: torque (the uncorrected one left to computeIfReadInPass).
    void computeTorque()
    {
        const qsizetype nt = qMin(m, engineSpeed.size());
        createLeftChannel(ChannelId::engineTorque);
        QList<double>& correctedTorque = make.create(ChannelId::engineCorrectedTorque, m);
        const QList<double>& corrected = *correctedPower;
        forEachChunk(nt, [&](qsizetype begin, qsizetype end) {
            for (qsizetype k = begin; k < end; ++k) {
                const double omega = engineSpeed.at(k);
                if (omega > DerivedMinTorqueSpeed)
                    correctedTorque[k] = corrected[k] / omega;
            }
        });
    }

    // The channels no later step or stage reads, each computed as its step
    // would, if something reads them during the pass (or it fails). Left
    // after the steps that write their inputs: the work holds copies of them.
    // `complete`: the pass reached step 10 (else only steps 2 and 4 ran).
    void leaveUnreadChannels(bool complete)
    {
        leaveRoadAcceleration();
        leaveTractiveForce();
        leaveInternalSpeedLoss();
        if (!complete)
            return;
        leaveEngineInertialTorque();
        leaveSpeedRatio();
        leaveLossesOfStep9();
        leaveEngineTorque();
    }

    // The channels of steps 7 and 10, made without values (none without a live channel to copy).
    void createLeftChannel(ChannelId id) { run.createVectorChannels(int(id), 1, 0, run.getTimeChannel()); }

    // The list of a channel left to computeIfReadInPass; null without a channel
    // (a scratch list nobody can read).
    static QList<double>* leftList(VectorChannel* channel)
    {
        return channel ? &channel->getRawValuesForWrite() : nullptr;
    }

    // `channel` left with n values, each `valueAt(k)` (which holds copies of the lists it reads).
    template<typename ValueAt> void leaveValues(VectorChannel* channel, qsizetype n, ValueAt valueAt)
    {
        QList<double>* out = leftList(channel);
        if (!out)
            return;
        run.computeIfReadInPass({channel}, [out, n, valueAt] {
            allocateSamplesForOverwrite(*out, n);
            double* values = out->data();
            forEachChunk(n, [&](qsizetype begin, qsizetype end) {
                for (qsizetype k = begin; k < end; ++k)
                    values[k] = valueAt(k);
            });
        });
    }

    // Step 2's road acceleration.
    void leaveRoadAcceleration()
    {
        leaveValues(run.getVectorChannel(ChannelId::dynoAcceleration, 0), m,
                    [acceleration = roadAcceleration](qsizetype k) { return acceleration.at(k); });
    }

    // Step 4's tractive force.
    void leaveTractiveForce()
    {
        leaveValues(run.getVectorChannel(ChannelId::dynoTractiveForce, 0), m,
                    [power = road.wheelPower, speed = road.speed](qsizetype k) {
                        return derivedTractiveForce(power.at(k), speed.at(k));
                    });
    }

    // Step 3's internal loss from speed.
    void leaveInternalSpeedLoss()
    {
        leaveValues(run.getVectorChannel(ChannelId::dynoLossPowerFromSpeedInternal, 0), m,
                    [lossModel = wheel.internalLoss, speed = road.speed](qsizetype k) {
                        return lossModelValue(lossModel, speed.at(k));
                    });
    }

    // Step 6's engine inertial torque.
    void leaveEngineInertialTorque()
    {
        leaveValues(run.getVectorChannel(ChannelId::engineInertialTorque, 0), engineAcceleration.size(),
                    [acceleration = engineAcceleration, inertia = engineInertiaValue](qsizetype k) {
                        return inertia * acceleration.at(k);
                    });
    }

    // Step 7: engine to roller speed ratio.
    void leaveSpeedRatio()
    {
        leaveValues(run.getVectorChannel(ChannelId::engineRollerSpeedRatio, 0), qMin(engineSpeed.size(), m),
                    [engine = engineSpeed, speed = road.speed, referenceRadius = rollers.radius[0]](qsizetype k) {
                        return engine.at(k) / (speed.at(k) / referenceRadius);
                    });
    }

    // Step 9's losses from speed and from load.
    void leaveLossesOfStep9()
    {
        VectorChannel* speedChannel = run.getVectorChannel(ChannelId::dynoLossPowerFromSpeed, 0);
        VectorChannel* loadChannel = run.getVectorChannel(ChannelId::dynoLossPowerFromLoad, 0);
        QList<double>* speedOut = leftList(speedChannel);
        QList<double>* loadOut = leftList(loadChannel);
        if (!speedOut && !loadOut)
            return;
        run.computeIfReadInPass(
            {speedChannel, loadChannel},
            [speedOut, loadOut, lossModel = speedLossModel, speed = road.speed, wheel = road.wheelPower,
             drivetrain = road.drivetrainPower, power = *enginePower, engineInertial = *inertialPower, n = m] {
                QList<QList<double>*> outputs;
                for (QList<double>* list : {speedOut, loadOut})
                    if (list)
                        outputs.append(list);
                allocateSamplesForOverwrite(outputs, n);
                double* speedLoss = speedOut ? speedOut->data() : nullptr;
                double* loadLoss = loadOut ? loadOut->data() : nullptr;
                forEachChunk(n, [&](qsizetype begin, qsizetype end) {
                    for (qsizetype k = begin; k < end; ++k) {
                        const double lossFromSpeed = lossModelValue(lossModel, speed.at(k));
                        if (speedLoss)
                            speedLoss[k] = lossFromSpeed;
                        if (loadLoss)
                            loadLoss[k] = derivedLoadLoss(power.at(k), wheel.at(k), drivetrain.at(k), lossFromSpeed,
                                                          derivedAt(engineInertial, k, derivedNaN));
                    }
                });
            });
    }

    // Step 10's uncorrected torque: 0 where the engine turns too slowly.
    void leaveEngineTorque()
    {
        leaveValues(run.getVectorChannel(ChannelId::engineTorque, 0), qMin(m, engineSpeed.size()),
                    [engine = engineSpeed, power = *enginePower](qsizetype k) {
                        const double omega = engine.at(k);
                        return omega > DerivedMinTorqueSpeed ? power.at(k) / omega : 0.0;
                    });
    }

    // Step 11: automatic display range; an empty stored selection takes it.
    void takeAutomaticRange(const QList<double>& filtered)
    {
        double start = 0.0;
        double end = 0.0;
        if (derivedAutomaticRange(run, filtered, &start, &end))
            run.setAutomaticDisplayRange(start, end);
        const QPair<int, int> selection = selectionIndexRange(run);
        if (selection.first == selection.second) {
            const QPair<double, double> range = run.getAutomaticDisplayRange();
            run.setRunInfo(RunField_selectionStart, range.first);
            run.setRunInfo(RunField_selectionEnd, range.second);
        }
        run.updateSelectedTime();
    }

    // Step 12: the statistics follow the setups of their channels.
    void linkStatistics()
    {
        for (ChannelId id : {ChannelId::engineCorrectedPower, ChannelId::engineSpeed, ChannelId::engineCorrectedTorque,
                             ChannelId::dynoOnWheelsPower, ChannelId::dynoSpeed, ChannelId::ambientCorrectionFactor})
            run.linkRunInfoStats(run.getVectorChannel(id, 0));
    }

    RunData& run;
    const DerivedRollers_t rollers;
    const qsizetype m;
    DerivedChannels make;
    const WheelPowerSettings_t wheel;
    DerivedRoad_t road;
    const DerivedRoadAcceleration_t roadAcceleration;
    // The equivalent roller shaft's speed and acceleration (step 2).
    QList<double> omegaEq;
    QList<double> alphaEq;
    // From the engine speed source (step 5).
    QList<double> engineSpeed;
    QList<double> engineAcceleration;
    // Lists of the run's channels (or scratch lists), written by steps 6 and 9.
    const QList<double>* inertialPower = nullptr;
    QList<double>* enginePower = nullptr;
    QList<double>* correctedPower = nullptr;
    // Step 8's model, for the losses of step 9 left to computeIfReadInPass.
    QList<double> speedLossModel;
    // Step 6's inertia, for its torque left to computeIfReadInPass.
    double engineInertiaValue = 0.0;
};

} // namespace

int computeEngineSpeedAndDerived(RunData& run, bool calculateLossModel)
{
    return DerivedPass(run).compute(calculateLossModel);
}

} // namespace Recalculation
