/*
 * Finds the bins around a point on both axes, starting from the bracket of the previous call, and
 * blends the four cells at their crossings. A call moves the cached indices, so concurrent calls
 * need separate lookups.
 */
#include "functions/Map2DLookup.h"

#include "functions/Map2D.h"

#include <cmath>
#include <limits>

namespace map2dlookup {

// Moves cached to the last bin not above v (the first bin below all of them) and
// gives the bracket [lo, hi].
void bracket(const QList<double>& bins, double v, int& cached, int& lo, int& hi)
{
    const int n = int(bins.size());
    // Bins may have been removed since the last call, so an index that no longer fits starts again
    // at 0.
    if (cached > n - 1 || cached < 0)
        cached = 0;
    while (cached < n - 1 && v >= bins[cached + 1])
        ++cached;
    while (cached > 0 && bins[cached] > v)
        --cached;
    lo = cached;
    // With bins 0, 10, 20 the value 10 gives [1, 2], while -5 gives [0, 0] and 25 gives [2, 2],
    // which keeps the result constant outside.
    hi = (lo < n - 1 && v >= bins[lo]) ? lo + 1 : lo;
}

} // namespace map2dlookup

double Map2DLookup::valueAt(double x, double y)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    if (!map || std::isnan(x) || std::isnan(y))
        return nan;
    const QList<double>& xs = map->axes[1].bins;
    const QList<double>& ys = map->axes[0].bins;
    if (xs.isEmpty() || ys.isEmpty())
        return nan;
    const int nX = int(xs.size());
    if (map->values.size() < qsizetype(nX) * ys.size())
        return nan; // only while a caller has the map half edited
    int lo, hi, rlo, rhi;
    map2dlookup::bracket(xs, x, cachedColumn, lo, hi);
    map2dlookup::bracket(ys, y, cachedRow, rlo, rhi);
    const QList<double>& v = map->values;
    const double c00 = v[rlo * nX + lo];
    const double c01 = v[rlo * nX + hi];
    const double c10 = v[rhi * nX + lo];
    const double c11 = v[rhi * nX + hi];
    const double dx = xs[hi] - xs[lo];
    const double dy = ys[rhi] - ys[rlo];
    if (dx == 0.0 && dy == 0.0)
        return (c00 + c01 + c10 + c11) * 0.25;
    // Both columns are the same one here, so their sum is halved: rows at 0 and 10 holding 4 and 8
    // give 5 at y = 2.5.
    if (dx == 0.0)
        return ((c00 + c01) * (ys[rhi] - y) + (c10 + c11) * (y - ys[rlo])) * 0.5 / dy;
    if (dy == 0.0)
        return ((c00 + c10) * (xs[hi] - x) + (c01 + c11) * (x - xs[lo])) * 0.5 / dx;
    return (c00 * (xs[hi] - x) * (ys[rhi] - y) + c01 * (x - xs[lo]) * (ys[rhi] - y) + c10 * (xs[hi] - x) * (y - ys[rlo])
            + c11 * (x - xs[lo]) * (y - ys[rlo]))
        / dx / dy;
}
