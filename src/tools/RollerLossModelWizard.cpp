/*
 * Rescales a polynomial in road speed so that the same losses are expressed over the roller's
 * angular speed. Edits to the source model, the divider or the multiplier lead to slot_calculate,
 * which rewrites the disabled result editor. The radius is read once in the constructor, so a
 * diameter changed later does not reach an open dialog. Ok recalculates, checks the lock and hands
 * the result to the setting's own editor.
 */
#include "tools/RollerLossModelWizard.h"

#include "dyno/DynoSettingId.h"
#include "tools/CalibrationSupport.h"
#include "tools/DynoSettingsLossModelEditor.h"
#include "widgets/numbers/LayoutLine.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>

#include <cmath>

RollerLossModelWizard::RollerLossModelWizard(QWidget* parent, int roller, Opening opening)
    : QDialog(parent)
    , roller(roller)
{
    roadSpeedEditor = new DynoSettingsLossModelEditor(this);
    roadSpeedEditor->setArgumentName(QStringLiteral("v"));
    roadSpeedEditor->setLossModel({});
    rollerEditor = new DynoSettingsLossModelEditor(this);
    rollerEditor->setArgumentName(QStringLiteral("ω"));
    rollerEditor->setEnabled(false);
    if (dynoSettings) {
        dynoSettings->declareIfNeeded();
        const double diameter = dynoSettings->getSettingValue(IdRollerDiameter, roller);
        radius = diameter * 0.5;
    }

    divider = new QSpinBox(this);
    divider->setRange(1, 4);
    divider->setValue(1);
    multiplier = new QDoubleSpinBox(this);
    // Decimals are set before the range because the spin box rounds its limits to them: with the
    // default two decimals the minimum 0.001 would become 0.
    multiplier->setDecimals(3);
    multiplier->setRange(0.001, 1000.0);
    multiplier->setValue(1.0);
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto* layout = new QFormLayout(this);
    layout->addRow(tr("Dyno speed loss model"), roadSpeedEditor);
    layout->addRow(tr("Divider"), divider);
    layout->addRow(tr("Multiplier"), multiplier);
    layout->addRow(new LayoutLine(this));
    layout->addRow(tr("Roller speed loss model"), rollerEditor);
    layout->addRow(buttons);

    connect(roadSpeedEditor, &DynoSettingsLossModelEditor::signal_lossModelChanged, this,
            &RollerLossModelWizard::slot_calculate);
    connect(divider, &QSpinBox::valueChanged, this, &RollerLossModelWizard::slot_calculate);
    connect(multiplier, &QDoubleSpinBox::valueChanged, this, &RollerLossModelWizard::slot_calculate);
    connect(buttons->button(QDialogButtonBox::Cancel), &QPushButton::clicked, this, &QDialog::reject);
    connect(buttons->button(QDialogButtonBox::Ok), &QPushButton::clicked, this, &RollerLossModelWizard::slot_accept);

    slot_calculate();
    resize(600, sizeHint().height());
    setWindowTitle(tr("Roller Loss Model Wizard"));
    if (opening == Opening::Run)
        exec();
}

void RollerLossModelWizard::slot_calculate()
{
    QList<double> c = roadSpeedEditor->getLossModel();
    // Pads a shorter model with zeros and cuts a longer one, so c.at(i) stays in range below.
    c.resize(5, 0.0);
    QList<double> k(5);
    // Putting v = r·ω into c_i·v^i leaves r^i in the coefficient of ω^i. With radius 0.5, c_2 = 4,
    // multiplier 1 and divider 2 this gives 4 · 0.25 / 2 = 0.5. With a radius of 0 only the
    // constant term survives, as pow(0, 0) is 1.
    for (int i = 0; i < 5; ++i)
        k[i] = c.at(i) * std::pow(radius, i) * multiplier->value() / divider->value();
    rollerEditor->setLossModel(k);
}

void RollerLossModelWizard::slot_accept()
{
    slot_calculate();
    // A refusal returns before accept(), so the dialog stays open with its input.
    if (CalibrationSupport::refuseLockedSettings({{IdRollerInternalLossModel, roller}}, this))
        return;
    if (auto* editor = CalibrationSupport::settingsEditor<AbstractLossModelEditor>(IdRollerInternalLossModel, roller,
                                                                                   WidgetLossModelEditor))
        editor->setLossModel(rollerEditor->getLossModel());
    accept();
}
