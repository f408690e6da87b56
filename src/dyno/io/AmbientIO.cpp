/*
 * Builds a tile with four white pins, no linked name and empty state text.
 */
#include "dyno/io/AmbientIO.h"

#include "dyno/io/Pins.h"

AmbientIO::AmbientIO(QWidget* parent, int index, bool showIndex)
    : IOItem(parent, index, showIndex)
{
    setTitle(QStringLiteral("Ambient\nsensor"));
    for (int i = 0; i < 4; ++i)
        pins->addPin(2);
}
