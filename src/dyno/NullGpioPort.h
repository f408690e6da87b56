#pragma once
// The GPIO port of a computer without the dyno's pins: every operation does nothing.

#include "dyno/GpioPort.h"

class NullGpioPort : public GpioPort
{
public:
    void setLowSide(quint8, bool) override { }
    void setRelay(quint8, bool) override { }
    void poll() override { }
    void cleanup() override { }
};
