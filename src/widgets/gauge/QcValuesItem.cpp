/*
 * Writes a number at each tick position of a gauge dial. Both setters ignore an unchanged value
 * and otherwise call changed(), while draw() works out the positions and texts afresh on each
 * call.
 */
#include "widgets/gauge/QcValuesItem.h"

#include "lib/Tools.h"
#include "widgets/gauge/QcDegreesItem.h"
#include "widgets/gauge/QcLabelItem.h"

#include <QPainter>

QcValuesItem::QcValuesItem(QcGaugeWidget* gauge)
    : QcItem(gauge)
{ }

void QcValuesItem::setStep(float step)
{
    if (m_step == step)
        return;
    m_step = step;
    changed();
}

void QcValuesItem::setDecimals(int decimals)
{
    if (m_decimals == decimals)
        return;
    m_decimals = decimals;
    changed();
}

void QcValuesItem::draw(QPainter& painter, const QRectF& dial, qreal radius) const
{
    QFont font = painter.font();
    // The int cast gives 0 for a tiny dial, and QFont needs a pixel size above zero, hence the
    // lower bound of 1.
    font.setPixelSize(qMax(1, int(radius * QcLabelItem::defaultSizeFactor)));
    painter.setFont(font);
    painter.setPen(color());
    const qreal distance = radiusOf(radius);
    const qreal box = radius * 0.5;
    for (qreal v : QcDegreesItem::tickValues(minValue(), maxValue(), m_step)) {
        const QPointF at = pointAt(dial, degreeOf(v), distance);
        // A radius of 100 gives a 100 by 100 square around the point, so the text is centred on it
        // whatever its length.
        painter.drawText(QRectF(at.x() - box, at.y() - box, 2 * box, 2 * box), Qt::AlignCenter,
                         formatNumber(v, m_decimals));
    }
}
