/*
 * Feeds one run's curves from the channels chosen on the plot's axes and looks up their values at
 * a position of the bottom channel. updateCurveData resolves the axes' channel keys within the run
 * and fills channels and ranges by axis number. getYValuesForXValue then reads those stored
 * channels, so it answers for the last update, even if the plot's axes have been given other
 * channels since.
 */
#include "analysis/AMdiUserGraphItem.h"

#include "analysis/AMdiUserGraph.h"
#include "analysis/ComparePlot.h"
#include "analysis/ComparePlotAxis.h"
#include "analysis/LoadedRunListModel.h"
#include "analysis/PixelReducedCurve.h"
#include "channels/ChannelSetup.h"
#include "runs/RunData.h"
#include "runs/VectorChannel.h"

#include <limits>
#include <qcustomplot.h>

AMdiUserGraphItem::AMdiUserGraphItem(RunData* run, ComparePlot* plot, AMdiUserGraph* graph)
    : AbstractAMdiGraphItem(run, plot, graph)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int k = 0; k < AxisCount; ++k) {
        // The bottom axis goes through addCurve too, with a null axis and field -1. That keeps
        // curve k, fields[k] and ranges[k] on the same axis number; skipping it would shift the
        // slots after it.
        const bool bottom = k == int(PlotAxis::Bottom);
        addCurve(bottom ? nullptr : plot->plotAxis(k).getAxis(),
                 bottom ? -1 : int(LoadedRunListModel::loadedRunListFieldFromPlotAxis(PlotAxis(k))), true);
        ranges[k][0] = ranges[k][1] = nan;
    }
    if (run)
        connect(run, &RunData::signal_updateMarkers, this, &AMdiUserGraphItem::slot_updateMarkers);
}

AMdiUserGraphItem::~AMdiUserGraphItem() = default;

void AMdiUserGraphItem::updateCurveData()
{
    if (!run || !plot)
        return;
    const auto [first, last] = run->getSelectionIndexRange();
    // The selection is inclusive: n samples give n points.
    const int count = last - first + 1;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int k = 0; k < AxisCount; ++k) {
        ChannelSetup* setup = plot->plotAxis(k).getChannelSetup();
        // A run that lacks the channel gets null here. Channels, ranges and curve sources are all
        // reset before the master is checked, so a missing master or an empty selection leaves NaN
        // ranges and no old curve behind.
        channels[k] = setup ? run->findVectorChannelByKey(setup->key) : nullptr;
        ranges[k][0] = ranges[k][1] = nan;
        if (auto* curve = qobject_cast<PixelReducedCurve*>(curves[k]))
            curve->clearSource();
    }

    VectorChannel* master = channels[int(PlotAxis::Bottom)];
    if (master && count > 0) {
        QList<double> t;
        if (VectorChannel* time = run->getTimeChannel())
            t = time->getRawValues();
        // The curves draw from the channels' own lists, converted to the display unit sample by sample.
        const PixelReducedCurve::DisplayValues_t masterValues = displayValues(master);
        // The requests point into this array and carry ranges[k], where the limits arrive. It must
        // therefore stay in place until valueRanges has returned.
        PixelReducedCurve::DisplayValues_t values[AxisCount];
        QList<int> shown;
        QList<RangeRequest_t> requests;
        for (int k = 0; k < AxisCount; ++k) {
            if (!channels[k])
                continue;
            values[k] = k == int(PlotAxis::Bottom) ? masterValues : displayValues(channels[k]);
            shown.append(k);
            requests.append({&values[k], ranges[k]});
        }
        valueRanges(requests, first, last);
        for (int k : std::as_const(shown)) {
            auto* curve = qobject_cast<PixelReducedCurve*>(curves[k]);
            if (!curve)
                continue;
            curve->setSource(t, masterValues, values[k], first, count);
            curve->setProperty("rundata", QVariant::fromValue(static_cast<RunData*>(run.data())));
            curve->setProperty("channelKey", channels[k]->setup ? channels[k]->setup->key : QString());
        }
    }
    rebuildMarkers();
    plot->arrangeTextItems();
}

QStringList AMdiUserGraphItem::getYValuesForXValue(double x)
{
    VectorChannel* master = channels[int(PlotAxis::Bottom)];
    if (!master || !run)
        return {};
    const auto [first, last] = run->getSelectionIndexRange();
    // The position is searched once, in the master, and the resulting sample index serves the four
    // value channels. This works because the run's channels are read at the same index.
    const int match = segmentAt(master, first, last, x);
    if (match < 0)
        return {};
    QStringList texts;
    // This order is not the slot order. An axis without a channel still passes through valueText,
    // so the texts after it keep their places.
    for (PlotAxis a : {PlotAxis::LeftInner, PlotAxis::LeftOuter, PlotAxis::RightInner, PlotAxis::RightOuter})
        texts << valueText(channels[int(a)], match);
    return texts;
}

void AMdiUserGraphItem::rebuildMarkers()
{
    placeMarkers(false);
}

void AMdiUserGraphItem::slot_updateMarkers()
{
    rebuildMarkers();
    if (plot)
        plot->arrangeTextItems();
}

void AMdiUserGraphItem::updateVisibility(LoadedRunListModel* model, int row)
{
    for (int k = 0; k < AxisCount; ++k) {
        if (curves[k])
            setCurveVisible(k, model->isCellShown(row, fields[k]));
    }
}
