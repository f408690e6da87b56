#pragma once
// The drivetrain inertia of a vehicle on a roller dyno, estimated from its two
// wheel sets and seen from roller 1: Σ (D_roller / D_i)² · J_i. The project
// keeps only that number; the sizes are kept in the settings. The roller is
// the one the project's runs were recorded on (its latest run holds that
// dyno's settings), the program's own only where the project has no run; the
// dialog says which it took. The project is the one given, else the active one.
//
// The constructor computes once and runs the dialog modally (Opening::Run);
// with Opening::Prepare it returns after computing, for a caller that drives it.

#include <QDialog>

#include <limits>

class QLabel;
class QPushButton;
class OneAxleWheelSet;
class SpinBoxWithUnit;

class DrivetrainInertiaDialog : public QDialog
{
    Q_OBJECT

public:
    enum class Opening {
        Run,
        Prepare
    };
    static constexpr int MotorcycleVehicleType = 3;
    static constexpr int ActiveProject = -1;

    explicit DrivetrainInertiaDialog(int vehicleType, QWidget* parent = nullptr, Opening opening = Opening::Run,
                                     int projectId = ActiveProject);

    // SI value of "Inertia transferred to roller"; read it only after the dialog was accepted.
    double getInertia() const;
    double getEquivalentMass() const;
    // SI value of the roller diameter the inertia is seen from.
    double getRollerDiameter() const;

    OneAxleWheelSet* wheelSet(int index) const { return index == 0 ? set1 : index == 1 ? set2 : nullptr; }
    QPushButton* copyButton() const { return copy; }
    QPushButton* acceptButton() const { return accept; }
    QLabel* setLabel(int index) const { return index == 0 ? set1Label : index == 1 ? set2Label : nullptr; }
    SpinBoxWithUnit* inertiaBox() const { return inertia; }
    SpinBoxWithUnit* equivalentMassBox() const { return equivalentMass; }
    SpinBoxWithUnit* rollerDiameterBox() const { return rollerDiameter; }
    // Where the roller diameter comes from, in words.
    QLabel* rollerSourceLabel() const { return rollerSource; }

public slots:
    // Looks the roller up again (the project's latest run) and recomputes.
    void slot_update();
    void slot_set1ToSet2();

private:
    // The results from the wheel sets and the roller last looked up.
    void recompute();

    int projectId = ActiveProject;
    // Roller 1 of the project's dyno (m), as shown beside its source; NaN when unknown.
    double roller1Diameter = std::numeric_limits<double>::quiet_NaN();
    OneAxleWheelSet* set1 = nullptr;
    OneAxleWheelSet* set2 = nullptr;
    QLabel* set1Label = nullptr;
    QLabel* set2Label = nullptr;
    QPushButton* copy = nullptr;
    QPushButton* accept = nullptr;
    SpinBoxWithUnit* equivalentMass = nullptr;
    SpinBoxWithUnit* inertia = nullptr;
    SpinBoxWithUnit* rollerDiameter = nullptr;
    QLabel* rollerSource = nullptr;
};
