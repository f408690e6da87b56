#pragma once
// The loaded runs as HTML tables for reports: the run table of the visible
// runs and the legends under the printed graphs, written from the model's rows,
// print and visibility flags, colours and line styles, in the column order of
// the view when one is given. No line breaks are written: the report engine
// places the text as it is.

#include "analysis/RunTableFrame_t.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class LoadedRunListModel;
class QCustomPlot;
class QPaintDevice;
class QTableView;

class LoadedRunListHtmlWriter
{
public:
    // `view`, the table showing the model, gives the column order; without one the columns keep theirs.
    explicit LoadedRunListHtmlWriter(const LoadedRunListModel& model, const QTableView* view = nullptr);

    // The style element every table starts with.
    static const QString& runTableStyle();
    // The visible runs over the printed columns in the view's order; of the axis
    // columns 4 to 7 only the included ones.
    QString runTableHtml(bool landscape, const QList<int>& includedCurveColumns) const;
    // The same set to fit the frame: the largest type from 8 pt down to 5 pt at
    // which the columns fit its width and the rows its height (when it has
    // one), titles broken between words, a run name or comment broken where
    // Unicode allows over the lines its row has and, when still too long for
    // what its column gets, cut with an ellipsis (between characters when no
    // break is left). Every cell keeps its text on the lines written. `fits` is
    // false when the table is wider or taller than the frame even at 5 pt;
    // when wider, the fewest columns that make it as narrow as the frame are
    // left out (the comment first, then from the right, the run name last;
    // one column stays), their titles in `leftOut`.
    QString runTableHtml(bool landscape, const QList<int>& includedCurveColumns, const RunTableFrame_t& frame,
                         bool* fits, QStringList* leftOut = nullptr) const;
    QString mainGraphLegendHtml(bool landscape, const QCustomPlot* plot) const;
    QString userGraphLegendHtml(bool landscape, const QCustomPlot* plot) const;
    // One run row; an empty column list is first filled with the printed columns
    // less the excluded ones, and handed back filled.
    QString runRowHtml(int row, bool landscape, QList<int>& columns, const QList<int>& excludedColumns) const;
    // Every run over those of the columns whose graph axis (a PlotAxis number,
    // -1 for none) is shown in the plot and that are shown in the view.
    QString graphLegendHtml(const QList<int>& columns, const QList<int>& axes, bool landscape,
                            const QCustomPlot* plot) const;

private:
    // The type, paddings, title lines and free texts of a table set to a frame.
    struct Fit_t
    {
        qreal points = 8.0;
        int padding = 7;  // left and right of each cell, pixels of 1/96 inch
        int vertical = 4; // above and below
        QHash<int, QStringList> titles;
        // The lines of the run name and comment cells by row and column.
        QHash<QPair<int, int>, QStringList> texts;
        QString cellStyle() const;
    };
    // `smallestOnly`: tried in the smallest type alone.
    Fit_t fitTo(bool landscape, const QList<int>& columns, const QList<int>& rows, const RunTableFrame_t& frame,
                bool* fits, bool smallestOnly = false) const;
    QString fittedHtml(bool landscape, const QList<int>& columns, const QList<int>& rows, const Fit_t& fit) const;
    // The lines a cell shows, as the table writes them.
    QStringList cellLines(int row, int column, bool landscape) const;

    QList<int> printColumnList(const QList<int>& excludedColumns) const;
    QString headerRowHtml(const QList<int>& columns, const Fit_t* fit = nullptr) const;
    QString curveCellHtml(int row, int column, bool landscape, const Fit_t* fit = nullptr) const;
    QString runCellsHtml(int row, bool landscape, const QList<int>& columns, const Fit_t* fit = nullptr) const;
    QString cellText(int row, int column) const;

    const LoadedRunListModel& model;
    const QTableView* view;
};
