#include "analysis/VectorScatterPlot.h"

#include "lib/ui/AppColors.h"
#include "lib/ui/PlotStyle.h"
#include "runs/VectorChannel.h"

#include <QDebug>

#include <algorithm>

namespace {

// The scatter colours: dark green and dark red on a light theme, their bright
// forms on a dark one.
QColor scatterColor(int index)
{
    return index == 0 ? AppColors::greenForeground : AppColors::redForeground;
}

// A curve pairs its points by position; of lists of different length the
// shorter one counts.
void setCurvePoints(QCPCurve* curve, const QList<double>& x, const QList<double>& y)
{
    const qsizetype n = std::min(x.size(), y.size());
    if (n == x.size() && n == y.size())
        curve->setData(x, y);
    else
        curve->setData(x.first(n), y.first(n));
}

} // namespace

VectorScatterPlot::VectorScatterPlot(QWidget* parent)
    : ComparePlot(parent)
{
    stylePlot(this);
    valueAxes[0] = yAxis;
    valueAxes[1] = yAxis2;
    for (int i = 0; i < 2; ++i) {
        curves[i] = new QCPCurve(xAxis, valueAxes[i]);
        curves[i]->setPen(QPen(scatterColor(i)));
        valueAxes[i]->setLabelColor(scatterColor(i));
    }
    // The plot base starts with hidden value axes; this plot shows both.
    yAxis->setVisible(true);
    yAxis2->setVisible(true);
}

void VectorScatterPlot::setChannels(VectorChannel* x, VectorChannel* y)
{
    if (!x || !y)
        return;
    if (x->getTimeVector() != y->getTimeVector())
        qDebug().noquote() << Q_FUNC_INFO << "scatter plot different time vectors";
    setCurvePoints(curves[0], x->getValues(), y->getValues());
    yAxis->setLabel(y->getDisplayNameWithUnit());
    yAxis->rescale();
    xAxis->setLabel(x->getDisplayNameWithUnit());
    xAxis->rescale();
    replot(rpQueuedReplot);
}

void VectorScatterPlot::setCurveData(int index, const QString& label, const QList<double>& x, const QList<double>& y)
{
    QCPCurve* target = curve(index);
    if (!target)
        return;
    setCurvePoints(target, x, y);
    QCPAxis* axis = valueAxes[index];
    axis->setLabel(label);
    axis->setVisible(true);
    axis->rescale();
    xAxis->rescale();
    replot(rpQueuedReplot);
}

void VectorScatterPlot::setXAxisLabel(const QString& label)
{
    xAxis->setLabel(label);
}

void VectorScatterPlot::clearCurve(int index)
{
    if (QCPCurve* target = curve(index)) {
        target->data()->clear();
        replot(rpQueuedReplot);
    }
}

void VectorScatterPlot::unifyYRanges()
{
    const QCPRange left = yAxis->range();
    const QCPRange right = yAxis2->range();
    const QCPRange both(std::min(left.lower, right.lower), std::max(left.upper, right.upper));
    yAxis->setRange(both);
    yAxis2->setRange(both);
    replot(rpQueuedReplot);
}
