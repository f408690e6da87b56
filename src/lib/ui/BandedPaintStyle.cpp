#include "lib/ui/BandedPaintStyle.h"

#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QStyleOption>

#include <functional>

namespace {

QPoint deviceOffset(const QPainter* painter)
{
    const QTransform transform = painter->deviceTransform();
    return QPoint(qRound(transform.dx()), qRound(transform.dy()));
}

// Where the painter may draw, in its own coordinates.
QRegion paintableRegion(const QPainter* painter)
{
    QRegion device = painter->paintEngine()->systemClip();
    if (device.isEmpty()) {
        const QPaintDevice* target = painter->paintEngine()->paintDevice();
        device = QRect(0, 0, target->width(), target->height());
    }
    return device.translated(-deviceOffset(painter));
}

// The rectangles of the part of `bounds` in `region`, cut into bands of rows.
QList<QRect> bands(const QRect& bounds, const QRegion& region)
{
    QList<QRect> result;
    for (const QRect& rect : region& bounds) {
        const int rows
            = rect.width() * 2 > bounds.width() ? BandedPaintStyle::bandRows / 2 : BandedPaintStyle::bandRows;
        for (int top = rect.top(); top <= rect.bottom(); top += rows)
            result.append(QRect(rect.left(), top, rect.width(), qMin(rows, rect.bottom() - top + 1)));
    }
    return result;
}

// Runs `draw` once per band of `bounds`, clipped to it; then once clipped to what
// lies outside `bounds`, so nothing the base draws is lost. A rectangular clip
// also lets solid fills skip the per-row path.
void drawClippedBands(const QRect& bounds, QPainter* painter, const std::function<void(QPainter*)>& draw)
{
    const QRegion region = paintableRegion(painter);
    for (const QRect& band : bands(bounds, region)) {
        painter->save();
        painter->setClipRect(band, Qt::IntersectClip);
        draw(painter);
        painter->restore();
    }
    const QRegion outside = region - bounds;
    if (!outside.isEmpty()) {
        painter->save();
        painter->setClipRegion(outside, Qt::IntersectClip);
        draw(painter);
        painter->restore();
    }
}

// Runs `draw` once per band of `bounds` on an image of the band's pixels, which
// then replaces them where the painter may draw: a clip the base sets itself stays
// within the image. For an element that draws within `bounds` only.
void drawBandImages(const QRect& bounds, QPainter* painter, const std::function<void(QPainter*)>& draw)
{
    auto* target = static_cast<QImage*>(painter->paintEngine()->paintDevice());
    const QPoint offset = deviceOffset(painter);
    const QRegion region = paintableRegion(painter);
    // Bands as wide as the element: a line cut at an image's side is drawn with
    // other end pixels than the whole line. The painter's clip bounds the copy back.
    constexpr int rows = BandedPaintStyle::bandRows / 2;
    for (int top = bounds.top(); top <= bounds.bottom(); top += rows) {
        const QRect band(bounds.left(), top, bounds.width(), qMin(rows, bounds.bottom() - top + 1));
        const QRect deviceBand = band.translated(offset) & target->rect();
        if (deviceBand.isEmpty() || !region.intersects(band))
            continue;
        QImage image = target->copy(deviceBand);
        {
            QPainter bandPainter(&image);
            bandPainter.setRenderHints(painter->renderHints());
            bandPainter.setFont(painter->font());
            bandPainter.setPen(painter->pen());
            bandPainter.setBrush(painter->brush());
            bandPainter.setBrushOrigin(painter->brushOrigin());
            bandPainter.setBackground(painter->background());
            bandPainter.setBackgroundMode(painter->backgroundMode());
            bandPainter.setLayoutDirection(painter->layoutDirection());
            bandPainter.setOpacity(painter->opacity());
            bandPainter.setCompositionMode(painter->compositionMode());
            bandPainter.setTransform(
                QTransform::fromTranslate(offset.x() - deviceBand.x(), offset.y() - deviceBand.y()));
            draw(&bandPainter);
        }
        painter->save();
        painter->setCompositionMode(QPainter::CompositionMode_Source);
        painter->setOpacity(1);
        painter->drawImage(deviceBand.topLeft() - offset, image);
        painter->restore();
    }
}

} // namespace

bool BandedPaintStyle::drawsInBands(const QStyleOption* option, const QPainter* painter) const
{
    return option && painter && option->rect.height() > bandRows && painter->paintEngine()
        && painter->paintEngine()->paintDevice() && !painter->hasClipping()
        && painter->deviceTransform().type() <= QTransform::TxTranslate
        && baseStyle()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0;
}

void BandedPaintStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                     const QWidget* widget) const
{
    if (element == PE_FrameTabWidget && drawsInBands(option, painter)) {
        drawClippedBands(option->rect, painter,
                         [&](QPainter* p) { QProxyStyle::drawPrimitive(element, option, p, widget); });
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void BandedPaintStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                          const QWidget* widget) const
{
    // On an image only: the bands read the pixels beneath.
    if (control == CC_ScrollBar && drawsInBands(option, painter)
        && painter->paintEngine()->paintDevice()->devType() == QInternal::Image) {
        drawBandImages(option->rect, painter,
                       [&](QPainter* p) { QProxyStyle::drawComplexControl(control, option, p, widget); });
        return;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}
