#pragma once
// The cursor of the analysis plots: a transparent widget over a plot that draws
// a vertical line at the mouse with the bottom axis's value, value labels where
// curves cross it and, while the left button is held, the distance measure.
// Keeps the cursors of all plots in step through signal_syncTrackingLines: the
// run and time of the curve nearest the mouse, which the others mark.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QWidget>

class ComparePlot;
class QCPAxis;
class QCPCurve;
class QCPGraph;
class QCustomPlot;
class QMouseEvent;
class QTimer;
class RunData;

class TrackingLine : public QWidget
{
    Q_OBJECT

public:
    struct LabelData
    {
        double key = 0;
        double value = 0;
        QCPGraph* graph = nullptr;
        QCPCurve* curve = nullptr;
        RunData* runData = nullptr;
    };

    // The labels a mode shows at bottom-axis coordinate X for mouse height y,
    // and the run and time of the curve nearest the mouse (null, -1 without).
    struct Labels_t
    {
        QList<LabelData> shown;
        RunData* bestRun = nullptr;
        double bestTime = -1;
    };

    // Child of plot; valuePlot formats values (null: the axis tickers do).
    TrackingLine(QCustomPlot* plot, ComparePlot* valuePlot);
    ~TrackingLine() override;

    void paintLabel(QPainter& painter, const LabelData& label);
    QString valueText(QCPAxis* axis, double value) const;
    // Arrows toward the label's axis and its value; empty off the side axes.
    QString labelText(const LabelData& label) const;
    Labels_t collectLabels(double X, int y, int mode) const;
    // The bottom-axis distance a measure rectangle spans, with its frequency on a time axis.
    QString distanceText(const QRect& measure) const;

    bool measureEnabled = true;
    bool labelsEnabled = true;

signals:
    void signal_newXValue(double xValue);
    void signal_syncTrackingLines(RunData* runData, double time);

public slots:
    void slot_mousePress(QMouseEvent* event);
    void slot_mouseMove(QMouseEvent* event);
    void slot_mouseRelease(QMouseEvent* event);
    void slot_syncTrackingLines(RunData* runData, double time);
    void slot_updateProxy();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void paintOwn(QPainter& painter);
    void paintFollowing(QPainter& painter);
    void coverPlot();

    QCustomPlot* plot = nullptr;
    QPoint mousePos;
    RunData* syncRun = nullptr;
    double syncTime = -1;
    QPoint pressPos;
    bool mouseHeld = false;
    QTimer* repaintTimer = nullptr;
    bool painting = false;
    ComparePlot* valuePlot = nullptr;
};
