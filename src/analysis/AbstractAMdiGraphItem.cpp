/*
 * Manages one run's curves and marker items on the compare plot and reads values and ranges from
 * its channels. Curves, fields, channels and markerItems are parallel lists: one slot number
 * addresses the same curve in each, and an empty slot holds a null curve that the loops step over.
 * Markers are rebuilt as a whole from the run's marker times, while pens are changed in place.
 * Range and segment searches read through the view that displayValues makes, without a converted
 * copy of the channel.
 */
#include "analysis/AbstractAMdiGraphItem.h"

#include "analysis/AbstractAMdiGraph.h"
#include "analysis/ComparePlot.h"
#include "analysis/LoadedRunListModel.h"
#include "analysis/PixelReducedCurve.h"
#include "channels/ChannelSetup.h"
#include "lib/Unit.h"
#include "runs/VectorChannel.h"
#include "runs/recalculation/SampleBuffers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <qcustomplot.h>

AbstractAMdiGraphItem::AbstractAMdiGraphItem(RunData* run, ComparePlot* plot, AbstractAMdiGraph* graph)
    : QObject(graph)
    , graph(graph)
    , plot(plot)
    , run(run)
{ }

AbstractAMdiGraphItem::~AbstractAMdiGraphItem()
{
    // The plot owns the curves and markers, so once this guarded pointer reads null they are gone
    // with it and the raw pointers kept here must not be used.
    if (!plot)
        return;
    clearMarkers();
    for (QCPCurve* curve : std::as_const(curves))
        if (curve)
            plot->removePlottable(curve);
}

void AbstractAMdiGraphItem::addCurve(QCPAxis* valueAxis, int field, bool pixelReduced)
{
    QCPAxis* keyAxis = plot->plotAxis(PlotAxis::Bottom).getAxis();
    QCPCurve* curve = nullptr;
    if (valueAxis)
        curve = pixelReduced ? new PixelReducedCurve(keyAxis, valueAxis) : new QCPCurve(keyAxis, valueAxis);
    // All four lists grow even without a curve, which keeps the slot numbers aligned. An empty
    // slot stores -1 as its column: after addCurve(nullptr, 7), a search for column 7 does not
    // find that slot.
    curves.append(curve);
    fields.append(valueAxis ? field : -1);
    channels.append(nullptr);
    markerItems.append(QList<MarkerPair>());
}

void AbstractAMdiGraphItem::clearMarkers()
{
    for (auto& list : markerItems) {
        for (const MarkerPair& pair : std::as_const(list)) {
            if (plot && pair.first)
                plot->removeItem(pair.first);
            if (plot && pair.second)
                plot->removeItem(pair.second);
        }
        list.clear();
    }
}

void AbstractAMdiGraphItem::placeMarkers(bool arrangeEach)
{
    clearMarkers();
    if (!run || !plot)
        return;
    const QList<double>& times = run->getMarkerTimes();
    const QStringList& keys = run->getMarkerChannels();
    for (int k = 0; k < curves.size(); ++k) {
        if (!curves[k])
            continue;
        const QString curveKey = curves[k]->property("channelKey").toString();
        markerItems[k].resize(times.size());
        for (int j = 0; j < times.size(); ++j) {
            // There may be fewer keys than times. With three times and one key, markers 1 and 2
            // get an empty key and go on every curve, while marker 0, if its key is not empty,
            // goes only where channelKey matches.
            const QString key = j < keys.size() ? keys[j] : QString();
            if (!key.isEmpty() && key != curveKey) {
                // The null pair keeps entry j belonging to marker time j.
                markerItems[k][j] = MarkerPair(nullptr, nullptr);
                continue;
            }
            const auto pair = plot->addPeakMarker(curves[k], times[j]);
            markerItems[k][j] = MarkerPair(pair.first, pair.second);
            if (arrangeEach)
                plot->arrangeTextItems();
        }
    }
    plot->replot(QCustomPlot::rpQueuedReplot);
}

void AbstractAMdiGraphItem::setCurveVisible(int index, bool visible)
{
    if (!curves.value(index))
        return;
    curves[index]->setVisible(visible);
    for (const MarkerPair& pair : std::as_const(markerItems[index])) {
        if (pair.first)
            pair.first->setVisible(visible);
        if (pair.second)
            pair.second->setVisible(visible);
    }
}

void AbstractAMdiGraphItem::updatePens(LoadedRunListModel* model, int row)
{
    for (int k = 0; k < curves.size(); ++k) {
        if (!curves[k])
            continue;
        // Starting from the current pen keeps its width, which setCurveBold sets, when the row's
        // colour or style changes.
        QPen pen = curves[k]->pen();
        pen.setColor(model->cellColor(row, fields[k]));
        pen.setStyle(Qt::PenStyle(model->cellLineStyle(row, fields[k])));
        curves[k]->setPen(pen);
        curveColorChanged(k, pen.color());
        for (const MarkerPair& pair : std::as_const(markerItems[k])) {
            if (pair.second)
                pair.second->setColor(pen.color());
        }
    }
}

void AbstractAMdiGraphItem::setCurveBold(int field, bool bold)
{
    // Empty slots carry -1 as their column, so a negative field is turned away before the search
    // could match one.
    const int k = field < 0 ? -1 : int(fields.indexOf(field));
    if (k < 0 || !curves[k])
        return;
    QPen pen = curves[k]->pen();
    pen.setWidth(bold ? graph->boldThickness() : graph->normalThickness());
    curves[k]->setPen(pen);
}

