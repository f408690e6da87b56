#pragma once
// A low-side output driven as PWM by the controller; its name is the PWM output's name setting.

#include "dyno/io/LowSide.h"

class MCULowSide : public LowSide
{
    Q_OBJECT
public:
    MCULowSide(QWidget* parent, int index, bool showIndex);
};
