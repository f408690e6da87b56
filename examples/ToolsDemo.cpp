// Shows an engineering tool that no screen of this edition opens, on a run
// written to a temporary folder, in a fresh temporary home, so it can be
// looked at (and photographed under Xvfb):
//   varnix-tools-demo inertia|wizard|fallingmass|hardbraking|knock|ff|pid [seconds]
// With seconds the program ends by itself after that time.

#include "BenchProcessObjects.h"
#include "DynoTestFixture.h"
#include "InertiaExperimentWriter.h"
#include "RecalcRunWriter.h"
#include "TestUtil.h"
#include "ToolsScenes.h"

#include "lib/ui/AppColors.h"
#include "lib/ui/AppFonts.h"
#include "runs/OpenedRunsManager.h"
#include "runs/RunData.h"
#include "tools/InertiaCalibrationTool.h"
#include "tools/ToolsModule.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

namespace {

// The calls run in order and the chain stops at the first failure: a null run, a nonzero result
// from loading, or a nonzero result from recalculating. Callers get null for each of these and
// must check for it.
RunData* openLoaded(const QString& path)
{
    RunData* run = openedRunsManager.openRun(path);
    if (!run || run->loadAllRunData() || run->recalculate(false) != 0)
        return nullptr;
    return run;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QTextStream err(stderr);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const QStringList modes = {QStringLiteral("inertia"),     QStringLiteral("wizard"), QStringLiteral("fallingmass"),
                               QStringLiteral("hardbraking"), QStringLiteral("knock"),  QStringLiteral("ff"),
                               QStringLiteral("pid")};
    // Runs before the temporary home and the process objects are created, so a wrong call leaves
    // at once with code 2. A missing argument gives an empty mode, which is not in the list
    // either.
    if (!modes.contains(mode)) {
        err << "usage: varnix-tools-demo " << modes.join(QLatin1Char('|')) << " [seconds]\n";
        return 2;
    }
    // Fractions work: 2.5 becomes 2500 ms. Text that is not a number converts to 0, so the timer
    // fires as soon as an event loop runs.
    if (argc > 2)
        QTimer::singleShot(int(QString::fromLocal8Bit(argv[2]).toDouble() * 1000), &app, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                w->close();
            QApplication::exit(0);
        });

    // Nothing of the demo reaches the user's own data folder.
    TestUtil::TemporaryHome home;
    // Declared after the temporary home and so destroyed before it: the folder outlives these
    // objects.
    BenchProcessObjects objects;
    AppColors::init(false);
    AppFonts::init();
    ToolsModule::install();
    DynoTestFixture fixture(1);
    fixture.registry().declareIfNeeded();
    RecalcTestSchema schema;
    QTemporaryDir dir;

    if (mode == QLatin1String("inertia")) {
        const QString first = dir.filePath(QStringLiteral("demo1.h5"));
        const QString second = dir.filePath(QStringLiteral("demo2.h5"));
        RecalcRunSpec_t spec = RecalcRunWriter::rollerPull(10.0);
        spec.projectFields = {{"engineInertia", 0.15}, {"drivetrainInertia", 1.2}};
        InertiaExperimentWriter::setSetting(spec, "inertia_0", 3.5);
        RecalcRunWriter::write(first, spec);
        // Both runs come from one spec and differ only in this timestamp.
        spec.creationTimestamp += 600000;
        RecalcRunWriter::write(second, spec);
        RunData* a = openLoaded(first);
        RunData* b = openLoaded(second);
        if (!a || !b) {
            err << "varnix-tools-demo: cannot open the demo runs\n";
            return 1;
        }
        // Allocated on the heap because the window deletes itself when closed; nothing here may
        // use the pointer after that.
        auto* tool = new InertiaCalibrationTool(a, nullptr);
        tool->setAttribute(Qt::WA_DeleteOnClose);
        tool->addRun(b);
        return app.exec();
    }
    if (mode == QLatin1String("wizard")) {
        // No app.exec() follows, so the process ends with 0 once the call returns, whatever its
        // outcome.
        runRollerLossModelWizard(fixture.registry(), {});
        return 0;
    }
    if (mode == QLatin1String("knock")) {
        runKnockEngineNoiseWizard(dir.path(), {});
        return 0;
    }
    if (mode == QLatin1String("ff")) {
        FeedForwardScene scene;
        scene.show();
        return app.exec();
    }
    if (mode == QLatin1String("pid")) {
        PidTuningScene scene;
        scene.show();
        return app.exec();
    }
    if (mode == QLatin1String("fallingmass")) {
        runFallingMassCalibration(dir.path(), {});
        return 0;
    }
    // Reached for hardbraking alone, since the check above rejects unknown modes. A mode added to
    // the list without its own branch would also land here.
    runHardBrakingCalibration(dir.path(), {});
    return 0;
}
