#pragma once
// Two switch inputs on one connector of the second controller generation.
// Shares the meta-object of its base.

#include "dyno/io/IOItem.h"

class SwitchInputVexo2 : public IOItem
{
public:
    SwitchInputVexo2(QWidget* parent, int index, bool showIndex);
    void updateStatus() override;
};
