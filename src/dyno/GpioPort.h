#pragma once
// What the GPIO object drives: the single-board computer's own pins. The
// program talks to it only through rpiGPIO; this edition's port does nothing.

#include <QtGlobal>

class GpioPort
{
public:
    virtual ~GpioPort() = default;
    virtual void setLowSide(quint8 pin, bool on) = 0;
    virtual void setRelay(quint8 pin, bool on) = 0;
    // Reads the switch inputs; called every 10 ms once the GPIO object runs.
    virtual void poll() = 0;
    // Leaves the pins in a safe state before the program ends.
    virtual void cleanup() = 0;
};
