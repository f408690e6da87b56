/*
 * Holds the geometry and settings shared by the dial's items and tells the dial when one of them
 * changes. Drawing code gets an angle from degreeOf, a distance from radiusOf, and combines them
 * in pointAt.
 */
#include "widgets/gauge/QcItem.h"

#include "widgets/gauge/QcGaugeWidget.h"

#include <QtMath>
#include <cmath>

QcItem::QcItem(QcGaugeWidget* gauge)
    : m_gauge(gauge)
{ }

QcItem::~QcItem() = default;

void QcItem::changed()
{
    if (m_gauge)
        m_gauge->itemChanged(this);
}

void QcItem::setPosition(float percent)
{
    if (m_position == percent)
        return;
    m_position = percent;
    changed();
}

void QcItem::setColor(const QColor& color)
{
    if (m_color == color)
        return;
    m_color = color;
    changed();
}

void QcItem::setDegreeRange(float minDegree, float maxDegree)
{
    if (m_minDegree == minDegree && m_maxDegree == maxDegree)
        return;
    m_minDegree = minDegree;
    m_maxDegree = maxDegree;
    changed();
}

void QcItem::setValueRange(float minValue, float maxValue)
{
    if (m_minValue == minValue && m_maxValue == maxValue)
        return;
    m_minValue = minValue;
    m_maxValue = maxValue;
    changed();
}

qreal QcItem::degreeOf(qreal value) const
{
    const qreal span = qreal(m_maxValue) - qreal(m_minValue);
    // An empty, backward or non-finite range puts every value at the low end instead of dividing
    // by zero.
    qreal fraction = span > 0 && std::isfinite(span) ? (value - m_minValue) / span : 0.0;
    fraction = qBound(0.0, fraction, 1.0);
    // With the defaults, 25 of 0 to 100 lies at 235 - 0.25 * 290 = 162.5 degrees.
    return m_maxDegree - fraction * (qreal(m_maxDegree) - qreal(m_minDegree));
}

QPointF QcItem::pointAt(const QRectF& dial, qreal degree, qreal distance)
{
    const qreal a = qDegreesToRadians(degree);
    // Sine is subtracted because y grows down: 90 degrees must point up.
    return QPointF(dial.center().x() + distance * std::cos(a), dial.center().y() - distance * std::sin(a));
}
