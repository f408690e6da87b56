/*
 * Builds dyno recordings of a full-load pull followed by a free coast-down, and the peak figures
 * that belong to them. Pulse periods, load cell torques, peaks and the pull's share of the
 * distance are all sampled from exampleAt(), so they agree with each other; the coast-down behind
 * it is integrated once per run and cached. spec() starts from RecalcRunWriter::rollerPull(),
 * replaces what differs and leaves the run information to a callback that runs while the file is
 * written. analyse() writes and recalculates such a run; its figures can be passed to a second
 * spec() call, where they take the place of the writer's own sums.
 */
#include "ExampleRunWriter.h"

#include "runs/RunData.h"
#include "runs/RunFieldCatalogue.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ExampleRunWriter {

namespace {

// Ticks per second of the pulse periods. It must equal the "freqInputClockFrequency" of 32000000
// that RecalcRunWriter::write() stores, or the speeds read back are scaled.
constexpr double clock = 32e6;
// Speed at the lift-off, 200 km/h. With topRpm it has to match both the end of rollerPullAt() and
// EngineSpeedRatio, or speed jumps where the coast-down takes over.
constexpr double topSpeed = 200.0 / 3.6;
constexpr double topRpm = 7000.0;
// The coast-down's road speed is integrated on this step (s).
constexpr double coastStep = 1e-3;
// Matches the 500 Hz that RecalcRunWriter::write() gives the "loadCellV2" frames, so frame j lies
// at j / 500 s.
constexpr double sampleRate = 500.0;

// Newtons at the roller's surface for v in m/s.
double lossForce(const ExampleRun_t& run, double v)
{
    return run.f0 + run.f1 * v + run.f2 * v * v;
}

// Road speed every coastStep from the end of the pull, the roller and the car's
// wheels slowing down freely: J / r^2 · dv/dt = -F(v).
const QList<double>& coastSpeeds(const ExampleRun_t& run)
{
    // Keyed by the run's address, not by its contents: a run has to keep its place and its loss
    // coefficients once it has been used here. The returned reference points into the hash, so it
    // should not be held across a call for another run.
    static QHash<const ExampleRun_t*, QList<double>> cache;
    auto it = cache.find(&run);
    if (it != cache.end())
        return *it;
    // The roller's inertia as a mass moving at its surface: 6 / 0.25² = 96 kg.
    const double mass = RollerInertia / (RollerRadius * RollerRadius);
    const auto dv = [&](double v) { return -lossForce(run, v) / mass; };
    QList<double> speeds = {topSpeed};
    double v = topSpeed;
    // The last entry is the first speed at or below CoastEndSpeed. The limit on the size ends the
    // loop when the loss force is too small to slow the roller, at about 1000 s of coasting.
    while (v > CoastEndSpeed && speeds.size() < 1000000) {
        // One classical fourth-order Runge-Kutta step; the force depends on speed alone, so time
        // does not enter.
        const double k1 = dv(v);
        const double k2 = dv(v + 0.5 * coastStep * k1);
        const double k3 = dv(v + 0.5 * coastStep * k2);
        const double k4 = dv(v + coastStep * k3);
        v += coastStep / 6.0 * (k1 + 2.0 * k2 + 2.0 * k3 + k4);
        speeds.append(v);
    }
    return *cache.insert(&run, speeds);
}

// Linear interpolation between the integrated speeds, with t counted from the lift-off: 0.0025 s
// gives x = 2.5, halfway between entries 2 and 3. Times outside the coast-down take its first or
// last speed.
double coastSpeedAt(const ExampleRun_t& run, double t)
{
    const QList<double>& speeds = coastSpeeds(run);
    const double x = qBound(0.0, t / coastStep, double(speeds.size() - 1));
    // Keeps i + 1 inside the list; at the very end f becomes 1 and the last speed results. The
    // list has at least two entries because topSpeed lies above CoastEndSpeed.
    const qsizetype i = qMin(qsizetype(x), speeds.size() - 2);
    const double f = x - double(i);
    return speeds.at(i) * (1.0 - f) + speeds.at(i + 1) * f;
}

// Steps from pulse to pulse, each period taken from the speed at its start. An engine at 2000 rpm
// with 2 pulses per rotation gives 66.7 Hz, so 480000 ticks, and t moves on by 15 ms. The speed
// must stay above zero for the division, which holds because the coast-down ends at CoastEndSpeed.
// The pulses run 0.1 s past the end so that they cover the whole run.
QList<quint32> pulses(const ExampleRun_t& run, double seconds, double pulsesPerRotation, bool engine)
{
    QList<quint32> records = {0};
    double t = 0.0;
    while (t < seconds + 0.1) {
        const RecalcRunWriter::PullPoint_t p = exampleAt(run, t);
        const double omega = engine ? p.engineSpeed : p.roadSpeed / RollerRadius;
        const double frequency = omega * pulsesPerRotation / (2.0 * std::numbers::pi);
        const quint32 ticks = quint32(std::lround(clock / frequency));
        records.append(ticks);
        t += ticks / clock;
    }
    return records;
}

// Roller acceleration (rad/s^2) at t.
double rollerAcceleration(const ExampleRun_t& run, double t)
{
    // Central difference over 1 ms to either side, which needs no separate formula for the pull
    // and the coast-down.
    constexpr double h = 1e-3;
    return (exampleAt(run, t + h).roadSpeed - exampleAt(run, t - h).roadSpeed) / (2.0 * h) / RollerRadius;
}

} // namespace

