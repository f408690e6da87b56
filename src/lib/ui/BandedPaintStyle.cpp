#include "lib/ui/BandedPaintStyle.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QStyleOption>

#include <functional>
#include <optional>

namespace {

// Where the painter may draw, in its own coordinates, or nothing when its transform
// is more than a translation or it has a clip of its own.
std::optional<QRegion> paintableRegion(const QPainter* painter)
{
    const QTransform transform = painter->deviceTransform();
    if (transform.type() > QTransform::TxTranslate || painter->hasClipping() || !painter->paintEngine())
        return std::nullopt;
    QRegion device = painter->paintEngine()->systemClip();
    if (device.isEmpty())
        device = QRect(0, 0, painter->device()->width(), painter->device()->height());
    return device.translated(-qRound(transform.dx()), -qRound(transform.dy()));
}

// Runs `draw` once per rectangle of the paintable part of `bounds`, cut into bands
// of rows, each clipped to itself; then once clipped to what lies outside `bounds`,
// so nothing the base draws is lost. A rectangular clip also lets solid fills skip
// the per-row path.
void drawInBands(const QRect& bounds, QPainter* painter, const std::function<void()>& draw)
{
    const std::optional<QRegion> region = paintableRegion(painter);
    if (!region) {
        draw();
        return;
    }
    for (const QRect& rect : *region & bounds) {
        const int rows = rect.width() * 2 > bounds.width() ? BandedPaintStyle::bandRows / 2 : BandedPaintStyle::bandRows;
        for (int top = rect.top(); top <= rect.bottom(); top += rows) {
            painter->save();
            painter->setClipRect(QRect(rect.left(), top, rect.width(), qMin(rows, rect.bottom() - top + 1)),
                                 Qt::IntersectClip);
            draw();
            painter->restore();
        }
    }
    const QRegion outside = *region - bounds;
    if (!outside.isEmpty()) {
        painter->save();
        painter->setClipRegion(outside, Qt::IntersectClip);
        draw();
        painter->restore();
    }
}

} // namespace

void BandedPaintStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                     const QWidget* widget) const
{
    if (element == PE_FrameTabWidget && option && painter && option->rect.height() > bandRows
        && baseStyle()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0) {
        drawInBands(option->rect, painter, [&] { QProxyStyle::drawPrimitive(element, option, painter, widget); });
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}
