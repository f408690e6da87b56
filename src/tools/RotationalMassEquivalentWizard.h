#pragma once
// The equivalent mass of the parts that turn with the vehicle on the road but
// stand still on the dyno, from two wheel sets: Σ J_i / (D_i² / 4). The sizes
// are kept in the settings under "EquivalentMassCalculator/".
//
// The constructor computes once and runs the dialog modally (Opening::Run);
// with Opening::Prepare it returns after computing.

#include <QDialog>

class QLabel;
class QPushButton;
class OneAxleWheelSet;
class SpinBoxWithUnit;

class RotationalMassEquivalentWizard : public QDialog
{
    Q_OBJECT

public:
    enum class Opening {
        Run,
        Prepare
    };
    static constexpr int MotorcycleVehicleType = 3;

    RotationalMassEquivalentWizard(QWidget* parent, int vehicleType, Opening opening = Opening::Run);

    // SI value (kg) of the result box; read it only after the dialog was accepted.
    double getEquivalentMass() const;

    OneAxleWheelSet* wheelSet(int index) const { return index == 0 ? set1 : index == 1 ? set2 : nullptr; }
    QLabel* setLabel(int index) const { return index == 0 ? set1Label : index == 1 ? set2Label : nullptr; }
    SpinBoxWithUnit* equivalentMassBox() const { return equivalentMass; }
    QPushButton* acceptButton() const { return accept; }

public slots:
    void slot_update();

private:
    OneAxleWheelSet* set1 = nullptr;
    OneAxleWheelSet* set2 = nullptr;
    QLabel* set1Label = nullptr;
    QLabel* set2Label = nullptr;
    SpinBoxWithUnit* equivalentMass = nullptr;
    QPushButton* accept = nullptr;
};
