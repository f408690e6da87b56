#pragma once
// A low-side output switched by this computer, lit while its state channel is on.

#include "dyno/io/LowSide.h"

class PILowSide : public LowSide
{
    Q_OBJECT
public:
    PILowSide(QWidget* parent, int index, bool showIndex);
    void updateStatus() override;
};
