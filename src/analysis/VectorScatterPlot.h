#pragma once
// One quantity over another: curve 0 on the bottom and left axes, curve 1 on
// the bottom and right axes, each axis in its curve's colour. A plot base, so
// it pans, zooms and exports pictures like the analysis graphs; used by the
// tools and the runs table's preview. Every redraw it asks for is queued.

#include "analysis/ComparePlot.h"

class VectorChannel;

class VectorScatterPlot : public ComparePlot
{
    Q_OBJECT

public:
    explicit VectorScatterPlot(QWidget* parent = nullptr);

    // Curve 0: y over x in their display units, paired by position; axis labels
    // from the channels' names and units. Curve 1 is left alone.
    void setChannels(VectorChannel* x, VectorChannel* y);
    // Replaces the curve's points, labels and shows its value axis, rescales it
    // and the bottom axis.
    void setCurveData(int index, const QString& label, const QList<double>& x, const QList<double>& y);
    void setXAxisLabel(const QString& label);
    // Removes the curve's points; ranges and labels stay.
    void clearCurve(int index);
    // Both value axes get the union of their ranges.
    void unifyYRanges();

    QCPCurve* curve(int index) const { return index == 0 || index == 1 ? curves[index] : nullptr; }
    QCPAxis* valueAxis(int index) const { return index == 0 || index == 1 ? valueAxes[index] : nullptr; }

private:
    QCPAxis* valueAxes[2] = {};
    QCPCurve* curves[2] = {};
};
