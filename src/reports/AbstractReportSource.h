#pragma once
// What a report reads of the ANALYZE tab: the loaded runs and the analysis
// widgets on its desktops. The ANALYZE side implements it and the main window
// hands it to the report editor; without one a report sees no runs and no
// widgets.

#include "analysis/RunTableFrame_t.h"

#include <QList>
#include <QPageLayout>
#include <QPixmap>
#include <QString>

class QWidget;
class RunData;

class AbstractReportSource
{
public:
    // The analysis widget classes a report command can name.
    enum WidgetClass {
        MainGraph,
        UserGraph,
        ColorMap,
        ResultTable,
        XYTable
    };
    // Plot axes of a graph, by their plot-axis number.
    enum PlotAxis {
        LeftInnerAxis = 0,
        RightInnerAxis = 1,
        BottomAxis = 2,
        LeftOuterAxis = 3,
        RightOuterAxis = 4
    };

    virtual ~AbstractReportSource() = default;

    // ---- loaded runs ---------------------------------------------------------------
    virtual int runCount() const = 0;
    // The run of a row of the loaded-runs table; null outside 0..runCount()-1.
    virtual RunData* run(int row) const = 0;
    // The run table: only the axis columns (4..7) in the list are shown. It is
    // set to fit the frame; `fits` tells whether it does, `leftOut` takes the
    // titles of the columns left out to make it as narrow as the frame.
    virtual QString runTableHtml(QPageLayout::Orientation orientation, const QList<int>& axisColumns,
                                 const RunTableFrame_t& frame, bool* fits, QStringList* leftOut) const = 0;

    // ---- analysis widgets ----------------------------------------------------------
    // Every widget of the class on all desktops, in the desktop manager's child
    // order, each brought up to date (a hidden desktop's widgets wait with it).
    virtual QList<QWidget*> printWidgets(WidgetClass widgetClass) const = 0;
    virtual int printId(const QWidget* widget) const = 0;
    // Whether a main or user graph has its plot yet (runs attached).
    virtual bool hasPlot(const QWidget* graph) const = 0;
    virtual bool isAxisVisible(const QWidget* graph, PlotAxis axis) const = 0;
    // The plot of a graph or colour map laid out for width x height pixels and
    // drawn at `scale` times that resolution; null when there is no plot.
    virtual QPixmap plotPixmap(QWidget* widget, int width, int height, double scale) const = 0;
    // Legend table of a main or user graph.
    virtual QString legendHtml(const QWidget* graph, QPageLayout::Orientation orientation) const = 0;
    // Rows first..last (from 1, inclusive) under header rows repeated by the
    // counts. Wider than the frame, it is
    // split into tables of whole run blocks; `fits` is false when even one
    // run block is wider.
    virtual QString resultTableHtml(const QWidget* table, const QList<int>& headerCounts, int firstRow, int lastRow,
                                    const RunTableFrame_t& frame, bool* fits) const = 0;
    virtual QString resultTableTransposedHtml(const QWidget* table) const = 0;
    virtual QString xyTableHtml(const QWidget* table) const = 0;

    // Loaded-runs table column of a plot axis: the axis columns the run table can
    // show; -1 for the bottom axis.
    static int axisColumn(PlotAxis axis)
    {
        switch (axis) {
        case LeftInnerAxis:
            return 4;
        case LeftOuterAxis:
            return 5;
        case RightInnerAxis:
            return 6;
        case RightOuterAxis:
            return 7;
        default:
            return -1;
        }
    }
};
