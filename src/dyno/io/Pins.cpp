/*
 * Adds each pin to a list and a row layout together, so list index and position match.
 */
#include "dyno/io/Pins.h"

#include "dyno/io/Pin.h"

#include <QHBoxLayout>

Pins::Pins(QWidget* parent)
    : QWidget(parent)
{
    layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

Pin* Pins::addPin(int kind)
{
    auto* pin = new Pin(this, kind);
    pins.append(pin);
    layout->addWidget(pin);
    return pin;
}

void Pins::setPinColor(int index, const QColor& color)
{
    // value() gives null for a negative or too large index.
    if (Pin* p = pins.value(index))
        p->setColor(color);
}
