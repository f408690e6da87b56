#pragma once
// The supply of a PWM bridge, with the bridge current.

#include "dyno/io/IOItem.h"

class PwmBridgeSupply : public IOItem
{
    Q_OBJECT
public:
    PwmBridgeSupply(QWidget* parent, int index, bool showIndex);
    void updateStatus() override;
};
