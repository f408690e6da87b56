/*
 * Shows a dialog that works out the moment of inertia of solid cylinders and can store the sum in
 * the inertia setting of one instance. Dimensions and density give the mass, mass and diameter
 * give the inertia of the current object, and the buttons set, add or subtract it from a running
 * total. The fields pass results on through their change signals, so the order in which the
 * constructor binds, connects and fills them matters. The constructor also runs the dialog, and
 * the setting is written only when the user accepts.
 */
#include "dyno/InertiaCalculator.h"

#include "app/MySettings.h"
#include "dyno/DynoSetting.h"
#include "dyno/DynoSettingId.h"
#include "dyno/DynoSettings.h"
#include "lib/Quantity.h"
#include "widgets/numbers/LayoutLine.h"
#include "widgets/numbers/SpinBoxWithUnit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <limits>

namespace inertiaCalculator {

// Created on first use and returned by reference, so setRunner() can replace it in place. It is
// shared by all dialogs; while it is empty, the dialog runs through exec().
InertiaCalculator::Runner& runner()
{
    static InertiaCalculator::Runner current;
    return current;
}

constexpr double pi = 3.141592653589793;
constexpr double unbounded = std::numeric_limits<double>::infinity();
// Index into both the material names and the densities in the constructor, so it must follow any
// reordering there.
constexpr int steel = 3;

} // namespace inertiaCalculator

// Returns the earlier runner so that a caller can put it back afterwards; it is copied before the
// new one overwrites it.
InertiaCalculator::Runner InertiaCalculator::setRunner(Runner runner)
{
    Runner previous = inertiaCalculator::runner();
    inertiaCalculator::runner() = std::move(runner);
    return previous;
}

// Base area times length times density, in SI units. The default steel cylinder, 0.3 m across and
// 1 m long at 7870 kg/m³, weighs about 556.3 kg.
double InertiaCalculator::cylinderMass(double diameter, double length, double density)
{
    return inertiaCalculator::pi * diameter * diameter / 4.0 * length * density;
}

double InertiaCalculator::cylinderInertia(double mass, double diameter)
{
    return mass * diameter * diameter / 8.0;
}

