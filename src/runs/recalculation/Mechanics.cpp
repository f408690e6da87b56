#include "runs/recalculation/Mechanics.h"

#include "channels/ChannelId.h"
#include "lib/fitting/LossModelValue.h"
#include "lib/signal/ZeroPhaseLowPass.h"
#include "runs/RunData.h"
#include "runs/VectorChannel.h"
#include "runs/recalculation/SampleBuffers.h"

#include <QDebug>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr int MechanicsSpeedSourceFrequencyInput = 0;
constexpr int MechanicsSpeedSourceEngineInput = 1;
constexpr int MechanicsSpeedSourceVehicleParameter = 2;
constexpr int MechanicsMaxRollers = 4;

// The roller's speed and acceleration series, or nulls when it has no source.
struct MechanicsSource_t
{
    const QList<double>* speed = nullptr;
    const QList<double>* acceleration = nullptr;
};

// The vehicle-parameter engine speed pair, filtered and differentiated at most once per pass.
struct MechanicsSharedVpPair_t
{
    bool computed = false;
    bool present = false;
    QList<double> speed;
    QList<double> acceleration;
};

MechanicsSource_t mechanicsSource(RunData& run, int roller, MechanicsSharedVpPair_t& shared)
{
    const int source = run.getDynoSetting(IdRollerSpeedSource, roller, 0).toInt();
    auto pairOf = [&](ChannelId speedId, ChannelId accelerationId, int instance) {
        MechanicsSource_t pair;
        VectorChannel* speed = run.getVectorChannel(speedId, instance);
        VectorChannel* acceleration = run.getVectorChannel(accelerationId, instance);
        if (speed && acceleration) {
            pair.speed = &speed->getRawValues();
            pair.acceleration = &acceleration->getRawValues();
        }
        return pair;
    };
    switch (source) {
    case MechanicsSpeedSourceFrequencyInput:
        return pairOf(ChannelId::freqInputRotationalSpeed, ChannelId::freqInputRotationalAcceleration, roller);
    case MechanicsSpeedSourceEngineInput:
        return pairOf(ChannelId::freqInputEngineSpeedRotationalSpeed,
                      ChannelId::freqInputEngineSpeedRotationalAcceleration, 0);
    case MechanicsSpeedSourceVehicleParameter: {
        if (!shared.computed) {
            shared.computed = true;
            if (VectorChannel* vp = run.getVehicleParameterChannel(0)) {
                const double rate = run.sampleRate();
                zeroPhaseLowPass4(vp->getRawValues(), shared.speed, rate, 20.0);
                run.differentiate(shared.speed, shared.acceleration);
                zeroPhaseLowPass4InPlace(shared.acceleration, rate, 5.0);
                shared.present = true;
            }
        }
        if (!shared.present)
            return {};
        return {&shared.speed, &shared.acceleration};
    }
    default:
        return {};
    }
}

// The lists of one roller's first pass: settings and source, read on the pass's thread.
struct RollerJob_t
{
    const QList<double>* brake;
    MechanicsSource_t source;
    double radius;
    double inertia;
    QList<double> loss;
    double loadFactor;
    // Speed and acceleration are the source's own lists, shared rather than copied.
    bool sharesSource;
    // The road speed shares one list of one value (the loop leaves it alone).
    bool constantRoadSpeed;
    // The power is left to computeIfReadInPass: with a road speed of NaN the
    // roller takes no part in the derived channels, and it has no slip.
    bool leavesPower;
    // Null where the roller loop leaves the output to computeIfReadInPass.
    QList<double>* outputs[6];
    qsizetype length;
};

// One sample of a roller: its inertial torque, shaft power and power with the internal loss.
struct RollerTerms_t
{
    double inertialTorque;
    double shaftPower;
    double power;
};

RollerTerms_t rollerTerms(double omega, double alpha, double brake, double inertia, const QList<double>& loss,
                          double loadFactor)
{
    const double inertialTorque = inertia * alpha;
    const double shaftPower = omega * (inertialTorque + brake);
    return {inertialTorque, shaftPower, (shaftPower + lossModelValue(loss, omega)) * (1.0 + loadFactor)};
}

// Outputs of the roller loop, in RollerJob_t::outputs.
constexpr int MechanicsRoadSpeedOutput = 2;
constexpr int MechanicsInertialTorqueOutput = 3;
constexpr int MechanicsPowerOutput = 4;
constexpr int MechanicsInternalLossOutput = 5;

// Those no later stage reads.
bool isLeftOutput(int output)
{
    return output == MechanicsInertialTorqueOutput || output == MechanicsInternalLossOutput;
}

// Whether the roller's loop writes output `o` (of those beyond the source's two when it shares them).
bool loopWrites(const RollerJob_t& job, int o)
{
    return job.outputs[o] && !(o == MechanicsRoadSpeedOutput && job.constantRoadSpeed);
}