const QList<ExampleRun_t>& defaultRuns()
{
    // Static, so each run keeps the address under which coastSpeeds() caches it. The numbers
    // follow the order of ExampleRun_t: the first run has 150 kW, 25 °C, 99000 Pa, 40 % and the
    // loss force 60 + 1.5·v + 0.12·v².
    static const QList<ExampleRun_t> runs = {
        {"example_pull_1.h5", "Example pull 1", 150e3, 25.0, 99000.0, 40.0, 60.0, 1.5, 0.12},
        {"example_pull_2.h5", "Example pull 2", 146e3, 27.5, 98600.0, 45.0, 75.0, 1.2, 0.14},
        {"example_pull_3.h5", "Example pull 3", 154e3, 22.0, 99500.0, 35.0, 50.0, 2.0, 0.10},
    };
    return runs;
}

// For the first default run at 200 km/h (55.56 m/s) the force is about 514 N and the power about
// 28.5 kW.
double lossPowerAt(const ExampleRun_t& run, double v)
{
    return lossForce(run, v) * v;
}

QList<double> lossModel(const ExampleRun_t& run)
{
    // Multiplying the force by v raises each power by one, so f0 becomes the coefficient of v, and
    // the constant and fourth-order terms are zero.
    return {0.0, run.f0, run.f1, run.f2, 0.0};
}

double coastSeconds(const ExampleRun_t& run)
{
    // One less than the number of speeds, as the first one is the lift-off itself.
    return double(coastSpeeds(run).size() - 1) * coastStep;
}

double distance(const ExampleRun_t& run)
{
    // The trapezoids of the coast-down's own steps, and as fine ones over the pull.
    const int pullSteps = int(std::lround(PullSeconds / coastStep));
    double metres = 0.0;
    for (int i = 0; i < pullSteps; ++i)
        metres += 0.5 * coastStep
            * (exampleAt(run, i * coastStep).roadSpeed + exampleAt(run, (i + 1) * coastStep).roadSpeed);
    // The first entry equals the road speed at the end of the pull, so the two sums join without a
    // gap or an overlap.
    const QList<double>& speeds = coastSpeeds(run);
    for (qsizetype i = 0; i + 1 < speeds.size(); ++i)
        metres += 0.5 * coastStep * (speeds.at(i) + speeds.at(i + 1));
    return metres;
}

// The pull's road speed is derived from the engine speed, not taken from rollerPullAt(), whose 30
// to 200 km/h is not proportional to its 2000 to 7000 rpm. Here the pull starts at 57.1 km/h and
// ends at 200 km/h, exactly where the coast-down begins.
RecalcRunWriter::PullPoint_t exampleAt(const ExampleRun_t& run, double t)
{
    if (t <= PullSeconds) {
        // The pull's engine speed and power; in one gear the wheels turn with the engine.
        const RecalcRunWriter::PullPoint_t p = RecalcRunWriter::rollerPullAt(t, PullSeconds, run.peakPower);
        return {p.engineSpeed / EngineSpeedRatio * RollerRadius, p.engineSpeed, p.wheelPower};
    }
    // In gear with the clutch in, the engine follows the wheels.
    const double v = coastSpeedAt(run, t - PullSeconds);
    const double rpm = topRpm * v / topSpeed;
    return {v, rpm * 2.0 * std::numbers::pi / 60.0, -lossPowerAt(run, v)};
}

