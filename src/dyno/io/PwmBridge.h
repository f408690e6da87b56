#pragma once
// A PWM bridge output; its name is the PWM output's name setting.

#include "dyno/io/IOItem.h"

class PwmBridge : public IOItem
{
    Q_OBJECT
public:
    PwmBridge(QWidget* parent, int index, bool showIndex);
};
