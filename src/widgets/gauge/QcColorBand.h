#pragma once
// An arc along the rim in spans of colour: each (colour, up-to value) pair
// colours from the previous bound (the low end of the range for the first) up
// to its value. An empty or backward span draws nothing.

#include "widgets/gauge/QcItem.h"

#include <QList>
#include <QPair>

class QcColorBand : public QcItem
{
public:
    explicit QcColorBand(QcGaugeWidget* gauge);

    bool isStatic() const override { return true; }
    void draw(QPainter& painter, const QRectF& dial, qreal radius) const override;

    void setColors(const QList<QPair<QColor, float>>& colors);
    const QList<QPair<QColor, float>>& colors() const { return m_colors; }
    // Band width as a fraction of the dial's radius.
    void setWidthFactor(float factor);

private:
    QList<QPair<QColor, float>> m_colors;
    float m_widthFactor = 0.05f;
};