// The lists of one roller's slip.
struct SlipJob_t
{
    const QList<double>* power;
    qsizetype length;
    QList<double>* slip;
    QList<double>* slipLoss;
    const QList<double>* own;
    const QList<double>* other;
};

// A list to make: zeros, or `n` values the caller writes every one of.
struct Allocation_t
{
    QList<double>* list;
    qsizetype n;
    bool written;
};

void allocateAll(const QList<Allocation_t>& allocations)
{
    Recalculation::forEachInParallel(allocations, [](const Allocation_t& a) {
        if (a.written)
            Recalculation::allocateSamplesForOverwrite(*a.list, a.n);
        else
            Recalculation::allocateSamples(*a.list, a.n);
    });
}

// The rollers' channels in two passes: speed, acceleration, road speed,
// inertial torque, power and internal loss per roller; then, once every road
// speed exists, slip and slip loss. Settings and sources on this thread; the
// sample loops, each on its own roller's lists, side by side.
class MechanicsPass
{
public:
    explicit MechanicsPass(RunData& run)
        : run(run)
        , rollers(rollerCount(run))
        , scratch(size_t(rollers) * 8)
    { }

    int compute()
    {
        createChannels();
        planRollerJobs();
        runRollerLoops();
        planSlipJobs();
        runSlipLoops();
        leaveUnreadOutputs();
        return 0;
    }

private:
    static int rollerCount(const RunData& run)
    {
        const int rollers = qMax(0, run.getDeviceProfile().rollers);
        if (rollers > MechanicsMaxRollers) {
            qDebug().noquote() << Q_FUNC_INFO << "Only the first" << MechanicsMaxRollers << "of" << rollers
                               << "rollers are computed";
            return MechanicsMaxRollers;
        }
        return rollers;
    }

    void createChannels()
    {
        VectorChannel* time = run.getTimeChannel();
        const auto create = [&](ChannelId id) { return run.createVectorChannels(int(id), rollers, 0, time); };
        speeds = create(ChannelId::rollerRotationalSpeed);
        accelerations = create(ChannelId::rollerRotationalAcceleration);
        roadSpeeds = create(ChannelId::rollerSpeed);
        powers = create(ChannelId::rollerPower);
        inertialTorques = create(ChannelId::rollerInertialTorque);
        internalLosses = create(ChannelId::rollerInternalLoss);
        slips = create(ChannelId::rollerSlip);
        slipLosses = create(ChannelId::rollerSlipLoss);
    }

    // A missing channel (no live channel to copy a setup from) is written into a scratch list of its own.
    QList<double>& valuesOf(VectorChannel* channel, int roller, int output)
    {
        return channel ? channel->getRawValuesForWrite() : scratch[size_t(roller) * 8 + size_t(output)];
    }

    // Each roller's settings, source and output lists, the lists made side by side: zeros
    // as long as the brake torque without a source; with one, the shorter length, every
    // value written by the roller's loop.
    void planRollerJobs()
    {
        QList<Allocation_t> allocations;
        for (int r = 0; r < rollers; ++r) {
            VectorChannel* brakeChannel = run.getVectorChannel(ChannelId::rollerBrakesTorque, r);
            static const QList<double> noTorque;
            RollerJob_t job;
            job.brake = brakeChannel ? &brakeChannel->getRawValues() : &noTorque;
            job.radius = run.getRollerRadius(r);
            job.inertia = run.getRollerInertia(r);
            job.source = mechanicsSource(run, r, shared);
            const QList<VectorChannel*>* lists[6]
                = {&speeds, &accelerations, &roadSpeeds, &inertialTorques, &powers, &internalLosses};
            for (int o = 0; o < 6; ++o)
                job.outputs[o] = isLeftOutput(o) && lists[o]->value(r) ? nullptr : &valuesOf(lists[o]->value(r), r, o);
            qsizetype n = job.brake->size();
            if (job.source.acceleration) {
                job.loss = toDoubleList(run.getDynoSetting(IdRollerInternalLossModel, r));
                job.loadFactor = run.getDynoSettingDouble(IdRollerInternalLossFromLoadFactor, r, 0.0);
                n = qMin(qMin(n, job.source.acceleration->size()), job.source.speed->size());
            } else {
                job.loadFactor = 0.0;
            }
            job.sharesSource
                = job.source.acceleration && job.source.speed->size() == n && job.source.acceleration->size() == n;
            // A source of one value by construction (an input without records): so is the road speed.
            double omega = 0.0;
            job.constantRoadSpeed = job.sharesSource && Recalculation::isSharedConstant(*job.source.speed, &omega);
            if (job.constantRoadSpeed)
                Recalculation::shareConstant(*job.outputs[MechanicsRoadSpeedOutput], n, job.radius * omega);
            job.leavesPower = job.constantRoadSpeed && std::isnan(job.radius * omega) && powers.value(r) && !hasSlip(r);
            if (job.leavesPower)
                job.outputs[MechanicsPowerOutput] = nullptr;
            for (int o = job.sharesSource ? 2 : 0; o < 6; ++o)
                if (loopWrites(job, o))
                    allocations.append({job.outputs[o], n, job.source.acceleration != nullptr});
            job.length = n;
            jobs.append(job);
        }
        allocateAll(allocations);
    }

