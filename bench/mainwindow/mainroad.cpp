// The main road as a benchmark, in the real main window (offscreen, temporary
// HOME): a 20-minute full-load run at the controller's frame rates is opened
// and read, recalculated, inserted into the loaded runs and drawn by the main
// graph; then a three-run "graph" report is filled into a PDF. Prints each
// step's seconds (with the processor seconds of all threads, the page faults
// and the growth of the resident memory: fresh memory is dear in a virtual
// machine), the road up to the first replot (and the run's row in the loaded
// runs, if that comes later) against the time
// bench_runs_readall gives for reading the same file (target <= 2.5), and the
// report against its 2 s target. --child-recalc also times the same
// recalculation in a fresh process (bench_runs_recalculation --recalc);
// --road-only leaves out the report.
//
// --marks prints the steps' CLOCK_MONOTONIC bounds (to split a profile);
// --grab PREFIX saves the window after the first replot, and again with every
// curve drawn from all its points (PREFIX-reduced.png, PREFIX-full.png);
// --pdf FILE keeps a copy of the report, to compare two builds.
//
//   bench_mainwindow_mainroad [--minutes N] [--child-recalc] [--road-only] [--marks] [--grab PREFIX] [--pdf FILE]

#include "ChannelListTally.h"
#include "RecalcRunWriter.h"

#include "analysis/AMdiMainGraph.h"
#include "analysis/AnalyzeWidget.h"
#include "analysis/ComparePlot.h"
#include "analysis/LoadedRunListModel.h"
#include "analysis/PixelReducedCurve.h"
#include "app/DynoApplication.h"
#include "app/MySettings.h"
#include "app/mainwindow/MainUI.h"
#include "app/mainwindow/Modules.h"
#include "app/mainwindow/Ui_UI.h"
#include "channels/ChannelSetupModel.h"
#include "channels/ChannelSetupTables.h"
#include "lib/MessageCapture.h"
#include "reports/PrintDialog.h"
#include "reports/ReportEditor.h"
#include "runs/OpenedRunsManager.h"
#include "runs/RunData.h"
#include "runs/RunFile.h"
#include "runs/RunFileFrameTable.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <qcustomplot.h>

#include <cstdio>
#include <ctime>

#include <sys/resource.h>

namespace {

bool writeRoadRun(const QString& path, double seconds, double peakPower, const QByteArray& name)
{
    return RecalcRunWriter::write(path, RecalcRunWriter::roadPull(seconds, peakPower, name));
}

// Seconds of RunFile::open + readAll as bench_runs_readall measures them, in
// its child mode (a fresh process); in this process when that program is missing.
double readSeconds(const QString& path, QString& how)
{
    const QString readall = QCoreApplication::applicationDirPath() + QStringLiteral("/bench_runs_readall");
    if (QFileInfo::exists(readall)) {
        double best = -1;
        for (int i = 0; i < 3; ++i) {
            QProcess child;
            child.start(readall, {QStringLiteral("--read"), path});
            if (!child.waitForFinished(600000) || child.exitCode() != 0)
                break;
            const QList<QByteArray> f = child.readAllStandardOutput().trimmed().split('\n').last().split(' ');
            if (f.size() < 2 || f.at(0) != "READ")
                break;
            const double s = f.at(1).toDouble();
            best = best < 0 ? s : qMin(best, s);
        }
        if (best > 0) {
            how = QStringLiteral("bench_runs_readall --read, best of 3");
            return best;
        }
    }
    how = QStringLiteral("RunFile open + readAll in this process");
    QElapsedTimer timer;
    timer.start();
    RunData run(path);
    // open() answers true on failure.
    if (run.getRunFile()->open(path) || run.getRunFile()->readAll(&run) != 0)
        return -1;
    return timer.nsecsElapsed() / 1e9;
}

// A widget's first paint once armed: seconds on a timer, or 0 before the timer is given.
class FirstPaint : public QObject
{
public:
    bool armed = false;
    const QElapsedTimer* since = nullptr;
    double at = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && armed && at < 0)
            at = since ? since->nsecsElapsed() / 1e9 : 0.0;
        return QObject::eventFilter(watched, event);
    }
};

// CLOCK_MONOTONIC seconds, printed with --marks to split a profile
// (perf record -k mono) by step.
double monotonic()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

