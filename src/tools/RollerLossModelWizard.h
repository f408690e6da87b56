#pragma once
// Turns the dyno's loss model over road speed v into the internal loss model
// of one roller over its rotational speed ω (v = r·ω), scaled by a multiplier
// and an integer divider, and stores it in that roller's setting.
//
// The constructor runs the dialog modally; with Opening::Prepare it only builds
// it, so the same form can be driven step by step.

#include <QDialog>

class QDialogButtonBox;
class QDoubleSpinBox;
class QSpinBox;
class DynoSettingsLossModelEditor;

class RollerLossModelWizard : public QDialog
{
    Q_OBJECT

public:
    enum class Opening {
        Run,
        Prepare
    };

    RollerLossModelWizard(QWidget* parent, int roller, Opening opening = Opening::Run);

    double rollerRadius() const { return radius; }
    DynoSettingsLossModelEditor* roadSpeedModelEditor() const { return roadSpeedEditor; }
    DynoSettingsLossModelEditor* rollerModelEditor() const { return rollerEditor; }
    QSpinBox* dividerBox() const { return divider; }
    QDoubleSpinBox* multiplierBox() const { return multiplier; }
    QDialogButtonBox* buttonBox() const { return buttons; }

public slots:
    void slot_calculate();
    void slot_accept();

private:
    DynoSettingsLossModelEditor* roadSpeedEditor = nullptr;
    DynoSettingsLossModelEditor* rollerEditor = nullptr;
    int roller = 0;
    double radius = 0.0;
    QSpinBox* divider = nullptr;
    QDoubleSpinBox* multiplier = nullptr;
    QDialogButtonBox* buttons = nullptr;
};
