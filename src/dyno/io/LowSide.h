#pragma once
// The connector of a low-side output; the kinds derived from it add title and state.

#include "dyno/io/IOItem.h"

class LowSide : public IOItem
{
    Q_OBJECT
public:
    LowSide(QWidget* parent, int index, bool showIndex);
};
