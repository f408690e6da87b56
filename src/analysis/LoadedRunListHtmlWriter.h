#pragma once
// The loaded runs as HTML tables for reports: the run table of the visible
// runs and the legends under the printed graphs, written from the model's rows,
// print and visibility flags, colours and line styles, in the column order of
// the view when one is given. No line breaks are written: the report engine
// places the text as it is.

#include <QList>
#include <QString>

class LoadedRunListModel;
class QCustomPlot;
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
    QList<int> printColumnList(const QList<int>& excludedColumns) const;
    QString headerRowHtml(const QList<int>& columns) const;
    QString curveCellHtml(int row, int column, bool landscape) const;
    QString runCellsHtml(int row, bool landscape, const QList<int>& columns) const;
    QString cellText(int row, int column) const;

    const LoadedRunListModel& model;
    const QTableView* view;
};
