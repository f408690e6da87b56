#pragma once
// The ANALYZE tab as a report reads it: the runs of its loaded-runs model and
// the analysis widgets below its desktop manager, found by class name and print
// id. Plots are the widgets' QCustomPlot children; the table and legend texts
// come from the widgets' and the model's invokable HTML functions where they
// have them.

#include "reports/AbstractReportSource.h"

#include <QPointer>

class AnalyzeWidget;
class QCustomPlot;

class AnalyzeReportSource : public AbstractReportSource
{
public:
    explicit AnalyzeReportSource(AnalyzeWidget* tab);

    int runCount() const override;
    RunData* run(int row) const override;
    QString runTableHtml(QPageLayout::Orientation orientation, const QList<int>& axisColumns,
                         const RunTableFrame_t& frame, bool* fits, QStringList* leftOut) const override;
    QList<QWidget*> printWidgets(WidgetClass widgetClass) const override;
    int printId(const QWidget* widget) const override;
    bool hasPlot(const QWidget* graph) const override;
    bool isAxisVisible(const QWidget* graph, PlotAxis axis) const override;
    QPixmap plotPixmap(QWidget* widget, int width, int height, double scale) const override;
    QString legendHtml(const QWidget* graph, QPageLayout::Orientation orientation) const override;
    QString resultTableHtml(const QWidget* table, const QList<int>& headerCounts, int firstRow, int lastRow,
                            const RunTableFrame_t& frame, bool* fits) const override;
    QString resultTableTransposedHtml(const QWidget* table) const override;
    QString xyTableHtml(const QWidget* table) const override;

    static const char* className(WidgetClass widgetClass);

private:
    static QCustomPlot* plotOf(const QWidget* widget);

    QPointer<AnalyzeWidget> tab;
};