    // Each sample of a roller's loop depends on that sample alone: the rollers'
    // loops run in chunks side by side, with the bits of one loop.
    void runRollerLoops()
    {
        struct RollerLoop_t
        {
            const RollerJob_t* job;
            double* out[6];
        };
        QList<RollerLoop_t> loops;
        QList<qsizetype> loopLengths;
        for (RollerJob_t& job : jobs) {
            if (!job.source.acceleration)
                continue;
            if (job.sharesSource) {
                *job.outputs[0] = *job.source.speed;
                *job.outputs[1] = *job.source.acceleration;
            }
            // The output lists are unshared here but the first two when they share the source's.
            RollerLoop_t loop{&job, {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}};
            for (int o = job.sharesSource ? 2 : 0; o < 6; ++o)
                if (loopWrites(job, o))
                    loop.out[o] = job.outputs[o]->data();
            loops.append(loop);
            loopLengths.append(job.outputs[0]->size());
        }
        Recalculation::forEachChunkOf(loopLengths, [&loops](qsizetype item, qsizetype begin, qsizetype end) {
            const RollerLoop_t& loop = loops.at(item);
            const RollerJob_t& job = *loop.job;
            const double* speed = job.source.speed->constData();
            const double* acceleration = job.source.acceleration->constData();
            const double* brake = job.brake->constData();
            for (qsizetype j = begin; j < end; ++j) {
                const double omega = speed[j];
                const double alpha = acceleration[j];
                const RollerTerms_t t = rollerTerms(omega, alpha, brake[j], job.inertia, job.loss, job.loadFactor);
                if (!job.sharesSource) {
                    loop.out[0][j] = omega;
                    loop.out[1][j] = alpha;
                }
                if (loop.out[2])
                    loop.out[2][j] = job.radius * omega;
                if (loop.out[3])
                    loop.out[3][j] = t.inertialTorque;
                if (loop.out[4])
                    loop.out[4][j] = t.power;
                if (loop.out[5])
                    loop.out[5][j] = t.power - t.shaftPower;
            }
        });
    }

    // Each roller's inertial torque and internal loss (and its power where it
    // leaves it), computed as the roller loop would, if something reads them
    // during the pass (or it fails). The work holds copies of the lists it
    // reads: no stage writes them after this one.
    void leaveUnreadOutputs()
    {
        for (int r = 0; r < rollers && r < jobs.size(); ++r) {
            const RollerJob_t& job = jobs.at(r);
            VectorChannel* torqueChannel = inertialTorques.value(r);
            VectorChannel* lossChannel = internalLosses.value(r);
            VectorChannel* powerChannel = job.leavesPower ? powers.value(r) : nullptr;
            if (!torqueChannel && !lossChannel && !powerChannel)
                continue;
            QList<double>* torque = torqueChannel ? &torqueChannel->getRawValuesForWrite() : nullptr;
            QList<double>* loss = lossChannel ? &lossChannel->getRawValuesForWrite() : nullptr;
            QList<double>* power = powerChannel ? &powerChannel->getRawValuesForWrite() : nullptr;
            const bool computed = job.source.acceleration != nullptr;
            const QList<double> brake = *job.brake;
            const QList<double> speed = computed ? *job.source.speed : QList<double>();
            const QList<double> acceleration = computed ? *job.source.acceleration : QList<double>();
            run.computeIfReadInPass(
                {torqueChannel, lossChannel, powerChannel},
                [=, n = job.length, inertia = job.inertia, lossModel = job.loss, loadFactor = job.loadFactor] {
                    QList<QList<double>*> outputs;
                    for (QList<double>* list : {torque, loss, power})
                        if (list)
                            outputs.append(list);
                    if (!computed) {
                        // No source: zeros as long as the brake torque, like the other outputs.
                        Recalculation::allocateSamples(outputs, n);
                        return;
                    }
                    Recalculation::allocateSamplesForOverwrite(outputs, n);
                    double* torqueOut = torque ? torque->data() : nullptr;
                    double* lossOut = loss ? loss->data() : nullptr;
                    double* powerOut = power ? power->data() : nullptr;
                    Recalculation::forEachChunk(n, [&](qsizetype begin, qsizetype end) {
                        for (qsizetype j = begin; j < end; ++j) {
                            const RollerTerms_t t = rollerTerms(speed.at(j), acceleration.at(j), brake.at(j), inertia,
                                                                lossModel, loadFactor);
                            if (torqueOut)
                                torqueOut[j] = t.inertialTorque;
                            if (lossOut)
                                lossOut[j] = t.power - t.shaftPower;
                            if (powerOut)
                                powerOut[j] = t.power;
                        }
                    });
                });
        }
    }

