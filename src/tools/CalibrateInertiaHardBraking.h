#pragma once
// Roller and drivetrain inertia from a hard-braking experiment: the spinning
// roller is braked hard by the dyno brake; the brake torque and the loss model
// give the total inertia per sample, and its average is split with the old
// roller and drivetrain inertias into a new value of each.
//
// The constructor asks for the experiment's run file and runs the dialog
// modally; with Opening::Prepare it only builds the form, and openExperiment
// or useRun and the slots drive it step by step.

#include <QDialog>
#include <QList>
#include <QPointer>

class QFormLayout;
class QLabel;
class QPushButton;
class RangeSelectionPlot;
class RunData;
class VectorChannel;
class VectorScatterPlot;

class CalibrateInertiaHardBraking : public QDialog
{
    Q_OBJECT

public:
    enum class Opening {
        Run,
        Prepare
    };

    CalibrateInertiaHardBraking(QWidget* parent, quint8 roller, Opening opening = Opening::Run);

    // Asks for the run file, opens, loads and recalculates it, then useRun; false
    // when the dialog is not to be shown (nothing chosen, or the failure reported).
    bool openExperiment();
    // The steps after the recalculation for a run that is loaded and computed.
    void useRun(RunData* run);
    void calculate();

    RunData* runData() const;
    const QList<double>& coefficients() const { return lossModel; }
    int selectionStart() const { return startIndex; }
    int selectionCount() const { return sampleCount; }
    double totalInertia() const { return calculatedInertia; }
    double newRollerInertia() const { return rollerInertia; }
    double newDrivetrainInertia() const { return drivetrainInertia; }
    QLabel* lossModelLabel() const { return lossModelText; }
    RangeSelectionPlot* rangePlot() const { return runPlot; }
    VectorScatterPlot* comparisonPlot() const { return scatterPlot; }
    QPushButton* loadRollerButton() const { return rollerButton; }
    QPushButton* loadDrivetrainButton() const { return drivetrainButton; }
    QLabel* totalLabel() const { return total; }
    QLabel* rollerLabel() const { return rollerText; }
    QLabel* drivetrainLabel() const { return drivetrainText; }
    QFormLayout* formLayout() const { return layout; }

public slots:
    void slot_lossModelCoefs_customContextMenuRequested(QPoint pos);
    void slot_newSelection(double start, double end);
    void slot_loadRollerInertia();
    void slot_loadDtInertia();

private:
    void buildForm();
    void showLossModel();

    QPointer<RunData> run;
    int roller = 0;
    QList<double> lossModel;
    int startIndex = 0;
    int sampleCount = 0;
    // Looked up again for every calculation: a recalculation replaces the run's channels.
    QPointer<VectorChannel> accelerationChannel;
    QPointer<VectorChannel> torqueChannel;
    QFormLayout* layout = nullptr;
    QLabel* lossModelText = nullptr;
    RangeSelectionPlot* runPlot = nullptr;
    VectorScatterPlot* scatterPlot = nullptr;
    QPushButton* rollerButton = nullptr;
    QPushButton* drivetrainButton = nullptr;
    QLabel* total = nullptr;
    QLabel* rollerText = nullptr;
    QLabel* drivetrainText = nullptr;
    double calculatedInertia = 0.0;
    double rollerInertia = 0.0;
    double drivetrainInertia = 0.0;
};