double seconds(const QElapsedTimer& timer)
{
    return timer.nsecsElapsed() / 1e9;
}

qint64 residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Processor seconds, minor faults and resident memory of this process from
// begin() to end().
struct StepCost_t
{
    double cpu = 0;
    long faults = 0;
    qint64 residentKb = 0;

    static double processCpu()
    {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) + t.tv_nsec / 1e9;
    }
    static long minorFaults()
    {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return u.ru_minflt;
    }
    void begin()
    {
        cpu = processCpu();
        faults = minorFaults();
        residentKb = ::residentKb();
    }
    void end()
    {
        cpu = processCpu() - cpu;
        faults = minorFaults() - faults;
        residentKb = ::residentKb() - residentKb;
    }
    QString text() const
    {
        return QStringLiteral(" [cpu %1 s, %2 faults, rss %3%4 MiB]")
            .arg(cpu, 0, 'f', 3)
            .arg(faults)
            .arg(residentKb >= 0 ? QStringLiteral("+") : QString())
            .arg(residentKb / 1024.0, 0, 'f', 0);
    }
};

// Seconds of the same recalculation in a fresh process, best of 3.
double childRecalcSeconds(const QString& path)
{
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/bench_runs_recalculation");
    if (!QFileInfo::exists(program))
        return -1;
    double best = -1;
    for (int i = 0; i < 3; ++i) {
        QProcess child;
        child.start(program, {QStringLiteral("--recalc"), path});
        if (!child.waitForFinished(600000) || child.exitCode() != 0) {
            std::fprintf(stderr, "bench_runs_recalculation failed: %s\n", child.readAllStandardError().constData());
            return -1;
        }
        for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> f = line.split(' ');
            if (f.size() >= 3 && f.at(0) == "RECALC")
                best = best < 0 ? f.at(2).toDouble() : qMin(best, f.at(2).toDouble());
        }
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application's own parser refuses options it does not know.
    double minutes = 20;
    bool childRecalc = false;
    bool roadOnly = false;
    bool marks = false;
    QString grab;
    QString keptPdf;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--minutes") == 0 && i + 1 < argc)
            minutes = QByteArray(argv[++i]).toDouble();
        else if (qstrcmp(argv[i], "--child-recalc") == 0)
            childRecalc = true;
        else if (qstrcmp(argv[i], "--road-only") == 0)
            roadOnly = true;
        else if (qstrcmp(argv[i], "--marks") == 0)
            marks = true;
        else if (qstrcmp(argv[i], "--grab") == 0 && i + 1 < argc)
            grab = QString::fromLocal8Bit(argv[++i]);
        else if (qstrcmp(argv[i], "--pdf") == 0 && i + 1 < argc)
            keptPdf = QString::fromLocal8Bit(argv[++i]);
    }
    int appArgc = 1;
    DynoApplication app(appArgc, argv);

    Modules::createObjects();
    QTextStream out(stdout);
    QTemporaryDir dir;
    QStringList paths;
    QElapsedTimer writeTimer;
    writeTimer.start();
    for (int i = 0; i < 3; ++i) {
        paths << dir.filePath(QStringLiteral("road_%1.h5").arg(i + 1));
        if (!writeRoadRun(paths.last(), minutes * 60.0, 150e3 + i * 3e3, "Road run " + QByteArray::number(i + 1))) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(paths.last()));
            return 1;
        }
    }
    out << "three runs of " << minutes << " min, file "
        << QString::number(QFileInfo(paths[0]).size() / 1048576.0, 'f', 1) << " MiB each, written in "
        << QString::number(seconds(writeTimer), 'f', 2) << " s\n";
    out.flush();

    QString how;
    const double read = readSeconds(paths[0], how);
    out << "read of the frames (" << how << "): " << QString::number(read, 'f', 3) << " s\n";
    out.flush();

    int status = 0;
    {
        MessageCapture capture;
        MainUI window;
        window.resize(1400, 900);
        window.show();
        QElapsedTimer settle;
        settle.start();
        while (!window.isDelayedStageDone() && settle.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        window.form()->tabWidget_main->setCurrentIndex(Ui_UI::AnalyzeTab);
        QCoreApplication::processEvents();
        // The start's own saves (a fresh HOME's channel setups, written 500 ms
        // after they were made) are not the road's: they would land in it by chance.
        while ((analyzeSetupModel->isSavePending() || liveSetupModel->isSavePending()) && settle.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        LoadedRunListModel* loaded = window.form()->analyze->loadedRuns();
        AMdiMainGraph* graph = window.findChild<AMdiMainGraph*>();

        // 1 and 2: what LoadedRunListModel::loadRun does before its insert, one step at a time.
        StepCost_t openCost, recalcCost, insertCost, replotCost;
        double mark[6] = {};
        QElapsedTimer timer;
        mark[0] = monotonic();
        openCost.begin();
        timer.start();
        RunData* run = openedRunsManager.openRun(paths[0]);
        const bool readOk = run && !run->loadAllRunData();
        const double openRead = seconds(timer);
        openCost.end();
        mark[1] = monotonic();
        recalcCost.begin();
        timer.restart();
        const bool recalcOk = readOk && run->recalculate(false) == 0;
        const double recalc = seconds(timer);
        recalcCost.end();
        mark[2] = monotonic();
        const ChannelListTally_t afterLoad = ChannelListTally_t::of({run});
        if (!recalcOk) {
            std::fprintf(stderr, "cannot read or recalculate the run\n");
            status = 1;
        }

        // 3: the insert (the run is read; its recalculation inside loadRun is timed apart).
        QElapsedTimer insertTimer;
        double insert = 0;
        QObject::connect(loaded, &QAbstractItemModel::rowsAboutToBeInserted, [&] {
            mark[3] = monotonic();
            insertCost.begin();
            insertTimer.start();
        });
        // The run's row counts as shown from its first paint after the insert.
        FirstPaint rowPaint;
        auto* runTable = window.findChild<QTableView*>(QStringLiteral("widget_analyze_loadedRunsTable"));
        if (runTable)
            runTable->viewport()->installEventFilter(&rowPaint);
        QObject::connect(loaded, &LoadedRunListModel::signal_runCountChanged, [&] {
            insert = seconds(insertTimer);
            insertCost.end();
            mark[4] = monotonic();
            rowPaint.armed = true;
        });
        // The curves count as shown from the plot's first paint once its replot began
        // (an immediate refresh paints inside it).
        FirstPaint curvePaint;
        QMetaObject::Connection replotConnection;
        if (graph) {
            graph->getPlot()->installEventFilter(&curvePaint);
            replotConnection
                = QObject::connect(graph->getPlot(), &QCustomPlot::beforeReplot, [&] { curvePaint.armed = true; });
        }
        timer.restart();
        const bool inserted = status == 0 && loaded->loadRun(paths[0], true);
        const double loadRunTotal = seconds(timer);

        // 4: the first replot after the insert, and the run's row in the loaded
        // runs painted (which may come in a paint of its own).
        mark[5] = monotonic();
        replotCost.begin();
        timer.restart();
        rowPaint.since = &timer;
        curvePaint.since = &timer;
        while (graph && inserted && (curvePaint.at < 0 || (runTable && rowPaint.at < 0)) && timer.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // The moment both are on the screen, not the end of the events handled with them.
        const bool replotted = curvePaint.at >= 0;
        const double replot = std::max(curvePaint.at, rowPaint.at);
        replotCost.end();
        if (runTable)
            runTable->viewport()->removeEventFilter(&rowPaint);
        if (graph)
            graph->getPlot()->removeEventFilter(&curvePaint);
        const ChannelListTally_t afterReplot = ChannelListTally_t::of({run});
        QObject::disconnect(replotConnection);
        if (marks)
            out << "MARKS open " << QString::number(mark[0], 'f', 6) << " recalc " << QString::number(mark[1], 'f', 6)
                << " recalcEnd " << QString::number(mark[2], 'f', 6) << " insert " << QString::number(mark[3], 'f', 6)
                << " insertEnd " << QString::number(mark[4], 'f', 6) << " replot " << QString::number(mark[5], 'f', 6)
                << " replotEnd " << QString::number(monotonic(), 'f', 6) << "\n";

        if (!grab.isEmpty()) {
            // The window as shown, then with every curve drawn from all its points.
            window.grab().save(grab + QStringLiteral("-reduced.png"));
            const QList<PixelReducedCurve*> reduced = window.findChildren<PixelReducedCurve*>();
            for (PixelReducedCurve* curve : reduced)
                curve->setReductionEnabled(false);
            for (QCustomPlot* plot : window.findChildren<QCustomPlot*>())
                plot->replot(QCustomPlot::rpImmediateRefresh);
            window.grab().save(grab + QStringLiteral("-full.png"));
            for (PixelReducedCurve* curve : reduced)
                curve->setReductionEnabled(true);
            out << "window pictures: " << grab << "-reduced.png, " << grab << "-full.png (" << reduced.size()
                << " pixel-reduced curves)\n";
        }

        const double road = openRead + recalc + insert + replot;
        out << "open and read frames:    " << QString::number(openRead, 'f', 3) << " s" << openCost.text() << "\n";
        out << "recalculation:           " << QString::number(recalc, 'f', 3) << " s" << recalcCost.text() << "\n";
        out << "loaded-runs insert:      " << QString::number(insert, 'f', 3) << " s" << insertCost.text()
            << " (loadRun of the read run " << QString::number(loadRunTotal, 'f', 3) << " s, with its recalculation)\n";
        if (graph)
            out << "first main-graph replot: " << QString::number(replot, 'f', 3) << " s" << replotCost.text()
                << " (the curves shown at " << QString::number(curvePaint.at, 'f', 3) << " s, the run's row at "
                << QString::number(rowPaint.at, 'f', 3) << " s)" << (replotted ? "" : " (no replot seen)") << "\n";
        else
            out << "first main-graph replot: no main graph on the desktop\n";
        out << "road up to the replot:   " << QString::number(road, 'f', 3)
            << " s = " << QString::number(road / read, 'f', 2) << " x the read time (target <= 2.5)\n";
        out << "channel lists after open and recalculation: " << afterLoad.summary() << "\n";
        out << "channel lists after the first replot:       " << afterReplot.summary() << "\n";
        if (childRecalc) {
            // The first run is held open (and locked) by this process; the third is alike and still closed.
            const double child = childRecalcSeconds(paths[2]);
            out << "the same recalculation in a fresh process: "
                << (child > 0 ? QString::number(child, 'f', 3) + QStringLiteral(" s, best of 3")
                              : QStringLiteral("n/a"))
                << "\n";
        }
        out.flush();

        // 5: two more runs, then the three-run "graph" report into a PDF.
        if (!roadOnly) {
            for (int i = 1; i < 3 && status == 0; ++i)
                if (!loaded->loadRun(paths[i], true))
                    status = 1;
            QCoreApplication::processEvents();
            ReportEditor* editor = window.reportEditor();
            editor->setCurrentTemplate(QStringLiteral("graph"));
            const QString pdf = dir.filePath(QStringLiteral("road.pdf"));
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            printer.setPageSize(QPageSize(QPageSize::A4));
            PrintDialog dialog(&printer);
            dialog.setReportSource(editor->source());
            QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, editor,
                             &ReportEditor::slot_fillPrinterDialog);
            timer.restart();
            emit dialog.paintRequested(&printer);
            const double report = seconds(timer);
            out << "report to PDF (3 runs):  " << QString::number(report, 'f', 3)
                << " s = " << QString::number(report / 2.0, 'f', 2) << " x the 2 s target, "
                << QString::number(QFileInfo(pdf).size() / 1024.0, 'f', 0) << " KiB\n";
            if (!keptPdf.isEmpty()) {
                QFile::remove(keptPdf);
                if (!QFile::copy(pdf, keptPdf))
                    out << "cannot keep the report as " << keptPdf << "\n";
            }
        }

        const QList<QPair<QString, double>> steps = {{QStringLiteral("open and read frames"), openRead},
                                                     {QStringLiteral("recalculation"), recalc},
                                                     {QStringLiteral("loaded-runs insert"), insert},
                                                     {QStringLiteral("first replot"), replot}};
        auto dominant = steps.first();
        for (const auto& s : steps)
            if (s.second > dominant.second)
                dominant = s;
        out << "dominant step of the road: " << dominant.first << " ("
            << QString::number(100.0 * dominant.second / road, 'f', 0) << " %)\n";
        for (const auto& m : capture.messages())
            out << "message box: " << m.text << "\n";
        out.flush();
    }
    Modules::destroyObjects();
    return status;
}
