#include "analysis/VectorScatterPlot.h"

#include "runs/VectorChannel.h"

#include <QDebug>

#include <algorithm>

VectorScatterPlot::VectorScatterPlot(QWidget* parent)
    : QCustomPlot(parent)
{
    curves[0] = new QCPCurve(xAxis, yAxis);
    curves[1] = new QCPCurve(xAxis, yAxis2);
    const QColor first(30, 90, 200);
    const QColor second(210, 60, 30);
    curves[0]->setPen(QPen(first));
    curves[1]->setPen(QPen(second));
    yAxis->setLabelColor(first);
    yAxis2->setLabelColor(second);
    yAxis2->setVisible(true);
}

void VectorScatterPlot::setChannels(VectorChannel* x, VectorChannel* y)
{
    if (!x || !y)
        return;
    if (x->getTimeChannel() != y->getTimeChannel())
        qDebug().noquote() << Q_FUNC_INFO << "scatter plot different time vectors";
    const QList<double> xs = x->getValues();
    const QList<double> ys = y->getValues();
    const qsizetype n = std::min(xs.size(), ys.size());
    curves[0]->setData(xs.mid(0, n), ys.mid(0, n));
    yAxis->setLabel(y->getDisplayNameWithUnit());
    yAxis->rescale();
    xAxis->setLabel(x->getDisplayNameWithUnit());
    xAxis->rescale();
    replot(QCustomPlot::rpQueuedReplot);
}

void VectorScatterPlot::setCurveData(int index, const QString& label, const QList<double>& x, const QList<double>& y)
{
    QCPCurve* target = curve(index);
    if (!target)
        return;
    const qsizetype n = std::min(x.size(), y.size());
    target->setData(x.mid(0, n), y.mid(0, n));
    QCPAxis* axis = valueAxis(index);
    axis->setLabel(label);
    axis->setVisible(true);
    axis->rescale();
    xAxis->rescale();
    replot(QCustomPlot::rpQueuedReplot);
}

void VectorScatterPlot::setXAxisLabel(const QString& label)
{
    xAxis->setLabel(label);
}

void VectorScatterPlot::clearCurve(int index)
{
    if (QCPCurve* target = curve(index)) {
        target->data()->clear();
        replot(QCustomPlot::rpQueuedReplot);
    }
}

void VectorScatterPlot::unifyYRanges()
{
    const QCPRange left = yAxis->range();
    const QCPRange right = yAxis2->range();
    const QCPRange both(std::min(left.lower, right.lower), std::max(left.upper, right.upper));
    yAxis->setRange(both);
    yAxis2->setRange(both);
    replot(QCustomPlot::rpQueuedReplot);
}
