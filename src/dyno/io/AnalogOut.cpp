/*
 * Builds a tile with a black and a white pin, its first edit linked to the setting instance
 * numbered like the tile.
 */
#include "dyno/io/AnalogOut.h"

#include "dyno/io/Pins.h"

AnalogOut::AnalogOut(QWidget* parent, int index, bool showIndex)
    : IOItem(parent, index, showIndex)
{
    setTitle(QStringLiteral("Analog\nOutput"));
    pins->addPin(0);
    pins->addPin(2);
    stateLabel->setText(tr("no\nprev."));
    attachFirstEditor(settingEditor(IdAnalogOutputName, index));
}
