/*
 * Adds a title, a fixed state text and a linked name to the low-side tile.
 */
#include "dyno/io/MCULowSide.h"

MCULowSide::MCULowSide(QWidget* parent, int index, bool showIndex)
    : LowSide(parent, index, showIndex)
{
    setTitle(QStringLiteral("Low\nSide\nPWM"));
    stateLabel->setText(tr("no\nprev."));
    attachFirstEditor(settingEditor(IdPwmName, index));
}
