#pragma once
// A relay output, lit while its state channel is on.

#include "dyno/io/IOItem.h"

class Relay : public IOItem
{
    Q_OBJECT
public:
    Relay(QWidget* parent, int index, bool showIndex);
    void updateStatus() override;
};
