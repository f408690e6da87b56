#pragma once
// One item of a dial (QcGaugeWidget): a position (its radius as a percentage
// of the dial's radius), a colour, a degree range and a value range. Degrees
// count counter-clockwise from 3 o'clock; the low end of the value range lies
// at the high end of the degree range, so values grow clockwise.

#include <QColor>
#include <QPointF>
#include <QRectF>

class QPainter;
class QcGaugeWidget;

class QcItem
{
public:
    explicit QcItem(QcGaugeWidget* gauge);
    virtual ~QcItem();
    QcItem(const QcItem&) = delete;
    QcItem& operator=(const QcItem&) = delete;

    // Static items are painted once into the dial's cached picture.
    virtual bool isStatic() const = 0;
    // dial: the dial's square; radius: half its side.
    virtual void draw(QPainter& painter, const QRectF& dial, qreal radius) const = 0;

    void setPosition(float percent);
    float position() const { return m_position; }
    void setColor(const QColor& color);
    QColor color() const { return m_color; }
    void setDegreeRange(float minDegree, float maxDegree);
    float minDegree() const { return m_minDegree; }
    float maxDegree() const { return m_maxDegree; }
    void setValueRange(float minValue, float maxValue);
    float minValue() const { return m_minValue; }
    float maxValue() const { return m_maxValue; }

    // The angle of a value in degrees; a value outside the range gives the
    // nearer end. Every item places its marks through this one mapping.
    qreal degreeOf(qreal value) const;
    // The point at an angle and a distance from the dial's centre (Qt's y grows down).
    static QPointF pointAt(const QRectF& dial, qreal degree, qreal distance);

protected:
    // A setting changed: the dial repaints, static items into a new picture.
    void changed();
    qreal radiusOf(qreal radius) const { return radius * m_position / 100.0; }

    QcGaugeWidget* m_gauge = nullptr;

private:
    float m_position = 100.0f;
    QColor m_color = Qt::black;
    float m_minDegree = -55.0f;
    float m_maxDegree = 235.0f;
    float m_minValue = 0.0f;
    float m_maxValue = 100.0f;
};
