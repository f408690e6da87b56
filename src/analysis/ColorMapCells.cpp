/*
 * Averages a colour channel over a grid laid on the x/y plane of the chosen runs. compute walks
 * the runs twice: the first pass gathers the finite x and y extremes, and only once these have
 * become axis ranges can the second sort samples into cells. Binning and the lookup in valueAt
 * share cellIndex, so a point is read from the cell it was counted in. The extents are stored
 * last; a result returned early has none, and valueAt then gives 0.
 */
#include "analysis/ColorMapCells.h"

#include "analysis/LoadedRunListModel.h"
#include "channels/ChannelSetup.h"
#include "runs/RunData.h"
#include "runs/VectorChannel.h"

#include <QCoreApplication>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <limits>

// NaN stands for a cell without samples, so compute writes only the cells that received one. The
// widening to qsizetype comes before the product, which could overflow an int.
ColorMapCells::ColorMapCells(int columns, int rows)
    : columnCount(columns)
    , rowCount(rows)
    , cellMeans(qsizetype(columns) * rows, std::numeric_limits<double>::quiet_NaN())
{ }

int ColorMapCells::cellIndex(double coordinate, double lower, double upper, int count)
{
    const double width = upper - lower;
    // The negated test also rejects a NaN width, which width <= 0 would let through.
    if (count <= 0 || !(width > 0) || !std::isfinite(coordinate))
        return -1;
    // From 0 to 10 with 5 cells, 4.0 gives 2 and 10.0 gives 5, which is off the map: a cell holds
    // its lower edge but not its upper one.
    const double f = std::floor((coordinate - lower) / width * count);
    // The range is tested on the double, because converting one that does not fit an int is
    // undefined.
    return f >= 0 && f < count ? int(f) : -1;
}

double ColorMapCells::valueAt(double x, double y) const
{
    if (!xRange || !yRange)
        return 0;
    const int column = cellIndex(x, xRange->first, xRange->second, columnCount);
    const int row = cellIndex(y, yRange->first, yRange->second, rowCount);
    if (column < 0 || row < 0)
        return 0;
    return cellMeans.value(qsizetype(row) * columnCount + column, 0);
}

ColorMapCells ColorMapCells::compute(const LoadedRunListModel* runs, const QList<int>& runRows, const ChannelSetup* x,
                                     const ChannelSetup* y, const ChannelSetup* c, int cellColumns, int cellRows)
{
    const double inf = std::numeric_limits<double>::infinity();
    ColorMapCells result(cellColumns, cellRows);
    // The texts stay in the colour map's translation context.
    QString message;
    if (!x)
        message += QCoreApplication::translate("AMdiColorMap", "Select bottom channel\n");
    if (!y)
        message += QCoreApplication::translate("AMdiColorMap", "Select left channel\n");
    if (!c)
        message += QCoreApplication::translate("AMdiColorMap", "Select color channel\n");
    if (runRows.isEmpty())
        message += QCoreApplication::translate("AMdiColorMap", "Select a run in the table above\n");
    result.missing = message.trimmed();
    // An empty run list does not return here: the loop below does nothing and the extent is
    // whatever the setups make of no data.
    if (!x || !y || !c)
        return result;

    // The runs with both plane channels give the extent; those with the colour channel too, the cells.
    struct Source_t
    {
        VectorChannel* x = nullptr;
        VectorChannel* y = nullptr;
        VectorChannel* c = nullptr;
        int first = 0;
        int last = -1;
    };
    QList<Source_t> sources;
    double xMin = inf, xMax = -inf, yMin = inf, yMax = -inf;
    for (int row : runRows) {
        RunData* run = runs ? runs->runAt(row) : nullptr;
        if (!run)
            continue;
        Source_t source;
        source.x = run->findVectorChannelByKey(x->key);
        source.y = run->findVectorChannelByKey(y->key);
        source.c = run->findVectorChannelByKey(c->key);
        // The flags are set before any skip, so a run with only one of the channels still reports
        // that one.
        result.xFound = result.xFound || source.x;
        result.yFound = result.yFound || source.y;
        result.cFound = result.cFound || source.c;
        if (!source.x || !source.y)
            continue;
        const QPair<int, int> range = run->getSelectionIndexRange();
        source.first = qMax(0, range.first);
        source.last = range.second;
        if (source.last < source.first)
            continue;
        const QList<double> X = source.x->getValues();
        const QList<double> Y = source.y->getValues();
        // x and y are scanned apart: a sample with a finite x and a NaN y still widens the x
        // extent, though it lands in no cell.
        for (int i = source.first; i <= source.last && i < X.size(); ++i)
            if (std::isfinite(X[i])) {
                xMin = std::min(xMin, X[i]);
                xMax = std::max(xMax, X[i]);
            }
        for (int i = source.first; i <= source.last && i < Y.size(); ++i)
            if (std::isfinite(Y[i])) {
                yMin = std::min(yMin, Y[i]);
                yMax = std::max(yMax, Y[i]);
            }
        if (source.c)
            sources << source;
    }

    // Without a finite sample the minimum is still +inf and the maximum -inf. The setups receive
    // them in that inverted order, and dataFound is false.
    const QCPRange xr = x->getAxisRange(xMin, xMax);
    const QCPRange yr = y->getAxisRange(yMin, yMax);
    result.dataFound = xMin <= xMax && yMin <= yMax;
    if (!(xr.size() > 0 && yr.size() > 0))
        return result;

    QList<qint64> counts(result.cellMeans.size(), 0);
    QList<double> sums(result.cellMeans.size(), 0.0);
    for (const Source_t& source : std::as_const(sources)) {
        const QList<double> X = source.x->getValues();
        const QList<double> Y = source.y->getValues();
        const QList<double> C = source.c->getValues();
        // The channels may differ in length; only indices present in all three make a sample.
        const qsizetype end = std::min({X.size(), Y.size(), C.size()});
        for (qsizetype i = source.first; i <= source.last && i < end; ++i) {
            if (!std::isfinite(X[i]) || !std::isfinite(Y[i]) || !std::isfinite(C[i]))
                continue;
            const int column = cellIndex(X[i], xr.lower, xr.upper, cellColumns);
            const int row = cellIndex(Y[i], yr.lower, yr.upper, cellRows);
            if (column < 0 || row < 0)
                continue;
            // Row-major, as valueAt reads it: with 4 columns, row 2 and column 1 is cell 9.
            const qsizetype cell = qsizetype(row) * cellColumns + column;
            ++counts[cell];
            sums[cell] += C[i];
        }
    }
    double cMin = inf, cMax = -inf;
    for (qsizetype cell = 0; cell < result.cellMeans.size(); ++cell) {
        if (counts[cell] == 0)
            continue;
        const double mean = sums[cell] / double(counts[cell]);
        result.cellMeans[cell] = mean;
        cMin = std::min(cMin, mean);
        cMax = std::max(cMax, mean);
    }
    // Fails when no cell was filled, leaving the colour range unset while the extents below are
    // still stored.
    if (cMin <= cMax) {
        const QCPRange cr = c->getAxisRange(cMin, cMax);
        result.cRange = Range_t(cr.lower, cr.upper);
    }
    result.xRange = Range_t(xr.lower, xr.upper);
    result.yRange = Range_t(yr.lower, yr.upper);
    return result;
}
