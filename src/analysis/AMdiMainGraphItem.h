#pragma once
// One loaded run in one main graph: its six curves over the master channel
// (engine speed, road speed or time), the three peak labels, its run markers,
// the ranges the graph's rescale needs and the values the tracking line shows.
// Owns only the plot objects it put on the plot.

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QStringList>

#include "analysis/ComparePlot.h"
#include "runs/RunData.h"

class AMdiMainGraph;
class ComparePlot;
class LoadedRunListModel;
class QCPCurve;
class QCPItemText;
class QCPItemTracer;
class RunData;
class VectorChannel;

class AMdiMainGraphItem : public QObject
{
    Q_OBJECT

public:
    static constexpr int CurveCount = 6;
    // Curve index -> loaded-runs column.
    static const int curveFields[CurveCount];

    AMdiMainGraphItem(RunData* run, ComparePlot* plot, AMdiMainGraph* graph);
    ~AMdiMainGraphItem() override;

    void updateCurveData();
    // Torque, left outer, engine power, right outer; empty without a master or a match.
    QStringList getYValuesForXValue(double x);
    void updateVisibility(LoadedRunListModel* model, int row, bool showPeakLabels);
    void updatePens(LoadedRunListModel* model, int row);
    void setCurveBold(int field, bool bold);
    void updatePeakLabelFonts();

    RunData* runData() const { return run; }
    QCPCurve* curve(int index) const { return curves[index]; }
    QCPItemText* peakLabel(int index) const { return labels[index]; }
    VectorChannel* channel(int index) const { return channels[index]; }
    bool hasChannel(int curveIndex) const { return channels[curveIndex] != nullptr; }

    double masterMin = 0.0;
    double masterMax = 0.0;
    double torqueRange[2] = {0.0, 0.0};
    double enginePowerRange[2] = {0.0, 0.0};
    double wheelPowerRange[2] = {0.0, 0.0};
    double lossPowerRange[2] = {0.0, 0.0};
    double curveRange[CurveCount][2] = {};

public slots:
    void slot_updateMarkers();

private:
    using MarkerPair = QPair<QCPItemTracer*, QCPItemText*>;

    VectorChannel* masterChannel() const;
    void clearMarkers();

    AMdiMainGraph* graph = nullptr;
    QPointer<ComparePlot> plot;
    QPointer<RunData> run;
    QCPCurve* curves[CurveCount] = {};
    QCPItemText* labels[3] = {};
    QCPItemTracer* tracers[3] = {};
    VectorChannel* channels[CurveCount] = {};
    QList<MarkerPair> markerItems[CurveCount];
};
