#pragma once

#include "functions/Map1DAxis.h"
#include "lib/Quantity.h"
#include "lib/signal/PointListInterpolator.h"

#include <QList>
#include <QPointF>

class QDomElement;

// Characteristic owned by a function: y of the points at x = operand A.
struct Map1D
{
    enum AxisIndex {
        AxisOutput = 0,
        AxisInput = 1
    };

    Map1DAxis axes[2];
    QList<QPointF> points; // SI, x expected ascending
    PointListInterpolator interpolator{&points};

    Map1D() = default;
    Map1D(const Map1D& other);
    // Copies axes and points; the interpolator stays on this map's own points.
    Map1D& operator=(const Map1D& other);

    double valueAt(double x) { return interpolator.valueAt(x); }

    void writeXml(QDomElement& element) const;
    // Appends what the element holds; quantities of the output and input axes.
    void readXml(const QDomElement& element, const QList<Quantity>& quantities);
};
