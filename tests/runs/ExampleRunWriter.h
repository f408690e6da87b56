#pragma once
// The example runs a new user opens: full-load pulls on a single-roller dyno
// (device code 1) in one gear, so the engine turns in proportion to the roller,
// followed by a free coast-down, as a recording holds them. The roller has an
// inertia, the coast-down decelerates with a known loss force F0 + F1·v + F2·v²
// (different per run), the load cell measures in its normal direction and the
// run holds the dyno's loss model, F(v)·v. The run information is what the
// program computes from the run, over a selection that ends before the lift-off
// (the filters smear the lift-off over its last few tenths of a second).

#include "RecalcRunWriter.h"

#include "runs/RunFieldCatalogue.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <numbers>
#include <optional>

namespace ExampleRunWriter {

struct ExampleRun_t
{
    const char* fileName;
    const char* name;
    double peakPower; // W on the wheels
    double celsius;
    double pressure; // Pa
    double humidity; // %
    // Loss force on the roller's surface: f0 N, f1 N/(m/s), f2 N/(m/s)^2.
    double f0;
    double f1;
    double f2;
};

inline constexpr double PullSeconds = 20.0;
inline constexpr double RollerRadius = 0.25;
inline constexpr double RollerInertia = 6.0; // kg m^2
// Engine speed per roller speed (rad/s over rad/s): 7000 rpm at 200 km/h, the
// run's "engineSpeedRatio", so the calculated engine speed is the measured one.
inline constexpr double EngineSpeedRatio = 7000.0 / 60.0 * 2.0 * std::numbers::pi / (200.0 / 3.6 / RollerRadius);
// The selection stored in the run (s).
inline constexpr double SelectionStart = 0.0;
inline constexpr double SelectionEnd = PullSeconds - 0.5;
// The coast-down ends at this road speed (m/s).
inline constexpr double CoastEndSpeed = 20.0 / 3.6;

const QList<ExampleRun_t>& defaultRuns();

// Loss power (W) at road speed v (m/s), and its coefficients c0..c4 over v.
double lossPowerAt(const ExampleRun_t& run, double v);
QList<double> lossModel(const ExampleRun_t& run);
// Seconds from the end of the pull until the roller is down to CoastEndSpeed.
double coastSeconds(const ExampleRun_t& run);
// Road speed, engine speed and power on the wheels at t (power < 0 while coasting).
RecalcRunWriter::PullPoint_t exampleAt(const ExampleRun_t& run, double t);
// Metres the roller's surface travels over the whole run, pull and coast-down.
double distance(const ExampleRun_t& run);

// What a fresh program's first analysis stores in the run information: the
// figures it computes itself (peaks and their engine speeds, distance, the air
// at peak power, the engine speed's source and ratio, the selection's length),
// where the writer's own sums differ from it (the analysis leaves out the first
// samples, where the filtered road speed has no value yet, and reads filtered
// channels).
struct Analysed_t
{
    QList<QPair<RunListFieldId, QVariant>> runInfo;
};
// The run fields the first analysis computes.
const QList<RunListFieldId>& analysedFields();

// The run as a recording leaves it; with `analysed`, its run information holds
// those figures.
RecalcRunSpec_t spec(const ExampleRun_t& run, qint64 created, const std::optional<Analysed_t>& analysed = {});
// The run written to `scratchFile` and analysed as the program first analyses
// it (the units, channels and dyno schema must be set up); nothing when it
// could not be written, read or analysed.
std::optional<Analysed_t> analyse(const ExampleRun_t& run, qint64 created, const QString& scratchFile);

// Runs varnix-example-run, built next to the test program, to write the
// default runs into `paths`; what went wrong, empty when it wrote them all.
QString runProgram(const QStringList& paths);

} // namespace ExampleRunWriter
