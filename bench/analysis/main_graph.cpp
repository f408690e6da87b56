// The main graph with 8 loaded 20-minute roller pulls at the analysis rate of
// 1000 Hz (1.2 M samples per channel), shown offscreen at 1600 x 900. First what
// the program does: one updateContent of all items (and the share of it that
// RunData::updatePreviewData, which writes the run file, takes), the median of
// `replot(rpImmediateRefresh)` with the curves' pixel reduction (target <= 100 ms),
// the replot after a zoom (the GUI thread's part: the reduction runs on the
// thread pool) and the time until the new reductions are in; then the program's
// memory peak beside the bytes of all loaded channel value lists and beside the
// most lists that existed at once, at the end of a pass before its run released
// what nothing reads (target: peak <= 1.3 x that sum, no second copy of whole
// channels), and the channel families holding most of them. Then the comparisons, with their own peak: a bare
// QCustomPlot of the same size drawing the same points (its own full copy of each
// curve), pens, visibility and axis ranges (ratio), the main graph's replot with
// the reduction off, and the share of curve pixels of each picture (reduced,
// full) lying within 1 px of a curve pixel of the other (target >= 99.9 %).
//
//   bench_analysis_main_graph [--runs N] [--minutes M] [--repeat R] [--bare-first]

#include "ChannelListTally.h"
#include "RecalcRunWriter.h"
#include "TestUtil.h"

#include "analysis/AMdiMainGraph.h"
#include "analysis/AMdiMainGraphItem.h"
#include "analysis/AnalyzeWidget.h"
#include "analysis/ComparePlot.h"
#include "analysis/LoadedRunListModel.h"
#include "analysis/PixelReducedCurve.h"
#include "channels/ChannelSetup.h"
#include "app/AppModule.h"
#include "app/MySettings.h"
#include "channels/Channels.h"
#include "channels/ChannelsModule.h"
#include "channels/DeviceProfile.h"
#include "lib/ProcessObject.h"
#include "lib/Units.h"
#include "lib/ui/AppColors.h"
#include "lib/ui/AppIcons.h"
#include "runs/OpenedRunsManager.h"
#include "runs/RunData.h"
#include "runs/RunsModule.h"
#include "runs/VectorChannel.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTableView>
#include <QTemporaryDir>
#include <qcustomplot.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