int AbstractAMdiGraphItem::segmentAt(VectorChannel* master, int first, int last, double x)
{
    // The display values getValues() gives, made sample by sample as the search reaches them:
    // a tracking move must not convert the whole channel.
    const PixelReducedCurve::DisplayValues_t m = displayValues(master);
    // A segment includes its starting value and excludes its end, so for 1, 2, 3 as well as 3, 2,
    // 1 and x = 2 the result is 1, not 0. A flat segment holds no x, and x = 3 in the rising list
    // gives -1.
    for (int i = std::max(0, first); i < last && i + 1 < m.size(); ++i) {
        const double a = m[i];
        const double b = m[i + 1];
        if ((x >= a && x < b) || (x <= a && x > b))
            return i;
    }
    return -1;
}

namespace {

struct Range_t
{
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();

    // Strict compares keep the first of equal values (of -0 and +0, whichever
    // comes first), and a NaN never replaces a bound; so ranges taken in
    // order, each over the samples after the one before, join to the range
    // of one loop.
    void take(double v)
    {
        low = v < low ? v : low;
        high = v > high ? v : high;
    }
    // The range of later samples (an empty one, +inf and -inf, changes nothing).
    void join(const Range_t& later)
    {
        low = later.low < low ? later.low : low;
        high = later.high > high ? later.high : high;
    }
};

Range_t rangeOf(const PixelReducedCurve::DisplayValues_t& values, qsizetype begin, qsizetype end, bool finiteOnly)
{
    Range_t range;
    if (finiteOnly) {
        for (qsizetype i = begin; i < end; ++i)
            if (const double v = values[i]; std::isfinite(v))
                range.take(v);
    } else {
        for (qsizetype i = begin; i < end; ++i)
            range.take(values[i]);
    }
    return range;
}

void write(const Range_t& range, bool finiteOnly, double out[2])
{
    // The bounds are crossed only while no value was taken; a single value gives low equal to high
    // and is written as it is.
    const bool none = finiteOnly && range.low > range.high;
    out[0] = none ? std::numeric_limits<double>::quiet_NaN() : range.low;
    out[1] = none ? std::numeric_limits<double>::quiet_NaN() : range.high;
}

} // namespace

void AbstractAMdiGraphItem::valueRanges(const QList<RangeRequest_t>& requests, int first, int last)
{
    // Each request's selected samples in the loops' chunks, side by side; a
    // request's chunks then join in sample order.
    const qsizetype begin = std::max(0, first);
    QList<qsizetype> lengths;
    QList<qsizetype> firstChunk;
    qsizetype chunks = 0;
    for (const RangeRequest_t& request : requests) {
        // The parameter last is inclusive, end is exclusive. For first 2, last 9 and a list of six
        // values, begin is 2, end 6 and the length 4; a selection wholly past the list's end gets
        // length 0.
        const qsizetype end = std::min<qsizetype>(qsizetype(last) + 1, request.values->size());
        lengths.append(std::max<qsizetype>(0, end - begin));
        // A running sum of chunk counts: requests with 3, 1 and 2 chunks start at 0, 3 and 4 in
        // the joint list of 6.
        firstChunk.append(chunks);
        chunks += Recalculation::chunkCount(lengths.last());
    }
    QList<Range_t> ranges(chunks);
    Range_t* const out = ranges.data();
    Recalculation::forEachChunkOf(lengths, [&](qsizetype item, qsizetype from, qsizetype to) {
        const RangeRequest_t& request = requests.at(item);
        // Each chunk writes a slot of its own, so chunks running side by side do not touch the
        // same element. The division gives the chunk's place within its request and relies on
        // chunks starting at multiples of ChunkSamples.
        out[firstChunk.at(item) + from / Recalculation::ChunkSamples]
            = rangeOf(*request.values, begin + from, begin + to, request.finiteOnly);
    });
    for (qsizetype item = 0; item < requests.size(); ++item) {
        Range_t range;
        const qsizetype end = firstChunk.at(item) + Recalculation::chunkCount(lengths.at(item));
        for (qsizetype c = firstChunk.at(item); c < end; ++c)
            range.join(ranges.at(c));
        write(range, requests.at(item).finiteOnly, requests.at(item).range);
    }
}

PixelReducedCurve::DisplayValues_t AbstractAMdiGraphItem::displayValues(VectorChannel* channel)
{
    PixelReducedCurve::DisplayValues_t values;
    if (!channel)
        return values;
    values.si = channel->getFilteredValues();
    // getValues() leaves the SI values as they are for a unit without factor or offset.
    if (const Unit* unit = channel->setup ? channel->setup->unit : nullptr;
        unit && !(unit->factor == 1.0 && unit->offset == 0.0)) {
        // Factor and offset are copied into the view, so reading a value later does not go back to
        // the unit.
        values.factor = unit->factor;
        values.offset = unit->offset;
        values.converted = true;
    }
    return values;
}

QString AbstractAMdiGraphItem::valueText(VectorChannel* channel, int index)
{
    if (!channel || !channel->setup)
        return QString();
    const QList<double> values = channel->getFilteredValues();
    return index >= 0 && index < values.size() ? channel->setup->formatValue(values[index]) : QString();
}
