/*
 * Paints consecutive coloured arcs, carrying the end of one span over as the start of the next.
 * The setters call changed() only on a real difference, since each change makes the dial repaint
 * its cached picture.
 */
#include "widgets/gauge/QcColorBand.h"

#include <QPainter>
#include <cmath>

QcColorBand::QcColorBand(QcGaugeWidget* gauge)
    : QcItem(gauge)
{ }

void QcColorBand::setColors(const QList<QPair<QColor, float>>& colors)
{
    if (m_colors == colors)
        return;
    m_colors = colors;
    changed();
}

void QcColorBand::setWidthFactor(float factor)
{
    if (m_widthFactor == factor)
        return;
    m_widthFactor = factor;
    changed();
}

void QcColorBand::draw(QPainter& painter, const QRectF& dial, qreal radius) const
{
    const qreal width = radius * m_widthFactor;
    // The band lies inside its position, so its outer edge is the position.
    const qreal r = radiusOf(radius) - width / 2.0;
    const QRectF arcRect(dial.center().x() - r, dial.center().y() - r, 2 * r, 2 * r);
    qreal from = minValue();
    for (const auto& [bandColor, upTo] : m_colors) {
        // With a range of 0 to 100 and bounds 50 and 120, the spans are 0 to 50 and 50 to 100.
        const qreal to = qMin<qreal>(upTo, maxValue());
        if (std::isfinite(to) && to > from) {
            QPen pen(bandColor, width);
            // A square or round cap would spill over into the neighbouring span.
            pen.setCapStyle(Qt::FlatCap);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            const qreal start = degreeOf(from);
            const qreal span = degreeOf(to) - start;
            // drawArc counts sixteenths of a degree, counter-clockwise. On the default scale 0 to
            // 50 starts at 235 * 16 = 3760 and spans -145 * 16 = -2320, so it runs clockwise.
            painter.drawArc(arcRect, int(std::lround(start * 16.0)), int(std::lround(span * 16.0)));
        }
        if (std::isfinite(upTo) && upTo > from)
            from = upTo;
    }
}
