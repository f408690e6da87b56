// Run-file read benchmark: writes a run of the controller's frame rates with the
// test fixture writer, then times RunFile::open + RunFile::readAll (each in a fresh
// child process, so its peak memory is its own) against h5py reading the same
// datasets into numpy.
//
//   bench_runs_readall [--minutes N] [--repeats N] [--audio] [--keep] [--script h5py_read.py]
//   bench_runs_readall --read FILE        (child mode, used by the above)

#include "BenchProcessObjects.h"
#include "TestUtil.h"
#include "RunFileFixture.h"

#include "runs/RunData.h"
#include "runs/RunFile.h"
#include "runs/RunFileFrameTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

// CPU time is summed over all threads of the process, so a read that uses several threads can show
// more CPU than wall seconds. Two seconds and 500000000 ns come out as 2.5.
double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + ts.tv_nsec / 1e9;
}

// Child mode: measures one open and readAll and reports it as a single READ line on stdout, which
// main parses. A non-zero return makes main abandon the benchmark.
int readChild(const QString& path)
{
    // Called before the memory baseline and the timer start, so its cost counts in neither figure.
    RunFileFrameTable::create();
    // VmRSS is the resident memory at this moment, while VmHWM below is the highest value over the
    // process's whole life. Their difference is the read's own peak only because nothing large was
    // allocated earlier in this process.
    const qint64 baselineKb = TestUtil::procStatusKb("VmRSS");
    QElapsedTimer timer;
    timer.start();
    const double cpuStart = cpuSeconds();
    RunData run(path);
    // open reports failure with a non-zero result, hence the error branch on a true condition.
    if (run.getRunFile()->open(path)) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
        return 1;
    }
    const int result = run.getRunFile()->readAll(&run);
    const double seconds = timer.nsecsElapsed() / 1e9;
    const double cpu = cpuSeconds() - cpuStart;
    const qint64 peakKb = TestUtil::procStatusKb("VmHWM");
    if (result != 0) {
        std::fprintf(stderr, "readAll failed\n");
        return 1;
    }
    // main splits this line at spaces and accepts exactly five fields, so a change here needs the
    // same change there. The memory figures are in kB: a growth of 2048 kB is printed as 2097152
    // bytes.
    std::printf("READ %.6f %.6f %lld %lld\n", seconds, cpu, qlonglong(run.getFrames().totalBytes()),
                qlonglong((peakKb - baselineKb) * 1024));
    return 0;
}

struct Rate_t
{
    const char* name;
    double hz;
};

// Fills whole records only; recordSize must not be zero. Byte 2 of record 1 becomes 31 + 14 = 45.
void fillPattern(std::vector<char>& buffer, size_t recordSize, quint32 samplingType)
{
    // Arbitrary but not constant content; type-2 records get rising timestamps.
    const size_t n = buffer.size() / recordSize;
    for (size_t i = 0; i < n; ++i) {
        char* r = buffer.data() + i * recordSize;
        for (size_t b = 0; b < recordSize; ++b)
            r[b] = char((i * 31 + b * 7) & 0xff);
        // The record index overwrites the last four pattern bytes, so a type-2 record must be at
        // least four bytes long. memcpy is used because that position need not be aligned for a
        // quint32.
        if (samplingType == 2) {
            const quint32 ts = quint32(i);
            std::memcpy(r + recordSize - 4, &ts, 4);
        }
    }
}

