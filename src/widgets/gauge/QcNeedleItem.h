#pragma once
// A needle from the dial's centre out to its position, at the angle of its
// current value. NaN draws no needle, nor does a fully transparent colour.

#include "widgets/gauge/QcItem.h"

#include <limits>

class QcNeedleItem : public QcItem
{
public:
    explicit QcNeedleItem(QcGaugeWidget* gauge);

    bool isStatic() const override { return false; }
    void draw(QPainter& painter, const QRectF& dial, qreal radius) const override;

    void setCurrentValue(float value);
    float currentValue() const { return m_value; }

private:
    float m_value = std::numeric_limits<float>::quiet_NaN();
};
