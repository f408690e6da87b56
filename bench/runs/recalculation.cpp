// Recalculation benchmark: writes runs of 20, 80 and 320 minutes at the
// controller's frame rates with the test run writer and times
// RunData::recalculate at 500 Hz on all cores and on one pool thread, each run
// in a fresh child process (its peak memory is its own): seconds, microseconds
// per sample (target <= 1.5 on one thread), the cost per sample against the
// first run's (target <= 1.25) and the speed-up (target >= 0.5 x cores). Then
// it times lowPassInParallel on one family of 2 x cores instances of the first
// run's channel with one pool thread and with all.
//
// Every pass is measured twice, under the same memory conditions for every
// run length:
// - cold: the first pass of a fresh child that starts after a pause (--pause,
//   6 s). A first pass writes all its lists into fresh memory; on a virtual
//   machine whose host takes back freed memory a few seconds after it was
//   freed, a child started right after the previous one reuses the pages that
//   one freed, but only as many as it freed: back to back, a short run would
//   be measured on recycled pages and a long one mostly on fresh ones. After
//   the pause every child starts on fresh memory.
// - warm: the second pass of a child (the first one untimed), on the pages
//   the first pass freed: what a recalculation of a loaded run costs, and the
//   figure in which the pass's own work, not the memory's, shows.
//
//   bench_runs_recalculation [--minutes 20,80,320] [--pause SECONDS] [--keep]
//   bench_runs_recalculation --recalc FILE [--threads N] [--warm] [--parallel INSTANCES] [--stages] [--checksum]
//                                                                                 (child mode)
//   bench_runs_recalculation --road FILE [--minutes N]   (writes the main road's run, for a profiler)
//
// --stages times every stage of the pass, one line each; --checksum prints a hash of
// every channel's values, to compare two builds, the lists that exist and the channels of zeros. The child also prints the pass's
// processor seconds (all threads) beside its wall time: a pass that gets faster on
// fewer cores may just have moved its work onto the others.

#include "BenchProcessObjects.h"
#include "ChannelListTally.h"
#include "RecalcRunWriter.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "channels/ChannelId.h"
#include "channels/ChannelSetup.h"
#include "runs/RunData.h"
#include "runs/VectorChannel.h"
#include "runs/recalculation/RecalculationStages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

