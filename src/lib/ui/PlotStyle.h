#pragma once
// Theme colours for QCustomPlot plots.

#include <QColor>

class QCPAxis;
class QCustomPlot;

// Axis line, ticks, grid and zero line, tick labels and label in one colour.
void styleAxis(QCPAxis* axis, const QColor& color);
// Window-colour background; bottom, left and right axes in the window text colour.
void stylePlot(QCustomPlot* plot);
