#pragma once
// One loaded run in one user graph: a curve on each value axis (left inner,
// right inner, left outer, right outer) over the channel of the bottom axis,
// the run's markers on them, the ranges the graph's rescale needs and the
// values the tracking line shows. Slot k follows the plot's axis k; the bottom
// (2) has a channel, the master, but no curve.

#include "analysis/AbstractAMdiGraphItem.h"

class AMdiUserGraph;

class AMdiUserGraphItem : public AbstractAMdiGraphItem
{
    Q_OBJECT

public:
    static constexpr int AxisCount = 5;

    AMdiUserGraphItem(RunData* run, ComparePlot* plot, AMdiUserGraph* graph);
    ~AMdiUserGraphItem() override;

    void updateCurveData() override;
    // Left inner, left outer, right inner, right outer; empty without a master or a match.
    QStringList getYValuesForXValue(double x) override;
    void rebuildMarkers();
    void updateVisibility(LoadedRunListModel* model, int row);
    void applyVisibility(LoadedRunListModel* model, int row) override { updateVisibility(model, row); }

    // Smallest and largest finite display value of axis k's channel inside the selection.
    double ranges[AxisCount][2] = {};

public slots:
    void slot_updateMarkers();
};
