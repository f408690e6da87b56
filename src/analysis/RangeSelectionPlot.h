#pragma once
// A run over time in which the user marks a time range: engine speed (graph 0,
// left axis) and road speed (graph 1, right axis) over a "mm:ss" time axis,
// or any two channels the tools put there. A left-button drag marks the range,
// announced on release; the middle button pans and the wheel zooms the time
// axis only, plus and minus zoom, the scroll bar below moves through a zoomed
// run. The view never leaves the data. The band is a child widget of the plot,
// so it is placed again whenever the plot may have moved under it.

#include <QFrame>
#include <QMetaObject>
#include <QPointer>
#include <qcustomplot.h>

class QRubberBand;
class QScrollBar;
class RunData;
class TrackingLine;
class VectorChannel;

class RangeSelectionPlot : public QFrame
{
    Q_OBJECT

public:
    explicit RangeSelectionPlot(QWidget* parent = nullptr);
    ~RangeSelectionPlot() override;

    // Engine speed on graph 0 and road speed on graph 1 when the run has them,
    // its stored selection when not 0 to 0; "Engine Speed data empty" while the
    // run has no peak engine speed. Nothing of an earlier run stays.
    void setRunData(RunData* run);
    // The channel in its display unit over its time vector, its axis labelled
    // with its name and unit; follows its setup changes. Nothing when already there.
    void setChannel(int index, VectorChannel* channel);
    // Replaces the graph's points; the time axis shows the whole data.
    void setGraphData(int index, const QString& label, const QList<double>& times, const QList<double>& values,
                      int decimals);
    // NaN bounds give -1 to 1, equal ones are widened by 1.
    void setAxisRange(int index, double lower, double upper);
    // Shows the span (seconds, start not after end); announces nothing.
    void setSelection(double start, double end);
    void setXAxisLabel(const QString& label);
    // A bold title under the plot, made on first use.
    void setTitle(const QString& text);
    void clearChannel(int index);

    QPair<double, double> selection() const { return {selectionStart, selectionEnd}; }
    bool isSelectionShown() const { return selectionShown; }
    QPair<double, double> dataRange() const { return {dataStart, dataEnd}; }
    QCPAxis* valueAxis(int index) const { return index == 0 || index == 1 ? valueAxes[index] : nullptr; }
    QCPItemText* emptyDataText() const { return emptyText; }
    QCPTextElement* titleElement() const { return title; }

    TrackingLine* trackingLine = nullptr;
    QScrollBar* scrollBar = nullptr;
    QCustomPlot* plot = nullptr;
    QCPAxis* timeAxis = nullptr;
    QRubberBand* selectionBand = nullptr;

signals:
    // Seconds from the run's start, start not after end.
    void signal_newSelection(double start, double end);

public slots:
    void slot_scrollTo(int position);
    void slot_rangeChanged(QCPRange range);
    void slot_showContextMenu(QPoint pos);
    void slot_channelUnitChanged();
    void slot_mousePress(QMouseEvent* event);
    void slot_mouseMove(QMouseEvent* event);
    void slot_mouseRelease(QMouseEvent* event);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateSelectionBand();
    void updateScrollBar();
    // The time at a pixel column, clamped to the data.
    double timeAt(double x) const;
    void showChannel(int index, VectorChannel* channel);

    QCPAxis* valueAxes[2] = {};
    QCPTextElement* title = nullptr;
    QCPItemText* emptyText = nullptr;
    double anchor = 0.0;
    double selectionStart = 0.0;
    double selectionEnd = 0.0;
    bool selectionShown = false;
    double dataStart = 0.0;
    double dataEnd = 0.0;
    bool hasData = false;
    double scrollScale = 100.0;
    RunData* run = nullptr;
    QPointer<VectorChannel> channels[2];
    QMetaObject::Connection channelConnections[2];

    // Middle-button panning: where it started and the time range then.
    bool panning = false;
    double panOrigin = 0.0;
    QCPRange panStartRange;
};
