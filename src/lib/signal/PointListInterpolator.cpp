/*
 * Finds the segment around a value by walking from the one used last, then interpolates in it or
 * holds an end value.
 */
#include "lib/signal/PointListInterpolator.h"

#include <cmath>

double PointListInterpolator::valueAt(double x)
{
    if (std::isnan(x))
        return x;
    if (!points || points->isEmpty())
        return x;
    const QList<QPointF>& p = *points;
    const int last = int(p.size()) - 1;
    if (index > last || index < 0)
        index = 0; // the list became shorter
    // For points at x 0, 1, 1, 2 a query of 1 ends on the second 1 from either direction.
    while (index < last && p[index + 1].x() <= x)
        ++index;
    while (index > 0 && x < p[index].x())
        --index;
    // Fails before the first point and on the last one, where the end value is returned.
    if (index < last && p[index].x() <= x) {
        const QPointF& a = p[index];
        const QPointF& b = p[index + 1];
        const double dx = b.x() - a.x();
        if (dx == 0.0)
            return (a.y() + b.y()) / 2.0;
        return a.y() + (b.y() - a.y()) * (x - a.x()) / dx;
    }
    return p[index].y();
}
