/*
 * Sets up tuning and calibration tools with made-up data so that they can be shown without a dyno
 * or a user. The two scene classes own their channels and widgets and are shown by the caller. The
 * run functions work differently: each first schedules a step with onModal and then constructs its
 * dialog, whose modal loop keeps the call from returning until the dialog closes. The step fires
 * inside that loop, fills in the sample input and hands the dialog to the caller's callback. Tools
 * that read a run get their file written and the file dialog's answer set beforehand.
 */
#include "ToolsScenes.h"

#include "InertiaExperimentWriter.h"
#include "RecalcRunWriter.h"

#include "analysis/RangeSelectionPlot.h"
#include "app/paths/PathSaver.h"
#include "dyno/DynoSettingId.h"
#include "dyno/DynoSettings.h"
#include "tools/CalibrateInertiaFallingMass.h"
#include "tools/CalibrateInertiaHardBraking.h"
#include "tools/DynoSettingsLossModelEditor.h"
#include "tools/KnockEngineNoiseWizard.h"
#include "tools/LossModelEditorDialog.h"
#include "tools/RollerLossModelWizard.h"
#include "channels/ChannelSetup.h"
#include "channels/RunChannel.h"
#include "tools/BrakeControllerFF.h"
#include "tools/TunePID.h"
#include "widgets/numbers/SafeSpinBox.h"
#include "widgets/numbers/SpinBoxWithUnit.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

FeedForwardScene::FeedForwardScene()
{
    // The tool gets plain pointers, so the shared pointers in inputs keep the channels alive. The
    // three channels hold 40, 50 and 60.
    QList<RunChannel*> arguments;
    for (int i = 0; i < 3; ++i) {
        auto channel = std::make_shared<RunChannel>(0, QString(), 0, QString(), QuantityUnitless);
        channel->setup->key = QStringLiteral("I_demo%1").arg(i);
        channel->setup->displayName = QStringLiteral("Demo input %1").arg(i + 1);
        // Key and display name are plain assignments that notify nobody, so the change is
        // announced by hand.
        emit channel->setup->signal_setupChanged();
        channel->setValue(40.0 + 10 * i, QDateTime::currentMSecsSinceEpoch());
        inputs.push_back(channel);
        arguments << channel.get();
    }
    auto* column = new QVBoxLayout(&window);
    // The last argument has one curve for each input channel, in the order of arguments.
    feedForward = new BrakeControllerFF(&window, QStringLiteral("demoBrakeFF"), QStringLiteral("Brake feed forward"),
                                        QStringLiteral("1"), arguments,
                                        {{{0, 0.5}, {100, 1.0}}, {{0, 1.0}, {100, 2.0}}, {{0, 1.0}, {100, 1.0}}});
    column->addWidget(feedForward);
    feedForward->enableBox()->setChecked(true);
    feedForward->baseValueEditor()->slot_setValueSI(0.8);
    feedForward->multiplierBox(0)->setChecked(true);
    feedForward->multiplierBox(1)->setChecked(false);
    window.resize(320, 60);
}

FeedForwardScene::~FeedForwardScene() = default;

void FeedForwardScene::show()
{
    window.show();
    setupDialog()->show();
    setupDialog()->move(400, 100);
}

QWidget* FeedForwardScene::setupDialog() const
{
    return feedForward->setupDialog();
}

PidTuningScene::PidTuningScene()
    : setPoint(std::make_unique<RunChannel>(0, QString(), 0, QString(), QuantityTorque))
    , processValue(std::make_unique<RunChannel>(0, QString(), 0, QString(), QuantityTorque))
{
    // The editors belong to page, not to the tuning dialog, so they are still there when the
    // destructor deletes the dialog.
    const auto editor = [this](double value, int decimals) {
        auto* box = new SafeSpinBox(&page);
        box->setDecimals(decimals);
        box->setRange(0.0, 1000.0);
        box->slot_setValueSI(value);
        return box;
    };
    auto* relay = editor(0.2, 3);
    tune = std::make_unique<TunePID>(nullptr, setPoint.get(), processValue.get(), editor(20.0, 1), relay,
                                     editor(0.1, 4), editor(1.5, 4), editor(0.8, 4), editor(0.05, 4), editor(0.0, 4),
                                     nullptr, editor(50.0, 1), editor(30.0, 1), nullptr, QStringLiteral("Torque PID"),
                                     QStringLiteral("Torque"), QStringLiteral("e1"), nullptr, QStringLiteral("e2"),
                                     nullptr);
    // The loop has its own clock: it starts at the present time and then advances only in step().
    t = QDateTime::currentMSecsSinceEpoch();
    setPoint->setValue(200.0, t);
    QObject::connect(&loop, &QTimer::timeout, [this] { step(); });
    loop.start(10);
}

void PidTuningScene::step()
{
    // Both channels get the same new time stamp, the constant set point too. The remainder places
    // t within the 500 ms period: at 125 the sine is 1 and the process value 250, at 375 it is
    // 150.
    t += 10;
    setPoint->setValue(200.0, t);
    processValue->setValue(200.0 + 50.0 * std::sin(2.0 * M_PI * (t % 500) / 500.0), t);
}

void PidTuningScene::simulate(int ms)
{
    // The division drops a remainder: 995 ms gives 99 steps. These steps move t ahead of real
    // time, and the timer goes on from there.
    for (int i = 0; i < ms / 10; ++i)
        step();
}

void PidTuningScene::show()
{
    tune->show();
    tune->relayButton()->setChecked(true);
}

