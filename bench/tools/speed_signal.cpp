// The speed-signal analyser on a 20-minute run whose frequency inputs 0, 1 and
// 2 are recorded at their pulse rates (rollers 1 and 2 at 60 pulses per turn,
// the engine at 2): from construction until both plots have replotted
// (target: <= 1 s).
//
//   bench_tools_speed_signal [--minutes M] [--repeat R]

#include "BenchProcessObjects.h"
#include "RecalcRunWriter.h"
#include "TestUtil.h"

#include "analysis/ComparePlot.h"
#include "app/MySettings.h"
#include "lib/ui/AppColors.h"
#include "runs/OpenedRunsManager.h"
#include "runs/RunData.h"
#include "runs/recalculation/EngineSpeedAndDerived.h"
#include "runs/recalculation/RunRawSeries.h"
#include "tools/RollerSignalAnalyzer.h"

#include <QApplication>
#include <QLayout>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

// Takes the list by value so that sorting leaves the caller's alone. Three values give index 1,
// four give index 2; no values give 0.
double signalMedian(QList<double> values)
{
    if (values.isEmpty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// One period record per pulse of a shaft turning with the pull's road or engine speed.
QList<quint32> signalPulses(double seconds, double pulsesPerRotation, bool engine)
{
    constexpr double clock = 32e6;
    constexpr double rollerRadius = 0.25;
    // The list opens with a zero record that stands for no pulse, so it is one longer than the
    // number of periods.
    QList<quint32> records = {0};
    double t = 0.0;
    // Runs a tenth of a second past the end, so the pulses cover the pull's last moment.
    while (t < seconds + 0.1) {
        const RecalcRunWriter::PullPoint_t p = RecalcRunWriter::rollerPullAt(t, seconds);
        const double omega = engine ? p.engineSpeed : p.roadSpeed / rollerRadius;
        // Turns per second times pulses per turn is the pulse rate, and the clock divided by it
        // the period. At 10 turns per second and 60 pulses the rate is 600 Hz, giving 53 333
        // ticks. The speed must stay above zero, and far enough above it for the period to fit 32
        // bits.
        const quint32 ticks = quint32(std::lround(clock / (omega * pulsesPerRotation / (2.0 * std::numbers::pi))));
        records.append(ticks);
        // Advances by the rounded period, so t stays the sum of the records written and rounding
        // errors do not pile up.
        t += ticks / clock;
    }
    return records;
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before the QApplication, whose constructor chooses the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    double minutes = 20.0;
    int repeat = 3;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--minutes"))
            minutes = args.at(i + 1).toDouble();
        else if (args.at(i) == QLatin1String("--repeat"))
            repeat = std::max(1, args.at(i + 1).toInt());
    }

    TestUtil::TemporaryHome home;
    BenchProcessObjects objects;
    BenchProcessObjects::initChannels();
    MySettings::instance().setValue(QStringLiteral("UserSetting/spinBox_settings_resampleFrequency"), 1000);
    MySettings::instance().setValue(QStringLiteral("UserSetting/checkBox_calculateLossModelOnRunLoad"), 0);
    RecalcTestSchema schema;
    AppColors::init(false);
    Recalculation::lossModelCalculatorHook().reset();

    const double seconds = minutes * 60.0;
    RecalcRunSpec_t spec = RecalcRunWriter::rollerPull(seconds);
    // A second roller turning with the first.
    spec.freq[1] = signalPulses(seconds, 60.0, false);
    spec.keepFreqEmpty[1] = false;
    // Must equal the pulses per turn given to signalPulses: a setting of 30 would make the second
    // roller appear to turn twice as fast as the first.
    spec.settings.append({"freqInput_1_signalsPerRotation", 60});
    QTemporaryDir dir;
    QElapsedTimer timer;
    timer.start();
    auto run = RecalcRunWriter::writeAndLoad(dir.filePath(QStringLiteral("pull.h5")), spec);
    // The null test comes first, so a run that could not be loaded is not asked to recalculate.
    if (!run || run->recalculate(false) != 0) {
        std::fprintf(stderr, "cannot write or compute the run\n");
        return 1;
    }
    qlonglong records = 0;
    for (int i = 0; i < 3; ++i)
        records += run->getFreqInputRawSeries(i).values.size();
    std::printf("%.1f min run written and computed in %.1f s: %lld frequency samples on inputs 0..2\n", minutes,
                timer.elapsed() / 1000.0, records);

    QList<double> ms;
    QList<double> drawnMs;
    int graphs = 0;
    for (int r = 0; r < repeat; ++r) {
        timer.restart();
        RollerSignalAnalyzer analyzer(nullptr, run.get());
        // Construction alone. The timer runs on, so the figure taken after the replots includes
        // this one.
        ms.append(timer.nsecsElapsed() / 1e6);
        // And the first full draw of both plots at the dialog's size.
        analyzer.layout()->activate();
        // Immediate replots paint before returning, after the layout has given both plots their
        // sizes.
        analyzer.frequencyPlot()->replot(QCustomPlot::rpImmediateRefresh);
        analyzer.deviationPlot()->replot(QCustomPlot::rpImmediateRefresh);
        drawnMs.append(timer.nsecsElapsed() / 1e6);
        graphs = analyzer.frequencyPlot()->graphCount() + analyzer.deviationPlot()->graphCount();
    }
    // The target is judged on the longer figure, the one with the first draw.
    const double median = signalMedian(drawnMs);
    std::printf("%d graphs; speed signal analyser, median of %d: construction with both replots %.1f ms, "
                "with the first draw at 1000 x 1000 %.1f ms\n",
                graphs, repeat, signalMedian(ms), median);
    std::printf("%s (target <= 1000 ms)\n", median <= 1000.0 ? "within target" : "over target");
    std::printf("peak memory %lld kB\n", TestUtil::procStatusKb("VmHWM"));
    run.reset();
    openedRunsManager.closeAllRuns();
    // Fails only when the plots hold no graph; a missed target is printed but does not change the
    // exit status.
    return graphs > 0 ? 0 : 1;
}
