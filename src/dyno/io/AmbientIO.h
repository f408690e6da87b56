#pragma once
// The ambient sensor's connector.

#include "dyno/io/IOItem.h"

class AmbientIO : public IOItem
{
    Q_OBJECT
public:
    AmbientIO(QWidget* parent, int index, bool showIndex);
};
