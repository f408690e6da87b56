/*
 * Adds the equivalent masses of two wheel sets into one read-only box. The constructor creates the
 * sets, connects their update signals to slot_update and calls it once, so the total is there
 * before the dialog opens or the constructor returns. The class keeps the result only in that box:
 * slot_update writes it and getEquivalentMass reads it back in SI units.
 */
#include "tools/RotationalMassEquivalentWizard.h"

#include "lib/Quantity.h"
#include "lib/ui/AppColors.h"
#include "lib/ui/StyleSheetHelpers.h"
#include "tools/OneAxleWheelSet.h"
#include "widgets/numbers/SpinBoxWithUnit.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <limits>

RotationalMassEquivalentWizard::RotationalMassEquivalentWizard(QWidget* parent, int vehicleType, Opening opening)
    : QDialog(parent)
{
    setWindowTitle(tr("Equivalent mass calculator"));
    const bool motorcycle = vehicleType == MotorcycleVehicleType;
    // Both sets share this group; the ids 1 and 2 keep their stored sizes apart.
    const QString keyGroup = QStringLiteral("EquivalentMassCalculator");
    using Wheels = OneAxleWheelSet::Wheels;
    set1 = new OneAxleWheelSet(keyGroup, QStringLiteral("1"), motorcycle ? Wheels::SingleWheel : Wheels::Stored, this);
    // The motorcycle's second set turns with nothing; the count stored for cars stays.
    set2 = new OneAxleWheelSet(keyGroup, QStringLiteral("2"), motorcycle ? Wheels::None : Wheels::Stored, this);
    set1Label = new QLabel(tr("Set 1"), this);
    set2Label = new QLabel(tr("Set 2"), this);

    equivalentMass = new SpinBoxWithUnit(this, QuantityMass);
    equivalentMass->setDecimals(0);
    equivalentMass->setRangeSI(0.0, std::numeric_limits<double>::infinity());
    equivalentMass->setReadOnly(true);
    equivalentMass->setButtonSymbols(QAbstractSpinBox::NoButtons);
    equivalentMass->setFocusPolicy(Qt::NoFocus);
    accept = new QPushButton(tr("Accept"), this);
    auto* note = new QLabel(
        tr("The equivalent mass should only be compensated for parts that are normally rotating with a vehicle, but "
           "now are stationary\nOn AWD roller dyno it should be set to 0.\nOn 2WD roller dyno it should be filled "
           "with wheel set that is not moving.\nOn hub dyno it should be filled with all wheels."),
        this);
    note->setAlignment(Qt::AlignCenter);
    setTextColor(note, AppColors::darkTheme ? AppColors::brightCyan : AppColors::darkBlue);

    auto* grid = new QGridLayout(this);
    grid->addWidget(set1Label, 0, 0, Qt::AlignCenter);
    grid->addWidget(set2Label, 0, 1, Qt::AlignCenter);
    grid->addWidget(set1, 1, 0);
    grid->addWidget(set2, 1, 1);
    grid->addWidget(new QLabel(tr("Equivalent mass of rotating parts"), this), 2, 0, 1, 2, Qt::AlignCenter);
    grid->addWidget(equivalentMass, 3, 0, 1, 2);
    grid->addWidget(accept, 4, 0, 1, 2);
    grid->addWidget(note, 5, 0, 1, 2);

    // The second set is only hidden, not left out: both pointers stay valid, and slot_update goes
    // through both sets for every vehicle type.
    if (motorcycle) {
        set2->hide();
        set1Label->hide();
        set2Label->hide();
    }

    connect(set1, &OneAxleWheelSet::signal_update, this, &RotationalMassEquivalentWizard::slot_update);
    connect(set2, &OneAxleWheelSet::signal_update, this, &RotationalMassEquivalentWizard::slot_update);
    // The button member named accept hides the inherited slot in this class, so the slot is named
    // through QDialog.
    connect(accept, &QPushButton::clicked, this, &QDialog::accept);

    slot_update();
    if (opening == Opening::Run)
        exec();
}

void RotationalMassEquivalentWizard::slot_update()
{
    double mass = 0.0;
    for (const OneAxleWheelSet* set : {set1, set2}) {
        // A set that reports no wheels adds nothing, whatever mass it holds: 12 kg in set 1 and no
        // wheels in set 2 give 12 kg.
        if (set->getWheelsCount() == 0)
            continue;
        mass += set->getEquivalentMass();
    }
    equivalentMass->slot_setValueSI(mass);
}

double RotationalMassEquivalentWizard::getEquivalentMass() const
{
    return equivalentMass->getValueSI();
}
