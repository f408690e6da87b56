/*
 * Draws a triangle and a round hub at the angle of the current value. A value beyond the range
 * rests at the nearer end, because degreeOf clamps it.
 */
#include "widgets/gauge/QcNeedleItem.h"

#include <QPainter>
#include <QPolygonF>
#include <cmath>

QcNeedleItem::QcNeedleItem(QcGaugeWidget* gauge)
    : QcItem(gauge)
{ }

void QcNeedleItem::setCurrentValue(float value)
{
    // NaN never equals itself, so repeated NaN needs its own test to avoid repaints.
    if (m_value == value || (std::isnan(m_value) && std::isnan(value)))
        return;
    m_value = value;
    changed();
}

void QcNeedleItem::draw(QPainter& painter, const QRectF& dial, qreal radius) const
{
    if (std::isnan(m_value) || color().alpha() == 0)
        return;
    const qreal degree = degreeOf(m_value);
    // At radius 100 the half width is 2.5 and the hub's radius 4, which covers the triangle's
    // base.
    const qreal half = qMax<qreal>(1.5, radius * 0.025);
    const QPointF tip = pointAt(dial, degree, radiusOf(radius));
    const QPointF left = pointAt(dial, degree + 90.0, half);
    const QPointF right = pointAt(dial, degree - 90.0, half);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color());
    painter.drawPolygon(QPolygonF({left, tip, right}));
    painter.drawEllipse(dial.center(), half * 1.6, half * 1.6);
}
