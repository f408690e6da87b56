/*
 * Gives low-side tiles a black pin followed by a white one.
 */
#include "dyno/io/LowSide.h"

#include "dyno/io/Pins.h"

LowSide::LowSide(QWidget* parent, int index, bool showIndex)
    : IOItem(parent, index, showIndex)
{
    pins->addPin(0);
    pins->addPin(2);
}
