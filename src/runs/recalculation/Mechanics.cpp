#include "runs/recalculation/Mechanics.h"

#include "channels/ChannelId.h"
#include "lib/fitting/LossModelValue.h"
#include "lib/signal/ZeroPhaseLowPass.h"
#include "runs/RunData.h"
#include "runs/VectorChannel.h"

#include <QDebug>

#include <limits>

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

} // namespace

namespace Recalculation {

int computeMechanics(RunData& run)
{
    int rollers = qMax(0, run.getDeviceProfile().rollers);
    if (rollers > MechanicsMaxRollers) {
        qDebug().noquote() << Q_FUNC_INFO << "Only the first" << MechanicsMaxRollers << "of" << rollers
                           << "rollers are computed";
        rollers = MechanicsMaxRollers;
    }
    VectorChannel* time = run.getTimeChannel();
    const auto create = [&](ChannelId id) { return run.createVectorChannels(int(id), rollers, 0, time); };
    const QList<VectorChannel*> speeds = create(ChannelId::rollerRotationalSpeed);
    const QList<VectorChannel*> accelerations = create(ChannelId::rollerRotationalAcceleration);
    const QList<VectorChannel*> roadSpeeds = create(ChannelId::rollerSpeed);
    const QList<VectorChannel*> powers = create(ChannelId::rollerPower);
    const QList<VectorChannel*> inertialTorques = create(ChannelId::rollerInertialTorque);
    const QList<VectorChannel*> internalLosses = create(ChannelId::rollerInternalLoss);
    const QList<VectorChannel*> slips = create(ChannelId::rollerSlip);
    const QList<VectorChannel*> slipLosses = create(ChannelId::rollerSlipLoss);

    // A missing channel (no live channel to copy a setup from) is written into a scratch list.
    QList<double> scratch;
    const auto valuesOf = [&scratch](VectorChannel* channel) -> QList<double>& {
        return channel ? channel->getRawValuesForWrite() : scratch;
    };

    MechanicsSharedVpPair_t shared;
    for (int r = 0; r < rollers; ++r) {
        VectorChannel* brakeChannel = run.getVectorChannel(ChannelId::rollerBrakesTorque, r);
        static const QList<double> noTorque;
        const QList<double>& brake = brakeChannel ? brakeChannel->getRawValues() : noTorque;
        const double radius = run.getRollerRadius(r);
        const double inertia = run.getRollerInertia(r);
        const MechanicsSource_t source = mechanicsSource(run, r, shared);

        QList<double>* outputs[6] = {&valuesOf(speeds.value(r)),     &valuesOf(accelerations.value(r)),
                                     &valuesOf(roadSpeeds.value(r)), &valuesOf(inertialTorques.value(r)),
                                     &valuesOf(powers.value(r)),     &valuesOf(internalLosses.value(r))};
        if (!source.acceleration) {
            for (QList<double>* out : outputs)
                out->fill(0.0, brake.size());
            continue;
        }
        const QList<double> loss = toDoubleList(run.getDynoSetting(IdRollerInternalLossModel, r));
        const double loadFactor = run.getDynoSettingDouble(IdRollerInternalLossFromLoadFactor, r, 0.0);
        const qsizetype n = qMin(qMin(brake.size(), source.acceleration->size()), source.speed->size());
        for (QList<double>* out : outputs)
            out->fill(0.0, n);
        QList<double>& omegaOut = *outputs[0];
        QList<double>& alphaOut = *outputs[1];
        QList<double>& roadOut = *outputs[2];
        QList<double>& inertialOut = *outputs[3];
        QList<double>& powerOut = *outputs[4];
        QList<double>& internalOut = *outputs[5];
        for (qsizetype j = 0; j < n; ++j) {
            const double omega = source.speed->at(j);
            const double alpha = source.acceleration->at(j);
            const double inertialTorque = inertia * alpha;
            const double shaftPower = omega * (inertialTorque + brake.at(j));
            const double power = (shaftPower + lossModelValue(loss, omega)) * (1.0 + loadFactor);
            omegaOut[j] = omega;
            alphaOut[j] = alpha;
            roadOut[j] = radius * omega;
            inertialOut[j] = inertialTorque;
            powerOut[j] = power;
            internalOut[j] = power - shaftPower;
        }
    }

    // Second pass: every roller's road speed exists now.
    const double slipFactor = run.getDynoSettingDouble(IdLossFromSlipFactor, 0, 0.0);
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    for (int r = 0; r < rollers; ++r) {
        VectorChannel* powerChannel = powers.value(r);
        const QList<double> power = powerChannel ? powerChannel->getRawValues() : QList<double>();
        const qsizetype n = power.size();
        QList<double>& slip = valuesOf(slips.value(r));
        slip.fill(0.0, n);
        QList<double>& slipLoss = valuesOf(slipLosses.value(r));
        slipLoss.fill(0.0, n);
        const int support = run.getDynoSetting(IdSupportRoller, r, 0).toInt() - 1;
        // A roller over itself has no slip, even where its speed is unknown.
        if (support < 0 || support >= rollers || support == r || !roadSpeeds.value(r) || !roadSpeeds.value(support))
            continue;
        const QList<double>& own = roadSpeeds.value(r)->getRawValues();
        const QList<double>& other = roadSpeeds.value(support)->getRawValues();
        for (qsizetype j = 0; j < n; ++j) {
            const double v = j < own.size() ? own.at(j) : nan;
            // Samples beyond the support roller's channel have no speed.
            const double d = (j < other.size() ? other.at(j) : nan) - v;
            const double s = v > 1.0 ? d / v : d;
            slip[j] = s;
            const double p = power.at(j);
            if (p > 0 && s > 0)
                slipLoss[j] = s * p * slipFactor;
            else if (p < 0 && s < 0)
                slipLoss[j] = slipFactor * s * (-p);
        }
    }
    return 0;
}

} // namespace Recalculation
