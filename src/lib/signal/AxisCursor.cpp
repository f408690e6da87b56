/*
 * Computes the signed distance of a value from the axis point at index, divided by the width of
 * the interval on that side.
 */
#include "lib/signal/AxisCursor.h"

#include <limits>

int AxisCursor::setAxis(const QVector<double>* newAxis)
{
    axis = newAxis;
    index = 0;
    return checkAxis();
}

int AxisCursor::checkAxis() const
{
    return (!axis || axis->isEmpty()) ? -1 : 0;
}

// With the axis 0, 10, 30 and index 1, x = 15 gives 0.25 and x = 5 gives -0.5.
float AxisCursor::fraction(double x) const
{
    if (checkAxis() < 0)
        return -1.0f;
    const QVector<double>& a = *axis;
    const int size = int(a.size());
    const int i = index;
    if (i < 0 || i >= size)
        return std::numeric_limits<float>::quiet_NaN();
    if (x == a[i])
        return 0.0f;
    if (x > a[i]) {
        if (i < size - 1)
            return float((x - a[i]) / (a[i + 1] - a[i]));
        return std::numeric_limits<float>::infinity();
    }
    // NaN fails both comparisons above and lands here; at a higher index the division below passes
    // it on as NaN.
    if (i <= 0)
        return -std::numeric_limits<float>::infinity();
    return float((x - a[i]) / (a[i] - a[i - 1]));
}
