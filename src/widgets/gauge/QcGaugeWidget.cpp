/*
 * Owns the dial's items and paints them in two layers: static ones into a cached pixmap, the
 * others directly on top. Creation order therefore holds only within a layer, and a needle added
 * first still covers a later colour band. Item setters report through itemChanged, which drops the
 * cache only when the static layer is affected; paintEvent rebuilds it on demand.
 */
#include "widgets/gauge/QcGaugeWidget.h"

#include "widgets/gauge/QcColorBand.h"
#include "widgets/gauge/QcDegreesItem.h"
#include "widgets/gauge/QcLabelItem.h"
#include "widgets/gauge/QcNeedleItem.h"
#include "widgets/gauge/QcValuesItem.h"

#include <QPainter>

QcGaugeWidget::QcGaugeWidget(QWidget* parent)
    : QWidget(parent)
{ }

QcGaugeWidget::~QcGaugeWidget()
{
    // The items are not QObjects, so no parent deletes them.
    qDeleteAll(m_items);
}

template<typename T> T* QcGaugeWidget::add(float position)
{
    auto* item = new T(this);
    item->setPosition(position);
    m_items.append(item);
    // Needed although setPosition reports changes: a position equal to the default 100 counts as
    // no change and would leave the new item unpainted.
    itemChanged(item);
    return item;
}

QcDegreesItem* QcGaugeWidget::addDegrees(float position)
{
    return add<QcDegreesItem>(position);
}

QcValuesItem* QcGaugeWidget::addValues(float position)
{
    return add<QcValuesItem>(position);
}

QcColorBand* QcGaugeWidget::addColorBand(float position)
{
    return add<QcColorBand>(position);
}

QcLabelItem* QcGaugeWidget::addLabel(float position)
{
    return add<QcLabelItem>(position);
}

QcNeedleItem* QcGaugeWidget::addNeedle(float position)
{
    return add<QcNeedleItem>(position);
}

void QcGaugeWidget::setBackgroundColor(const QColor& color)
{
    if (m_background == color)
        return;
    m_background = color;
    m_cacheValid = false;
    update();
}

void QcGaugeWidget::setFrameColor(const QColor& color)
{
    if (m_frameColor == color)
        return;
    m_frameColor = color;
    m_cacheValid = false;
    update();
}

void QcGaugeWidget::setFrameWidth(qreal width)
{
    if (m_frameWidth == width)
        return;
    m_frameWidth = width;
    m_cacheValid = false;
    update();
}

void QcGaugeWidget::setCacheEnabled(bool enabled)
{
    m_cacheEnabled = enabled;
    // There is no early return for an equal setting, so enabling the cache again also forces a
    // rebuild.
    m_cacheValid = false;
    m_cache = QPixmap();
    update();
}

void QcGaugeWidget::itemChanged(QcItem* item)
{
    // A null item counts as a static change. A needle or label only schedules a repaint and reuses
    // the cached picture.
    if (!item || item->isStatic())
        m_cacheValid = false;
    update();
}

QRectF QcGaugeWidget::dialRect() const
{
    // A widget of 300 by 200 gives a side of 200 and a square starting at (50, 0).
    const qreal side = qMin(width(), height());
    return QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side);
}

void QcGaugeWidget::resizeEvent(QResizeEvent* event)
{
    m_cacheValid = false;
    QWidget::resizeEvent(event);
}

void QcGaugeWidget::paintStatic(QPainter& painter, const QRectF& dial, qreal radius) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on its path, so half the frame's width is taken off to keep the stroke
    // inside the square; a width of 4 insets by 2.
    const qreal inset = m_frameWidth / 2.0;
    const QRectF rim = dial.adjusted(inset, inset, -inset, -inset);
    // Qt draws a pen of width 0 as a one-pixel line, so no frame needs NoPen.
    painter.setPen(m_frameWidth > 0 ? QPen(m_frameColor, m_frameWidth) : QPen(Qt::NoPen));
    painter.setBrush(m_background);
    painter.drawEllipse(rim);
    for (const QcItem* item : m_items)
        if (item->isStatic()) {
            // Keeps an item's pen, brush and font from leaking into the next item.
            painter.save();
            item->draw(painter, dial, radius);
            painter.restore();
        }
}

void QcGaugeWidget::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    const QRectF dial = dialRect();
    const qreal radius = dial.width() / 2.0;
    if (radius <= 0)
        return;
    if (m_cacheEnabled) {
        const qreal dpr = devicePixelRatioF();
        // The pixmap is sized in device pixels: 200 by 200 at ratio 1.5 needs 300 by 300. The size
        // comparison below thus also catches a changed ratio.
        const QSize pixels = (size() * dpr);
        if (!m_cacheValid || m_cache.size() != pixels) {
            QPixmap cache(pixels);
            cache.setDevicePixelRatio(dpr);
            // A new pixmap has undefined content, and the corners outside the circle must stay
            // see-through.
            cache.fill(Qt::transparent);
            QPainter cachePainter(&cache);
            // A painter on a pixmap does not start with the widget's font, so it is passed on for
            // the tick labels.
            cachePainter.setFont(font());
            paintStatic(cachePainter, dial, radius);
            cachePainter.end();
            m_cache = cache;
            m_cacheValid = true;
            ++m_cacheRebuilds;
        }
        painter.drawPixmap(0, 0, m_cache);
    } else {
        painter.save();
        paintStatic(painter, dial, radius);
        painter.restore();
    }
    // paintStatic set this hint on the cache's painter, or had it undone by restore().
    painter.setRenderHint(QPainter::Antialiasing);
    for (const QcItem* item : m_items)
        if (!item->isStatic()) {
            painter.save();
            item->draw(painter, dial, radius);
            painter.restore();
        }
}