PidTuningScene::~PidTuningScene()
{
    // The dialog holds plain pointers to the channels and editors, so the feeding ends and the
    // dialog goes before the members are destroyed.
    loop.stop();
    tune.reset();
}

namespace {

void answerFileDialog(const QString& path)
{
    // The runner accepts the dialog without showing it. It is called after this function has
    // returned, so it holds its own copy of the path.
    PathSaver::setFileDialogRunner([path](QFileDialog& dialog) {
        dialog.setDirectory(QFileInfo(path).absolutePath());
        dialog.selectFile(QFileInfo(path).fileName());
        return int(QDialog::Accepted);
    });
}

// Runs `step` on the modal dialog of type T once it shows.
template<typename T> void onModal(const std::function<void(T*)>& step)
{
    // Tries again every 50 ms while no modal dialog, or one of another type, is active. Each
    // attempt carries a copy of the step, because the caller's object may be gone when the timer
    // fires. The timer needs a running event loop, here that of the dialog.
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
        // Gives 211 records, the last one a second past the 20 s pull. Without the waver the level
        // is 0.1 at the start, 0.225 at 10 s and 0.35 at 20 s.
        for (quint32 ms = 0; ms <= 21000; ms += 100) {
            const double x = ms / 20000.0;
            records.append({0.1 + 0.25 * x + 0.03 * std::sin(ms / 170.0), 1, ms});
        }
        f.writeFrames("channel", records, 2, 0);
        // The leading 1 is the same number that every frame above carries.
        f.writeText("/files", "miscChannelsDescriptor", "1,audio_1_level\n");
    };
    return spec;
}

} // namespace

void runRollerLossModelWizard(DynoSettings& registry, const ShownTool& shown)
{
    // Set before the wizard is constructed; the registry keeps this diameter after the call.
    registry.getSetting(IdRollerDiameter, 0)->setValue(0.5);
    onModal<RollerLossModelWizard>([shown](RollerLossModelWizard* wizard) {
        wizard->roadSpeedModelEditor()->setLossModel({0, 100, 1, 0.1, 0.001});
        if (shown)
            shown(wizard);
    });
    // This line blocks until the dialog closes, so the step has to be scheduled before it. The
    // same order holds in the functions below.
    RollerLossModelWizard wizard(nullptr, 0);
}

void runKnockEngineNoiseWizard(const QString& folder, const ShownTool& shown)
{
    const QString run = QDir(folder).filePath(QStringLiteral("knock.h5"));
    RecalcRunWriter::write(run, knockNoiseRun());
    answerFileDialog(run);
    onModal<KnockEngineNoiseWizard>([shown](KnockEngineNoiseWizard* wizard) {
        wizard->rangePlot()->setSelection(0.5, 20.0);
        // The signal is sent by hand with the same limits as the selection, so that its listeners
        // learn of the range as well.
        emit wizard->rangePlot()->signal_newSelection(0.5, 20.0);
        if (shown)
            shown(wizard);
    });
    KnockEngineNoiseWizard wizard(0, nullptr);
}

void runFallingMassCalibration(const QString& folder, const ShownTool& shown)
{
    InertiaExperimentWriter::FallingMass_t e;
    e.c1 = 20.0;
    e.c2 = 1.0;
    const QString run = QDir(folder).filePath(QStringLiteral("fallingmass.h5"));
    RecalcRunWriter::write(run, InertiaExperimentWriter::fallingMass(e));
    answerFileDialog(run);
    onModal<CalibrateInertiaFallingMass>([e, shown](CalibrateInertiaFallingMass* dialog) {
        // The dialog gets the very mass the run was written with, so its input agrees with the
        // recorded data. The step holds a copy of e for this.
        dialog->pullingMassEditor()->slot_setValueSI(e.mass);
        dialog->rangePlot()->setSelection(1.5, 5.5);
        emit dialog->rangePlot()->signal_newSelection(1.5, 5.5);
        if (shown)
            shown(dialog);
    });
    CalibrateInertiaFallingMass dialog(nullptr, 0);
}

void runHardBrakingCalibration(const QString& folder, const ShownTool& shown)
{
    InertiaExperimentWriter::HardBraking_t e;
    e.totalInertia = 30.0;
    e.rollerInertia = 20.0;
    e.drivetrainInertia = 5.0;
    e.omega0 = 60.0;
    const QString run = QDir(folder).filePath(QStringLiteral("hardbraking.h5"));
    RecalcRunWriter::write(run, InertiaExperimentWriter::hardBraking(e));
    answerFileDialog(run);
    onModal<CalibrateInertiaHardBraking>([shown](CalibrateInertiaHardBraking* dialog) {
        dialog->rangePlot()->setSelection(1.5, 4.0);
        // As in the other run-based tools, the selection is announced before the caller sees the
        // dialog.
        emit dialog->rangePlot()->signal_newSelection(1.5, 4.0);
        if (shown)
            shown(dialog);
    });
    CalibrateInertiaHardBraking dialog(nullptr, 0);
}

void runLossModelEditorDialog(const ShownTool& shown)
{
    // The model goes in through the constructor, so the step has nothing to fill in. With an empty
    // callback the dialog stays open until someone closes it.
    onModal<LossModelEditorDialog>([shown](LossModelEditorDialog* dialog) {
        if (shown)
            shown(dialog);
    });
    LossModelEditorDialog dialog(nullptr, {0.0, 10.0, 0.5, 0.02, 0.0001});
}
