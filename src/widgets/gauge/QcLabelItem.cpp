/*
 * Draws one line of text sized with the dial. As a non-static item it can change its text without
 * a rebuild of the cached picture.
 */
#include "widgets/gauge/QcLabelItem.h"

#include <QPainter>

QcLabelItem::QcLabelItem(QcGaugeWidget* gauge)
    : QcItem(gauge)
{ }

void QcLabelItem::setText(const QString& text)
{
    if (m_text == text)
        return;
    m_text = text;
    changed();
}

void QcLabelItem::setSizeFactor(float factor)
{
    if (m_sizeFactor == factor)
        return;
    m_sizeFactor = factor;
    changed();
}

void QcLabelItem::draw(QPainter& painter, const QRectF& dial, qreal radius) const
{
    if (m_text.isEmpty())
        return;
    QFont font = painter.font();
    // Font pixel sizes must be above 0, even on a tiny dial.
    const int pixels = qMax(1, int(radius * m_sizeFactor));
    font.setPixelSize(pixels);
    painter.setFont(font);
    painter.setPen(color());
    const QPointF at(dial.center().x(), dial.center().y() + radiusOf(radius));
    // The box is centred on the point: radius 100 and factor 0.07 give 200 by 14.
    painter.drawText(QRectF(at.x() - radius, at.y() - pixels, 2 * radius, 2 * pixels), Qt::AlignCenter, m_text);
}