namespace {

// A full-load pull: the roller inputs speed up, the load cells follow.
bool writeBenchRun(const QString& path, double minutes)
{
    const double seconds = minutes * 60.0;
    RecalcRunSpec_t spec;
    spec.runLength = seconds;
    for (int i = 0; i < 5; ++i) {
        QList<quint32> pulses(qsizetype(seconds * 1000));
        for (qsizetype j = 0; j < pulses.size(); ++j)
            pulses[j] = quint32(32000 - (j % 20000)); // 1 to 2.7 kHz
        spec.freq[i] = pulses;
    }
    spec.loadCellV2.resize(qsizetype(seconds * 500));
    for (qsizetype j = 0; j < spec.loadCellV2.size(); ++j)
        for (int c = 0; c < 4; ++c)
            spec.loadCellV2[j].data[c] = float(100 + 50 * std::sin(j * 1e-3 + c));
    for (quint32 ms = 0; ms <= quint32(seconds * 1000) + 1000; ms += 1000)
        spec.ambient.append(RecalcRunWriter::ambientRecord(99000.0, 25.0, 40.0, ms));
    for (int c = 0; c < 4; ++c)
        spec.settings.append({"loadCell_" + QByteArray::number(c) + "_a", 1.0});
    spec.extra = [seconds](RunFileFixture& f) {
        const QList<QPair<const char*, double>> rates
            = {{"accController", 200},      {"speedController", 200}, {"torqueController", 200},
               {"ainController", 200},      {"accControllerSP", 100}, {"speedControllerSP", 100},
               {"torqueControllerSP", 100}, {"ainControllerSP", 100}, {"pidDetailsV2", 500}};
        for (const auto& r : rates) {
            const size_t size = RunFileFixture::frameRecordSize(r.first);
            const hsize_t count = hsize_t(r.second * seconds);
            QByteArray buffer(qsizetype(count * size), '\0');
            for (qsizetype b = 0; b < buffer.size(); ++b)
                buffer[b] = char((b * 7) & 0x3f);
            f.writeFrames(r.first, buffer.constData(), count, 1, quint32(r.second));
        }
    };
    return RecalcRunWriter::write(path, spec);
}

// The road benchmark's pull (bench_mainwindow_mainroad) with the frame kinds it
// does not write itself at the controller's rates.
bool writeRoadBenchRun(const QString& path, double minutes)
{
    return RecalcRunWriter::write(path, RecalcRunWriter::roadPull(minutes * 60.0, 150e3));
}

// Each stage of a first pass, timed alone, in the order RunData::recalculate runs them.
// Returns the pass's seconds.
double timeStages(RunData& run)
{
    double total = 0;
    run.clearVectorChannels();
    for (const RecalculationStage_t& stage : Recalculation::stages()) {
        QElapsedTimer t;
        t.start();
        stage.run(run, false);
        const double s = t.nsecsElapsed() / 1e9;
        total += s;
        std::printf("STAGE %-36s %.4f\n", stage.name, s);
    }
    std::printf("STAGE %-36s %.4f\n", "sum", total);
    return total;
}

// FNV-1a over every channel's key and raw value bits, in registry order: two
// builds that compute the same channels print the same line.
void printChecksum(const RunData& run)
{
    quint64 hash = 1469598103934665603ULL;
    const auto mix = [&hash](const void* data, size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i)
            hash = (hash ^ bytes[i]) * 1099511628211ULL;
    };
    const QList<VectorChannel*> list = run.getVectorChannels();
    qint64 values = 0;
    for (VectorChannel* c : list) {
        const QByteArray key = c->setup ? c->setup->key.toUtf8() : QByteArray();
        mix(key.constData(), size_t(key.size()));
        const QList<double>& v = c->getRawValues();
        mix(v.constData(), size_t(v.size()) * sizeof(double));
        values += v.size();
    }
    std::printf("CHECKSUM %lld channels %lld values %016llx\n", qlonglong(list.size()), qlonglong(values),
                static_cast<unsigned long long>(hash));
    std::printf("LISTS %s\n", qPrintable(ChannelListTally_t::of({const_cast<RunData*>(&run)}).summary()));
    // The channels that hold only zeros, with their list: one list shared by several shows once per channel.
    for (VectorChannel* c : list) {
        const QList<double>& v = c->getRawValues();
        if (!v.isEmpty() && std::all_of(v.cbegin(), v.cend(), [](double x) { return x == 0.0 && !std::signbit(x); }))
            std::printf("ZEROS %s %p\n", c->setup ? qPrintable(c->setup->key) : "?",
                        static_cast<const void*>(v.constData()));
    }
}

double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

int recalcChild(const QString& path, int threads, bool warm, int parallelInstances, bool stages, bool checksum)
{
    RecalcTestSchema schema;
    if (threads > 0)
        QThreadPool::globalInstance()->setMaxThreadCount(threads);
    auto run = std::make_unique<RunData>(path);
    if (run->openFile() || run->loadAllRunData()) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return 1;
    }
    // The peak is counted from before the first pass, warm or not.
    const qint64 baselineKb = TestUtil::procStatusKb("VmRSS");
    if (warm && run->recalculate(false) != 0) {
        std::fprintf(stderr, "recalculation failed\n");
        return 1;
    }
    QElapsedTimer timer;
    const double cpuBefore = processCpuSeconds();
    timer.start();
    const int result = stages ? (timeStages(*run), 0) : run->recalculate(false);
    const double seconds = timer.nsecsElapsed() / 1e9;
    const double cpuSeconds = processCpuSeconds() - cpuBefore;
    const qint64 peakKb = TestUtil::procStatusKb("VmHWM");
    if (result != 0) {
        std::fprintf(stderr, "recalculation failed\n");
        return 1;
    }
    if (checksum)
        printChecksum(*run);
    std::printf("CPU %.6f\n", cpuSeconds);
    double filterSeconds = 0;
    if (parallelInstances > 0) {
        // One family of many instances, filled with noise, filtered at once.
        const int n = run->getSampleCount();
        const QList<VectorChannel*> list
            = run->createVectorChannels(int(ChannelId::loadCellValue), parallelInstances, n, run->getTimeChannel());
        for (VectorChannel* c : list) {
            QList<double>& v = c->getRawValuesForWrite();
            for (int j = 0; j < n; ++j)
                v[j] = std::sin(j * 0.37) + 0.1 * ((j * 7919) % 13);
        }
        QElapsedTimer t;
        t.start();
        run->lowPassInParallel(int(ChannelId::loadCellValue), IdLoadCellFilter);
        filterSeconds = t.nsecsElapsed() / 1e9;
    }
    std::printf("RECALC %d %.6f %lld %.6f\n", run->getSampleCount(), seconds, qlonglong((peakKb - baselineKb) * 1024),
                filterSeconds);
    return 0;
}

