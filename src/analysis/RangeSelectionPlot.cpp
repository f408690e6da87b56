#include "analysis/RangeSelectionPlot.h"

#include "channels/ChannelSetup.h"
#include "runs/RunData.h"
#include "runs/VectorChannel.h"

#include <QMouseEvent>

#include <algorithm>
#include <cmath>

RangeSelectionPlot::RangeSelectionPlot(QWidget* parent)
    : QCustomPlot(parent)
{
    addGraph(xAxis, yAxis);
    addGraph(xAxis, yAxis2);
    graph(0)->setPen(QPen(QColor(200, 30, 30)));
    graph(1)->setPen(QPen(QColor(30, 30, 200)));
    yAxis2->setVisible(true);
    xAxis->setLabel(tr("Time [s]"));

    span = new QCPItemRect(this);
    span->topLeft->setTypeX(QCPItemPosition::ptPlotCoords);
    span->topLeft->setTypeY(QCPItemPosition::ptAxisRectRatio);
    span->bottomRight->setTypeX(QCPItemPosition::ptPlotCoords);
    span->bottomRight->setTypeY(QCPItemPosition::ptAxisRectRatio);
    span->setPen(QPen(QColor(40, 160, 40)));
    span->setBrush(QColor(40, 160, 40, 60));
    span->setClipToAxisRect(true);

    emptyText = new QCPItemText(this);
    emptyText->position->setType(QCPItemPosition::ptAxisRectRatio);
    emptyText->position->setCoords(0.5, 0.5);
    emptyText->setPositionAlignment(Qt::AlignCenter);
    emptyText->setText(tr("Engine Speed data empty"));
    emptyText->setVisible(false);
    showSpan(0.0, 0.0);
}

void RangeSelectionPlot::setRunData(RunData* run)
{
    graph(0)->data()->clear();
    graph(1)->data()->clear();
    VectorChannel* engine = run ? run->getVectorChannel(ChannelId::engineSpeed, 0) : nullptr;
    VectorChannel* dyno = run ? run->getVectorChannel(ChannelId::dynoSpeed, 0) : nullptr;
    const bool hasEngine = engine && engine->sampleCount() > 0;
    emptyText->setVisible(!hasEngine);
    auto fill = [](QCPGraph* graph, QCPAxis* axis, VectorChannel* channel) {
        if (!channel)
            return;
        const QList<double> time = channel->getTimeVector()->getRawValues();
        const QList<double> values = channel->getValues();
        const qsizetype count = std::min(time.size(), values.size());
        graph->setData(time.mid(0, count), values.mid(0, count), true);
        if (channel->setup)
            axis->setLabel(channel->setup->getDisplayNameWithUnit());
    };
    if (hasEngine)
        fill(graph(0), yAxis, engine);
    fill(graph(1), yAxis2, dyno);
    rescaleAxes();
    if (run) {
        const QPair<double, double> stored = run->getSelection();
        showSpan(stored.first, stored.second);
    }
    replot();
}

void RangeSelectionPlot::setChannel(int index, VectorChannel* channel)
{
    if (index < 0 || index > 1 || !channel || channels[index] == channel)
        return;
    channels[index] = channel;
    QCPAxis* axis = index == 0 ? yAxis : yAxis2;
    const QList<double> time = channel->getTimeVector()->getRawValues();
    const QList<double> values = channel->getValues();
    const qsizetype count = std::min(time.size(), values.size());
    graph(index)->setData(time.mid(0, count), values.mid(0, count), true);
    if (count > 0)
        xAxis->setRange(time.first(), time.at(count - 1));
    axis->rescale();
    axis->setLabel(channel->getDisplayNameWithUnit());
    axis->setVisible(true);
    replot();
}

void RangeSelectionPlot::setAxisRange(int index, double lower, double upper)
{
    QCPAxis* axis = index == 0 ? yAxis : index == 1 ? yAxis2 : nullptr;
    if (!axis)
        return;
    if (std::isnan(lower) || std::isnan(upper)) {
        lower = -1.0;
        upper = 1.0;
    } else if (lower == upper) {
        lower -= 1.0;
        upper += 1.0;
    }
    axis->setRange(lower, upper);
    replot();
}

void RangeSelectionPlot::setXAxisLabel(const QString& label)
{
    xAxis->setLabel(label);
}

void RangeSelectionPlot::setSelection(double start, double end)
{
    showSpan(start, end);
    replot();
}

void RangeSelectionPlot::showSpan(double start, double end)
{
    selectionStart = start;
    selectionEnd = end;
    span->topLeft->setCoords(std::min(start, end), 0.0);
    span->bottomRight->setCoords(std::max(start, end), 1.0);
}

void RangeSelectionPlot::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        dragging = true;
        dragStart = xAxis->pixelToCoord(event->position().x());
        setSelection(dragStart, dragStart);
        event->accept();
        return;
    }
    QCustomPlot::mousePressEvent(event);
}

void RangeSelectionPlot::mouseMoveEvent(QMouseEvent* event)
{
    if (dragging) {
        setSelection(dragStart, xAxis->pixelToCoord(event->position().x()));
        event->accept();
        return;
    }
    QCustomPlot::mouseMoveEvent(event);
}

void RangeSelectionPlot::mouseReleaseEvent(QMouseEvent* event)
{
    if (dragging && event->button() == Qt::LeftButton) {
        dragging = false;
        const double end = xAxis->pixelToCoord(event->position().x());
        showSpan(std::min(dragStart, end), std::max(dragStart, end));
        replot();
        emit signal_newSelection(selectionStart, selectionEnd);
        event->accept();
        return;
    }
    QCustomPlot::mouseReleaseEvent(event);
}
