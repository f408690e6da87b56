#pragma once
// The ANALYZE side of a report for tests, until the analysis widgets exist:
// real runs and real plots, held in plain widgets that carry a print id.

#include "reports/AbstractReportSource.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QWidget>

class QCustomPlot;
class RunData;

class ReportTestSource : public AbstractReportSource
{
public:
    struct Widget_t
    {
        WidgetClass widgetClass;
        QWidget* widget;
        int printId;
        QCustomPlot* plot; // null for tables and for graphs without runs
        QString html;      // what a table or legend gives
    };

    ~ReportTestSource() override;

    // Owned by the source. A graph or colour map gets a plot with one red curve.
    QWidget* addWidget(WidgetClass widgetClass, int printId, bool withPlot = true, const QString& html = QString());
    void addRun(RunData* run) { runs.append(run); }
    QCustomPlot* plotOf(const QWidget* widget) const;

    // What the engine asked for.
    mutable QList<QList<int>> runTableAxisColumns;
    struct ResultTableCall_t
    {
        QList<int> headerCounts;
        int first;
        int last;
    };
    mutable QList<ResultTableCall_t> resultTableCalls;
    mutable QList<int> pixmapScales;

    int runCount() const override { return int(runs.size()); }
    RunData* run(int row) const override { return runs.value(row); }
    QString runTableHtml(QPageLayout::Orientation orientation, const QList<int>& axisColumns,
                         const RunTableFrame_t& frame, bool* fits, QStringList* leftOut) const override;
    QList<QWidget*> printWidgets(WidgetClass widgetClass) const override;
    int printId(const QWidget* widget) const override;
    bool hasPlot(const QWidget* graph) const override { return plotOf(graph) != nullptr; }
    bool isAxisVisible(const QWidget* graph, PlotAxis axis) const override;
    QPixmap plotPixmap(QWidget* widget, int width, int height, double scale) const override;
    QString legendHtml(const QWidget* graph, QPageLayout::Orientation orientation) const override;
    QString resultTableHtml(const QWidget* table, const QList<int>& headerCounts, int firstRow, int lastRow,
                            const RunTableFrame_t& frame, bool* fits) const override;
    QString resultTableTransposedHtml(const QWidget* table) const override;
    QString xyTableHtml(const QWidget* table) const override;

private:
    const Widget_t* find(const QWidget* widget) const;

    QList<Widget_t> widgets;
    QList<RunData*> runs;
};
