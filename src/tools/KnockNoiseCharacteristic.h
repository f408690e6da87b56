#pragma once

#include <QList>
#include <QPointF>

// The engine noise characteristic proposed from a selection: one point per
// `resolution` of engine speed from 0 up to the largest selected speed (all
// speeds and the resolution in one display unit), each the loudest level of
// its bin, widened by one bin toward higher speeds, empty bins filled from the
// next filled bin above, then scaled by `tolerance` (a fraction). Samples
// below the first bin and a resolution not above 0 count for nothing. So do
// speeds above `maxSpeed` (glitches of the speed signal), counted in
// *leftOut: the points reach no further than maxSpeed.
QList<QPointF> knockNoiseCharacteristic(const QList<double>& speeds, const QList<double>& levels, double resolution,
                                        double tolerance, double maxSpeed, qsizetype* leftOut = nullptr);
