#pragma once
// Runs of the two roller inertia experiments on roller 1 (radius 0.25 m) of a
// single-roller dyno, written from their physics with a speed loss
// P(v) = c1·v + c2·v² (W, v in m/s) and g = 9.8 m/s²:
// - falling mass: the roller turns at omega0 until the mass m on its rope is
//   released; then (J + m r²) dω/dt = m g r - P(v)/ω, the load cell reads 0;
// - hard braking: the roller turns at omega0 until the brake holds a torque T;
//   then J dω/dt = -T - P(v)/ω until omegaEnd, where the brake lets go.
// The run's "inertia_0" holds the recorded (old) roller inertia, its
// "lossModel" the loss.

#include "RecalcRunWriter.h"

#include <QByteArray>
#include <QList>
#include <QVariant>

namespace InertiaExperimentWriter {

inline constexpr double RollerRadius = 0.25;
inline constexpr double G = 9.8;

struct FallingMass_t
{
    double inertia = 2.0;         // the roller's true inertia, kg m^2
    double recordedInertia = 2.0; // "inertia_0" of the run
    double mass = 20.0;           // kg
    double c1 = 20.0;
    double c2 = 1.0;
    double omega0 = 4.0; // rad/s
    double releaseAt = 0.5;
    double seconds = 6.0;
};

struct HardBraking_t
{
    double totalInertia = 6.0;      // roller and drivetrain, kg m^2
    double rollerInertia = 4.0;     // "inertia_0" of the run
    double drivetrainInertia = 1.0; // project field "drivetrainInertia"
    double brakeTorque = 150.0;     // N m
    double c1 = 0.0;
    double c2 = 0.0;
    double omega0 = 100.0;
    double brakeAt = 1.0;
    double omegaEnd = 10.0;
    double seconds = 6.0;
};

double omegaAt(const FallingMass_t& experiment, double t);
double omegaAt(const HardBraking_t& experiment, double t);
RecalcRunSpec_t fallingMass(const FallingMass_t& experiment);
RecalcRunSpec_t hardBraking(const HardBraking_t& experiment);

// Replaces the value of a setting the spec holds, or adds it.
void setSetting(RecalcRunSpec_t& spec, const QByteArray& key, const QVariant& value);

} // namespace InertiaExperimentWriter
