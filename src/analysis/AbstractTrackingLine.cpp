/*
 * Turns the plot's mouse signals and synchronised points into one cursor position. followMouse
 * drops the synchronised run and slot_syncTrackingLines drops the mouse point, so one source holds
 * at a time. scheduleRepaint then starts a one-shot timer, whose slot_updateProxy fits the widget
 * to the plot, shows or hides it and requests a paint. Presses and releases only keep the state of
 * the distance measure.
 */
#include "analysis/AbstractTrackingLine.h"

#include "analysis/AxisRectHit.h"
#include "runs/RunData.h"

#include <QEvent>
#include <QMouseEvent>
#include <QTimer>
#include <qcustomplot.h>

AbstractTrackingLine::AbstractTrackingLine(QCustomPlot* plot)
    : QWidget(plot)
    , plot(plot)
{
    // Mouse events pass through to the plot below, whose own signals drive this widget; without
    // this the covering widget would take them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    repaintTimer = new QTimer(this);
    repaintTimer->setInterval(40);
    repaintTimer->setSingleShot(true);
    connect(repaintTimer, &QTimer::timeout, this, &AbstractTrackingLine::slot_updateProxy);
    connect(plot, &QCustomPlot::mouseMove, this, &AbstractTrackingLine::slot_mouseMove);
    connect(plot, &QCustomPlot::mousePress, this, &AbstractTrackingLine::slot_mousePress);
    connect(plot, &QCustomPlot::mouseRelease, this, &AbstractTrackingLine::slot_mouseRelease);
    // The line follows the plot's size here, never inside its own paint.
    plot->installEventFilter(this);
    hide();
}

void AbstractTrackingLine::coverPlot()
{
    if (geometry() != plot->rect())
        setGeometry(plot->rect());
}

bool AbstractTrackingLine::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == plot && event->type() == QEvent::Resize)
        coverPlot();
    return QWidget::eventFilter(watched, event);
}

bool AbstractTrackingLine::measureRefused(const QMouseEvent*) const
{
    return false;
}

void AbstractTrackingLine::slot_mousePress(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const QPoint pos = event->position().toPoint();
        if (!measureRefused(event) && axisRectHit(plot->axisRect()->rect(), pos)) {
            pressPos = pos;
            mouseHeld = true;
        }
    } else if (event->button() == Qt::RightButton) {
        mouseHeld = false;
    }
}

void AbstractTrackingLine::slot_mouseRelease(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        mouseHeld = false;
}

void AbstractTrackingLine::followMouse(const QMouseEvent* event)
{
    syncRun = nullptr;
    syncTime = -1;
    mousePos = event->position().toPoint();
}

void AbstractTrackingLine::scheduleRepaint()
{
    // A running timer is left alone: restarting it on every move would put the repaint off for as
    // long as the mouse keeps moving.
    if (!repaintTimer->isActive())
        repaintTimer->start();
}

void AbstractTrackingLine::slot_syncTrackingLines(RunData* runData, double time)
{
    mousePos = QPoint(-1, -1);
    syncRun = runData;
    syncTime = time;
    scheduleRepaint();
}

void AbstractTrackingLine::slot_updateProxy()
{
    coverPlot();
    // A synchronisation with a null run leaves x at -1 and no run, so it hides the line.
    setVisible(mousePos.x() >= 0 || syncRun);
    update();
}

void AbstractTrackingLine::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A hidden line gets its pending resize while being shown; that one keeps the cursor.
    if (!isVisible())
        return;
    // Only the mouse point is dropped; a synchronised run stays and shows the line again at the
    // next timer update.
    mousePos.setX(-1);
    hide();
    update();
}
