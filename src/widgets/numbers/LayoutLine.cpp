/*
 * Draws a horizontal rule by giving a QFrame the HLine shape.
 */
#include "widgets/numbers/LayoutLine.h"

LayoutLine::LayoutLine(QWidget* parent)
    : QFrame(parent)
{
    setFrameShape(QFrame::HLine);
}
