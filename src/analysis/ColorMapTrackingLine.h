#pragma once
// The cursor of the colour map: a transparent widget over the map's plot that
// draws a cross-hair with the x value, the y value and the cell value under
// it, and the distance measure while the left button is held. It follows the
// synchronised cursor of the other plots (the point a run had at a time in the
// map's two channels) but never sends a synchronisation itself.

#include "analysis/AbstractTrackingLine.h"

class AMdiColorMap;

class ColorMapTrackingLine : public AbstractTrackingLine
{
    Q_OBJECT

public:
    explicit ColorMapTrackingLine(AMdiColorMap* window);

    // Where the cross-hair stands now in plot pixels; x = -1 without one.
    QPoint crossHairPosition() const;
    bool isMeasuring() const { return mouseHeld; }

signals:
    void signal_newXYValue(double xValue, double yValue);

public slots:
    void slot_mouseMove(QMouseEvent* event) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The cross-hair's point and its coordinates; false when there is none.
    bool position(QPoint& pixel, double& x, double& y) const;

    AMdiColorMap* window = nullptr;
};