// rawBytes is reset and summed only once the fixture is valid; on a false return it keeps the
// caller's value.
bool writeRun(const QString& path, double minutes, bool audio, qint64& rawBytes)
{
    const double seconds = minutes * 60.0;
    QList<Rate_t> rates = {
        {"freq_1", 1000},
        {"freq_2", 1000},
        {"freq_3", 1000},
        {"freq_4", 1000},
        {"freq_5", 1000},
        {"freq_6", 1000},
        {"loadCellV2", 500},
        {"accController", 200},
        {"speedController", 200},
        {"torqueController", 200},
        {"ainController", 200},
        {"accControllerSP", 100},
        {"speedControllerSP", 100},
        {"torqueControllerSP", 100},
        {"ainControllerSP", 100},
        {"pidDetailsV2", 500},
        {"ain", 500},
        {"ain_2", 500},
        {"hpAin", 10},
        {"ambient", 1},
        {"obd", 20},
        {"can", 1000},
        {"channel", 50},
        {"serialInputChannel", 10},
        {"modbus", 10},
        {"udsInputChannel", 10},
    };
    if (audio)
        rates.append({"audio_1", 48000});

    RunFileFixture fx(path);
    if (!fx.isValid())
        return false;
    fx.writeText("/", "logVersion", "varnix_1");
    fx.writeText("/runInfo", "createdWithSoftwareVersion", "5.0.0");
    fx.writeDouble("/runInfo", "runLength", seconds);
    fx.writeInt64("/runInfo", "creationTimestamp", 1700000000000LL);
    fx.writeText("/runInfo", "comment", "benchmark run");
    fx.writeDouble("/projectInfo", "mass", 1400.0);
    fx.writeText("/projectInfo", "brand", "Bench");
    for (int i = 0; i < 40; ++i)
        fx.writeDouble("/setup", qPrintable(QStringLiteral("setting_%1").arg(i)), i * 1.5);
    fx.writeText("/files", "functionsSetup", "<functions/>");
    rawBytes = 0;
    for (const Rate_t& r : rates) {
        const size_t size = RunFileFixture::frameRecordSize(r.name);
        const quint32 type = RunFileFixture::nominalSamplingType(r.name);
        // The fraction is cut off: 20 minutes at 1000 Hz give 1200000 records, but 0.01 minutes
        // (0.6 s) at 1 Hz give none.
        const hsize_t count = hsize_t(r.hz * seconds);
        // Each dataset is built whole in memory. This happens in the parent process, so it does
        // not raise the peak that the children report.
        std::vector<char> buffer(size_t(count) * size);
        fillPattern(buffer, size, type);
        // Recorders append: chunked, extendible datasets.
        fx.writeFrames(r.name, buffer.data(), count, type, quint32(r.hz), 65536);
        rawBytes += qint64(buffer.size());
    }
    // Closed before returning, because main then takes the file's size and starts children that
    // open it.
    fx.close();
    return true;
}

