/*
 * Paints a small square in a colour chosen by kind or set directly.
 */
#include "dyno/io/Pin.h"

#include "lib/ui/StyleSheetHelpers.h"

#include <QColor>

Pin::Pin(QWidget* parent, int kind)
    : QFrame(parent)
{
    setFixedSize(10, 10);
    setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    setKind(kind);
}

void Pin::setKind(int kind)
{
    switch (kind) {
    case 0:
        setColor(Qt::black);
        break;
    case 1:
        setColor(Qt::red);
        break;
    case 2:
        setColor(Qt::white);
        break;
    // The present colour stays, so setKind(7) on a red pin leaves it red.
    default:
        break;
    }
}

void Pin::setColor(const QColor& color)
{
    setBackgroundColor(this, color);
}