RecalcRunSpec_t spec(const ExampleRun_t& run, qint64 created, const std::optional<Analysed_t>& analysed)
{
    const double seconds = PullSeconds + coastSeconds(run);
    // The pull's settings (rollers, inputs, load cell, engine speed source).
    RecalcRunSpec_t s = RecalcRunWriter::rollerPull(PullSeconds, run.peakPower);
    s.runLength = seconds;
    s.creationTimestamp = created;
    // Input 0 counts the roller with 60 pulses per rotation, input 2 the engine with 2, as the
    // settings from rollerPull() say.
    s.freq[0] = pulses(run, seconds, 60.0, false);
    s.freq[2] = pulses(run, seconds, 2.0, true);
    // The brake holds what the wheels push beyond accelerating the roller; it is off
    // while coasting, so the load cell reads nothing there.
    s.loadCellV2.resize(qsizetype(seconds * sampleRate) + 1);
    for (qsizetype j = 0; j < s.loadCellV2.size(); ++j) {
        const double t = j / sampleRate;
        float torque = 0.0f;
        if (t <= PullSeconds) {
            const RecalcRunWriter::PullPoint_t p = exampleAt(run, t);
            const double omega = p.roadSpeed / RollerRadius;
            // Torque of the wheels less the torque that speeds up the roller, never negative. In
            // the first default run at 14 s, 150 kW at 174.6 rad/s is 859 N m, of which 48 N m
            // accelerate the roller, leaving 811 N m.
            torque = float(qMax(0.0, p.wheelPower / omega - RollerInertia * rollerAcceleration(run, t)));
        }
        s.loadCellV2[j] = loadCellFrameV2_t{{torque, 0, 0, 0}};
    }
    // The second record lies one second past the end, so the two enclose the whole run.
    s.ambient
        = {RecalcRunWriter::ambientRecord(run.pressure, run.celsius, run.humidity, 0),
           RecalcRunWriter::ambientRecord(run.pressure, run.celsius, run.humidity, quint32(seconds * 1000) + 1000)};
    // rollerPull() already lists these keys with zeros, so they are changed in place; this loop
    // would not add a missing one.
    for (auto& setting : s.settings) {
        if (setting.first == "inertia_0")
            setting.second = RollerInertia;
        else if (setting.first == "lossModel")
            setting.second = QVariant::fromValue(lossModel(run));
    }
    // rollerPull() does not list this key; write() puts the value over its own default of 0.
    s.settings.append({"loadCell_0_direction", 1});
    for (auto& setting : s.settings)
        if (setting.first == "engineSpeedRatio")
            setting.second = EngineSpeedRatio;

    // What the recording leaves in the run information at its end: the pull up to
    // shortly before the lift-off is the selection, its peaks from the power measured
    // on the wheels and the dyno's loss model; the distance is the whole run's.
    struct Peak_t
    {
        double value = 0.0;
        double rpm = 0.0;
        void take(double v, double n)
        {
            // The first of equal values wins, and the speed is always the one that belongs to the
            // kept value. Without a positive value both stay 0.
            if (v > value) {
                value = v;
                rpm = n;
            }
        }
    };
    Peak_t enginePower, engineTorque, wheelPower, lossPower;
    double peakRoad = 0.0;
    double peakEngine = 0.0;
    // Samples 0 to 9750, both ends included.
    for (int j = int(std::lround(SelectionStart * sampleRate)); j <= int(std::lround(SelectionEnd * sampleRate)); ++j) {
        const double t = j / sampleRate;
        const RecalcRunWriter::PullPoint_t p = exampleAt(run, t);
        const double omega = p.roadSpeed / RollerRadius;
        // Equals the load cell's power plus the accelerating power: where the torque above is cut
        // off at zero, only the roller's acceleration is left to measure.
        const double measured = qMax(p.wheelPower, RollerInertia * rollerAcceleration(run, t) * omega);
        const double loss = lossPowerAt(run, p.roadSpeed);
        // Engine speeds in rad/s, as every stored figure is in SI units.
        const double rpm = p.engineSpeed;
        enginePower.take(measured + loss, rpm);
        engineTorque.take((measured + loss) / p.engineSpeed, rpm);
        wheelPower.take(measured, rpm);
        lossPower.take(loss, rpm);
        peakRoad = qMax(peakRoad, p.roadSpeed);
        peakEngine = qMax(peakEngine, p.engineSpeed);
    }
    QList<QPair<RunListFieldId, QVariant>> info = {
        {RunField_selectionStart, SelectionStart},
        {RunField_selectionEnd, SelectionEnd},
        {RunField_selectionLength, SelectionEnd - SelectionStart},
        {RunField_measuredEnginePower, enginePower.value},
        {RunField_measuredEnginePowerRPM, enginePower.rpm},
        {RunField_measuredEngineTorque, engineTorque.value},
        {RunField_measuredEngineTorqueRPM, engineTorque.rpm},
        {RunField_measuredWheelPower, wheelPower.value},
        {RunField_measuredWheelPowerRPM, wheelPower.rpm},
        {RunField_peakLossPower, lossPower.value},
        {RunField_peakLossPowerRPM, lossPower.rpm},
        {RunField_peakRoadSpeed, peakRoad},
        {RunField_peakEngineSpeed, peakEngine},
        {RunField_distance, distance(run)},
        {RunField_ambientTemperature, run.celsius + 273.15},
        {RunField_ambientPressure, run.pressure},
        {RunField_ambientHumidity, run.humidity / 100.0},
        {RunField_enginePowerCorrectionValue, 0.0},
        {RunField_enginePowerCorrectionStandard, 0},
    };
    // Analysed figures replace the sums of the same field and add the fields not listed above;
    // fields the analysis does not return keep the writer's value.
    if (analysed) {
        for (const auto& [field, value] : analysed->runInfo) {
            const auto same = [field](const QPair<RunListFieldId, QVariant>& f) { return f.first == field; };
            const auto it = std::find_if(info.begin(), info.end(), same);
            if (it != info.end())
                it->second = value;
            else
                info.append({field, value});
        }
    }
    const QByteArray name = run.name;
    // Captures copies, because write() calls this after spec() has returned and its locals are
    // gone.
    s.extra = [=](RunFileFixture& f) {
        f.writeText("/runInfo", "name", name);
        f.writeText("/runInfo", "comment", "Full-load pull with coast-down, written by varnix-example-run");
        for (const auto& [field, value] : info) {
            // The catalogue supplies the key and the stored type. Fields without an entry and
            // invalid values are left out of the file.
            const FieldCatalogueEntry_t* entry = RunFieldCatalogue::runField(field);
            if (!entry || !value.isValid())
                continue;
            if (entry->dataType == SQLiteDataType::Real)
                f.writeDouble("/runInfo", entry->key, value.toDouble());
            else
                f.writeInt32("/runInfo", entry->key, value.toInt());
        }
    };
    return s;
}

