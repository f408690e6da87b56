// The spectrum dialog on a 20-minute channel at the analysis rate of 1000 Hz
// (1.2 M samples, padded to 2 097 152): from construction to the first complete
// draw of the smoothed curve (replot(rpImmediateRefresh) at 800 x 600
// offscreen, the slider's delay left out), against numpy's rfft of the same
// padded block (fft_rfft.py, median of 5) plus a bare QCustomPlot drawing a
// QCPCurve of the same points on log axes (target: ratio <= 1.5).
//
//   bench_tools_fft_dialog [--minutes M] [--repeat R]

#include "BenchProcessObjects.h"
#include "RecalcRunWriter.h"
#include "TestUtil.h"

#include "analysis/VectorScatterPlot.h"
#include "app/MySettings.h"
#include "channels/ChannelId.h"
#include "lib/ui/AppColors.h"
#include "runs/OpenedRunsManager.h"
#include "runs/RunData.h"
#include "runs/VectorChannel.h"
#include "runs/recalculation/EngineSpeedAndDerived.h"
#include "tools/FFTDialog.h"
#include "widgets/numbers/DelayedSlider.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <qcustomplot.h>

#include <algorithm>
#include <cstdio>

namespace {

// Sorts its own copy, so the caller's list keeps its order. An even count gives the upper of the
// two middle values (four values: index 2), an empty list 0.
double benchMedian(QList<double> values)
{
    if (values.isEmpty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// A script beside this file: under VARNIX_SOURCE_DIR, else by the compiled path
// (relative to the build folder when the compiler cache shortened it).
QString benchScript(const QString& name)
{
    const QString env = qEnvironmentVariable("VARNIX_SOURCE_DIR");
    if (!env.isEmpty())
        return env + QStringLiteral("/bench/tools/") + name;
    // A relative __FILE__ is resolved against the program's folder, not the working directory.
    // applicationDirPath() needs the QApplication, so call this only once main has built it.
    const QFileInfo source(QStringLiteral(__FILE__));
    const QString folder = source.isAbsolute()
        ? source.absolutePath()
        : QCoreApplication::applicationDirPath() + QLatin1Char('/') + source.path();
    return folder + QLatin1Char('/') + name;
}

// The scale type changes only how values map to pixels; without the log ticker the ticks would
// still be spaced for a linear axis.
void benchLogAxis(QCPAxis* axis)
{
    axis->setScaleType(QCPAxis::stLogarithmic);
    axis->setTicker(QSharedPointer<QCPAxisTickerLog>(new QCPAxisTickerLog));
    axis->grid()->setSubGridVisible(true);
}

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin in the QApplication constructor, so the variable has to be set
    // before it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    double minutes = 20.0;
    int repeat = 5;
    const QStringList args = app.arguments();
    // Stops one short of the end, so a flag without a value after it is ignored. A repeat count
    // that is zero or no number becomes 1, which keeps the medians from being empty.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--minutes"))
            minutes = args.at(i + 1).toDouble();
        else if (args.at(i) == QLatin1String("--repeat"))
            repeat = std::max(1, args.at(i + 1).toInt());
    }

    TestUtil::TemporaryHome home;
    BenchProcessObjects objects;
    BenchProcessObjects::initChannels();
    // Has to agree with the 1000.0 given to FFTDialog below, or the frequencies would be scaled
    // wrongly.
    MySettings::instance().setValue(QStringLiteral("UserSetting/spinBox_settings_resampleFrequency"), 1000);
    MySettings::instance().setValue(QStringLiteral("UserSetting/checkBox_calculateLossModelOnRunLoad"), 0);
    RecalcTestSchema schema;
    AppColors::init(false);
    Recalculation::lossModelCalculatorHook().reset();

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pull.h5"));
    QElapsedTimer timer;
    timer.start();
    auto run = RecalcRunWriter::writeAndLoad(path, RecalcRunWriter::rollerPull(minutes * 60.0));
    if (!run || run->recalculate(false) != 0) {
        std::fprintf(stderr, "cannot write or compute the run\n");
        return 1;
    }
    VectorChannel* channel = run->getVectorChannel(int(ChannelId::dynoSpeed), 0);
    if (!channel) {
        std::fprintf(stderr, "the run has no road speed\n");
        return 1;
    }
    const QList<double>& samples = channel->getRawValues();
    // Index of the last sample, not the count: 1 200 000 samples give 1 199 999.
    const int last = int(samples.size()) - 1;
    std::printf("%.1f min run written and computed in %.1f s: %lld samples at %d Hz\n", minutes,
                timer.elapsed() / 1000.0, qlonglong(samples.size()), RunData::analysisSampleRate());

    // The dialog's core, from construction to the first full draw.
    QList<double> dialogMs;
    qlonglong bins = 0;
    QList<double> frequencies, amplitudes;
    for (int r = 0; r < repeat; ++r) {
        // Restarted before the constructor, so the dialog's own preparation counts.
        timer.restart();
        FFTDialog dialog(QStringLiteral("bench"), channel, 0, last, 1000.0, nullptr, FFTDialog::Opening::Prepare);
        dialog.resize(800, 600);
        // Calling the slot with the slider's present value smooths at once instead of waiting for
        // the slider's delay.
        dialog.slot_smoothingChanged(dialog.smoothingSlider()->value());
        // An immediate refresh paints before it returns; a queued one would leave the drawing out
        // of the measured time.
        dialog.plot()->replot(QCustomPlot::rpImmediateRefresh);
        dialogMs.append(timer.nsecsElapsed() / 1e6);
        bins = dialog.frequencies().size();
        // Kept for the bare plot, because the dialog is gone at the end of each round. The copy is
        // made after the time is taken.
        if (r == 0) {
            frequencies = dialog.frequencies();
            amplitudes = dialog.amplitudes();
        }
    }

    // numpy's rfft of the same block.
    const QString raw = dir.filePath(QStringLiteral("samples.f64"));
    QFile out(raw);
    if (!out.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(raw));
        return 1;
    }
    // Bare doubles in the machine's byte order, without a header: 1.2 M samples make 9.6 MB. The
    // close that follows flushes them before python opens the file.
    out.write(reinterpret_cast<const char*>(samples.constData()), samples.size() * qsizetype(sizeof(double)));
    out.close();
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {benchScript(QStringLiteral("fft_rfft.py")), raw, QString::number(repeat)});
    // Waits up to ten minutes. A python that cannot start, runs out of time or ends with an error
    // stops the benchmark, as there is no reference without it.
    if (!python.waitForFinished(600000) || python.exitCode() != 0) {
        std::fprintf(stderr, "numpy reference failed: %s\n", python.readAllStandardError().constData());
        return 1;
    }
    // The script answers with its time in milliseconds and its bin count, split by one space.
    // value() gives an empty entry where a field is missing.
    const QList<QByteArray> answer = python.readAllStandardOutput().trimmed().split(' ');
    const double numpyMs = answer.value(0).toDouble();

    // A bare plot of the same points on log axes.
    QList<double> bareMs;
    for (int r = 0; r < repeat; ++r) {
        QCustomPlot bare;
        bare.resize(800, 600);
        for (QCPAxis* axis : {bare.xAxis, bare.yAxis, bare.yAxis2})
            benchLogAxis(axis);
        // The plot owns the curve and deletes it. Creating it and setting up the axes stay outside
        // the timed part.
        auto* curve = new QCPCurve(bare.xAxis, bare.yAxis);
        timer.restart();
        curve->setData(frequencies, amplitudes);
        // On a logarithmic axis rescale() considers values of one sign only, so a point at 0 Hz
        // does not spoil the range.
        bare.xAxis->rescale();
        bare.yAxis->rescale();
        bare.replot(QCustomPlot::rpImmediateRefresh);
        bareMs.append(timer.nsecsElapsed() / 1e6);
    }

    const double dialog = benchMedian(dialogMs);
    const double reference = numpyMs + benchMedian(bareMs);
    std::printf("%lld bins (numpy %s)\n", bins, answer.value(1).constData());
    std::printf("FFT dialog, construction to first draw, median of %d: %9.1f ms\n", repeat, dialog);
    std::printf("numpy rfft %.1f ms + bare QCustomPlot curve %.1f ms:     %9.1f ms\n", numpyMs, benchMedian(bareMs),
                reference);
    std::printf("ratio %.2f (target <= 1.5)\n", reference > 0 ? dialog / reference : 0.0);
    std::printf("peak memory %lld kB\n", TestUtil::procStatusKb("VmHWM"));
    // The run goes while the process objects and the application still exist; these locals are
    // destroyed only after the return.
    run.reset();
    openedRunsManager.closeAllRuns();
    // A padded block of 2 097 152 samples has half as many bins plus one, 1 048 577. The count is
    // checked for the default length only, and the ratio does not affect the exit status.
    return bins == (1 << 20) + 1 || minutes != 20.0 ? 0 : 1;
}
