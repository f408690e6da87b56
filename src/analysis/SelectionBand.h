#pragma once
// The band of a marked time span over a plot: a rubber band that paints a flat
// translucent fill and a one-pixel frame in the highlight colour. The styles'
// own rubber bands fill with antialiasing, which costs a span over most of a
// plot several milliseconds on every replot.

#include <QRubberBand>

class SelectionBand : public QRubberBand
{
    Q_OBJECT

public:
    explicit SelectionBand(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};
