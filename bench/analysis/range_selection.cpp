// The run overview of the range selection: one 20-minute roller pull at the
// analysis rate of 1000 Hz (1.2 M samples of engine and road speed) shown
// offscreen at 1000 x 400, zoomed in three times with plus, then moved with
// slot_scrollTo to 20 positions: the median of `plot->replot(rpImmediateRefresh)`
// against a bare QCustomPlot of the same size drawing the same two graphs
// (shared data containers), pens and ranges (target: ratio <= 1.2).
//
//   bench_analysis_range_selection [--minutes M] [--positions N]

#include "BenchProcessObjects.h"
#include "RecalcRunWriter.h"
#include "TestUtil.h"

#include "analysis/RangeSelectionPlot.h"
#include "app/MySettings.h"
#include "channels/ChannelId.h"
#include "lib/ui/AppColors.h"
#include "runs/RunData.h"
#include "runs/VectorChannel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <qcustomplot.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// The list comes by value, so the sort leaves the caller's measuring order alone. An even count
// gives the upper of the two middle values: with 20 timings that is index 10, the eleventh
// smallest. An empty list gives 0.0.
double medianOf(QList<double> values)
{
    if (values.isEmpty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Milliseconds with fraction for one replot. rpImmediateRefresh repaints the widget inside the
// call; a queued refresh would return earlier and leave that part of the work out of the figure.
double timedReplot(QCustomPlot* plot)
{
    QElapsedTimer timer;
    timer.start();
    plot->replot(QCustomPlot::rpImmediateRefresh);
    return timer.nsecsElapsed() / 1e6;
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

// Used once for each value axis and again for the time axis at every scroll position, so that the
// bare plot shows the same section with the same axis look as the widget.
void copyAxis(QCPAxis* from, QCPAxis* to)
{
    to->setVisible(from->visible());
    to->setRange(from->range());
    to->setLabel(from->label());
    to->setBasePen(from->basePen());
    to->setTickPen(from->tickPen());
    to->setTickLabelColor(from->tickLabelColor());
    to->grid()->setPen(from->grid()->pen());
}

} // namespace

int main(int argc, char** argv)
{
    // Has to come before the QApplication, whose constructor picks the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    double minutes = 20;
    int positions = 20;
    // Stopping one short of argc guarantees a value behind each option; an option standing last is
    // ignored. At least 2 positions are needed because the scroll step below divides by positions
    // - 1.
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--minutes") == 0)
            minutes = qMax(0.05, atof(argv[i + 1]));
        else if (qstrcmp(argv[i], "--positions") == 0)
            positions = qMax(2, atoi(argv[i + 1]));
    }

    TestUtil::TemporaryHome home;
    BenchProcessObjects objects;
    BenchProcessObjects::initChannels();
    MySettings::instance().setValue(QStringLiteral("UserSetting/spinBox_settings_resampleFrequency"), 1000);
    RecalcTestSchema schema;
    AppColors::init(false);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pull.h5"));
    QElapsedTimer timer;
    // Runs on through writing, loading and recalculation, which are printed as one figure.
    timer.start();
    if (!RecalcRunWriter::write(path, RecalcRunWriter::rollerPull(minutes * 60.0))) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    auto run = std::make_unique<RunData>(path);
    // The order matters: || stops at the first step that reports a failure, so nothing is
    // recalculated unless opening and loading went through.
    if (run->openFile() || run->loadAllRunData() || run->recalculate(false) != 0) {
        std::fprintf(stderr, "cannot load %s\n", qPrintable(path));
        return 1;
    }
    VectorChannel* engine = run->getVectorChannel(ChannelId::engineSpeed, 0);
    VectorChannel* road = run->getVectorChannel(ChannelId::dynoSpeed, 0);
    if (!engine || !road) {
        std::fprintf(stderr, "the run has no engine or road speed\n");
        return 1;
    }
    std::printf("%.1f min run written and recalculated in %.1f s; %d samples per channel at %d Hz\n", minutes,
                timer.elapsed() / 1000.0, engine->sampleCount(), RunData::analysisSampleRate());

    int status = 0;
    {
        RangeSelectionPlot widget;
        widget.resize(1000, 400);
        widget.show();
        // The widget is already shown, so this times setRunData alone; whatever it leaves to the
        // event loop runs afterwards in processEvents.
        timer.restart();
        widget.setRunData(run.get());
        const double showMs = timer.nsecsElapsed() / 1e6;
        QCoreApplication::processEvents();
        for (int i = 0; i < 3; ++i) {
            QKeyEvent plus(QEvent::KeyPress, Qt::Key_Plus, Qt::NoModifier, QStringLiteral("+"));
            // sendEvent delivers synchronously and takes no ownership, so the key event can live
            // on the stack.
            QApplication::sendEvent(&widget, &plus);
        }
        QCoreApplication::processEvents();
        QCustomPlot* plot = widget.plot;

        QCustomPlot bare;
        bare.resize(plot->size());
        bare.setAntialiasedElements(plot->antialiasedElements());
        bare.setNotAntialiasedElements(plot->notAntialiasedElements());
        bare.setPlottingHints(plot->plottingHints());
        bare.setBackground(QBrush(AppColors::windowColor));
        // Graph 0 belongs to the left axis and graph 1 to the right one, the same index as in
        // widget.valueAxis(i).
        QCPAxis* bareValueAxes[2] = {bare.yAxis, bare.yAxis2};
        for (int i = 0; i < 2; ++i) {
            QCPGraph* source = plot->graph(i);
            QCPGraph* copy = bare.addGraph(bare.xAxis, bareValueAxes[i]);
            // Hands over the shared pointer, so both plots read the same points and no second copy
            // adds to the memory peak printed at the end.
            copy->setData(source->data());
            copy->setPen(source->pen());
            copy->setLineStyle(source->lineStyle());
            copy->setScatterStyle(source->scatterStyle());
            copy->setAntialiased(source->antialiased());
            // Visibility matters here: yAxis2 is hidden in a new QCustomPlot.
            copyAxis(widget.valueAxis(i), bareValueAxes[i]);
        }
        bare.show();
        QCoreApplication::processEvents();

        // Read after the zooms, since the scroll range depends on the visible section.
        const int maximum = widget.scrollBar->maximum();
        QList<double> widgetMs, bareMs;
        timedReplot(plot); // warm up caches and layout
        timedReplot(&bare);
        for (int p = 0; p < positions; ++p) {
            // Spreads the positions evenly from 0 to the maximum, both ends included: with a
            // maximum of 1000 and 20 positions, p = 10 gives 10000 / 19 = 526 and p = 19 gives
            // 1000. The product is formed in 64 bits because a large maximum times p could
            // overflow an int.
            widget.slot_scrollTo(int(qint64(maximum) * p / (positions - 1)));
            // The timer starts after the scroll, so the work of slot_scrollTo itself is not
            // counted.
            widgetMs.append(timedReplot(plot));
            // The bare plot must get the new range before its turn, or it would draw another
            // section. Timing both at each position also spreads changes in machine load over both
            // medians.
            copyAxis(widget.timeAxis, bare.xAxis);
            bareMs.append(timedReplot(&bare));
        }
        const double widgetMedian = medianOf(widgetMs);
        const double bareMedian = medianOf(bareMs);
        const double ratio = bareMedian > 0 ? widgetMedian / bareMedian : 0.0;
        std::printf("setRunData %.1f ms; view %.1f of %.1f s after three zooms; %d positions at %dx%d\n", showMs,
                    widget.timeAxis->range().size(), widget.dataRange().second - widget.dataRange().first, positions,
                    plot->width(), plot->height());
        std::printf("range selection plot replot(rpImmediateRefresh), median: %9.2f ms\n", widgetMedian);
        std::printf("bare QCustomPlot, same graphs,         median: %9.2f ms\n", bareMedian);
        std::printf("ratio %.2f (target <= 1.2)\n", ratio);
        std::printf("load average %s, peak memory %lld kB\n", qPrintable(loadAverage()),
                    TestUtil::procStatusKb("VmHWM"));
        // The exit code tells whether the comparison was meaningful, not whether the target was
        // met: without a scroll range every position would be the same, and the first graph must
        // hold one point per engine speed sample.
        if (maximum <= 0 || plot->graph(0)->dataCount() != engine->sampleCount())
            status = 1;
    }
    // The widget was given the bare pointer to the run and ended with the block above, so the run
    // outlives it.
    run.reset();
    return status;
}
