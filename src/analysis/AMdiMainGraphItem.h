#pragma once
// One loaded run in one main graph: its six curves over the master channel
// (engine speed, road speed or time), the three peak labels, its run markers,
// the ranges the graph's rescale needs and the values the tracking line shows.
// Owns only the plot objects it put on the plot.

#include "analysis/AbstractAMdiGraphItem.h"

class AMdiMainGraph;
class LoadedRunListModel;
class QCPItemText;
class QCPItemTracer;

class AMdiMainGraphItem : public AbstractAMdiGraphItem
{
    Q_OBJECT

public:
    static constexpr int CurveCount = 6;
    // Curve index -> loaded-runs column.
    static const int curveFields[CurveCount];

    AMdiMainGraphItem(RunData* run, ComparePlot* plot, AMdiMainGraph* graph);
    ~AMdiMainGraphItem() override;

    void updateCurveData() override;
    // Torque, left outer, engine power, right outer; empty without a master or a match.
    QStringList getYValuesForXValue(double x) override;
    void updateVisibility(LoadedRunListModel* model, int row, bool showPeakLabels);
    void applyVisibility(LoadedRunListModel* model, int row) override;
    void updatePeakLabelFonts();

    QCPItemText* peakLabel(int index) const { return labels[index]; }

    double masterMin = 0.0;
    double masterMax = 0.0;
    double torqueRange[2] = {0.0, 0.0};
    double enginePowerRange[2] = {0.0, 0.0};
    double wheelPowerRange[2] = {0.0, 0.0};
    double lossPowerRange[2] = {0.0, 0.0};
    double curveRange[CurveCount][2] = {};

public slots:
    void slot_updateMarkers();

protected:
    void curveColorChanged(int index, const QColor& color) override;

private:
    VectorChannel* masterChannel() const;

    AMdiMainGraph* mainGraph = nullptr;
    QCPItemText* labels[3] = {};
    QCPItemTracer* tracers[3] = {};
};
