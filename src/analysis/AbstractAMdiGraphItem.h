#pragma once
// One loaded run in one graph: its curves (each bound to a loaded-runs column
// for colour, line style, visibility and bold state), the run's marker items
// on them, and the values the tracking line shows. Owns only the plot objects
// it put on the plot; the run, the plot and the graph are referenced.

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QStringList>

#include "analysis/ComparePlot.h"
#include "analysis/PixelReducedCurve.h"
#include "runs/RunData.h"

class AbstractAMdiGraph;
class LoadedRunListModel;
class QCPCurve;
class QCPItemText;
class QCPItemTracer;
class VectorChannel;

class AbstractAMdiGraphItem : public QObject
{
    Q_OBJECT

public:
    AbstractAMdiGraphItem(RunData* run, ComparePlot* plot, AbstractAMdiGraph* graph);
    ~AbstractAMdiGraphItem() override;

    virtual void updateCurveData() = 0;
    virtual QStringList getYValuesForXValue(double x) = 0;
    // Curves, labels and markers shown as the row's cells say.
    virtual void applyVisibility(LoadedRunListModel* model, int row) = 0;
    void updatePens(LoadedRunListModel* model, int row);
    // field is a loaded-runs column; a column without a curve here does nothing.
    void setCurveBold(int field, bool bold);

    RunData* runData() const { return run; }
    int curveCount() const { return int(curves.size()); }
    QCPCurve* curve(int index) const { return curves.value(index); }
    VectorChannel* channel(int index) const { return channels.value(index); }
    bool hasChannel(int index) const { return channels.value(index) != nullptr; }
    // The channel's values as getValues() gives them, made sample by sample from its filtered SI
    // list (shared, not copied); empty without a channel.
    static PixelReducedCurve::DisplayValues_t displayValues(VectorChannel* channel);

protected:
    using MarkerPair = QPair<QCPItemTracer*, QCPItemText*>;

    // One curve on the bottom axis over valueAxis for that loaded-runs column;
    // a null axis keeps the slot empty. pixelReduced: drawn at the pixel grid's
    // resolution (a PixelReducedCurve).
    void addCurve(QCPAxis* valueAxis, int field, bool pixelReduced = false);
    void clearMarkers();
    // The run's markers on every curve; arrangeEach: text items arranged after each marker.
    void placeMarkers(bool arrangeEach);
    void setCurveVisible(int index, bool visible);
    // Colour of a curve's pen changed (labels follow it).
    virtual void curveColorChanged(int index, const QColor& color)
    {
        Q_UNUSED(index)
        Q_UNUSED(color)
    }
    // The first i in first..last-1 whose segment m[i]..m[i+1] of the master's display values holds x,
    // rising or falling; -1 for none.
    static int segmentAt(VectorChannel* master, int first, int last, double x);
    // One list's range at first..last, written to range[0] and range[1]: of its
    // finite values (NaN, NaN for none), or of all but NaN (+inf, -inf for none).
    struct RangeRequest_t
    {
        const PixelReducedCurve::DisplayValues_t* values = nullptr;
        double* range = nullptr;
        bool finiteOnly = true;
    };
    // Every request's range, with the bits of one loop over it; side by side over a long selection.
    static void valueRanges(const QList<RangeRequest_t>& requests, int first, int last);
    // The channel's filtered SI value at index, as its setup formats it; empty without one.
    static QString valueText(VectorChannel* channel, int index);

    AbstractAMdiGraph* graph = nullptr;
    QPointer<ComparePlot> plot;
    QPointer<RunData> run;
    QList<QCPCurve*> curves;
    QList<int> fields;
    QList<VectorChannel*> channels;
    QList<QList<MarkerPair>> markerItems;
};
