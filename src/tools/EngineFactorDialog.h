#pragma once
// The engine factor of the power correction for diesel engines, from the fuel
// flow per litre and cycle and the compressor's pressure ratio. The inputs are
// kept in the settings under "EngineFactorWizard/".
//
// The constructor computes once and runs the dialog modally (Opening::Run);
// with Opening::Prepare it returns after computing.

#include <QDialog>

class QDoubleSpinBox;
class QPushButton;

class EngineFactorDialog : public QDialog
{
    Q_OBJECT

public:
    enum class Opening {
        Run,
        Prepare
    };
    static constexpr double MinimumFactor = 0.2;
    static constexpr double MaximumFactor = 1.2;

    explicit EngineFactorDialog(QWidget* parent = nullptr, Opening opening = Opening::Run);

    // The factor as the result box holds it (two decimals); read it only after the dialog was accepted.
    double getEngineFactor() const;
    // fm = 0.036 * q / r - 1.14, kept within 0.2 .. 1.2.
    static double engineFactor(double fuelFlow, double pressureRatio);

    QDoubleSpinBox* fuelFlowBox() const { return fuelFlow; }
    QDoubleSpinBox* pressureRatioBox() const { return pressureRatio; }
    QDoubleSpinBox* engineFactorBox() const { return factor; }
    QPushButton* acceptButton() const { return accept; }

public slots:
    void slot_update();

private:
    QDoubleSpinBox* fuelFlow = nullptr;
    QDoubleSpinBox* pressureRatio = nullptr;
    QDoubleSpinBox* factor = nullptr;
    QPushButton* accept = nullptr;
};