double medianOf(QList<double> values)
{
    if (values.isEmpty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Median ms of `repeat` immediate replots.
double replotMedian(QCustomPlot* plot, int repeat)
{
    QList<double> ms;
    plot->replot(QCustomPlot::rpImmediateRefresh); // warm up caches and layout
    for (int i = 0; i < repeat; ++i) {
        QElapsedTimer timer;
        timer.start();
        plot->replot(QCustomPlot::rpImmediateRefresh);
        ms.append(timer.nsecsElapsed() / 1e6);
    }
    return medianOf(ms);
}

// The same axis in the bare plot: the four standard axes first, then one more
// per further axis of that side.
QCPAxis* bareAxisFor(QCustomPlot* bare, QCPAxis* source, QHash<QCPAxis*, QCPAxis*>& map)
{
    if (QCPAxis* known = map.value(source))
        return known;
    QCPAxisRect* rect = bare->axisRect();
    QCPAxis* axis = nullptr;
    const QList<QCPAxis*> existing = rect->axes(source->axisType());
    for (QCPAxis* candidate : existing) {
        if (!map.values().contains(candidate)) {
            axis = candidate;
            break;
        }
    }
    if (!axis)
        axis = rect->addAxis(source->axisType());
    axis->setVisible(source->visible());
    axis->setRange(source->range());
    axis->setScaleType(source->scaleType());
    axis->setRangeReversed(source->rangeReversed());
    axis->setTickLabels(source->tickLabels());
    axis->setLabel(source->label());
    axis->setBasePen(source->basePen());
    axis->setTickPen(source->tickPen());
    axis->grid()->setVisible(source->grid()->visible());
    axis->grid()->setPen(source->grid()->pen());
    map.insert(source, axis);
    return axis;
}

void setReduction(QCustomPlot* plot, bool enabled, qlonglong* drawnPoints = nullptr)
{
    if (drawnPoints)
        *drawnPoints = 0;
    for (int i = 0; i < plot->plottableCount(); ++i)
        if (auto* curve = qobject_cast<PixelReducedCurve*>(plot->plottable(i))) {
            curve->setReductionEnabled(enabled);
            if (drawnPoints && curve->visible())
                *drawnPoints += curve->drawnData()->size();
        }
}

QImage render(QCustomPlot* plot)
{
    return plot->toPixmap(plot->width(), plot->height()).toImage().convertToFormat(QImage::Format_RGB32);
}

// Pixels where the picture differs from the plot without curves.
QVector<bool> curvePixels(const QImage& picture, const QImage& background)
{
    QVector<bool> mask(picture.width() * picture.height(), false);
    for (int y = 0; y < picture.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(background.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            mask[y * picture.width() + x] = a[x] != b[x];
    }
    return mask;
}

// Share of the curve pixels of `of` with a curve pixel of `in` within 1 px (3 x 3).
double shareWithin1px(const QVector<bool>& of, const QVector<bool>& in, int width, int height, qlonglong* count)
{
    qlonglong total = 0;
    qlonglong near = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (!of[y * width + x])
                continue;
            ++total;
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy)
                for (int dx = -1; dx <= 1 && !found; ++dx) {
                    const int xx = x + dx;
                    const int yy = y + dy;
                    found = xx >= 0 && yy >= 0 && xx < width && yy < height && in[yy * width + xx];
                }
            near += found ? 1 : 0;
        }
    *count = total;
    return total > 0 ? 100.0 * near / total : 100.0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int runCount = 8;
    double minutes = 20;
    int repeat = 20;
    bool bareFirst = false;
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--bare-first") == 0)
            bareFirst = true;
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--runs") == 0)
            runCount = qMax(1, atoi(argv[i + 1]));
        else if (qstrcmp(argv[i], "--minutes") == 0)
            minutes = qMax(0.05, atof(argv[i + 1]));
        else if (qstrcmp(argv[i], "--repeat") == 0)
            repeat = qMax(1, atoi(argv[i + 1]));
    }

    TestUtil::TemporaryHome home;
    AppModule::createObjects();
    ChannelsModule::createObjects();
    RunsModule::createObjects();
    Units::init();
    ChannelsModule::install();
    MySettings::instance().loadChannelSetups();
    MySettings::instance().setValue(QStringLiteral("UserSetting/spinBox_settings_resampleFrequency"), 1000);
    deviceProfile.setDeviceCode(1);
    channels.initChannels();
    RecalcTestSchema schema;
    AppColors::init(false);
    AppIcons::load();

    QTemporaryDir dir;
    QStringList paths;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < runCount; ++i) {
        paths << dir.filePath(QStringLiteral("pull_%1.h5").arg(i + 1));
        if (!RecalcRunWriter::write(paths.last(), RecalcRunWriter::rollerPull(minutes * 60.0, 140e3 + i * 4e3))) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(paths.last()));
            return 1;
        }
    }
    std::printf("%d runs of %.1f min written in %.1f s, %.1f MiB each\n", runCount, minutes, timer.elapsed() / 1000.0,
                QFileInfo(paths.first()).size() / 1048576.0);
    std::fflush(stdout);

    int status = 0;
    {
        QComboBox master;
        master.addItems({QStringLiteral("Engine speed"), QStringLiteral("Road speed"), QStringLiteral("Time")});
        AnalyzeWidget tab;
        tab.setMasterChannelSelector(&master);
        tab.init();
        // The lists that exist at the end of each pass, before the run releases
        // what nothing reads: the most that existed at once while loading.
        ChannelListTally_t most;
        for (const QString& path : std::as_const(paths))
            if (RunData* run = openedRunsManager.openRun(path))
                QObject::connect(run, &RunData::signal_progress, run, [&most](float fraction) {
                    if (fraction < 1.0f)
                        return;
                    const ChannelListTally_t now = ChannelListTally_t::of(openedRunsManager.getRuns());
                    if (now.bytes > most.bytes)
                        most = now;
                });
        timer.restart();
        for (const QString& path : std::as_const(paths)) {
            if (!tab.loadedRuns()->loadRun(path, true)) {
                std::fprintf(stderr, "cannot load %s\n", qPrintable(path));
                return 1;
            }
        }
        const double loadSeconds = timer.elapsed() / 1000.0;
        const qint64 loadedKb = TestUtil::procStatusKb("VmRSS");
        const qint64 loadedPeakKb = TestUtil::procStatusKb("VmHWM");
        const QList<RunData*> runs = openedRunsManager.getRuns();
        const ChannelListTally_t afterLoad = ChannelListTally_t::of(runs);
        AMdiMainGraph graph(nullptr);
        graph.attachRuns(tab.loadedRuns(), tab.runTable()->selectionModel());
        graph.resize(1600, 900);
        graph.show();
        QCoreApplication::processEvents();
        ComparePlot* plot = graph.getPlot();
        plot->replot(QCustomPlot::rpImmediateRefresh);
        const ChannelListTally_t afterReplot = ChannelListTally_t::of(runs);
        std::printf("memory: %lld kB after loading (peak %lld kB), %lld kB with the graph shown\n", loadedKb,
                    loadedPeakKb, TestUtil::procStatusKb("VmRSS"));
        std::printf("channel lists after load: %s\n", qPrintable(afterLoad.summary()));
        std::printf("channel lists after the first replot: %s\n", qPrintable(afterReplot.summary()));
        RunData* first = graph.getItems().isEmpty() ? nullptr : graph.getItems().first()->runData();
        VectorChannel* power = first ? first->getVectorChannel(50, 0) : nullptr;
        std::printf("loaded and recalculated in %.1f s; %lld samples per channel at %d Hz\n", loadSeconds,
                    power ? qlonglong(power->getRawValues().size()) : -1LL, RunData::analysisSampleRate());

        // One updateContent of all items, and what the preview writing takes of it.
        QList<double> updates;
        for (int i = 0; i < 3; ++i) {
            timer.restart();
            graph.updateContent();
            updates.append(timer.nsecsElapsed() / 1e6);
        }
        QList<double> previews;
        for (int i = 0; i < 3; ++i) {
            timer.restart();
            for (AMdiMainGraphItem* item : graph.getItems())
                if (item->runData())
                    item->runData()->updatePreviewData();
            previews.append(timer.nsecsElapsed() / 1e6);
        }
        const double update = medianOf(updates);
        const double preview = medianOf(previews);
        QCoreApplication::processEvents();

        // The program's own steps: the reduced replot, a zoom and back.
        qlonglong drawnPoints = 0;
        qlonglong points = 0;
        int curves = 0;
        for (int i = 0; i < plot->plottableCount(); ++i)
            if (auto* curve = qobject_cast<QCPCurve*>(plot->plottable(i))) {
                ++curves;
                if (curve->visible())
                    points += PixelReducedCurve::Samples(curve).size();
            }
        setReduction(plot, true, &drawnPoints);
        const double reducedMs = replotMedian(plot, repeat);
        // A zoom and back: the replot on the GUI thread draws the last reductions
        // and starts the new ones on the thread pool; then the wait until all are in.
        QCPAxis* keyAxis = plot->plotAxis(PlotAxis::Bottom).getAxis();
        const QCPRange wholeRange = keyAxis->range();
        const auto pending = [plot] {
            for (int i = 0; i < plot->plottableCount(); ++i)
                if (auto* curve = qobject_cast<PixelReducedCurve*>(plot->plottable(i)))
                    if (curve->reductionPending())
                        return true;
            return false;
        };
        QList<double> zoomMs;
        QList<double> readyMs;
        for (int i = 0; i < qMin(repeat, 6); ++i) {
            keyAxis->setRange(i % 2 == 0 ? QCPRange(wholeRange.lower, wholeRange.center()) : wholeRange);
            timer.restart();
            plot->replot(QCustomPlot::rpImmediateRefresh);
            zoomMs.append(timer.nsecsElapsed() / 1e6);
            while (pending())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            readyMs.append(timer.nsecsElapsed() / 1e6);
        }
        keyAxis->setRange(wholeRange);
        plot->replot(QCustomPlot::rpImmediateRefresh);
        while (pending())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::printf("%d curves (%lld points shown) at %dx%d\n", curves, points, plot->width(), plot->height());
        std::printf("updateContent of all %d items: %.1f ms; updatePreviewData of all runs %.1f ms (%.0f %% of it)\n",
                    int(graph.getItems().size()), update, preview, update > 0 ? 100.0 * preview / update : 0.0);
        std::printf("pixel reduction: %lld of %lld points drawn (%.2f %%)\n", drawnPoints, points,
                    points > 0 ? 100.0 * drawnPoints / points : 0.0);
        std::printf("replot reduced, median of %d: %9.1f ms (target <= 100)\n", repeat, reducedMs);
        std::printf("replot after a zoom (GUI thread; reduces in the background), median of %d: %.1f ms\n",
                    int(zoomMs.size()), medianOf(zoomMs));
        std::printf("zoom until every background reduction is in, median of %d: %.1f ms\n", int(readyMs.size()),
                    medianOf(readyMs));

        // The program's peak (load, show, replots, zoom) against what the channels
        // themselves need (target <= 1.3); the comparisons below are the benchmark's.
        const ChannelListTally_t sum = ChannelListTally_t::of(runs);
        const qint64 peakKb = TestUtil::procStatusKb("VmHWM");
        std::printf("memory: %lld kB after the replots and zooms\n", TestUtil::procStatusKb("VmRSS"));
        std::printf("peak memory of the program (load, show, replots, zoom) %lld kB; channel value lists of all "
                    "runs %lld kB in %lld lists; peak / channels %.2f (target <= 1.3)\n",
                    peakKb, sum.bytes / 1024, sum.lists, sum.bytes > 0 ? peakKb * 1024.0 / double(sum.bytes) : 0.0);
        std::printf("most lists at once (the end of a pass, before its run releases what nothing reads): %s; "
                    "peak / those %.2f (target <= 1.3)\n",
                    qPrintable(most.summary()), most.bytes > 0 ? peakKb * 1024.0 / double(most.bytes) : 0.0);
        // The long-run figure: 8 runs of 20 minutes at 1000 Hz in at most 1.5 GB.
        std::printf("peak memory %.2f GB (target <= 1.5 GB for %d runs of %.0f min at %d Hz; %lld lists, "
                    "%.1f per run)\n",
                    peakKb * 1024.0 / 1e9, runCount, minutes, RunData::analysisSampleRate(), sum.lists,
                    runs.isEmpty() ? 0.0 : double(sum.lists) / double(runs.size()));
        for (const auto& family : std::as_const(sum.largest))
            std::printf("  %-40s %9lld kB (%.1f %%)\n", qPrintable(family.second), family.first / 1024,
                        sum.bytes > 0 ? 100.0 * family.first / double(sum.bytes) : 0.0);
        std::fflush(stdout);
        // From here the peak of the comparisons alone ("5": the peak restarts at the current size).
        QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
        const bool peakReset = clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
        clearRefs.close();

        // The bare plot: the same curves on the same kind of axes, each with its
        // own full copy of the points (the main graph keeps none to share).
        QCustomPlot bare;
        bare.resize(plot->size());
        bare.setAntialiasedElements(plot->antialiasedElements());
        bare.setNotAntialiasedElements(plot->notAntialiasedElements());
        bare.setPlottingHints(plot->plottingHints());
        QHash<QCPAxis*, QCPAxis*> axisMap;
        for (int i = 0; i < plot->plottableCount(); ++i) {
            auto* curve = qobject_cast<QCPCurve*>(plot->plottable(i));
            if (!curve)
                continue;
            auto* copy = new QCPCurve(bareAxisFor(&bare, curve->keyAxis(), axisMap),
                                      bareAxisFor(&bare, curve->valueAxis(), axisMap));
            if (auto* reduced = qobject_cast<PixelReducedCurve*>(curve)) {
                // Off, the curve hands out every point, made for the call.
                reduced->setReductionEnabled(false);
                copy->setData(reduced->drawnData());
                reduced->setReductionEnabled(true);
            } else {
                copy->setData(curve->data());
            }
            copy->setPen(curve->pen());
            copy->setBrush(curve->brush());
            copy->setLineStyle(curve->lineStyle());
            copy->setScatterStyle(curve->scatterStyle());
            copy->setAntialiased(curve->antialiased());
            copy->setVisible(curve->visible());
        }
        bare.show();
        QCoreApplication::processEvents();

        // --bare-first: the bare plot is timed first, to see whether the order matters.
        const double bareFirstMs = bareFirst ? replotMedian(&bare, repeat) : 0.0;
        const double graphMs = replotMedian(plot, repeat);
        const double bareMs = bareFirst ? bareFirstMs : replotMedian(&bare, repeat);
        const double ratio = bareMs > 0 ? graphMs / bareMs : 0.0;
        std::printf("main graph replot(rpImmediateRefresh), median of %d: %9.1f ms\n", repeat, graphMs);
        std::printf("bare QCustomPlot, same curves,       median of %d: %9.1f ms\n", repeat, bareMs);
        std::printf("ratio %.2f (target <= 1.2)\n", ratio);

        // Reduced against full drawing of the main graph itself (full: every point, made per curve for the draw).
        setReduction(plot, false);
        const double fullMs = replotMedian(plot, qMin(repeat, 5));
        setReduction(plot, true);
        std::printf("replot full,    median of %d: %9.1f ms (full / reduced %.1f)\n", qMin(repeat, 5), fullMs,
                    reducedMs > 0 ? fullMs / reducedMs : 0.0);

        // The pictures: reduced, full, and without curves for the curve pixels.
        const QImage reducedPicture = render(plot);
        setReduction(plot, false);
        const QImage fullPicture = render(plot);
        setReduction(plot, true);
        QList<QCPAbstractPlottable*> shown;
        for (int i = 0; i < plot->plottableCount(); ++i)
            if (plot->plottable(i)->visible()) {
                shown.append(plot->plottable(i));
                plot->plottable(i)->setVisible(false);
            }
        const QImage background = render(plot);
        for (QCPAbstractPlottable* p : std::as_const(shown))
            p->setVisible(true);
        const QVector<bool> reducedMask = curvePixels(reducedPicture, background);
        const QVector<bool> fullMask = curvePixels(fullPicture, background);
        qlonglong fullCount = 0;
        qlonglong reducedCount = 0;
        const int w = fullPicture.width();
        const int h = fullPicture.height();
        const double fullShare = shareWithin1px(fullMask, reducedMask, w, h, &fullCount);
        const double reducedShare = shareWithin1px(reducedMask, fullMask, w, h, &reducedCount);
        qlonglong exact = 0;
        for (int i = 0; i < fullMask.size(); ++i)
            exact += fullMask[i] && reducedPicture.pixel(i % w, i / w) == fullPicture.pixel(i % w, i / w) ? 1 : 0;
        std::printf("pictures %dx%d: %lld curve pixels full, %lld reduced; full within 1 px of reduced %.3f %%, "
                    "reduced within 1 px of full %.3f %% (target >= 99.9); same colour %.2f %%\n",
                    w, h, fullCount, reducedCount, fullShare, reducedShare,
                    fullCount > 0 ? 100.0 * exact / fullCount : 100.0);
        if (qMin(fullShare, reducedShare) < 99.9)
            std::printf("PICTURE DIFFERS\n");
        const qint64 comparisonPeakKb = TestUtil::procStatusKb("VmHWM");
        if (peakReset)
            std::printf("peak memory with the comparisons (the bare plot's own copy of every curve, full-data "
                        "drawing and pictures) %lld kB; peak / channels %.2f\n",
                        std::max(peakKb, comparisonPeakKb),
                        sum.bytes > 0 ? std::max(peakKb, comparisonPeakKb) * 1024.0 / double(sum.bytes) : 0.0);
        else
            std::printf("peak memory with the comparisons: not measured (/proc/self/clear_refs not writable)\n");
        if (graph.getItems().size() != runCount)
            status = 1;
        graph.hide();
    }
    openedRunsManager.closeAllRuns();
    ProcessObjects::destroyAll();
    return status;
}
