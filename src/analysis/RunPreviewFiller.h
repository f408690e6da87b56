#pragma once
// Draws a run's preview curves (power and torque over the master channel, as
// stored in the run file) into the runs table's pop-up of the PROJECTS tab,
// with the ANALYZE tab's setups: their units, names and filter times.

class AnalyzeWidget;
class QWidget;
class RunData;
class VectorScatterPlot;

class RunPreviewFiller
{
public:
    // False, and the pop-up untouched, when the run has no preview power curve.
    static bool fill(const AnalyzeWidget* tab, RunData* run, QWidget* popup);
    // The pop-up's plot, made and laid out on first use.
    static VectorScatterPlot* plotOf(QWidget* popup);
};
