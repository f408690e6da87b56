#pragma once
// The cursor of the colour map: a transparent widget over the map's plot that
// draws a cross-hair with the x value, the y value and the cell value under
// it, and the distance measure while the left button is held. It follows the
// synchronised cursor of the other plots (the point a run had at a time in the
// map's two channels) but never sends a synchronisation itself.

#include <QPoint>
#include <QPointer>
#include <QWidget>

class AMdiColorMap;
class QCustomPlot;
class QMouseEvent;
class QTimer;
class RunData;

class ColorMapTrackingLine : public QWidget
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
    void slot_updateProxy();
    void slot_mouseMove(QMouseEvent* event);
    void slot_mousePress(QMouseEvent* event);
    void slot_mouseRelease(QMouseEvent* event);
    void slot_syncTrackingLines(RunData* runData, double time);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The cross-hair's point and its coordinates; false when there is none.
    bool position(QPoint& pixel, double& x, double& y) const;
    void coverPlot();

    QPoint mousePos = QPoint(-1, -1);
    QPointer<RunData> syncRun;
    double syncTime = -1;
    QPoint pressPos;
    bool mouseHeld = false;
    QTimer* repaintTimer = nullptr;
    AMdiColorMap* window = nullptr;
    QCustomPlot* plot = nullptr;
};
