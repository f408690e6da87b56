/*
 * Calculates what two wheel sets add to the inertia a dyno roller feels, and shows it beside the
 * roller diameter it was based on. slot_update looks up the roller, stores its diameter and source
 * text, then calls recompute; a change in a wheel set calls recompute alone and reuses the stored
 * diameter. The results live in read-only boxes, and the getters read them back from there, so the
 * constructor must have filled the boxes before a caller asks.
 */
#include "tools/DrivetrainInertiaDialog.h"

#include "dyno/DynoSettingId.h"
#include "dyno/DynoSettings.h"
#include "lib/Quantity.h"
#include "lib/ui/AppColors.h"
#include "lib/ui/StyleSheetHelpers.h"
#include "projects/ProjectListModel.h"
#include "projects/RunListModel.h"
#include "runs/RunData.h"
#include "runs/RunFieldCatalogue.h"
#include "tools/OneAxleWheelSet.h"
#include "widgets/numbers/SpinBoxWithUnit.h"

#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace {

SpinBoxWithUnit* drivetrainResult(QWidget* parent, Quantity quantity)
{
    auto* box = new SpinBoxWithUnit(parent, quantity);
    box->setDecimals(2);
    // The upper limit is open so that a large result is not cut off at a default maximum.
    box->setRangeSI(0.0, std::numeric_limits<double>::infinity());
    box->setReadOnly(true);
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    // Together with the read-only flag and the missing buttons this keeps the box out of the tab
    // order, as it is only a display.
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

struct DrivetrainRoller_t
{
    double diameter = std::numeric_limits<double>::quiet_NaN(); // m; NaN when unknown
    QString source;
};

// Roller 1 of the program's own dyno settings; NaN while they are not there.
double programRollerDiameter()
{
    if (!dynoSettings)
        return std::numeric_limits<double>::quiet_NaN();
    dynoSettings->declareIfNeeded();
    if (!dynoSettings->isDeclared(IdRollerDiameter))
        return std::numeric_limits<double>::quiet_NaN();
    return dynoSettings->getSettingValue(IdRollerDiameter, 0);
}

// Roller 1 of the dyno the project's runs were recorded on: the project's
// latest run holds its dyno settings. The program's own settings only where
// the project has no run that holds one.
DrivetrainRoller_t drivetrainRoller(int projectId)
{
    // Each branch that finds no usable diameter leaves its reason here, and the last return adds
    // it to the source text, so the user learns why the program's own roller was taken.
    QString why;
    // Only the local copy is replaced. The dialog's member keeps its negative value, so each later
    // slot_update asks for the active project anew.
    if (projectId < 0 && projectListModel)
        projectId = projectListModel->getActiveProjectId();
    if (projectId < 0) {
        why = DrivetrainInertiaDialog::tr("no project is active");
    } else if (RunData* run = runListModel ? runListModel->latestRunOfProject(projectId) : nullptr) {
        // The run info has to be loaded before the name is read; a run without a name goes by its
        // file name in the messages.
        run->loadRunInfo();
        QString name = run->getRunInfo(RunField_name).toString();
        if (name.isEmpty())
            name = QFileInfo(run->getFileName()).fileName();
        // A true result means the settings could not be read.
        if (run->loadDynoSettings()) {
            why = DrivetrainInertiaDialog::tr("the dyno settings of run \"%1\" cannot be read").arg(name);
        } else {
            bool ok = false;
            const double diameter = run->getDynoSetting(IdRollerDiameter, 0).toDouble(&ok);
            // ok rejects a value that is not a number, and the other two tests reject zero,
            // negative, infinite and NaN diameters, any of which would spoil the ratio in
            // recompute.
            if (ok && diameter > 0.0 && std::isfinite(diameter))
                return {diameter,
                        DrivetrainInertiaDialog::tr("From the dyno of run \"%1\", the latest run of the project")
                            .arg(name)};
            why = DrivetrainInertiaDialog::tr("run \"%1\" holds no roller diameter").arg(name);
        }
    } else {
        why = DrivetrainInertiaDialog::tr("the project has no run");
    }
    // The diameter may still be NaN here, when the program's settings are missing or do not
    // declare the roller; the source text is filled in either way.
    return {programRollerDiameter(), DrivetrainInertiaDialog::tr("From the program's dyno settings: %1").arg(why)};
}

} // namespace