// A given path that does not exist falls back to the script in the source tree. main takes an
// empty result as a reason to skip the comparison.
QString findScript(const QString& given)
{
    if (!given.isEmpty() && QFileInfo::exists(given))
        return given;
    return TestUtil::sourceFile(QStringLiteral("bench/runs/h5py_read.py"));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    BenchProcessObjects objects;
    const QStringList args = app.arguments();
    // Index 0 is the program itself and -1 means absent, so only a later position counts, and a
    // file name must follow it.
    const int readAt = args.indexOf(QStringLiteral("--read"));
    if (readAt > 0 && readAt + 1 < args.size())
        return readChild(args.at(readAt + 1));

    double minutes = 20;
    int repeats = 3;
    bool audio = args.contains(QStringLiteral("--audio"));
    bool keep = args.contains(QStringLiteral("--keep"));
    QString scriptArg;
    // The loop stops one short of the end so that the value at i + 1 exists; an option given last
    // without a value is ignored. Repeats that do not parse as a number become 1.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--minutes"))
            minutes = args.at(i + 1).toDouble();
        else if (args.at(i) == QLatin1String("--repeats"))
            repeats = qMax(1, args.at(i + 1).toInt());
        else if (args.at(i) == QLatin1String("--script"))
            scriptArg = args.at(i + 1);
    }

    QTemporaryDir dir;
    dir.setAutoRemove(!keep);
    const QString path = dir.filePath(QStringLiteral("bench_run.h5"));
    QElapsedTimer writeTimer;
    writeTimer.start();
    qint64 rawBytes = 0;
    if (!writeRun(path, minutes, audio, rawBytes)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    QTextStream out(stdout);
    out << "run of " << minutes << " min" << (audio ? " with audio" : "") << ": "
        << QString::number(rawBytes / 1048576.0, 'f', 1) << " MiB of frames, file "
        << QString::number(QFileInfo(path).size() / 1048576.0, 'f', 1) << " MiB, written in "
        << QString::number(writeTimer.elapsed() / 1000.0, 'f', 2) << " s\n";
    if (keep)
        out << "file kept: " << path << "\n";
    out.flush();

    // Negative means no measurement yet, so the first repeat sets the value. Times of 0.42, 0.40
    // and 0.45 s leave 0.40.
    double best = -1;
    double bestCpu = -1;
    qint64 peak = 0;
    qint64 frameBytes = 0;
    for (int i = 0; i < repeats; ++i) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--read"), path});
        if (!child.waitForFinished(600000) || child.exitCode() != 0) {
            std::fprintf(stderr, "read child failed: %s\n", child.readAllStandardError().constData());
            return 1;
        }
        // Only the last line is parsed, so earlier output on stdout does no harm. Without
        // trimming, the final newline would make that last line empty.
        const QList<QByteArray> f = child.readAllStandardOutput().trimmed().split('\n').last().split(' ');
        if (f.size() != 5 || f.at(0) != "READ") {
            std::fprintf(stderr, "unexpected child output\n");
            return 1;
        }
        const double s = f.at(1).toDouble();
        const double c = f.at(2).toDouble();
        best = best < 0 ? s : qMin(best, s);
        bestCpu = bestCpu < 0 ? c : qMin(bestCpu, c);
        frameBytes = f.at(3).toLongLong();
        // Times keep their minimum, but memory keeps its maximum, so the ratio printed below is
        // the worst repeat's.
        peak = qMax(peak, f.at(4).toLongLong());
    }
    const double mb = frameBytes / 1048576.0;
    out << "open + readAll: best of " << repeats << " " << QString::number(best, 'f', 3) << " s wall ("
        << QString::number(mb / best, 'f', 0) << " MiB/s), " << QString::number(bestCpu, 'f', 3) << " s CPU ("
        << QString::number(mb / bestCpu, 'f', 0) << " MiB/s)\n";
    out << "peak memory above start: " << QString::number(peak / 1048576.0, 'f', 1)
        << " MiB = " << QString::number(double(peak) / double(frameBytes), 'f', 2)
        << " x the frame bytes (target <= 1.30)\n";
    out.flush();

    const QString script = findScript(scriptArg);
    // From here on every problem is only printed and the exit code stays 0, since the read figures
    // are already out.
    if (script.isEmpty()) {
        out << "h5py comparison skipped: h5py_read.py not found (use --script)\n";
        return 0;
    }
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"), {script, path, QString::number(repeats)});
    // The ten minutes cover all of the script's repeats together, whereas each read child above
    // has ten minutes of its own.
    if (!py.waitForFinished(600000)) {
        out << "h5py comparison skipped: /usr/bin/python3 did not finish\n";
        return 0;
    }
    // Exit code 3 is tested before the general failure check, which would otherwise report a
    // missing h5py as a failed comparison.
    if (py.exitCode() == 3) {
        out << "h5py comparison skipped: h5py not installed for /usr/bin/python3\n";
        return 0;
    }
    const QList<QByteArray> f = py.readAllStandardOutput().trimmed().split(' ');
    if (py.exitCode() != 0 || f.size() != 4) {
        out << "h5py comparison failed: " << py.readAllStandardError() << "\n";
        return 0;
    }
    const double h5py = f.at(1).toDouble();
    const double h5pyCpu = f.at(2).toDouble();
    out << "h5py read into numpy: best of " << repeats << " " << QString::number(h5py, 'f', 3) << " s wall, "
        << QString::number(h5pyCpu, 'f', 3) << " s CPU (" << QString::number(f.at(3).toLongLong() / 1048576.0, 'f', 1)
        << " MiB)\n";
    // Below 1 means readAll was faster: 0.60 s against 0.50 s gives 1.20. The best wall and best
    // CPU times may come from different repeats.
    out << "ratio readAll / h5py: wall " << QString::number(best / h5py, 'f', 2) << ", CPU "
        << QString::number(bestCpu / h5pyCpu, 'f', 2) << " (target <= 1.50)\n";
    return 0;
}
