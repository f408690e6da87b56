#pragma once
// A CAN interface; its name is the interface's name setting.

#include "dyno/io/IOItem.h"

class CANBus : public IOItem
{
    Q_OBJECT
public:
    CANBus(QWidget* parent, int index, bool showIndex);
};
