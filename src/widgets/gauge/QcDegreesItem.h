#pragma once
// Tick marks from the low end of the value range every step, up to the high
// end; the sub-degree style draws shorter, thinner (minor) ticks.

#include "widgets/gauge/QcItem.h"

class QcDegreesItem : public QcItem
{
public:
    explicit QcDegreesItem(QcGaugeWidget* gauge);

    bool isStatic() const override { return true; }
    void draw(QPainter& painter, const QRectF& dial, qreal radius) const override;

    void setStep(float step);
    float step() const { return m_step; }
    void setSubDegree(bool subDegree);
    bool subDegree() const { return m_subDegree; }

    // The values of the ticks; none for a step that is not above 0 or not finite.
    static QList<qreal> tickValues(float minValue, float maxValue, float step);

private:
    float m_step = 10.0f;
    bool m_subDegree = false;
};
