// Writes example runs for a new user: full-load pulls on a single-roller dyno
// (device code 1) with their coast-down, three by default with slightly
// different ambient air and peak power, into the runs folder of the data
// directory (~/.varnix/runs). File names on the command line replace the
// default names. The product never writes run files; this program does, from
// the writer the tests use.

#include "RecalcRunWriter.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QTextStream>

#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <numbers>

namespace {

struct ExampleRun_t
{
    const char* fileName;
    const char* name;
    double peakPower; // W on the wheels
    double celsius;
    double pressure; // Pa
    double humidity; // %
};

constexpr ExampleRun_t defaultRuns[] = {
    {"example_pull_1.h5", "Example pull 1", 150e3, 25.0, 99000.0, 40.0},
    {"example_pull_2.h5", "Example pull 2", 146e3, 27.5, 98600.0, 45.0},
    {"example_pull_3.h5", "Example pull 3", 154e3, 22.0, 99500.0, 35.0},
};

constexpr double pullSeconds = 20.0;
constexpr double coastSeconds = 10.0;
constexpr double clock = 32e6;
constexpr double rollerRadius = 0.25;

// Speeds and wheel power at t: the pull of the test writer, then a coast-down
// from 200 back to 30 km/h with the rolling and air losses of the car on the roller.
RecalcRunWriter::PullPoint_t exampleAt(double t, double peakPower)
{
    if (t <= pullSeconds)
        return RecalcRunWriter::rollerPullAt(t, pullSeconds, peakPower);
    const double x = qBound(0.0, (t - pullSeconds) / coastSeconds, 1.0);
    const double v = (200.0 - 170.0 * x) / 3.6;
    const double rpm = 7000.0 - 5000.0 * x;
    const double share = v / (200.0 / 3.6);
    const double loss = 2000.0 + 18000.0 * share * share * share;
    return {v, rpm * 2.0 * std::numbers::pi / 60.0, -loss};
}

QList<quint32> examplePulses(double seconds, double peakPower, double pulsesPerRotation, bool engine)
{
    QList<quint32> records = {0};
    double t = 0.0;
    while (t < seconds + 0.1) {
        const RecalcRunWriter::PullPoint_t p = exampleAt(t, peakPower);
        const double omega = engine ? p.engineSpeed : p.roadSpeed / rollerRadius;
        const double frequency = omega * pulsesPerRotation / (2.0 * std::numbers::pi);
        const quint32 ticks = quint32(std::lround(clock / frequency));
        records.append(ticks);
        t += ticks / clock;
    }
    return records;
}

RecalcRunSpec_t exampleSpec(const ExampleRun_t& run, qint64 created)
{
    const double seconds = pullSeconds + coastSeconds;
    // The pull's settings (rollers, inputs, load cell, engine speed source).
    RecalcRunSpec_t spec = RecalcRunWriter::rollerPull(pullSeconds, run.peakPower);
    spec.runLength = seconds;
    spec.creationTimestamp = created;
    spec.freq[0] = examplePulses(seconds, run.peakPower, 60.0, false);
    spec.freq[2] = examplePulses(seconds, run.peakPower, 2.0, true);
    spec.loadCellV2.resize(qsizetype(seconds * 500) + 1);
    for (qsizetype j = 0; j < spec.loadCellV2.size(); ++j) {
        const RecalcRunWriter::PullPoint_t p = exampleAt(j / 500.0, run.peakPower);
        spec.loadCellV2[j] = loadCellFrameV2_t{{float(p.wheelPower / (p.roadSpeed / rollerRadius)), 0, 0, 0}};
    }
    spec.ambient
        = {RecalcRunWriter::ambientRecord(run.pressure, run.celsius, run.humidity, 0),
           RecalcRunWriter::ambientRecord(run.pressure, run.celsius, run.humidity, quint32(seconds * 1000) + 1000)};
    const QByteArray name = run.name;
    spec.extra = [name](RunFileFixture& f) {
        f.writeText("/runInfo", "name", name);
        f.writeText("/runInfo", "comment", "Full-load pull with coast-down, written by varnix-example-run");
    };
    return spec;
}

// Writes next to the target and renames over it, so a reader never sees half a file.
bool writeAtomically(const QString& path, const RecalcRunSpec_t& spec, QString& error)
{
    const QFileInfo target(path);
    if (!QDir().mkpath(target.absolutePath())) {
        error = QStringLiteral("cannot create the folder %1").arg(target.absolutePath());
        return false;
    }
    QString temporaryPath;
    {
        QTemporaryFile temporary(target.absoluteFilePath() + QStringLiteral(".XXXXXX"));
        temporary.setAutoRemove(false);
        if (!temporary.open()) {
            error
                = QStringLiteral("cannot create a file in %1: %2").arg(target.absolutePath(), temporary.errorString());
            return false;
        }
        temporaryPath = temporary.fileName();
    }
    if (!RecalcRunWriter::write(temporaryPath, spec)) {
        QFile::remove(temporaryPath);
        error = QStringLiteral("cannot write the run file");
        return false;
    }
    if (std::rename(QFile::encodeName(temporaryPath).constData(),
                    QFile::encodeName(target.absoluteFilePath()).constData())
        != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(temporaryPath);
        error = QStringLiteral("cannot replace the file: %1").arg(reason);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("varnix-example-run"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes three example runs (20-second full-load pulls with coast-down on a single-roller dyno) into "
        "~/.varnix/runs, or into the files named."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("Up to three run files to write."),
                                 QStringLiteral("[file1.h5 [file2.h5 [file3.h5]]]"));
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList names = parser.positionalArguments();
    if (names.size() > int(std::size(defaultRuns))) {
        err << "varnix-example-run: at most " << std::size(defaultRuns) << " files\n";
        return 2;
    }
    const QDir runsDir(QDir::home().filePath(QStringLiteral(".varnix/runs")));
    const int count = names.isEmpty() ? int(std::size(defaultRuns)) : int(names.size());
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    int failed = 0;
    for (int i = 0; i < count; ++i) {
        const ExampleRun_t& run = defaultRuns[i];
        const QString path = names.isEmpty() ? runsDir.filePath(QString::fromLatin1(run.fileName)) : names.at(i);
        QString error;
        // A minute apart, in the order written.
        if (writeAtomically(path, exampleSpec(run, now - (count - i) * 60000LL), error)) {
            out << QFileInfo(path).absoluteFilePath() << '\n';
        } else {
            err << "varnix-example-run: " << path << ": " << error << '\n';
            ++failed;
        }
    }
    return failed ? 1 : 0;
}