DrivetrainInertiaDialog::DrivetrainInertiaDialog(int vehicleType, QWidget* parent, Opening opening, int projectId)
    : QDialog(parent)
    , projectId(projectId)
{
    setWindowTitle(tr("Drivetrain Inertia Calculator"));
    const bool motorcycle = vehicleType == MotorcycleVehicleType;
    const QString keyGroup = QStringLiteral("DTInertiaWizard");
    using Wheels = OneAxleWheelSet::Wheels;
    // Both sets share one key group and differ by the suffix "1" or "2", so changing these strings
    // would cut them off from sizes already stored.
    set1 = new OneAxleWheelSet(keyGroup, QStringLiteral("1"), motorcycle ? Wheels::SingleWheel : Wheels::Stored, this);
    // The motorcycle's second set turns with nothing; the count stored for cars stays.
    set2 = new OneAxleWheelSet(keyGroup, QStringLiteral("2"), motorcycle ? Wheels::None : Wheels::Stored, this);

    set1Label = new QLabel(tr("Set 1"), this);
    set2Label = new QLabel(tr("Set 2"), this);
    copy = new QPushButton(QStringLiteral("►\n►\n►"), this);
    copy->setMaximumWidth(20);
    copy->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    equivalentMass = drivetrainResult(this, QuantityMass);
    inertia = drivetrainResult(this, QuantityInertia);
    rollerDiameter = drivetrainResult(this, QuantityDistance);
    rollerDiameter->setUnitByName(QStringLiteral("mm"));
    rollerDiameter->setDecimals(1);
    rollerSource = new QLabel(this);
    rollerSource->setWordWrap(true);
    accept = new QPushButton(tr("Accept"), this);
    auto* note = new QLabel(tr("This is only calculator.\nThe project only saves the single number of inertia "
                               "transferred to a roller.\nAny other parameters entered in this dialog are not "
                               "saved with the project."),
                            this);
    note->setAlignment(Qt::AlignCenter);
    setTextColor(note, AppColors::darkTheme ? AppColors::brightCyan : AppColors::darkBlue);

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->addWidget(set1Label, 0, 0, Qt::AlignCenter);
    grid->addWidget(set2Label, 0, 2, Qt::AlignCenter);
    grid->addWidget(set1, 1, 0);
    grid->addWidget(copy, 1, 1);
    grid->addWidget(set2, 1, 2);
    layout->addLayout(grid);
    auto* form = new QFormLayout;
    form->addRow(tr("Equivalent mass"), equivalentMass);
    form->addRow(tr("Roller diameter"), rollerDiameter);
    form->addRow(QString(), rollerSource);
    form->addRow(tr("Inertia transferred to roller"), inertia);
    layout->addLayout(form);
    layout->addWidget(accept);
    layout->addWidget(note);

    // The widgets are hidden, not left out, so set2 and the labels exist for every vehicle type
    // and recompute and the accessors need no null checks.
    if (motorcycle) {
        // Only the motorcycle's driven wheel turns with the roller.
        set2->hide();
        set1Label->hide();
        set2Label->hide();
        copy->hide();
    }

    // A wheel box's step only recomputes: the roller's lookup reads the project's latest run file.
    connect(set1, &OneAxleWheelSet::signal_update, this, &DrivetrainInertiaDialog::recompute);
    connect(set2, &OneAxleWheelSet::signal_update, this, &DrivetrainInertiaDialog::recompute);
    connect(copy, &QPushButton::clicked, this, &DrivetrainInertiaDialog::slot_set1ToSet2);
    // The member accept is the button; the slot is the one of the base class, which closes the
    // dialog with the result Accepted.
    connect(accept, &QPushButton::clicked, this, &QDialog::accept);

    // The boxes must be filled before exec, since no signal has to fire for the user to see a
    // first result.
    slot_update();
    // exec blocks inside the constructor, so with Opening::Run the caller gets the object only
    // after the dialog has closed and can tell accept from cancel by result().
    if (opening == Opening::Run)
        exec();
}

void DrivetrainInertiaDialog::slot_update()
{
    const DrivetrainRoller_t roller = drivetrainRoller(projectId);
    roller1Diameter = roller.diameter;
    // A NaN diameter is handed to the box as it is; the calculation uses roller1Diameter and not
    // the value in the box.
    rollerDiameter->slot_setValueSI(roller.diameter);
    rollerSource->setText(roller.source);
    recompute();
}

void DrivetrainInertiaDialog::recompute()
{
    double mass = 0.0;
    double transferred = 0.0;
    for (const OneAxleWheelSet* set : {set1, set2}) {
        // A set without wheels is skipped before the division, so neither its diameter nor an
        // unknown roller can affect the sums through it.
        if (set->getWheelsCount() == 0)
            continue;
        mass += set->getEquivalentMass();
        // An unknown roller makes this NaN, and with it the whole transferred inertia; the
        // equivalent mass does not depend on the roller and stays valid.
        const double ratio = roller1Diameter / set->getWheelDiameter();
        transferred += ratio * ratio * set->getSetInertia();
    }
    equivalentMass->slot_setValueSI(mass);
    inertia->slot_setValueSI(transferred);
}

// Copies the three tyre sizes only; the wheel count of set 2 is left as it is.
void DrivetrainInertiaDialog::slot_set1ToSet2()
{
    set2->rimDiameterBox()->setValue(set1->rimDiameterBox()->value());
    set2->tireWidthBox()->setValue(set1->tireWidthBox()->value());
    set2->tireProfileBox()->setValue(set1->tireProfileBox()->value());
}

double DrivetrainInertiaDialog::getInertia() const
{
    return inertia->getValueSI();
}

double DrivetrainInertiaDialog::getRollerDiameter() const
{
    return rollerDiameter->getValueSI();
}

double DrivetrainInertiaDialog::getEquivalentMass() const
{
    return equivalentMass->getValueSI();
}
