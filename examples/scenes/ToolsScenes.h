#pragma once
// The feed-forward and PID-tuning tools with sample channels, for the tools
// demo and the gallery: building one shows nothing; the caller shows it.

#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class BrakeControllerFF;
class DynoSettings;
class QDialog;
class QString;
class QWidget;
class RunChannel;
class SafeSpinBox;
class TunePID;

// A controller page holding the feed forward of three demo inputs, the first
// in use; its setup dialog is a window of its own.
class FeedForwardScene
{
public:
    FeedForwardScene();
    ~FeedForwardScene();

    // The page, and its setup dialog beside it.
    void show();

    QWidget window;
    BrakeControllerFF* feedForward = nullptr;
    QWidget* setupDialog() const;

private:
    std::vector<std::shared_ptr<RunChannel>> inputs;
};

// The PID tuning dialog over a torque loop at 100 Hz that swings ±50 N·m
// around 200 N·m with a 0.5 s period.
class PidTuningScene
{
public:
    PidTuningScene();
    ~PidTuningScene();

    // Shows the dialog and starts the relay test.
    void show();
    // Runs the loop for ms of its own time at once (the timer runs it in real time).
    void simulate(int ms);
    TunePID* dialog() const { return tune.get(); }

private:
    QWidget page; // the controller's page holding the coefficient editors
    std::unique_ptr<RunChannel> setPoint;
    std::unique_ptr<RunChannel> processValue;
    std::unique_ptr<TunePID> tune;
    QTimer loop;
    qint64 t = 0;
    void step();
};

// The calibration wizards no screen opens, each run as its modal dialog on a
// sample run written into folder (the roller loss model needs none), with the
// file dialog answered. `shown` gets the dialog once its sample selection is
// made and may close it; the call returns when the dialog closes.
using ShownTool = std::function<void(QDialog* dialog)>;
void runRollerLossModelWizard(DynoSettings& registry, const ShownTool& shown);
void runKnockEngineNoiseWizard(const QString& folder, const ShownTool& shown);
void runFallingMassCalibration(const QString& folder, const ShownTool& shown);
void runHardBrakingCalibration(const QString& folder, const ShownTool& shown);
// The loss-model editor dialog over a sample model.
void runLossModelEditorDialog(const ShownTool& shown);
