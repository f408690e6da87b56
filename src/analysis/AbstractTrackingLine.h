#pragma once
// What the cursors of the plots share: a transparent widget covering its plot
// that stands either at the mouse or at the synchronised point another plot
// sent (a run and a time), repainted at most every 40 ms, with the distance
// measure from a left press inside the axis rect while the button is held.

#include <QPoint>
#include <QPointer>
#include <QWidget>

class QCustomPlot;
class QMouseEvent;
class QTimer;
class RunData;

class AbstractTrackingLine : public QWidget
{
    Q_OBJECT

public:
    // Child of plot; hidden until the mouse or a synchronisation places it.
    explicit AbstractTrackingLine(QCustomPlot* plot);

public slots:
    virtual void slot_mouseMove(QMouseEvent* event) = 0;
    void slot_mousePress(QMouseEvent* event);
    void slot_mouseRelease(QMouseEvent* event);
    virtual void slot_syncTrackingLines(RunData* runData, double time);
    void slot_updateProxy();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // True keeps a left press from starting the measure.
    virtual bool measureRefused(const QMouseEvent* event) const;
    // The cursor goes to the mouse, leaving any synchronised point.
    void followMouse(const QMouseEvent* event);
    void scheduleRepaint();

    QCustomPlot* plot = nullptr;
    QPoint mousePos = QPoint(-1, -1);
    QPointer<RunData> syncRun;
    double syncTime = -1;
    QPoint pressPos;
    bool mouseHeld = false;

private:
    void coverPlot();

    QTimer* repaintTimer = nullptr;
};
