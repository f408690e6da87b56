/*
 * Keeps an axis label in step with its name and unit; a changed unit arrives through the axis's
 * signal, which the editor connects.
 */
#include "functions/Map2DEditorAxis.h"

#include "functions/Map2DAxis.h"
#include "lib/Unit.h"
#include "lib/Units.h"

#include <QLabel>

void Map2DEditorAxis::slot_updateLabelName(const QString& label)
{
    name = label;
    slot_updateLabel();
}

void Map2DEditorAxis::slot_setQuantity(Quantity quantity)
{
    if (!axis)
        return;
    if (axis->unit && axis->unit->quantity == quantity)
        return;
    axis->setUnit(Units::defaultUnit(quantity));
}

void Map2DEditorAxis::slot_updateLabel()
{
    if (!label || !axis || !axis->unit)
        return;
    // The name Speed with the unit km/h reads "Speed [km/h]".
    label->setText(name + QStringLiteral(" [") + axis->unit->name + QStringLiteral("]"));
}
