#pragma once
// A dial: the largest square centred in the widget, its radius half the
// square's side, filled with a background colour and framed by a circle at the
// rim, with items painted over it in creation order. Background, frame and the
// static items (ticks, tick labels, colour bands) are painted once into a
// cached picture, redrawn only when one of them or the size changes; needles
// and labels are painted over it every time.

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QWidget>

#include <memory>

class QcColorBand;
class QcDegreesItem;
class QcItem;
class QcLabelItem;
class QcNeedleItem;
class QcValuesItem;

class QcGaugeWidget : public QWidget
{
    Q_OBJECT

public:
    explicit QcGaugeWidget(QWidget* parent = nullptr);
    ~QcGaugeWidget() override;

    // Items are owned by the dial and painted in the order they were added.
    QcDegreesItem* addDegrees(float position);
    QcValuesItem* addValues(float position);
    QcColorBand* addColorBand(float position);
    QcLabelItem* addLabel(float position);
    QcNeedleItem* addNeedle(float position);
    const QList<QcItem*>& items() const { return m_items; }

    void setBackgroundColor(const QColor& color);
    QColor backgroundColor() const { return m_background; }
    void setFrameColor(const QColor& color);
    QColor frameColor() const { return m_frameColor; }
    void setFrameWidth(qreal width);
    qreal frameWidth() const { return m_frameWidth; }

    // The dial's square in widget coordinates.
    QRectF dialRect() const;
    // Off: everything is painted on every paint (for measuring the cache).
    void setCacheEnabled(bool enabled);
    // How often the cached picture was painted anew.
    int cacheRebuilds() const { return m_cacheRebuilds; }

    // Called by the items when one of their settings changed.
    void itemChanged(QcItem* item);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    template<typename T> T* add(float position);
    void paintStatic(QPainter& painter, const QRectF& dial, qreal radius) const;

    QList<QcItem*> m_items;
    QColor m_background = Qt::white;
    QColor m_frameColor = Qt::black;
    qreal m_frameWidth = 1.0;
    QPixmap m_cache;
    bool m_cacheValid = false;
    bool m_cacheEnabled = true;
    int m_cacheRebuilds = 0;
};
