// Run-file load by chunk layout: writes a run of 20 minutes at the
// controller's frame rates in each layout the example runs use (contiguous,
// chunks of 65536 records, those deflated) and with the recorded inputs of
// 50 Hz or less in chunks of one record, as a logger appends them, then times
// its load through the program's gate (RunFile::open + readAll, best of N, with
// the growth of peak memory) against h5py reading the same datasets
// (h5py_read.py), and prints the ratio. Not a test.
//
//   bench_runs_chunked_load [--minutes N] [--repeats N] [--script h5py_read.py]

#include "BenchProcessObjects.h"
#include "OneRecordChunks.h"
#include "RunFileFixture.h"
#include "TestUtil.h"

#include "runs/RunData.h"
#include "runs/RunFile.h"
#include "runs/RunFileFrameTable.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstring>
#include <ctime>

namespace {

// One kind of record and its nominal rate. writeRun derives the record count from hz, so 500 Hz
// over 20 minutes gives 600000 records, and compares hz with the layout's one-record limit.
struct Rate_t
{
    const char* name;
    int hz;
};

// Each name is also the key for the fixture's record size and sampling type, so a new entry must
// be a kind the fixture knows. The rates add up to 7711 records per second, about 9.25 million in
// a 20-minute run.
const Rate_t rates[] = {
    {"freq_1", 1000},
    {"freq_2", 1000},
    {"freq_3", 1000},
    {"freq_4", 1000},
    {"loadCellV2", 500},
    {"speedController", 200},
    {"torqueController", 200},
    {"speedControllerSP", 100},
    {"torqueControllerSP", 100},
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

// How the frames are laid out on disk. For kinds at or below oneRecordUpToHz that limit wins over
// chunk; 0 turns it off, since the slowest kind runs at 1 Hz.
struct Layout_t
{
    const char* name;
    hsize_t chunk; // 0: contiguous
    // Passed on as a number for kinds written in bulk, but only tested for being above 0 for kinds
    // in one-record chunks.
    int deflate;
    // Kinds of at most this rate in one-record chunks.
    int oneRecordUpToHz;
};

// With the 50 Hz limit seven kinds, 111 records per second together, get one chunk per record:
// 133200 chunks in 20 minutes, against 147 for the faster kinds in chunks of 65536.
const Layout_t layouts[] = {
    {"contiguous (example runs)", 0, 0, 0},
    {"chunks of 65536 records (example runs)", 65536, 0, 0},
    {"chunks of 65536 records, deflated", 65536, 6, 0},
    {"inputs of <= 50 Hz in one-record chunks, deflated", 65536, 6, 50},
    {"inputs of <= 50 Hz in one-record chunks, unfiltered", 65536, 0, 50},
};

// CPU time of the whole process, all threads included, so a load that works in parallel can show
// more CPU than wall time. Only differences between two calls are meaningful.
double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Record i of a kind: not constant, rising timestamps where the kind has them.
void fillRecord(char* record, size_t size, quint32 samplingType, qint64 i)
{
    // Neighbouring bytes differ by 7 and successive records by 31, modulo 256: record 1 starts 31,
    // 38, 45. The pattern repeats after 256 records, which matters for how well deflate does.
    for (size_t b = 0; b < size; ++b)
        record[b] = char((i * 31 + qint64(b) * 7) & 0xff);
    // The record index overwrites the last four bytes, so this must follow the pattern loop, and
    // such a record needs at least four bytes. memcpy is used because that position need not be
    // aligned.
    if (samplingType == 2) {
        const quint32 ts = quint32(i);
        std::memcpy(record + size - 4, &ts, 4);
    }
}

// Returns false when the fixture is invalid or a one-record write fails. chunks is reset here and
// counts frame chunks only, so a contiguous layout reports 0.
bool writeRun(const QString& path, double minutes, const Layout_t& layout, qint64& chunks)
{
    RunFileFixture fx(path);
    fx.writeText("/", "logVersion", "varnix_1");
    fx.writeText("/runInfo", "createdWithSoftwareVersion", "5.0.0");
    fx.writeDouble("/runInfo", "runLength", minutes * 60.0);
    fx.writeInt64("/runInfo", "creationTimestamp", 1700000000000LL);
    fx.writeDouble("/projectInfo", "mass", 1400.0);
    fx.writeText("/files", "functionsSetup", "<functions/>");
    chunks = 0;
    bool ok = fx.isValid();
    for (const Rate_t& r : rates) {
        const size_t size = RunFileFixture::frameRecordSize(r.name);
        const quint32 type = RunFileFixture::nominalSamplingType(r.name);
        const qint64 count = qint64(r.hz * minutes * 60.0);
        if (r.hz <= layout.oneRecordUpToHz) {
            ok = ok
                && OneRecordChunks::writeKind(fx, r.name, count, count, layout.deflate > 0,
                                              [size, type](qint64 k, char* out) { fillRecord(out, size, type, k); });
            chunks += count;
            continue;
        }
        // The whole kind is built in memory before one write. Both factors are widened first so
        // that the product is not computed in 32 bits.
        QByteArray records(qsizetype(count) * qsizetype(size), '\0');
        for (qint64 i = 0; i < count; ++i)
            fillRecord(records.data() + i * qint64(size), size, type, i);
        fx.writeFrames(r.name, records.constData(), hsize_t(count), type, quint32(r.hz), layout.chunk, layout.deflate);
        // Rounds up, as a partly filled last chunk counts too: 1200000 records in chunks of 65536
        // make 19.
        if (layout.chunk)
            chunks += (count + qint64(layout.chunk) - 1) / qint64(layout.chunk);
    }
    ok = ok && fx.isValid();
    fx.close();
    return ok;
}

// Negative times mean that nothing was measured; load returns this default state on failure and
// main tests wall for it.
struct Load_t
{
    double wall = -1;
    double cpu = -1;
    qint64 peakKb = 0;
    qint64 frameBytes = 0;
};

// The best of `repeats` loads through the gate; wall < 0 when one failed.
Load_t load(const QString& path, int repeats)
{
    Load_t best;
    for (int i = 0; i < repeats; ++i) {
        // A fresh RunData for each repeat, so no repeat starts with frames from the one before.
        RunData run(path);
        if (run.getRunFile()->open(path))
            return Load_t{};
        // The clocks and the memory baseline start after open, so the figures cover readAll alone.
        const TestUtil::PeakMemory peak;
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = cpuSeconds();
        if (run.getRunFile()->readAll(&run) != 0)
            return Load_t{};
        const double wall = double(timer.nsecsElapsed()) / 1e9;
        const double cpu = cpuSeconds() - cpuStart;
        // Times keep their minimum and memory its maximum, each on its own, so the reported wall,
        // CPU and peak may come from different repeats.
        best.wall = best.wall < 0 ? wall : qMin(best.wall, wall);
        best.cpu = best.cpu < 0 ? cpu : qMin(best.cpu, cpu);
        best.peakKb = qMax(best.peakKb, peak.growthKb());
        best.frameBytes = run.getFrames().totalBytes();
    }
    return best;
}

QString findScript(const QString& given)
{
    // A given path that does not exist falls back to the script in the source tree without a
    // message.
    if (!given.isEmpty() && QFileInfo::exists(given))
        return given;
    return TestUtil::sourceFile(QStringLiteral("bench/runs/h5py_read.py"));
}

// h5py's best wall and CPU seconds, or what kept it from running.
QString h5pyRead(const QString& script, const QString& path, int repeats, double& wall, double& cpu)
{
    // An empty return means success, and only then are wall and cpu set.
    if (script.isEmpty())
        return QStringLiteral("h5py_read.py not found (use --script)");
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"), {script, path, QString::number(repeats)});
    // The limit is 20 minutes for all repeats together. A failed start also ends here, and leaving
    // the function destroys the QProcess, which kills a script still running.
    if (!py.waitForFinished(1200000))
        return QStringLiteral("/usr/bin/python3 did not finish");
    // Exit code 3 has its own message, so it must be tested before the general check for a nonzero
    // code.
    if (py.exitCode() == 3)
        return QStringLiteral("h5py not installed for /usr/bin/python3");
    // Exactly four fields separated by single spaces are accepted; the second and third are the
    // wall and CPU seconds.
    const QList<QByteArray> f = py.readAllStandardOutput().trimmed().split(' ');
    if (py.exitCode() != 0 || f.size() != 4)
        return QStringLiteral("h5py failed: ") + QString::fromUtf8(py.readAllStandardError());
    wall = f.at(1).toDouble();
    cpu = f.at(2).toDouble();
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    BenchProcessObjects objects;
    RunFileFrameTable::create();
    const QStringList args = app.arguments();
    double minutes = 20;
    int repeats = 3;
    QString scriptArg;
    // Stops one short of the end because each option reads the argument after it; an option given
    // last without a value is ignored.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--minutes"))
            minutes = args.at(i + 1).toDouble();
        else if (args.at(i) == QLatin1String("--repeats"))
            repeats = qMax(1, args.at(i + 1).toInt());
        else if (args.at(i) == QLatin1String("--script"))
            scriptArg = args.at(i + 1);
    }
    const QString script = findScript(scriptArg);
    QTemporaryDir dir;
    QTextStream out(stdout);
    out << "run of " << minutes << " min, best of " << repeats << "; gate: RunFile::open + readAll, h5py: every "
        << "dataset read whole into numpy\n";
    for (const Layout_t& layout : layouts) {
        const QString path = dir.filePath(QStringLiteral("run.h5"));
        qint64 chunks = 0;
        // A failed write ends the benchmark, whereas a failed load or a skipped h5py comparison
        // only moves on to the next layout.
        if (!writeRun(path, minutes, layout, chunks)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        const Load_t gate = load(path, repeats);
        out << layout.name << ": file " << QString::number(QFileInfo(path).size() / 1048576.0, 'f', 1) << " MiB, "
            << chunks << " chunks\n";
        if (gate.wall < 0) {
            out << "  gate: the load failed\n";
            out.flush();
            continue;
        }
        out << "  gate: " << QString::number(gate.wall, 'f', 3) << " s wall, " << QString::number(gate.cpu, 'f', 3)
            << " s CPU, " << QString::number(gate.frameBytes / 1048576.0, 'f', 1) << " MiB of frames, peak memory +"
            << QString::number(gate.peakKb / 1024.0, 'f', 1) << " MiB\n";
        // Shows the gate's figures before the h5py run, which may take minutes.
        out.flush();
        double wall = 0;
        double cpu = 0;
        const QString skipped = h5pyRead(script, path, repeats, wall, cpu);
        if (!skipped.isEmpty()) {
            out << "  h5py comparison skipped: " << skipped << "\n";
            continue;
        }
        out << "  h5py: " << QString::number(wall, 'f', 3) << " s wall, " << QString::number(cpu, 'f', 3) << " s CPU\n";
        // Above 1 the gate is slower: 1.2 s against 0.8 s prints 1.50.
        out << "  ratio gate / h5py: wall " << QString::number(gate.wall / wall, 'f', 2) << ", CPU "
            << QString::number(gate.cpu / cpu, 'f', 2) << "\n";
        out.flush();
    }
    return 0;
}