// Without a runner this blocks in exec() until the dialog closes, so an accepted value is already
// in the setting when the constructor returns.
InertiaCalculator::InertiaCalculator(QWidget* parent, int instance)
    : QDialog(parent)
{
    using inertiaCalculator::unbounded;
    const QStringList names{tr("wood"), tr("nylon"), tr("aluminium"), tr("steel")};
    // In kg/m³ and in the same order as the names, because the combo index selects from both
    // lists.
    densities = {700, 1150, 2700, 7870};

    // A null word leaves the edit without an object name, and negative decimals keep the widget's
    // own precision. The range is set before the value, so the initial value is judged against the
    // new limits.
    auto makeEdit
        = [this](Quantity quantity, const char* word, double minimum, double maximum, int decimals, double initial) {
              auto* edit = new SpinBoxWithUnit(this, quantity);
              if (word)
                  edit->setObjectName(QStringLiteral("inertiaCalculator/") + QLatin1String(word));
              if (decimals >= 0)
                  edit->setDecimals(decimals);
              edit->setRangeSI(minimum, maximum);
              edit->slot_setValueSI(initial);
              return edit;
          };
    diameterEdit = makeEdit(QuantityDistance, "diameter", 0, 10, 3, 0.3);
    lengthEdit = makeEdit(QuantityDistance, "length", 0, 10, 3, 1);
    materialCombo = new QComboBox(this);
    materialCombo->setObjectName(QStringLiteral("inertiaCalculator/material"));
    for (int i = 0; i < names.size(); ++i)
        materialCombo->addItem(QStringLiteral("%1 %2 kg/m³").arg(names.at(i)).arg(densities.at(i)));
    densityEdit = makeEdit(QuantityDensity, "density", 1, 22570, -1, densities.at(inertiaCalculator::steel));
    // No upper bound, as the setting: a large drum must not be cut to a round figure.
    massEdit = makeEdit(QuantityMass, "mass", 0, unbounded, 3, 0);
    partialInertiaEdit = makeEdit(QuantityInertia, "partialInertia", 0, unbounded, 3, 0);
    totalInertiaEdit = makeEdit(QuantityInertia, nullptr, 0, unbounded, 4, 0);

    // Binding happens before any signal is connected, so values restored here start no calculation
    // and a restored material does not replace the restored density.
    MySettings& store = MySettings::instance();
    store.bindSpinBoxWithUnit(diameterEdit);
    store.bindSpinBoxWithUnit(lengthEdit);
    store.bindComboBox(materialCombo);
    store.bindSpinBoxWithUnit(densityEdit);

    setButton = new QPushButton(tr("Set ="), this);
    addButton = new QPushButton(tr("Add +"), this);
    subtractButton = new QPushButton(tr("Subtract -"), this);
    acceptButton = new QPushButton(tr("Accept new inertia"), this);

    auto* form = new QFormLayout(this);
    form->setLabelAlignment(Qt::AlignRight);
    form->addRow(new QLabel(tr("This calculation is for a full cylinder like a flywheel.\nFor empty tubular roller "
                               "calculation,\nfirst add inertia of full cylinder,\nthen subtract inertia of inner "
                               "empty cylinder space."),
                            this));
    form->addRow(tr("Diameter"), diameterEdit);
    form->addRow(tr("Length"), lengthEdit);
    form->addRow(tr("Material"), materialCombo);
    form->addRow(tr("Density"), densityEdit);
    form->addRow(tr("Mass"), massEdit);
    form->addRow(tr("Current object inertia"), partialInertiaEdit);
    form->addRow(new LayoutLine(this));
    form->addRow(setButton);
    form->addRow(addButton);
    form->addRow(subtractButton);
    form->addRow(new LayoutLine(this));
    form->addRow(tr("Total inertia"), totalInertiaEdit);
    form->addRow(acceptButton);

    // These three lead to the mass, and a changed mass leads on to the inertia. A mass typed by
    // hand therefore holds only until a dimension or the density changes.
    for (SpinBoxWithUnit* edit : {diameterEdit, lengthEdit, densityEdit})
        connect(edit, &SpinBoxWithUnit::signal_valueChangedSI, this, &InertiaCalculator::slot_calculateMass);
    for (SpinBoxWithUnit* edit : {diameterEdit, massEdit})
        connect(edit, &SpinBoxWithUnit::signal_valueChangedSI, this, &InertiaCalculator::slot_calculateInertia);
    connect(materialCombo, &QComboBox::currentIndexChanged, this, &InertiaCalculator::slot_materialChanged);
    connect(setButton, &QPushButton::clicked, this, &InertiaCalculator::slot_set);
    connect(addButton, &QPushButton::clicked, this, &InertiaCalculator::slot_add);
    connect(subtractButton, &QPushButton::clicked, this, &InertiaCalculator::slot_subtract);
    connect(acceptButton, &QPushButton::clicked, this, &InertiaCalculator::slot_accept);
    // A restored steel keeps its restored density; any other material takes steel's.
    materialCombo->setCurrentIndex(inertiaCalculator::steel);

    // The settings must be declared before the lookup, or there would be no inertia setting to
    // find. If any step fails, targetEdit is left unset here and the dialog still works as a plain
    // calculator.
    if (dynoSettings) {
        dynoSettings->declareIfNeeded();
        if (DynoSetting* setting = dynoSettings->getSetting(IdInertia, instance))
            targetEdit = setting->getWidget<SpinBoxWithUnit>(WidgetSpinBoxWithUnit);
    }
    // The total starts from the stored inertia, in the unit the user chose there, so Add and
    // Subtract can amend an existing value.
    if (targetEdit) {
        totalInertiaEdit->slot_setValueSI(targetEdit->getValueSI());
        totalInertiaEdit->slot_setUnit(targetEdit->getUnit());
    }

    // Needed because the bound values arrived before the connections were made; without it the
    // mass could stay at 0 until the first edit.
    slot_calculateMass();
    resize(600, 400);
    setWindowTitle(tr("Inertia calculator"));
    if (inertiaCalculator::runner())
        inertiaCalculator::runner()(*this);
    else
        exec();
}

// The range check also covers index -1, which a combo box reports when nothing is selected.
void InertiaCalculator::slot_materialChanged(int materialId)
{
    if (materialId >= 0 && materialId < densities.size())
        densityEdit->slot_setValueSI(densities.at(materialId));
}

// Setting the mass emits its change signal, which brings slot_calculateInertia() into play.
void InertiaCalculator::slot_calculateMass()
{
    massEdit->slot_setValueSI(
        cylinderMass(diameterEdit->getValueSI(), lengthEdit->getValueSI(), densityEdit->getValueSI()));
}

void InertiaCalculator::slot_calculateInertia()
{
    partialInertiaEdit->slot_setValueSI(cylinderInertia(massEdit->getValueSI(), diameterEdit->getValueSI()));
}

void InertiaCalculator::slot_set()
{
    totalInertiaEdit->slot_setValueSI(partialInertiaEdit->getValueSI());
}

// Adds onto whatever the total holds, including the value taken from the setting, so a new object
// should begin with Set.
void InertiaCalculator::slot_add()
{
    totalInertiaEdit->slot_setValueSI(partialInertiaEdit->getValueSI() + totalInertiaEdit->getValueSI());
}

// For a tube, set the full cylinder and then subtract the hollow. A 1 m steel roller of 0.3 m with
// a 0.28 m bore gives about 6.26 - 4.75 = 1.51 kg·m².
void InertiaCalculator::slot_subtract()
{
    totalInertiaEdit->slot_setValueSI(totalInertiaEdit->getValueSI() - partialInertiaEdit->getValueSI());
}

// The only place that writes to the setting's editor; closing the dialog any other way leaves it
// untouched. With no target, it just closes.
void InertiaCalculator::slot_accept()
{
    if (targetEdit)
        targetEdit->slot_setValueSI(totalInertiaEdit->getValueSI());
    accept();
}
