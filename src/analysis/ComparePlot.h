#pragma once
// The plot on which the analysis windows compare runs: one axis rect with a
// bottom axis and two value axes on each side, each bound to a channel setup,
// a tracking line, rubber-band and keyboard zoom, a placed background picture,
// run markers at a clicked curve point and an export at any size.
//
// Curves carry the dynamic properties "rundata" (RunData*) and "channelKey"
// (QString); a curve without them belongs to no run.

#include "analysis/ComparePlotAxis.h"
#include "analysis/PlotAxis.h"
#include "lib/pixmap/EnhancedPixmap.h"

#include <QPair>
#include <QPoint>
#include <QRect>
#include <qcustomplot.h>

class QRubberBand;
class TrackingLine;

class ComparePlot : public QCustomPlot
{
    Q_OBJECT

public:
    static constexpr int PlotAxisCount = 5;

    explicit ComparePlot(QWidget* parent = nullptr);
    ~ComparePlot() override;

    // A picture of the plot at width x height (the widget's size for 0) times
    // scale pixels; the background is placed for that size.
    QPixmap toPixmapEnhanced(int width, int height, double scale);

    // The axis a context menu at a widget position refers to: bottom, right
    // inner or left inner, never an outer axis.
    ComparePlotAxis* plotAxisAt(QPoint pos);
    // The PlotAxis number of an axis of this plot, -1 for any other.
    int plotAxisOf(QCPAxis* axis) const;
    ComparePlotAxis& plotAxis(PlotAxis which) { return plotAxes[int(which)]; }
    ComparePlotAxis& plotAxis(int index) { return plotAxes[index]; }
    QCPAxis* axisOf(PlotAxis which) const { return plotAxes[int(which)].getAxis(); }

    // Every horizontal and value axis keeps its centre and gets 1/factor of its span.
    void zoom(double factor);
    void zoomToRect(QRect rect);
    void updateBackground();
    // A value as the axis shows it: its channel setup, else its ticker.
    QString axisValueText(QCPAxis* axis, double value) const;
    // A point marker and a value text at the curve point of parameter t; both
    // null for a curve without points. The caller removes them.
    QPair<QCPItemTracer*, QCPItemText*> addPeakMarker(QCPCurve* curve, double t);
    // Keeps every text item inside its value range: above its point near the
    // lower end, below it otherwise.
    void arrangeTextItems();
    // Run markers at the curve point under a widget position.
    void addMarkerAt(QPoint pos, bool allRuns, bool singleChannel);

    // The brush a plot fills its background with (the library keeps it protected).
    static QBrush backgroundBrushOf(const QCustomPlot* plot);

    TrackingLine* getTrackingLine() const { return trackingLine; }
    QCPAxis* getLeftOuterAxis() const { return leftOuterAxis; }
    QCPAxis* getRightOuterAxis() const { return rightOuterAxis; }
    const EnhancedPixmap& getBackground() const { return background; }
    QCPItemPixmap* getBackgroundItem() const { return backgroundItem; }
    QRubberBand* getRubberBand() const { return rubberBand; }

public slots:
    void slot_mousePress(QMouseEvent* event);
    void slot_mouseMove(QMouseEvent* event);
    void slot_mouseRelease(QMouseEvent* event);
    void slot_setEnhancedBackground(EnhancedPixmap pixmap);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Once the layout of a replot is known, the curves that would reduce at once
    // while drawing do so side by side.
    void updateLayout() override;

private:
    QList<QCPAxis*> allAxes() const;
    QList<QCPAxis*> valueAxes() const;

    QRubberBand* rubberBand = nullptr;
    QPoint pressOrigin;
    EnhancedPixmap background;
    ComparePlotAxis plotAxes[PlotAxisCount];
    TrackingLine* trackingLine = nullptr;
    QCPAxis* leftOuterAxis = nullptr;
    QCPAxis* rightOuterAxis = nullptr;
    QCPItemPixmap* backgroundItem = nullptr;

    // Middle-button panning: where it started and the ranges then.
    bool panning = false;
    QPoint panOrigin;
    QList<QCPRange> panStartRanges;
};
