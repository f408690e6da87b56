#pragma once
// Labels at the tick positions of a step, with a number of decimals.

#include "widgets/gauge/QcItem.h"

class QcValuesItem : public QcItem
{
public:
    explicit QcValuesItem(QcGaugeWidget* gauge);

    bool isStatic() const override { return true; }
    void draw(QPainter& painter, const QRectF& dial, qreal radius) const override;

    void setStep(float step);
    float step() const { return m_step; }
    void setDecimals(int decimals);
    int decimals() const { return m_decimals; }

private:
    float m_step = 10.0f;
    int m_decimals = 0;
};
