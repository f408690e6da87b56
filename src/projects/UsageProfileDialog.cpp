/*
 * Turns the sample counts of a UsageProfile into seconds and draws them as a colour map and two
 * curves, one below the other. Everything happens in the constructor: the profile is read once and
 * not kept, so later samples do not appear in an open dialog. The helpers give the plots the same
 * mouse interaction and the time axes the same logarithmic ticks.
 */
#include "projects/UsageProfileDialog.h"

#include "projects/UsageProfile.h"

#include <QVBoxLayout>
#include <cmath>
#include <limits>
#include <qcustomplot.h>

namespace {

void usageProfileLogAxis(QCPAxis* axis)
{
    axis->setScaleType(QCPAxis::stLogarithmic);
    axis->setTicker(QSharedPointer<QCPAxisTickerLog>(new QCPAxisTickerLog));
}

QCustomPlot* usageProfilePlot(QWidget* parent)
{
    auto* plot = new QCustomPlot(parent);
    plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    return plot;
}

// One graph over a linear x axis and a logarithmic time axis.
void usageProfileBars(QCustomPlot* plot, const QString& xLabel, const QList<double>& keys, const QList<double>& values)
{
    // Expects the keys in ascending order, as setData is told that they are sorted already. The
    // axis is made logarithmic before rescaleAxes, which then fits only the positive times; bands
    // without samples have time 0 and no place on such a scale.
    QCPGraph* graph = plot->addGraph();
    graph->setData(keys, values, true);
    plot->xAxis->setLabel(xLabel);
    plot->yAxis->setLabel(UsageProfileDialog::tr("Time [s]"));
    usageProfileLogAxis(plot->yAxis);
    plot->xAxis->grid()->setSubGridVisible(true);
    plot->yAxis->grid()->setSubGridVisible(true);
    plot->rescaleAxes();
}

} // namespace

UsageProfileDialog::UsageProfileDialog(const UsageProfile& profile, double sampleSeconds, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Dyno Usage Profile"));
    resize(600, 400);
    auto* box = new QVBoxLayout(this);

    mapPlot = usageProfilePlot(this);
    mapPlot->xAxis->setLabel(tr("Dyno speed [m/s]"));
    mapPlot->yAxis->setLabel(tr("Wheel power [kW]"));
    mapPlot->axisRect()->setupFullAxesBox(true);
    colorMap = new QCPColorMap(mapPlot->xAxis, mapPlot->yAxis);
    colorMap->data()->setSize(UsageProfile::SpeedBands, UsageProfile::PowerBands);
    // The range names the centres of the first and last cells, not their outer edges: speed band 0
    // covers 0 to 2 m/s with centre 1, power band 149 covers 1490 to 1500 kW with centre 1495.
    colorMap->data()->setRange(QCPRange(1, 99), QCPRange(5, 1495));
    double smallest = std::numeric_limits<double>::infinity();
    double largest = 0;
    for (int a = 0; a < UsageProfile::SpeedBands; ++a)
        for (int b = 0; b < UsageProfile::PowerBands; ++b) {
            const double seconds = double(profile.count(a, b)) * sampleSeconds;
            // Empty cells have no time: NaN keeps them off the logarithmic scale.
            colorMap->data()->setCell(a, b, seconds > 0 ? seconds : std::numeric_limits<double>::quiet_NaN());
            if (seconds > 0) {
                smallest = std::min(smallest, seconds);
                largest = std::max(largest, seconds);
            }
        }
    // Each cell keeps one flat colour, so neighbouring bands do not blend into each other.
    colorMap->setInterpolate(false);
    QCPColorGradient gradient(QCPColorGradient::gpHot);
    gradient.setNanHandling(QCPColorGradient::nhTransparent);
    colorMap->setGradient(gradient);
    auto* scale = new QCPColorScale(mapPlot);
    mapPlot->plotLayout()->addElement(0, 1, scale);
    scale->setType(QCPAxis::atRight);
    scale->setDataScaleType(QCPAxis::stLogarithmic);
    scale->axis()->setTicker(QSharedPointer<QCPAxisTickerLog>(new QCPAxisTickerLog));
    scale->axis()->setLabel(tr("Time [s]"));
    // The scale is already logarithmic when it is linked, and the data range follows after the
    // link, so that map and scale share both.
    colorMap->setColorScale(scale);
    // A logarithmic range must stay positive, also for an empty profile.
    if (largest > 0)
        colorMap->setDataRange(QCPRange(smallest, smallest < largest ? largest : smallest * 10));
    else
        colorMap->setDataRange(QCPRange(0.1, 1));
    // The shared margin group keeps the colour scale exactly as high as the map beside it.
    auto* margins = new QCPMarginGroup(mapPlot);
    mapPlot->axisRect()->setMarginGroup(QCP::msBottom | QCP::msTop, margins);
    scale->setMarginGroup(QCP::msBottom | QCP::msTop, margins);
    mapPlot->rescaleAxes();
    box->addWidget(mapPlot);

    QList<double> speeds, speedTimes, powers, powerTimes;
    for (int a = 0; a < UsageProfile::SpeedBands; ++a) {
        // Band centres again: speed band 3 covers 6 to 8 m/s and is drawn at 7, power band 8
        // covers 80 to 90 kW and is drawn at 85.
        speeds.append(2 * a + 1);
        speedTimes.append(sampleSeconds * double(profile.speedBandCount(a)));
    }
    for (int b = 0; b < UsageProfile::PowerBands; ++b) {
        powers.append(10 * b + 5);
        powerTimes.append(sampleSeconds * double(profile.powerBandCount(b)));
    }
    speedPlot = usageProfilePlot(this);
    usageProfileBars(speedPlot, tr("Dyno speed [m/s]"), speeds, speedTimes);
    box->addWidget(speedPlot);
    powerPlot = usageProfilePlot(this);
    usageProfileBars(powerPlot, tr("Power on wheels [kW]"), powers, powerTimes);
    box->addWidget(powerPlot);
}
