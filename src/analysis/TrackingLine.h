#pragma once
// The cursor of the analysis plots: a transparent widget over a plot that draws
// a vertical line at the mouse with the bottom axis's value, value labels where
// curves cross it and, while the left button is held, the distance measure.
// Keeps the cursors of all plots in step through signal_syncTrackingLines: the
// run and time of the curve nearest the mouse, which the others mark.

#include "analysis/AbstractTrackingLine.h"

#include <QList>
#include <QRect>

class ComparePlot;
class QCPAxis;
class QCPCurve;
class QCPGraph;

class TrackingLine : public AbstractTrackingLine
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
    void slot_mouseMove(QMouseEvent* event) override;
    // Ignored while this line paints: the synchronisation its paint sends comes back here.
    void slot_syncTrackingLines(RunData* runData, double time) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // With Ctrl or Shift a left press starts no measure, as it starts no zoom band on the plot.
    bool measureRefused(const QMouseEvent* event) const override;

private:
    void paintOwn(QPainter& painter);
    void paintFollowing(QPainter& painter);

    bool painting = false;
    ComparePlot* valuePlot = nullptr;
};
