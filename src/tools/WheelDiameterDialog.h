#pragma once
// The outer wheel diameter of a tyre size, for a hub dyno. The size is kept in
// the settings under "WheelDiameterWizard/".
//
// The constructor computes once and runs the dialog modally (Opening::Run);
// with Opening::Prepare it returns after computing.

#include <QDialog>

class QDoubleSpinBox;
class QPushButton;
class SpinBoxWithUnit;

class WheelDiameterDialog : public QDialog
{
    Q_OBJECT

public:
    enum class Opening {
        Run,
        Prepare
    };

    explicit WheelDiameterDialog(QWidget* parent = nullptr, Opening opening = Opening::Run);

    // SI value of the diameter box; read it only after the dialog was accepted.
    double getWheelDiameter() const;

    QDoubleSpinBox* tireWidthBox() const { return tireWidth; }
    QDoubleSpinBox* tireProfileBox() const { return tireProfile; }
    QDoubleSpinBox* rimDiameterBox() const { return rimDiameter; }
    SpinBoxWithUnit* wheelDiameterBox() const { return wheelDiameter; }
    QPushButton* acceptButton() const { return accept; }

public slots:
    void slot_update();

private:
    QDoubleSpinBox* tireWidth = nullptr;
    QDoubleSpinBox* tireProfile = nullptr;
    QDoubleSpinBox* rimDiameter = nullptr;
    SpinBoxWithUnit* wheelDiameter = nullptr;
    QPushButton* accept = nullptr;
};
