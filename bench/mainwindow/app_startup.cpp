// Start-up to a shown main window against a bare Qt widgets window of three tabs,
// in the same run: each start is a child process of this program (offscreen, one
// temporary HOME that a first start has filled, as for every later start). Prints
// the median time from process start to the first painted window of both, their
// ratio (target <= 1.25), and the median of each stage of the main window's start.
//
//   bench_mainwindow_app_startup [--starts N]

#include "app/DynoApplication.h"
#include "app/MySettings.h"
#include "app/StartupStages.h"
#include "app/mainwindow/MainUI.h"
#include "app/mainwindow/Modules.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLocale>
#include <QMainWindow>
#include <QMap>
#include <QProcess>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextCodec>

#include <algorithm>
#include <cstdio>

namespace {

// Set when the watched window has painted for the first time.
class FirstPaint : public QObject
{
public:
    bool painted = false;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType())
            painted = true;
        return QObject::eventFilter(watched, event);
    }
};

void waitForFirstPaint(QWidget* window)
{
    // One filter on the application sees the first paint of any of the window's widgets.
    FirstPaint watcher;
    qApp->installEventFilter(&watcher);
    window->show();
    QElapsedTimer limit;
    limit.start();
    while (!watcher.painted && limit.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    qApp->removeEventFilter(&watcher);
}

int bareChild(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    auto* tabs = new QTabWidget(&window);
    for (const char* name : {"PROJECTS", "ANALYZE", "SETTINGS"})
        tabs->addTab(new QWidget, QString::fromLatin1(name));
    window.setCentralWidget(tabs);
    window.setStatusBar(new QStatusBar(&window));
    window.resize(1200, 800);
    waitForFirstPaint(&window);
    std::printf("shown\n");
    std::fflush(stdout);
    return 0;
}

int appChild(int argc, char** argv)
{
    StartupStages::enable();
    QLocale::setDefault(QLocale::c());
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    DynoApplication app(argc, argv, QStringLiteral("bench-app-startup-%1").arg(QCoreApplication::applicationPid()));
    StartupStages::mark("application and settings store");
    DynoApplication::applyLookAndFeel();
    app.checkSingleInstance();
    MySettings::instance().removeSaveLeftovers();
    StartupStages::mark("colours, fonts, instance check");
    Modules::createObjects();
    StartupStages::mark("process objects");
    {
        MainUI window;
        waitForFirstPaint(&window);
        StartupStages::mark("shown and painted");
        for (const StartupStages::Stage_t& s : StartupStages::take())
            std::printf("stage\t%s\t%.3f\n", qPrintable(s.name), s.nanoseconds / 1e6);
        std::printf("shown\n");
        std::fflush(stdout);
    }
    Modules::destroyObjects();
    return 0;
}

// Milliseconds from the start of the child to its "shown" line; stages appended to `stages`.
double timeStart(const QString& mode, const QString& home, QMap<QString, QList<double>>* stages,
                 QStringList* stageOrder, QList<double>* toMain = nullptr)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("BENCH_APP_STARTUP_CHILD"), mode);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;
    clock.start();
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    double shownMs = -1;
    QByteArray pending;
    while (shownMs < 0 && child.state() != QProcess::NotRunning) {
        child.waitForReadyRead(100);
        pending += child.readAllStandardOutput();
        while (pending.contains('\n')) {
            const qsizetype end = pending.indexOf('\n');
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            if (line == "main" && toMain) {
                toMain->append(clock.nsecsElapsed() / 1e6);
            } else if (line == "shown") {
                shownMs = clock.nsecsElapsed() / 1e6;
            } else if (line.startsWith("stage\t") && stages) {
                const QList<QByteArray> parts = line.split('\t');
                const QString name = QString::fromUtf8(parts.value(1));
                if (!stageOrder->contains(name))
                    stageOrder->append(name);
                (*stages)[name].append(parts.value(2).toDouble());
            }
        }
    }
    if (!child.waitForFinished(30000))
        child.kill();
    if (shownMs < 0)
        std::fprintf(stderr, "%s did not show a window: %s\n", qPrintable(mode),
                     child.readAllStandardError().right(2000).constData());
    return shownMs;
}

double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    // In a child: the time up to here is the loading and linking of the program.
    if (!qEnvironmentVariableIsEmpty("BENCH_APP_STARTUP_CHILD")) {
        std::printf("main\n");
        std::fflush(stdout);
    }
    // The mode travels in the environment: the application object reads the command line.
    const QByteArray mode = qgetenv("BENCH_APP_STARTUP_CHILD");
    if (mode == "bare")
        return bareChild(argc, argv);
    if (mode == "app")
        return appChild(argc, argv);

    QCoreApplication app(argc, argv);
    int starts = 7;
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--starts"));
    if (at >= 0)
        starts = qMax(1, args.value(at + 1).toInt());

    QTemporaryDir home;
    // The first start creates the data folders, database and setup files.
    const double first = timeStart(QStringLiteral("app"), home.path(), nullptr, nullptr);
    QList<double> bare, full, bareToMain, fullToMain;
    QMap<QString, QList<double>> stages;
    QStringList order;
    for (int i = 0; i < starts; ++i) {
        bare << timeStart(QStringLiteral("bare"), home.path(), nullptr, nullptr, &bareToMain);
        full << timeStart(QStringLiteral("app"), home.path(), &stages, &order, &fullToMain);
    }
    std::printf("first start (empty HOME)         %8.1f ms\n", first);
    std::printf("bare window, three tabs (median) %8.1f ms\n", median(bare));
    std::printf("main window (median)             %8.1f ms\n", median(full));
    std::printf("ratio                            %8.2f (target <= 1.25)\n", median(full) / median(bare));
    std::printf("loading and linking up to main: bare %.1f ms, main window %.1f ms\n", median(bareToMain),
                median(fullToMain));
    std::printf("main window stages (median ms):\n");
    for (const QString& name : std::as_const(order))
        std::printf("  %-34s %8.1f\n", qPrintable(name), median(stages.value(name)));
    return 0;
}
