/*
 * Shows one SI value in one or two unit boxes, with the first box as the reference that valueSI
 * reads. An edit in either box is passed on as this widget's own signal, and slot_valueSyncHandler
 * copies it to the other box. Values set from code go into the first box and reach the second
 * through the same signal path.
 */
#include "widgets/numbers/TwinUnitSpinBox.h"

#include "lib/ui/MouseWheelWidgetAdjustmentGuard.h"
#include "widgets/numbers/SafeSpinBox.h"

#include <QHBoxLayout>
#include <QTimer>

namespace {
SafeSpinBox* makeBox(const Unit* unit, QWidget* parent)
{
    auto* box = new SafeSpinBox(parent);
    box->setUnitMenuEnabled(false);
    if (unit) {
        // The quantity goes first, because changing it selects that quantity's default unit and
        // would undo the unit set here.
        box->slot_setQuantity(unit->quantity);
        box->slot_setUnit(unit);
    }
    return box;
}
} // namespace

TwinUnitSpinBox::TwinUnitSpinBox(const Unit* firstUnit, const Unit* secondUnit, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    first = makeBox(firstUnit, this);
    layout->addWidget(first);
    connect(first, &SpinBoxWithUnit::signal_valueChangedSI, this, &TwinUnitSpinBox::signal_valueChangedSI);

    if (secondUnit != firstUnit) {
        second = makeBox(secondUnit, this);
        layout->addWidget(second);
        connect(first, &SpinBoxWithUnit::signal_valueChangedSI, this, &TwinUnitSpinBox::slot_valueSyncHandler);
        // Connected before the forwarding below, as Qt calls slots in the order of connection: the
        // first box is then up to date when a listener of this widget calls valueSI.
        connect(second, &SpinBoxWithUnit::signal_valueChangedSI, this, &TwinUnitSpinBox::slot_valueSyncHandler);
        connect(second, &SpinBoxWithUnit::signal_valueChangedSI, this, &TwinUnitSpinBox::signal_valueChangedSI);
    }
    // The owner adds its actions after construction.
    QTimer::singleShot(0, this, &TwinUnitSpinBox::slot_addActions);
}

void TwinUnitSpinBox::slot_valueSyncHandler(double val)
{
    // The edited box has announced the value already; the other follows quietly.
    SafeSpinBox* target = sender() == first ? second : first;
    if (!target)
        return;
    // Blocking stops the echo back to the edited box and a second announcement; slot_setValueSI
    // updates the stored SI value even so.
    const bool wasBlocked = target->blockSignals(true);
    target->slot_setValueSI(val);
    target->blockSignals(wasBlocked);
}

void TwinUnitSpinBox::slot_addActions()
{
    // Runs once, from the event loop; actions added to this widget later are not handed on to the
    // boxes.
    const QList<QAction*> own = actions();
    first->addActions(own);
    if (second)
        second->addActions(own);
}

void TwinUnitSpinBox::slot_setValueSI(double val)
{
    first->slot_setValueSI(val);
}

void TwinUnitSpinBox::setRangeSI(double minimumSI, double maximumSI)
{
    first->setRangeSI(minimumSI, maximumSI);
    if (second)
        second->setRangeSI(minimumSI, maximumSI);
}

// Each unit needs its own resolution: 0.01 mm is about 0.0004 in, so inches take more decimals.
// The second number is ignored for a single box.
void TwinUnitSpinBox::setDecimals(int firstDecimals, int secondDecimals)
{
    first->setDecimals(firstDecimals);
    if (second)
        second->setDecimals(secondDecimals);
}

double TwinUnitSpinBox::valueSI() const
{
    return first->getValueSI();
}

void TwinUnitSpinBox::installWheelGuard()
{
    installMouseWheelGuard(first);
    if (second)
        installMouseWheelGuard(second);
}
