// The OBD/UDS traffic analyser over 1 M frames of diagnostic traffic: mode-01
// pairs on 0x7DF/0x7E8, service-22 exchanges on 0x7E0/0x7E8 with first, flow
// control and consecutive frames, 29-bit pairs and 20 % other identifiers, fed
// in batches of 100 with events processed between batches, so the 100 ms
// refresh runs as in use. Prints the time with and without the log folder,
// frames per second, the refreshes, the log size and the ratio to the 1 s target.
//
//   bench_can_obd_analyzer [--frames N]
#include "TestUtil.h"
#include "can/OBDAnalyzer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QRandomGenerator>

#include <cstdio>

namespace {

constexpr double TargetSeconds = 1.0;

canFrame_t frame(quint32 id, quint64 data)
{
    return canFrame_t{data, id, 0};
}

QList<canFrame_t> trafficFrames(int count)
{
    QRandomGenerator random(7);
    QList<canFrame_t> frames;
    frames.reserve(count + 8);
    while (frames.size() < count) {
        const int kind = int(random.bounded(10));
        if (kind < 2) {
            frames << frame(0x100 + random.bounded(0x500), random.generate64());
        } else if (kind < 5) {
            frames << frame(0x7DF, 0x02010C0000000000ULL) << frame(0x7E8, 0x04410C1AF8AAAAAAULL);
        } else if (kind < 8) {
            frames << frame(0x7E0, 0x0322F19000000000ULL) << frame(0x7E8, 0x101462F190010203ULL)
                   << frame(0x7E0, 0x3000000000000000ULL) << frame(0x7E8, 0x2104050607080910ULL)
                   << frame(0x7E8, 0x2211121314151617ULL);
        } else {
            frames << frame(0x18DA10F1, 0x0322F19100000000ULL) << frame(0x18DAF110, 0x0562F191ABCD0000ULL);
        }
    }
    frames.resize(count);
    return frames;
}

struct Run_t
{
    double seconds = 0;
    int refreshes = 0;
    double refreshSeconds = 0;
    qint64 logBytes = 0;
};

Run_t feed(const QList<canFrame_t>& frames)
{
    Run_t run;
    OBDAnalyzer analyzer(nullptr, 0);
    auto* view = analyzer.findChild<QPlainTextEdit*>();
    QElapsedTimer refreshClock;
    QObject::connect(view, &QPlainTextEdit::textChanged, view, [&run] { ++run.refreshes; });
    QElapsedTimer clock;
    clock.start();
    for (qsizetype first = 0; first < frames.size(); first += 100) {
        analyzer.slot_newCanFrameBatch(frames.mid(first, 100));
        QCoreApplication::processEvents();
    }
    run.seconds = clock.nsecsElapsed() / 1e9;
    // One refresh timed on its own: the whole text of 1000 entries replaced.
    refreshClock.start();
    for (int i = 0; i < 10; ++i)
        analyzer.slot_refreshDisplay();
    run.refreshSeconds = refreshClock.nsecsElapsed() / 1e9 / 10;
    const QString log = analyzer.logFileName();
    analyzer.done(0);
    run.logBytes = QFileInfo(log).size();
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int frameCount = 1000000;
    const QStringList args = app.arguments();
    const int at = int(args.indexOf(QStringLiteral("--frames")));
    if (at >= 0 && at + 1 < args.size())
        frameCount = args.at(at + 1).toInt();
    const QList<canFrame_t> frames = trafficFrames(frameCount);

    Run_t withLog;
    {
        TestUtil::TemporaryHome home;
        QDir(home.path()).mkpath(QStringLiteral(".varnix/log"));
        withLog = feed(frames);
        // The log is flushed when the analyser goes; measure it afterwards.
        const QStringList logs = QDir(QDir(home.path()).filePath(QStringLiteral(".varnix/log"))).entryList(QDir::Files);
        withLog.logBytes
            = logs.isEmpty() ? 0 : QFileInfo(QDir(home.path()).filePath(".varnix/log/" + logs.first())).size();
    }
    Run_t withoutLog;
    {
        TestUtil::TemporaryHome home;
        withoutLog = feed(frames);
    }
    std::printf("OBD/UDS analyser: %d frames in batches of 100\n", frameCount);
    std::printf("with log: %.3f s, %.0f frames/s, %.3f of the %.1f s target\n", withLog.seconds,
                frameCount / withLog.seconds, withLog.seconds / TargetSeconds, TargetSeconds);
    std::printf("refreshes during the feed: %d, one refresh of the full view: %.2f ms\n", withLog.refreshes,
                withLog.refreshSeconds * 1000);
    std::printf("log size: %.1f MB\n", withLog.logBytes / 1e6);
    std::printf("without log folder: %.3f s, %.0f frames/s\n", withoutLog.seconds, frameCount / withoutLog.seconds);
    return 0;
}
