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

#include "analysis/RangeSelectionPlot.h"
#include "app/paths/PathSaver.h"
#include "dyno/DynoSettingId.h"
#include "lib/ui/AppColors.h"
#include "lib/ui/AppFonts.h"
#include "runs/OpenedRunsManager.h"
#include "runs/RunData.h"
#include "tools/CalibrateInertiaFallingMass.h"
#include "tools/CalibrateInertiaHardBraking.h"
#include "tools/KnockEngineNoiseWizard.h"
#include "tools/DynoSettingsLossModelEditor.h"
#include "tools/InertiaCalibrationTool.h"
#include "tools/RollerLossModelWizard.h"
#include "tools/ToolsModule.h"
#include "widgets/numbers/SpinBoxWithUnit.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <cmath>
#include <functional>

namespace {

void answerFileDialog(const QString& path)
{
    PathSaver::setFileDialogRunner([path](QFileDialog& dialog) {
        dialog.setDirectory(QFileInfo(path).absolutePath());
        dialog.selectFile(QFileInfo(path).fileName());
        return int(QDialog::Accepted);
    });
}

// Runs `step` on the modal dialog of type T once it shows.
template<typename T> void onModal(const std::function<void(T*)>& step)
{
    QTimer::singleShot(50, [step] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget()))
            step(dialog);
        else
            onModal<T>(step);
    });
}

// A 20 s pull whose audio input 0 level, recorded every 100 ms, rises with
// engine speed and wavers a little.
RecalcRunSpec_t knockNoiseRun()
{
    RecalcRunSpec_t spec = RecalcRunWriter::rollerPull(20.0);
    spec.extra = [](RunFileFixture& f) {
        QList<channelFrame_t> records;
        for (quint32 ms = 0; ms <= 21000; ms += 100) {
            const double x = ms / 20000.0;
            records.append({0.1 + 0.25 * x + 0.03 * std::sin(ms / 170.0), 1, ms});
        }
        f.writeFrames("channel", records, 2, 0);
        f.writeText("/files", "miscChannelsDescriptor", "1,audio_1_level\n");
    };
    return spec;
}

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
    if (!modes.contains(mode)) {
        err << "usage: varnix-tools-demo " << modes.join(QLatin1Char('|')) << " [seconds]\n";
        return 2;
    }
    if (argc > 2)
        QTimer::singleShot(int(QString::fromLocal8Bit(argv[2]).toDouble() * 1000), &app, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                w->close();
            QApplication::exit(0);
        });

    // Nothing of the demo reaches the user's own data folder.
    TestUtil::TemporaryHome home;
    BenchProcessObjects objects;
    AppColors::init(false);
    AppFonts::init();
    ToolsModule::install();
    DynoTestFixture fixture(1);
    fixture.registry().declareIfNeeded();
    RecalcTestSchema schema;
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("demo1.h5"));
    const QString second = dir.filePath(QStringLiteral("demo2.h5"));

    if (mode == QLatin1String("inertia")) {
        RecalcRunSpec_t spec = RecalcRunWriter::rollerPull(10.0);
        spec.projectFields = {{"engineInertia", 0.15}, {"drivetrainInertia", 1.2}};
        InertiaExperimentWriter::setSetting(spec, "inertia_0", 3.5);
        RecalcRunWriter::write(first, spec);
        spec.creationTimestamp += 600000;
        RecalcRunWriter::write(second, spec);
        RunData* a = openLoaded(first);
        RunData* b = openLoaded(second);
        if (!a || !b) {
            err << "varnix-tools-demo: cannot open the demo runs\n";
            return 1;
        }
        auto* tool = new InertiaCalibrationTool(a, nullptr);
        tool->setAttribute(Qt::WA_DeleteOnClose);
        tool->addRun(b);
        return app.exec();
    }
    if (mode == QLatin1String("wizard")) {
        fixture.registry().getSetting(IdRollerDiameter, 0)->setValue(0.5);
        onModal<RollerLossModelWizard>([](RollerLossModelWizard* wizard) {
            wizard->roadSpeedModelEditor()->setLossModel({0, 100, 1, 0.1, 0.001});
        });
        RollerLossModelWizard wizard(nullptr, 0);
        return 0;
    }
    if (mode == QLatin1String("knock")) {
        RecalcRunWriter::write(first, knockNoiseRun());
        answerFileDialog(first);
        onModal<KnockEngineNoiseWizard>([](KnockEngineNoiseWizard* wizard) {
            wizard->rangePlot()->setSelection(0.5, 20.0);
            emit wizard->rangePlot()->signal_newSelection(0.5, 20.0);
        });
        KnockEngineNoiseWizard wizard(0, nullptr);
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
        InertiaExperimentWriter::FallingMass_t e;
        e.c1 = 20.0;
        e.c2 = 1.0;
        RecalcRunWriter::write(first, InertiaExperimentWriter::fallingMass(e));
        answerFileDialog(first);
        onModal<CalibrateInertiaFallingMass>([e](CalibrateInertiaFallingMass* dialog) {
            dialog->pullingMassEditor()->slot_setValueSI(e.mass);
            dialog->rangePlot()->setSelection(1.5, 5.5);
            emit dialog->rangePlot()->signal_newSelection(1.5, 5.5);
        });
        CalibrateInertiaFallingMass dialog(nullptr, 0);
        return 0;
    }
    InertiaExperimentWriter::HardBraking_t e;
    e.totalInertia = 30.0;
    e.rollerInertia = 20.0;
    e.drivetrainInertia = 5.0;
    e.omega0 = 60.0;
    RecalcRunWriter::write(first, InertiaExperimentWriter::hardBraking(e));
    answerFileDialog(first);
    onModal<CalibrateInertiaHardBraking>([](CalibrateInertiaHardBraking* dialog) {
        dialog->rangePlot()->setSelection(1.5, 4.0);
        emit dialog->rangePlot()->signal_newSelection(1.5, 4.0);
    });
    CalibrateInertiaHardBraking dialog(nullptr, 0);
    return 0;
}
