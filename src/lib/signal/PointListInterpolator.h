#pragma once
// Piecewise-linear map over a characteristic (x ascending) that caches the last
// segment, so runs of nearby queries are cheap in either direction. Outside the
// points the end values are held.

#include <QList>
#include <QPointF>

struct PointListInterpolator
{
    const QList<QPointF>* points = nullptr; // not owned
    int index = 0;                          // start of the cached segment

    explicit PointListInterpolator(const QList<QPointF>* points = nullptr)
        : points(points)
    { }

    // NaN for NaN; x itself when there are no points.
    double valueAt(double x);
};
