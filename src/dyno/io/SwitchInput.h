#pragma once
// One switch input, lit while its state channel is on; its name is the channel's display name.
// Shares the meta-object of its base.

#include "dyno/io/IOItem.h"

class SwitchInput : public IOItem
{
public:
    SwitchInput(QWidget* parent, int index, bool showIndex);
    void updateStatus() override;
};
