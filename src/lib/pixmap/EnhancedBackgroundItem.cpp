/*
 * Stores a picture with its placement and paints it whenever the item's layer is redrawn.
 * setPixmap() triggers a replot of that layer, and draw() works out the rectangle afresh from the
 * current target area, so a resized plot needs no new call.
 */
#include "lib/pixmap/EnhancedBackgroundItem.h"

namespace {
const QString backgroundLayer = QStringLiteral("background");
}

EnhancedBackgroundItem::EnhancedBackgroundItem(QCustomPlot* plot)
    : QCPLayerable(plot, backgroundLayer)
{
    EnhancedPixmap::registerMetaType();
    if (plot && plot->layer(backgroundLayer))
        plot->layer(backgroundLayer)->setMode(QCPLayer::lmBuffered);
}

void EnhancedBackgroundItem::setPixmap(const EnhancedPixmap& pixmap)
{
    m_pixmap = pixmap;
    // Without a layer the picture is still kept, only nothing is redrawn.
    if (QCPLayer* l = layer())
        l->replot();
}

QRect EnhancedBackgroundItem::targetRect() const
{
    QCustomPlot* plot = parentPlot();
    if (!plot)
        return {};
    if (QCPAxisRect* rect = plot->axisRect())
        return rect->rect();
    return plot->viewport();
}

void EnhancedBackgroundItem::applyDefaultAntialiasingHint(QCPPainter* painter) const
{
    applyAntialiasingHint(painter, false, QCP::aeNone);
}

QRect EnhancedBackgroundItem::clipRect() const
{
    return targetRect();
}

void EnhancedBackgroundItem::draw(QCPPainter* painter)
{
    // The rectangle may reach beyond the target; clipRect() cuts off the overhang.
    const QRect target = m_pixmap.placement(targetRect());
    if (target.isEmpty())
        return;
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->drawPixmap(target, m_pixmap);
    painter->restore();
}
