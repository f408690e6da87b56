#pragma once
// Position of a value relative to the points of a sorted axis. The holder moves
// index itself; fraction() tells where x lies relative to axis[index].

#include <QList>

struct AxisCursor
{
    const QVector<double>* axis = nullptr; // not owned
    int index = 0;

    // index = 0; -1 when the axis is empty, else 0.
    int setAxis(const QVector<double>* axis);
    int checkAxis() const;

    // 0 at axis[index]; above it the fraction of the next interval (+inf past the
    // last point); below it minus the fraction of the previous interval (-inf
    // before the first point, also for NaN). -1 for an empty axis, NaN when
    // index is outside the axis.
    float fraction(double x) const;
};
