#pragma once
// Two high-precision analog inputs; their names are the inputs' name settings.
// Shares the meta-object of its base.

#include "dyno/io/IOItem.h"

class HpAin : public IOItem
{
public:
    HpAin(QWidget* parent, int index, bool showIndex);
};
