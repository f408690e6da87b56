/*
 * Computes an engine factor from two inputs and shows it in a read-only box. A change in either
 * input calls slot_update, which passes both values to the static engineFactor and writes the
 * result to the box. getEngineFactor reads that box, so callers get the rounded value the user
 * saw.
 */
#include "tools/EngineFactorDialog.h"

#include "app/MySettings.h"
#include "widgets/numbers/LayoutLine.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QPushButton>

EngineFactorDialog::EngineFactorDialog(QWidget* parent, Opening opening)
    : QDialog(parent)
{
    setWindowTitle(tr("Engine Factor Calculator"));
    MySettings& store = MySettings::instance();

    fuelFlow = new QDoubleSpinBox(this);
    fuelFlow->setObjectName(QStringLiteral("EngineFactorWizard/fuelFlow"));
    fuelFlow->setRange(0, 10000);
    fuelFlow->setSingleStep(1);
    fuelFlow->setDecimals(1);
    fuelFlow->setValue(60);
    fuelFlow->setToolTip(tr("Fuel flow in milligrams per engine cycle per litre of total swept volume"));
    // The object name, range and default are all set before the box is bound to the settings
    // store.
    store.bindDoubleSpinBox(fuelFlow);

    pressureRatio = new QDoubleSpinBox(this);
    pressureRatio->setObjectName(QStringLiteral("EngineFactorWizard/pressureRatio"));
    // Never below 1, so the division is always defined.
    pressureRatio->setRange(1, 100);
    pressureRatio->setSingleStep(0.1);
    pressureRatio->setDecimals(2);
    pressureRatio->setValue(1);
    pressureRatio->setToolTip(
        tr("Compressor outlet pressure / compressor inlet pressure\n1 for naturally aspirated engine"));
    store.bindDoubleSpinBox(pressureRatio);

    factor = new QDoubleSpinBox(this);
    // The range stays at Qt's default of 0 to 99.99, which holds every factor from 0.2 to 1.2.
    factor->setDecimals(2);
    factor->setReadOnly(true);
    factor->setButtonSymbols(QAbstractSpinBox::NoButtons);
    factor->setFocusPolicy(Qt::NoFocus);

    accept = new QPushButton(tr("Accept"), this);

    auto* form = new QFormLayout(this);
    form->addRow(tr("Fuel flow [mg / displacement litre / cycle]"), fuelFlow);
    form->addRow(tr("Pressure ratio"), pressureRatio);
    form->addRow(new LayoutLine(this));
    form->addRow(tr("Engine factor"), factor);
    form->addRow(accept);

    connect(fuelFlow, &QDoubleSpinBox::valueChanged, this, &EngineFactorDialog::slot_update);
    connect(pressureRatio, &QDoubleSpinBox::valueChanged, this, &EngineFactorDialog::slot_update);
    connect(accept, &QPushButton::clicked, this, &QDialog::accept);

    // The bindings above come before the connections, so a value restored by them would not reach
    // the slot; this call gives the first result.
    slot_update();
    if (opening == Opening::Run)
        exec();
}

// With q = 60 and r = 1 the line gives 2.16 - 1.14 = 1.02. With r = 2 it gives 1.08 - 1.14 =
// -0.06, which is raised to 0.2; q = 100 and r = 1 give 2.46, which is cut to 1.2.
double EngineFactorDialog::engineFactor(double q, double r)
{
    const double fm = 0.036 * (q / r) - 1.14;
    if (fm > MaximumFactor)
        return MaximumFactor;
    // Written as a negation so that NaN, as from 0 / 0 in a direct call, also ends at the minimum.
    if (!(fm > MinimumFactor))
        return MinimumFactor;
    return fm;
}

void EngineFactorDialog::slot_update()
{
    factor->setValue(engineFactor(fuelFlow->value(), pressureRatio->value()));
}

double EngineFactorDialog::getEngineFactor() const
{
    return factor->value();
}
