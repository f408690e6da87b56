#pragma once
// Roller inertia from a falling-mass experiment: a known mass on a rope over
// the roller accelerates it; with the brake torque and the loss model the
// inertia follows per sample, and its average over the selected range can be
// stored as the roller's "Connected inertia".
//
// The constructor asks for the experiment's run file and runs the dialog
// modally; with Opening::Prepare it only builds the form, and openExperiment
// or useRun and the slots drive it step by step.

#include "tools/AbstractInertiaCalibrationDialog.h"

class QLabel;
class QPushButton;
class QVBoxLayout;
class SpinBoxWithUnit;
class VectorChannel;

class CalibrateInertiaFallingMass : public AbstractInertiaCalibrationDialog
{
    Q_OBJECT

public:
    static constexpr double G = 9.8;

    CalibrateInertiaFallingMass(QWidget* parent, quint8 roller, Opening opening = Opening::Run);

    void useRun(RunData* run) override;
    void calculate() override;

    double rollerRadius() const { return radius; }
    double oldRollerInertia() const { return oldInertia; }
    double averageInertia() const { return average; }
    // The report of the last failed check; empty when the checks passed.
    const QString& lastReport() const { return report; }
    SpinBoxWithUnit* pullingMassEditor() const { return pullingMass; }
    QLabel* resultLabel() const { return resultText; }
    QPushButton* acceptButton() const { return loadButton; }
    QVBoxLayout* mainLayout() const { return layout; }

public slots:
    void slot_pullingMass_valueChanged(double mass);
    void slot_acceptInertia();

private:
    void buildForm();
    void finishChecks(double maxA, double minA, double maxTm, double minTm, double maxT, double maxL, double minL);

    double radius = 0.0;
    double oldInertia = 0.0;
    // Looked up again for every calculation: a recalculation replaces the run's channels.
    QPointer<VectorChannel> speedChannel;
    QPointer<VectorChannel> accelerationChannel;
    QVBoxLayout* layout = nullptr;
    SpinBoxWithUnit* pullingMass = nullptr;
    QLabel* resultText = nullptr;
    QPushButton* loadButton = nullptr;
    double average = 0.0;
    QString report;
};
