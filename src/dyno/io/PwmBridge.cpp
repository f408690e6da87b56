/*
 * Builds a tile with two white pins, its first edit linked to the setting instance numbered like
 * the tile.
 */
#include "dyno/io/PwmBridge.h"

#include "dyno/io/Pins.h"

PwmBridge::PwmBridge(QWidget* parent, int index, bool showIndex)
    : IOItem(parent, index, showIndex)
{
    setTitle(QStringLiteral("PWM bridge"));
    pins->addPin(2);
    pins->addPin(2);
    stateLabel->setText(tr("no\nprev."));
    attachFirstEditor(settingEditor(IdPwmName, index));
}
