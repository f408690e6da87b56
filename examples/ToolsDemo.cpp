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

#include "analysis/RangeSelectionPlot.h"
#include "app/paths/PathSaver.h"
#include "dyno/DynoSettingId.h"
#include "lib/ui/AppColors.h"
#include "lib/ui/AppFonts.h"
#include "channels/ChannelSetup.h"
#include "channels/RunChannel.h"
#include "runs/OpenedRunsManager.h"
#include "runs/RunData.h"
#include "tools/CalibrateInertiaFallingMass.h"
#include "tools/BrakeControllerFF.h"
#include "tools/CalibrateInertiaHardBraking.h"
#include "tools/KnockEngineNoiseWizard.h"
#include "tools/DynoSettingsLossModelEditor.h"
#include "tools/InertiaCalibrationTool.h"
#include "tools/RollerLossModelWizard.h"
#include "tools/TunePID.h"
#include "tools/ToolsModule.h"
#include "widgets/numbers/SafeSpinBox.h"
#include "widgets/numbers/SpinBoxWithUnit.h"

#include <QApplication>
#include <QDateTime>
#include <QVBoxLayout>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <cmath>
#include <functional>
#include <memory>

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
        QList<std::shared_ptr<RunChannel>> owned;
        QList<RunChannel*> arguments;
        for (int i = 0; i < 3; ++i) {
            auto channel = std::make_shared<RunChannel>(0, QString(), 0, QString(), QuantityUnitless);
            channel->setup->key = QStringLiteral("I_demo%1").arg(i);
            channel->setup->displayName = QStringLiteral("Demo input %1").arg(i + 1);
            emit channel->setup->signal_setupChanged();
            channel->setValue(40.0 + 10 * i, QDateTime::currentMSecsSinceEpoch());
            owned << channel;
            arguments << channel.get();
        }
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* ff = new BrakeControllerFF(&window, QStringLiteral("demoBrakeFF"), QStringLiteral("Brake feed forward"),
                                         QStringLiteral("1"), arguments,
                                         {{{0, 0.5}, {100, 1.0}}, {{0, 1.0}, {100, 2.0}}, {{0, 1.0}, {100, 1.0}}});
        column->addWidget(ff);
        ff->enableBox()->setChecked(true);
        ff->baseValueEditor()->slot_setValueSI(0.8);
        ff->multiplierBox(0)->setChecked(true);
        ff->multiplierBox(1)->setChecked(false);
        window.resize(320, 60);
        window.show();
        ff->setupDialog()->show();
        ff->setupDialog()->move(400, 100);
        return app.exec();
    }
    if (mode == QLatin1String("pid")) {
        // The controller's page: its channels and coefficient editors.
        QWidget page;
        const auto editor = [&page](double value, int decimals) {
            auto* box = new SafeSpinBox(&page);
            box->setDecimals(decimals);
            box->setRange(0.0, 1000.0);
            box->slot_setValueSI(value);
            return box;
        };
        RunChannel sp(0, QString(), 0, QString(), QuantityTorque);
        RunChannel pv(0, QString(), 0, QString(), QuantityTorque);
        auto* relay = editor(0.2, 3);
        TunePID tune(nullptr, &sp, &pv, editor(20.0, 1), relay, editor(0.1, 4), editor(1.5, 4), editor(0.8, 4),
                     editor(0.05, 4), editor(0.0, 4), nullptr, editor(50.0, 1), editor(30.0, 1), nullptr,
                     QStringLiteral("Torque PID"), QStringLiteral("Torque"), QStringLiteral("e1"), nullptr,
                     QStringLiteral("e2"), nullptr);
        tune.show();
        tune.relayButton()->setChecked(true);
        // The loop at 100 Hz: the torque swings ±50 N·m around 200 N·m with a 0.5 s period.
        QTimer loop;
        qint64 t = QDateTime::currentMSecsSinceEpoch();
        sp.setValue(200.0, t);
        QObject::connect(&loop, &QTimer::timeout, [&] {
            t += 10;
            sp.setValue(200.0, t);
            pv.setValue(200.0 + 50.0 * std::sin(2.0 * M_PI * (t % 500) / 500.0), t);
        });
        loop.start(10);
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
