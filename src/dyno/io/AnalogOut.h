#pragma once
// An analog output; its name is the analog output's name setting.

#include "dyno/io/IOItem.h"

class AnalogOut : public IOItem
{
    Q_OBJECT
public:
    AnalogOut(QWidget* parent, int index, bool showIndex);
};
