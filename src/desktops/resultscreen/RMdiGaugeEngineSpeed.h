#pragma once
// A gauge fixed to the engine speed channel, with two more needles (speed-needle
// colours). Nothing drives its needles in this edition: its updateDisplay does
// nothing, so they stay unset and are not drawn.

#include "desktops/resultscreen/RMdiGauge.h"

class RMdiGaugeEngineSpeed : public RMdiGauge
{
    Q_OBJECT

public:
    explicit RMdiGaugeEngineSpeed(AbstractMdi* mdi);

    void selectItem() override { }
    void updateDisplay(qint64 nowMs) override { Q_UNUSED(nowMs); }

    QcNeedleItem* firstSpeedNeedle() const { return firstNeedle; }
    QcNeedleItem* secondSpeedNeedle() const { return secondNeedle; }

private:
    QcNeedleItem* firstNeedle = nullptr;
    QcNeedleItem* secondNeedle = nullptr;
};
