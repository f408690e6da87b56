// The main road as a benchmark, in the real main window (offscreen, temporary
// HOME): a 20-minute full-load run at the controller's frame rates is opened
// and read, recalculated, inserted into the loaded runs and drawn by the main
// graph; then a three-run "graph" report is filled into a PDF. Prints each
// step's seconds, the road up to the first replot against the time
// bench_runs_readall gives for reading the same file (target <= 4), and the
// report against its 2 s target.
//
//   bench_mainwindow_mainroad [--minutes N]

#include "RecalcRunWriter.h"

#include "analysis/AMdiMainGraph.h"
#include "analysis/AnalyzeWidget.h"
#include "analysis/ComparePlot.h"
#include "analysis/LoadedRunListModel.h"
#include "app/DynoApplication.h"
#include "app/MySettings.h"
#include "app/mainwindow/MainUI.h"
#include "app/mainwindow/Modules.h"
#include "app/mainwindow/Ui_UI.h"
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
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <qcustomplot.h>

#include <cstdio>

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

double seconds(const QElapsedTimer& timer)
{
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    DynoApplication app(argc, argv);
    double minutes = 20;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i)
        if (args.at(i) == QLatin1String("--minutes"))
            minutes = args.at(i + 1).toDouble();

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
        LoadedRunListModel* loaded = window.form()->analyze->loadedRuns();
        AMdiMainGraph* graph = window.findChild<AMdiMainGraph*>();

        // 1 and 2: what LoadedRunListModel::loadRun does before its insert, one step at a time.
        QElapsedTimer timer;
        timer.start();
        RunData* run = openedRunsManager.openRun(paths[0]);
        const bool readOk = run && !run->loadAllRunData();
        const double openRead = seconds(timer);
        timer.restart();
        const bool recalcOk = readOk && run->recalculate(false) == 0;
        const double recalc = seconds(timer);
        if (!recalcOk) {
            std::fprintf(stderr, "cannot read or recalculate the run\n");
            status = 1;
        }

        // 3: the insert (the run is read; its recalculation inside loadRun is timed apart).
        QElapsedTimer insertTimer;
        double insert = 0;
        QObject::connect(loaded, &QAbstractItemModel::rowsAboutToBeInserted, [&] { insertTimer.start(); });
        QObject::connect(loaded, &LoadedRunListModel::signal_runCountChanged, [&] { insert = seconds(insertTimer); });
        timer.restart();
        bool replotted = false;
        QMetaObject::Connection replotConnection;
        if (graph)
            replotConnection = QObject::connect(graph->getPlot(), &QCustomPlot::afterReplot, [&] { replotted = true; });
        const bool inserted = status == 0 && loaded->loadRun(paths[0], true);
        const double loadRunTotal = seconds(timer);

        // 4: the first replot after the insert.
        timer.restart();
        while (graph && inserted && !replotted && timer.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double replot = seconds(timer);
        QObject::disconnect(replotConnection);

        const double road = openRead + recalc + insert + replot;
        out << "open and read frames:    " << QString::number(openRead, 'f', 3) << " s\n";
        out << "recalculation:           " << QString::number(recalc, 'f', 3) << " s\n";
        out << "loaded-runs insert:      " << QString::number(insert, 'f', 3) << " s (loadRun of the read run "
            << QString::number(loadRunTotal, 'f', 3) << " s, with its recalculation)\n";
        if (graph)
            out << "first main-graph replot: " << QString::number(replot, 'f', 3) << " s"
                << (replotted ? "" : " (no replot seen)") << "\n";
        else
            out << "first main-graph replot: no main graph on the desktop\n";
        out << "road up to the replot:   " << QString::number(road, 'f', 3)
            << " s = " << QString::number(road / read, 'f', 2) << " x the read time (target <= 4)\n";
        out.flush();

        // 5: two more runs, then the three-run "graph" report into a PDF.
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
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, editor, &ReportEditor::slot_fillPrinterDialog);
        timer.restart();
        emit dialog.paintRequested(&printer);
        const double report = seconds(timer);
        out << "report to PDF (3 runs):  " << QString::number(report, 'f', 3)
            << " s = " << QString::number(report / 2.0, 'f', 2) << " x the 2 s target, "
            << QString::number(QFileInfo(pdf).size() / 1024.0, 'f', 0) << " KiB\n";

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
