/*
 * Switches a spin box between a marker value and an ordinary one through a context menu, once
 * enableDisabling() has hooked the menu up. No separate flag is kept: the box counts as disabled
 * while value() equals disabledValue exactly.
 */
#include "widgets/numbers/DoubleSpinBoxWithDisable.h"

#include "widgets/menu/MyMenu.h"

DoubleSpinBoxWithDisable::DoubleSpinBoxWithDisable(QWidget* parent)
    : DoubleSpinBoxWithCleanStep(parent)
{ }

void DoubleSpinBoxWithDisable::enableDisabling(double disabledValue, double enabledValue)
{
    this->disabledValue = disabledValue;
    this->enabledValue = enabledValue;
    // Without this, a second call would connect the slot twice and open two menus in turn.
    disconnect(this, &QWidget::customContextMenuRequested, nullptr, nullptr);
    connect(this, &QWidget::customContextMenuRequested, this, &DoubleSpinBoxWithDisable::slot_contextMenu);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setStepType(StepAdaptive);
}

void DoubleSpinBoxWithDisable::slot_contextMenu(const QPoint& pos)
{
    MyMenu menu(this);
    const bool isDisabled = value() == disabledValue;
    QAction* action = menu.addAction(isDisabled ? tr("Enable") : tr("Disable"));
    if (menu.exec(mapToGlobal(pos)) != action)
        return;
    if (isDisabled) {
        setValue(enabledValue);
    } else {
        // Kept for the next Enable: a box disabled at 5 returns to 5.
        enabledValue = value();
        setValue(disabledValue);
    }
}