const QList<RunListFieldId>& analysedFields()
{
    static const QList<RunListFieldId> fields = [] {
        // From the engine speed's source to the peak engine speed, every field is computed.
        QList<RunListFieldId> computed;
        // Relies on the enum's numbering: a field inserted between these two becomes one of the
        // analysed fields.
        for (int id = RunField_engineSpeedSource; id <= RunField_peakEngineSpeed; ++id)
            computed.append(RunListFieldId(id));
        return computed + QList<RunListFieldId>{RunField_selectionStart, RunField_selectionEnd,
                                                RunField_peakLossPower,  RunField_peakLossPowerRPM,
                                                RunField_distance,       RunField_selectionLength};
    }();
    return fields;
}

std::optional<Analysed_t> analyse(const ExampleRun_t& run, qint64 created, const QString& scratchFile)
{
    std::optional<Analysed_t> found;
    {
        // The spec is built without analysed figures, as they are what this call is to find. The
        // block ends the life of the RunData before the scratch file is removed.
        std::unique_ptr<RunData> data = RecalcRunWriter::writeAndLoad(scratchFile, spec(run, created));
        if (data && data->recalculate(false) == 0) {
            found.emplace();
            for (RunListFieldId field : analysedFields())
                found->runInfo.append({field, data->getRunInfo(field)});
        }
    }
    // Runs on failure too, so no scratch file is left behind for the next run.
    QFile::remove(scratchFile);
    return found;
}

QString runProgram(const QStringList& paths)
{
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/varnix-example-run");
    if (!QFileInfo(program).isExecutable())
        return program + QStringLiteral(" is missing: build the target varnix-example-run");
    QProcess writer;
    writer.start(program, paths);
    // Each run is analysed before it is written: a loaded machine takes a while.
    if (!writer.waitForFinished(180000)) {
        writer.kill();
        // Waits for the killed process to end before the QProcess is destroyed.
        writer.waitForFinished();
        return QStringLiteral("varnix-example-run did not finish");
    }
    // The exit status comes first, as the exit code means something only after a normal exit.
    if (writer.exitStatus() != QProcess::NormalExit || writer.exitCode() != 0)
        return QStringLiteral("varnix-example-run failed (%1): %2")
            .arg(writer.exitCode())
            .arg(QString::fromLocal8Bit(writer.readAllStandardError()));
    return QString();
}

} // namespace ExampleRunWriter
