#pragma once
// Roller and drivetrain inertia from a hard-braking experiment: the spinning
// roller is braked hard by the dyno brake; the brake torque and the loss model
// give the total inertia per sample, and its average is split with the old
// roller and drivetrain inertias into a new value of each.
//
// The constructor asks for the experiment's run file and runs the dialog
// modally; with Opening::Prepare it only builds the form, and openExperiment
// or useRun and the slots drive it step by step.

#include "tools/AbstractInertiaCalibrationDialog.h"

class QFormLayout;
class QLabel;
class QPushButton;
class VectorChannel;

class CalibrateInertiaHardBraking : public AbstractInertiaCalibrationDialog
{
    Q_OBJECT

public:
    CalibrateInertiaHardBraking(QWidget* parent, quint8 roller, Opening opening = Opening::Run);

    void useRun(RunData* run) override;
    void calculate() override;

    double totalInertia() const { return calculatedInertia; }
    double newRollerInertia() const { return rollerInertia; }
    double newDrivetrainInertia() const { return drivetrainInertia; }
    QPushButton* loadRollerButton() const { return rollerButton; }
    QPushButton* loadDrivetrainButton() const { return drivetrainButton; }
    QLabel* totalLabel() const { return total; }
    QLabel* rollerLabel() const { return rollerText; }
    QLabel* drivetrainLabel() const { return drivetrainText; }
    QFormLayout* formLayout() const { return layout; }

public slots:
    void slot_loadRollerInertia();
    void slot_loadDtInertia();

private:
    void buildForm();

    // Looked up again for every calculation: a recalculation replaces the run's channels.
    QPointer<VectorChannel> accelerationChannel;
    QPointer<VectorChannel> torqueChannel;
    QFormLayout* layout = nullptr;
    QPushButton* rollerButton = nullptr;
    QPushButton* drivetrainButton = nullptr;
    QLabel* total = nullptr;
    QLabel* rollerText = nullptr;
    QLabel* drivetrainText = nullptr;
    double calculatedInertia = 0.0;
    double rollerInertia = 0.0;
    double drivetrainInertia = 0.0;
};
