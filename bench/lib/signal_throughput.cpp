// Throughput of the run-recalculation inner loops: the cascaded zero-phase
// low-pass and the resampler, on one channel and on many channels at once with
// one task per channel (as the run pipeline does).
//
// Usage: bench_lib_signal_throughput [--channels N] [--sizes 1000000,10000000]

#include "lib/signal/Resample.h"
#include "lib/signal/ZeroPhaseLowPass.h"

#include <QCoreApplication>
#include <QFuture>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

constexpr double SampleRate = 1000.0;
constexpr double Cutoff = 20.0;
constexpr double MinSeconds = 0.25; // per figure, to smooth out timer noise
constexpr int MaxRepeats = 50;

void fillSignal(QList<double>& d, int seed)
{
    double* p = d.data();
    for (qsizetype i = 0; i < d.size(); ++i)
        p[i] = 100.0 + 10.0 * std::sin(0.01 * double(i) + seed) + 0.5 * double((i * 7919 + seed) % 17);
}

// Repeats `run` (timed) after `prepare` (not timed) until MinSeconds have passed;
// returns the best rate in samples per second.
double measure(qint64 samplesPerRun, const std::function<void()>& prepare, const std::function<void()>& run)
{
    double best = 0.0;
    double total = 0.0;
    for (int rep = 0; rep < MaxRepeats && (rep < 2 || total < MinSeconds); ++rep) {
        prepare();
        const auto start = Clock::now();
        run();
        const double s = std::chrono::duration<double>(Clock::now() - start).count();
        total += s;
        if (s > 0.0)
            best = std::max(best, double(samplesPerRun) / s);
    }
    return best;
}

void print(const char* routine, qsizetype n, const QString& how, double rate)
{
    std::printf("%-26s %9lld samples/channel  %-26s %12.4g samples/s\n", routine, static_cast<long long>(n),
                qPrintable(how), rate);
    std::fflush(stdout);
}

// Channel buffers are allocated once at the largest size and reused, so the
// figures are not drowned in page faults; huge pages keep first touch cheap.
void reserveTouched(QList<double>& list, qsizetype n)
{
    list.reserve(n);
#ifdef __linux__
    const auto page = quintptr(2) << 20;
    const auto begin = (quintptr(list.data()) + page - 1) & ~(page - 1);
    const auto end = (quintptr(list.data() + n)) & ~(page - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
    list.resize(n);
}

struct Buffers
{
    QList<double> source; // signal to filter
    QList<double> time;   // irregular time stamps around the output rate
    QList<double> values;
    QList<QList<double>> channels;
};

QString threadsText(int channels)
{
    return QStringLiteral("%1 channels, %2 threads").arg(channels).arg(QThreadPool::globalInstance()->maxThreadCount());
}

void benchLowPass(Buffers& b, qsizetype n)
{
    auto refill = [&](QList<double>& l) {
        l.resize(n);
        std::copy(b.source.cbegin(), b.source.cbegin() + n, l.begin());
    };
    QList<double>& one = b.channels.first();
    const double single = measure(
        n, [&] { refill(one); }, [&] { zeroPhaseLowPass4InPlace(one, SampleRate, Cutoff); });
    print("zeroPhaseLowPass4InPlace", n, QStringLiteral("1 channel, 1 thread"), single);

    const qsizetype channels = b.channels.size();
    const double multi = measure(
        n * channels,
        [&] {
            for (QList<double>& l : b.channels)
                refill(l);
        },
        [&] {
            QList<QFuture<void>> tasks;
            tasks.reserve(channels);
            for (QList<double>& l : b.channels)
                tasks.append(QtConcurrent::run(qOverload<QList<double>*, double, double>(&zeroPhaseLowPass4InPlace), &l,
                                               SampleRate, Cutoff));
            for (QFuture<void>& t : tasks)
                t.waitForFinished();
        });
    print("zeroPhaseLowPass4InPlace", n, threadsText(int(channels)), multi);
}

void benchResample(Buffers& b, qsizetype n)
{
    // The first n input samples (shared, not copied, at the largest size); each
    // channel writes its own output.
    auto head = [n](const QList<double>& l) { return n == l.size() ? l : QList<double>(l.cbegin(), l.cbegin() + n); };
    const QList<double> time = head(b.time);
    const QList<double> values = head(b.values);
    const int count = int(n);

    QList<double>& one = b.channels.first();
    const double single = measure(
        count, [] {}, [&] { resample(&time, &values, &one, SampleRate, count, 1); });
    print("resample (interpolate)", n, QStringLiteral("1 channel, 1 thread"), single);

    const qsizetype channels = b.channels.size();
    const double multi = measure(
        qint64(count) * channels, [] {},
        [&] {
            QList<QFuture<void>> tasks;
            tasks.reserve(channels);
            for (QList<double>& o : b.channels)
                tasks.append(QtConcurrent::run(&resample, &time, &values, &o, SampleRate, count, 1));
            for (QFuture<void>& t : tasks)
                t.waitForFinished();
        });
    print("resample (interpolate)", n, threadsText(int(channels)), multi);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int channels = 32;
    QList<qsizetype> sizes{1000000, 10000000};
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--channels")) {
            channels = std::max(1, args[++i].toInt());
        } else if (args[i] == QLatin1String("--sizes")) {
            sizes.clear();
            for (const QString& s : args[++i].split(u',', Qt::SkipEmptyParts))
                if (s.toLongLong() > 0)
                    sizes.append(s.toLongLong());
        }
    }
    // One task per channel on every core.
    QThreadPool::globalInstance()->setMaxThreadCount(QThread::idealThreadCount());
    std::printf("fs %g Hz, cut-off %g Hz, %d cores\n", SampleRate, Cutoff, QThread::idealThreadCount());
    if (sizes.isEmpty())
        return 1;

    const qsizetype maxN = *std::max_element(sizes.cbegin(), sizes.cend());
    Buffers b;
    reserveTouched(b.source, maxN);
    reserveTouched(b.time, maxN);
    reserveTouched(b.values, maxN);
    fillSignal(b.source, 1);
    fillSignal(b.values, 2);
    for (qsizetype i = 0; i < maxN; ++i)
        b.time[i] = (double(i) + 0.3 * std::sin(0.7 * double(i))) / SampleRate;
    b.channels.resize(channels);
    for (QList<double>& l : b.channels)
        reserveTouched(l, maxN);

    for (qsizetype n : std::as_const(sizes)) {
        benchLowPass(b, n);
        benchResample(b, n);
    }
    return 0;
}
