#pragma once
// The run overview of the "Display Range" dialog: engine speed and dyno speed
// over run time with the run's selection shaded; a left-button drag marks a new
// span, announced on release. Kept small: no zoom, no tracking line.

#include <QPointer>
#include <qcustomplot.h>

class RunData;
class VectorChannel;

class RangeSelectionPlot : public QCustomPlot
{
    Q_OBJECT
public:
    explicit RangeSelectionPlot(QWidget* parent = nullptr);

    // Shows the run's engine and dyno speed and its stored selection; a run
    // without engine speed shows "Engine Speed data empty".
    void setRunData(RunData* run);
    // Graph 0 (left axis) or 1 (right axis) shows the channel in its display
    // unit over its time vector, its axis labelled with its name and unit.
    void setChannel(int index, VectorChannel* channel);
    // The value axis of graph index; NaN bounds give -1 to 1, equal ones are widened by 1.
    void setAxisRange(int index, double lower, double upper);
    void setXAxisLabel(const QString& label);
    // Shows the span (seconds); announces nothing.
    void setSelection(double start, double end);
    QPair<double, double> selection() const { return {selectionStart, selectionEnd}; }

signals:
    // Seconds from the run's start, start not after end.
    void signal_newSelection(double start, double end);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void showSpan(double start, double end);

    QPointer<VectorChannel> channels[2];
    QCPItemRect* span = nullptr;
    QCPItemText* emptyText = nullptr;
    double selectionStart = 0.0;
    double selectionEnd = 0.0;
    double dragStart = 0.0;
    bool dragging = false;
};