struct Figures_t
{
    int samples = 0;
    double seconds = 0;
    qint64 peakBytes = 0;
    double filterSeconds = 0;
};

// A cold child starts after the pause (the memory the previous one freed back
// with the host by then); a warm one times its second pass.
bool runChild(const QString& path, int threads, bool warm, double pauseSeconds, int parallel, Figures_t* out)
{
    if (!warm && pauseSeconds > 0)
        QThread::msleep(quint64(pauseSeconds * 1000));
    QProcess child;
    QStringList args = {QStringLiteral("--recalc"), path, QStringLiteral("--threads"), QString::number(threads)};
    if (warm)
        args << QStringLiteral("--warm");
    if (parallel > 0)
        args << QStringLiteral("--parallel") << QString::number(parallel);
    child.start(QCoreApplication::applicationFilePath(), args);
    if (!child.waitForFinished(-1) || child.exitCode() != 0) {
        std::fprintf(stderr, "child failed: %s\n", child.readAllStandardError().constData());
        return false;
    }
    const QList<QByteArray> f = child.readAllStandardOutput().trimmed().split('\n').last().split(' ');
    if (f.size() != 5 || f.at(0) != "RECALC")
        return false;
    out->samples = f.at(1).toInt();
    out->seconds = f.at(2).toDouble();
    out->peakBytes = f.at(3).toLongLong();
    out->filterSeconds = f.at(4).toDouble();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestUtil::TemporaryHome home;
    BenchProcessObjects objects;
    MySettings::instance().setValue(QStringLiteral("UserSetting/spinBox_settings_resampleFrequency"), 500);
    BenchProcessObjects::initChannels();

    const QStringList args = app.arguments();
    auto option = [&](const char* name) {
        const int at = args.indexOf(QLatin1String(name));
        return at > 0 && at + 1 < args.size() ? args.at(at + 1) : QString();
    };
    if (!option("--recalc").isEmpty())
        return recalcChild(option("--recalc"), option("--threads").toInt(), args.contains(QStringLiteral("--warm")),
                           option("--parallel").toInt(), args.contains(QStringLiteral("--stages")),
                           args.contains(QStringLiteral("--checksum")));
    if (!option("--road").isEmpty()) {
        const double minutes = option("--minutes").isEmpty() ? 20.0 : option("--minutes").toDouble();
        return writeRoadBenchRun(option("--road"), minutes) ? 0 : 1;
    }

    QList<double> minutesList = {20, 80, 320};
    if (!option("--minutes").isEmpty()) {
        minutesList.clear();
        for (const QString& m : option("--minutes").split(QLatin1Char(',')))
            minutesList << m.toDouble();
    }
    const double pause = option("--pause").isEmpty() ? 6.0 : option("--pause").toDouble();
    QTemporaryDir dir;
    dir.setAutoRemove(!args.contains(QStringLiteral("--keep")));
    QTextStream out(stdout);
    const int cores = QThread::idealThreadCount();
    out << "recalculation at 500 Hz, " << cores << " cores; cold: first pass of a child started after a " << pause
        << " s pause, warm: its second pass\n";
    out << "minutes  samples  pass  seconds  us/sample  ratio-to-first  1-thread-s  1-thread-us/sample  "
           "1-thread-ratio  speed-up  peak-MiB\n";
    out.flush();
    // Per sample of the first run: all cores, one thread; cold, warm.
    double firstPerSample[2][2] = {{0, 0}, {0, 0}};
    double firstSpeedUp[2] = {0, 0};
    Figures_t eightThreads[2];
    double eightSpeedUp[2] = {0, 0};
    double firstMinutes = 0;
    QString firstPath;
    for (double minutes : minutesList) {
        const QString path = dir.filePath(QStringLiteral("bench_%1.h5").arg(minutes));
        if (!writeBenchRun(path, minutes)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        if (firstPath.isEmpty()) {
            firstPath = path;
            firstMinutes = minutes;
        }
        for (int warm = 0; warm < 2; ++warm) {
            Figures_t f;
            Figures_t single;
            if (!runChild(path, 0, warm, pause, 0, &f) || !runChild(path, 1, warm, pause, 0, &single))
                return 1;
            const double perSample = f.seconds / f.samples;
            const double singlePerSample = single.seconds / single.samples;
            if (path == firstPath) {
                firstPerSample[warm][0] = perSample;
                firstPerSample[warm][1] = singlePerSample;
                firstSpeedUp[warm] = single.seconds / f.seconds;
                // The long-run figure is taken on 8 threads, whatever the machine has.
                Figures_t eight;
                if (!runChild(path, 8, warm, pause, 0, &eight))
                    return 1;
                eightThreads[warm] = eight;
                eightSpeedUp[warm] = single.seconds / eight.seconds;
            }
            out << minutes << "  " << f.samples << "  " << (warm ? "warm" : "cold") << "  "
                << QString::number(f.seconds, 'f', 3) << "  " << QString::number(perSample * 1e6, 'f', 3) << "  "
                << QString::number(perSample / firstPerSample[warm][0], 'f', 2) << "  "
                << QString::number(single.seconds, 'f', 3) << "  " << QString::number(singlePerSample * 1e6, 'f', 3)
                << "  " << QString::number(singlePerSample / firstPerSample[warm][1], 'f', 2) << "  "
                << QString::number(single.seconds / f.seconds, 'f', 2) << "  "
                << QString::number(f.peakBytes / 1048576.0, 'f', 0) << "\n";
            out.flush();
        }
        if (path != firstPath)
            QFile::remove(path);
    }

    // Parallel filtering: 2 x cores instances of one family of the first run.
    const int instances = 2 * cores;
    Figures_t one;
    Figures_t all;
    // The filtered lists are written before the filter is timed: no pause needed.
    if (!runChild(firstPath, 1, false, 0, instances, &one) || !runChild(firstPath, 0, false, 0, instances, &all))
        return 1;
    out << "lowPassInParallel, " << instances << " instances of " << one.samples
        << " samples: " << QString::number(one.filterSeconds, 'f', 3) << " s on 1 thread, "
        << QString::number(all.filterSeconds, 'f', 3) << " s on " << cores << ": speed-up "
        << QString::number(one.filterSeconds / all.filterSeconds, 'f', 2) << " (target "
        << QString::number(0.7 * cores, 'f', 1) << ")\n";
    out << "whole pass, first run, 1 thread vs " << cores << ": speed-up cold "
        << QString::number(firstSpeedUp[0], 'f', 2) << ", warm " << QString::number(firstSpeedUp[1], 'f', 2)
        << " (target " << QString::number(0.5 * cores, 'f', 1) << ")\n";
    // Target: a speed-up of 4 on 8 threads, or a pass of at most 0.1 s per 20 minutes of run.
    const double smallEnough = 0.1 * firstMinutes / 20.0;
    for (int warm = 0; warm < 2; ++warm)
        out << "first run (" << firstMinutes << " min), 8 threads vs 1, " << (warm ? "warm" : "cold") << ": speed-up "
            << QString::number(eightSpeedUp[warm], 'f', 2) << " (target >= 4), "
            << QString::number(eightThreads[warm].seconds, 'f', 3) << " s = "
            << QString::number(
                   eightThreads[warm].samples > 0 ? eightThreads[warm].seconds / eightThreads[warm].samples * 1e6 : 0.0,
                   'f', 3)
            << " us per sample on 8 threads (or target <= " << QString::number(smallEnough, 'f', 2) << " s)\n";
    return 0;
}