    // The roller whose road speed a roller's slip compares with its own; -1: it has no slip.
    int supportOf(int r) const
    {
        const int support = run.getDynoSetting(IdSupportRoller, r, 0).toInt() - 1;
        // A roller over itself has no slip, even where its speed is unknown.
        if (support < 0 || support >= rollers || support == r || !roadSpeeds.value(r) || !roadSpeeds.value(support))
            return -1;
        return support;
    }

    bool hasSlip(int r) const { return supportOf(r) >= 0; }

    // Second pass: every roller's road speed exists now. Its slip lists made side by side.
    void planSlipJobs()
    {
        static const QList<double> noPower;
        for (int r = 0; r < rollers; ++r) {
            VectorChannel* powerChannel = powers.value(r);
            SlipJob_t job;
            // A power left for later is as long as the roller's other lists.
            job.power = powerChannel && !jobs.at(r).leavesPower ? &powerChannel->getRawValues() : &noPower;
            job.length = powerChannel ? jobs.at(r).length : 0;
            job.slip = &valuesOf(slips.value(r), r, 6);
            job.slipLoss = &valuesOf(slipLosses.value(r), r, 7);
            const int support = supportOf(r);
            job.own = support >= 0 ? &roadSpeeds.value(r)->getRawValues() : nullptr;
            job.other = support >= 0 ? &roadSpeeds.value(support)->getRawValues() : nullptr;
            slipJobs.append(job);
        }
        QList<Allocation_t> slipAllocations;
        for (const SlipJob_t& job : std::as_const(slipJobs)) {
            if (job.own) {
                slipAllocations += {{job.slip, job.length, false}, {job.slipLoss, job.length, false}};
                continue;
            }
            // A roller without a support roller has no slip: zeros, never written.
            Recalculation::shareZeros(*job.slip, job.length);
            Recalculation::shareZeros(*job.slipLoss, job.length);
        }
        allocateAll(slipAllocations);
    }

    // Each roller's slip on its own lists, side by side.
    void runSlipLoops()
    {
        const double slipFactor = run.getDynoSettingDouble(IdLossFromSlipFactor, 0, 0.0);
        struct SlipLoop_t
        {
            const SlipJob_t* job;
            double* slip;
            double* slipLoss;
        };
        QList<SlipLoop_t> slipLoops;
        QList<qsizetype> slipLengths;
        for (const SlipJob_t& job : std::as_const(slipJobs)) {
            if (!job.own)
                continue;
            slipLoops.append({&job, job.slip->data(), job.slipLoss->data()});
            slipLengths.append(job.power->size());
        }
        Recalculation::forEachChunkOf(slipLengths,
                                      [&slipLoops, slipFactor](qsizetype item, qsizetype begin, qsizetype end) {
                                          constexpr double nan = std::numeric_limits<double>::quiet_NaN();
                                          const SlipLoop_t& loop = slipLoops.at(item);
                                          const QList<double>& power = *loop.job->power;
                                          const QList<double>& own = *loop.job->own;
                                          const QList<double>& other = *loop.job->other;
                                          for (qsizetype j = begin; j < end; ++j) {
                                              const double v = j < own.size() ? own.at(j) : nan;
                                              // Samples beyond the support roller's channel have no speed.
                                              const double d = (j < other.size() ? other.at(j) : nan) - v;
                                              const double s = v > 1.0 ? d / v : d;
                                              loop.slip[j] = s;
                                              const double p = power.at(j);
                                              if (p > 0 && s > 0)
                                                  loop.slipLoss[j] = s * p * slipFactor;
                                              else if (p < 0 && s < 0)
                                                  loop.slipLoss[j] = slipFactor * s * (-p);
                                          }
                                      });
    }

    RunData& run;
    const int rollers;
    std::vector<QList<double>> scratch;
    QList<VectorChannel*> speeds;
    QList<VectorChannel*> accelerations;
    QList<VectorChannel*> roadSpeeds;
    QList<VectorChannel*> powers;
    QList<VectorChannel*> inertialTorques;
    QList<VectorChannel*> internalLosses;
    QList<VectorChannel*> slips;
    QList<VectorChannel*> slipLosses;
    // The jobs' sources may point into it.
    MechanicsSharedVpPair_t shared;
    QList<RollerJob_t> jobs;
    QList<SlipJob_t> slipJobs;
};

} // namespace

namespace Recalculation {

int computeMechanics(RunData& run)
{
    return MechanicsPass(run).compute();
}

} // namespace Recalculation
