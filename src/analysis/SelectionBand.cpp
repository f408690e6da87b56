/*
 * Paints the band from the palette's active highlight colour at each paint, so it looks the same
 * in an inactive window.
 */
#include "analysis/SelectionBand.h"

#include <QPainter>

SelectionBand::SelectionBand(QWidget* parent)
    : QRubberBand(QRubberBand::Rectangle, parent)
{ }

void SelectionBand::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    const QColor highlight = palette().color(QPalette::Active, QPalette::Highlight);
    // Dark components are lifted most: 0 becomes 110, 200 becomes 210.
    QColor fill(qMin(highlight.red() / 2 + 110, 255), qMin(highlight.green() / 2 + 110, 255),
                qMin(highlight.blue() / 2 + 110, 255), 80);
    QPainter painter(this);
    painter.fillRect(rect(), fill);
    painter.setPen(highlight.darker(120));
    // A one-pixel outline reaches one pixel beyond its rectangle's size.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
