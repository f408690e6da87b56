/*
 * Turns a tyre size, entered as three numbers, into a wheel diameter shown in a read-only box. The
 * constructor builds the inputs, binds them to the settings and then connects them to
 * slot_update(), which passes them to OneAxleWheelSet::wheelModel() and puts the result in the
 * diameter box. getWheelDiameter() reads that box back, so the box itself holds the result.
 */
#include "tools/WheelDiameterDialog.h"

#include "app/MySettings.h"
#include "lib/Quantity.h"
#include "tools/OneAxleWheelSet.h"
#include "widgets/numbers/SpinBoxWithUnit.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <limits>

namespace {

// Range and decimals come before the value, because QDoubleSpinBox clamps and rounds in
// setValue(): with its default maximum of 99.99 a width of 200 would become 99.99.
QDoubleSpinBox* wheelDiameterInput(QWidget* parent, const QString& name, double minimum, double maximum, double value,
                                   double step, int decimals)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QStringLiteral("WheelDiameterWizard/") + name);
    box->setRange(minimum, maximum);
    box->setDecimals(decimals);
    box->setSingleStep(step);
    box->setValue(value);
    MySettings::instance().bindDoubleSpinBox(box);
    return box;
}

} // namespace

WheelDiameterDialog::WheelDiameterDialog(QWidget* parent, Opening opening)
    : QDialog(parent)
{
    setWindowTitle(tr("Wheel diameter wizard"));
    tireWidth = wheelDiameterInput(this, QStringLiteral("tireWidth"), 5, 1000, 200, 5, 0);
    tireProfile = wheelDiameterInput(this, QStringLiteral("tireProfile"), 5, 100, 40, 5, 0);
    rimDiameter = wheelDiameterInput(this, QStringLiteral("rimDiameter"), 3, 50, 17, 0.5, 1);

    wheelDiameter = new SpinBoxWithUnit(this, QuantityDistance);
    wheelDiameter->setDecimals(1);
    wheelDiameter->setRangeSI(0.0, std::numeric_limits<double>::infinity());
    wheelDiameter->setUnitByName(QStringLiteral("mm"));
    // Read-only stops typing, not slot_setValueSI(), so slot_update() can still write here.
    wheelDiameter->setReadOnly(true);
    wheelDiameter->setButtonSymbols(QAbstractSpinBox::NoButtons);
    wheelDiameter->setObjectName(QStringLiteral("WheelDiameterWizard/wheelDiameter"));
    MySettings::instance().bindSpinBoxWithUnit(wheelDiameter);

    accept = new QPushButton(tr("Accept"), this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Tire size"), this));
    auto* row = new QHBoxLayout;
    row->addWidget(tireWidth);
    row->addWidget(new QLabel(QStringLiteral("/"), this));
    row->addWidget(tireProfile);
    row->addWidget(new QLabel(QStringLiteral("R"), this));
    row->addWidget(rimDiameter);
    layout->addLayout(row);
    auto* form = new QFormLayout;
    form->addRow(tr("Wheel diameter"), wheelDiameter);
    layout->addLayout(form);
    layout->addWidget(accept);

    for (QDoubleSpinBox* box : {tireWidth, tireProfile, rimDiameter})
        connect(box, &QDoubleSpinBox::valueChanged, this, &WheelDiameterDialog::slot_update);
    // The member accept hides the slot of the same name, hence the qualified QDialog::accept.
    connect(accept, &QPushButton::clicked, this, &QDialog::accept);

    // The inputs were connected after their binding, so this call brings the diameter in line with
    // the values they hold now. It must come before exec().
    slot_update();
    if (opening == Opening::Run)
        exec();
}

void WheelDiameterDialog::slot_update()
{
    wheelDiameter->slot_setValueSI(
        OneAxleWheelSet::wheelModel(tireWidth->value(), tireProfile->value(), rimDiameter->value()).diameter);
}

double WheelDiameterDialog::getWheelDiameter() const
{
    return wheelDiameter->getValueSI();
}
