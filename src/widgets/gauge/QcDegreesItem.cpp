/*
 * Turns a value range and a step into tick values, then draws each as a short line running inward
 * from the item's position. Major and minor ticks are two items with different steps and styles.
 */
#include "widgets/gauge/QcDegreesItem.h"

#include <QList>
#include <QPainter>
#include <cmath>

QcDegreesItem::QcDegreesItem(QcGaugeWidget* gauge)
    : QcItem(gauge)
{ }

void QcDegreesItem::setStep(float step)
{
    if (m_step == step)
        return;
    m_step = step;
    changed();
}

void QcDegreesItem::setSubDegree(bool subDegree)
{
    if (m_subDegree == subDegree)
        return;
    m_subDegree = subDegree;
    changed();
}

QList<qreal> QcDegreesItem::tickValues(float minValue, float maxValue, float step)
{
    QList<qreal> values;
    // Written as !(step > 0) so that a NaN step is rejected too.
    if (!(step > 0.0f) || !std::isfinite(step) || !std::isfinite(minValue) || !std::isfinite(maxValue))
        return values;
    // Keeps the last tick despite float error: ten steps of 0.1f from 0 give about 1.000000015,
    // which would otherwise miss a high end of 1.
    const qreal tolerance = 1e-5 * qreal(step);
    // Counted, not summed, so rounding does not drift; capped against absurd ranges.
    for (int i = 0; i <= 100000; ++i) {
        const qreal v = qreal(minValue) + i * qreal(step);
        if (v > qreal(maxValue) + tolerance)
            break;
        values.append(v);
    }
    return values;
}

void QcDegreesItem::draw(QPainter& painter, const QRectF& dial, qreal radius) const
{
    const qreal outer = radiusOf(radius);
    // At radius 100 a major tick is 6 long and 1.5 wide; a minor one is 3 long, its width of 0.6
    // raised to 1.
    const qreal length = radius * (m_subDegree ? 0.03 : 0.06);
    QPen pen(color(), qMax<qreal>(1.0, radius * (m_subDegree ? 0.006 : 0.015)));
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    for (qreal v : tickValues(minValue(), maxValue(), m_step)) {
        const qreal degree = degreeOf(v);
        painter.drawLine(pointAt(dial, degree, outer - length), pointAt(dial, degree, outer));
    }
}
