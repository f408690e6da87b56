/*
 * Turns the equations of motion of two inertia experiments into recordings. The omegaAt()
 * overloads give the roller's speed in closed form through linearResponse(); fallingMass() and
 * hardBraking() sample it into pulse periods and set load cell frames to match. Both start from a
 * rollerPull() spec and replace its roller pulses, load cell and loss settings, while its engine
 * pulses stay as they are.
 */
#include "InertiaExperimentWriter.h"

#include <cmath>
#include <functional>
#include <numbers>

namespace InertiaExperimentWriter {

namespace {

constexpr double clock = 32e6;
constexpr double pulsesPerRotation = 60.0;

// One period record per pulse of input 0, its ticks from the speed at that time.
QList<quint32> rollerPulses(const std::function<double(double)>& omega, double seconds)
{
    QList<quint32> records = {0};
    double t = 0.0;
    while (t < seconds + 0.1) {
        // The speed must be above zero at every t up to 0.1 s past the end, or the period has no
        // value.
        const double frequency = omega(t) * pulsesPerRotation / (2.0 * std::numbers::pi);
        const quint32 ticks = quint32(std::lround(clock / frequency));
        records.append(ticks);
        t += ticks / clock;
    }
    return records;
}

// ω of dω/dt = (a - b ω) / c from omega0 after tau seconds.
double linearResponse(double omega0, double a, double b, double c, double tau)
{
    // Without a speed-dependent loss there is no final speed a / b to approach, and the speed
    // changes linearly.
    if (b == 0.0)
        return omega0 + a / c * tau;
    const double end = a / b;
    return end + (omega0 - end) * std::exp(-b * tau / c);
}

RecalcRunSpec_t experimentSpec(double seconds, double recordedInertia, double c1, double c2)
{
    RecalcRunSpec_t spec = RecalcRunWriter::rollerPull(seconds);
    setSetting(spec, "inertia_0", recordedInertia);
    setSetting(spec, "lossModel", QVariant::fromValue(QList<double>{0.0, c1, c2, 0.0, 0.0}));
    return spec;
}

} // namespace

double omegaAt(const FallingMass_t& e, double t)
{
    if (t < e.releaseAt)
        return e.omega0;
    const double r = RollerRadius;
    // With v = r·ω, P(v)/ω is c1·r + c2·r²·ω: the first part joins a, the second is b. The
    // defaults give a = 49 - 5 = 44, b = 0.0625 and c = 2 + 1.25 = 3.25.
    return linearResponse(e.omega0, e.mass * G * r - r * e.c1, r * r * e.c2, e.inertia + e.mass * r * r,
                          t - e.releaseAt);
}

double omegaAt(const HardBraking_t& e, double t)
{
    if (t < e.brakeAt)
        return e.omega0;
    const double r = RollerRadius;
    const double omega
        = linearResponse(e.omega0, -(e.brakeTorque + r * e.c1), r * r * e.c2, e.totalInertia, t - e.brakeAt);
    // Holds the speed once the brake lets go. The defaults lose 150 / 6 = 25 rad/s each second, so
    // 100 falls to 10 in 3.6 s.
    return qMax(e.omegaEnd, omega);
}

RecalcRunSpec_t fallingMass(const FallingMass_t& e)
{
    RecalcRunSpec_t spec = experimentSpec(e.seconds, e.recordedInertia, e.c1, e.c2);
    spec.freq[0] = rollerPulses([e](double t) { return omegaAt(e, t); }, e.seconds);
    for (loadCellFrameV2_t& frame : spec.loadCellV2)
        frame = loadCellFrameV2_t{{0.0f, 0, 0, 0}};
    return spec;
}

RecalcRunSpec_t hardBraking(const HardBraking_t& e)
{
    RecalcRunSpec_t spec = experimentSpec(e.seconds, e.rollerInertia, e.c1, e.c2);
    spec.freq[0] = rollerPulses([e](double t) { return omegaAt(e, t); }, e.seconds);
    for (qsizetype j = 0; j < spec.loadCellV2.size(); ++j) {
        const double t = j / 500.0;
        // omegaAt() returns exactly omegaEnd after braking, so the strict comparison ends the
        // torque there.
        const bool braking = t >= e.brakeAt && omegaAt(e, t) > e.omegaEnd;
        spec.loadCellV2[j] = loadCellFrameV2_t{{float(braking ? e.brakeTorque : 0.0), 0, 0, 0}};
    }
    spec.projectFields.append({"drivetrainInertia", e.drivetrainInertia});
    return spec;
}

void setSetting(RecalcRunSpec_t& spec, const QByteArray& key, const QVariant& value)
{
    for (auto& setting : spec.settings) {
        if (setting.first == key) {
            setting.second = value;
            return;
        }
    }
    spec.settings.append({key, value});
}

} // namespace InertiaExperimentWriter
