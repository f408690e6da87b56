#pragma once
// A text centred on the vertical line through the dial's centre, below the
// centre at its position (the gap at the bottom of the scale). Its font pixel
// size is the size factor times the dial's radius.

#include "widgets/gauge/QcItem.h"

#include <QString>

class QcLabelItem : public QcItem
{
public:
    static constexpr float defaultSizeFactor = 0.07f;

    explicit QcLabelItem(QcGaugeWidget* gauge);

    bool isStatic() const override { return false; }
    void draw(QPainter& painter, const QRectF& dial, qreal radius) const override;

    void setText(const QString& text);
    QString text() const { return m_text; }
    void setSizeFactor(float factor);
    float sizeFactor() const { return m_sizeFactor; }

private:
    QString m_text;
    float m_sizeFactor = defaultSizeFactor;
};
