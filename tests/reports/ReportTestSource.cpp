/*
 * Stands in for the real source of report content, with widgets and runs the test supplies.
 * addWidget() registers a widget with its class, print id, optional plot and canned HTML, and the
 * query methods look it up again by pointer. Some queries also record their arguments in lists, so
 * a test can check how it was called as well as what came out.
 */
#include "ReportTestSource.h"

#include "runs/RunData.h"

#include <qcustomplot.h>

ReportTestSource::~ReportTestSource()
{
    // The widgets belong to this object. Their plots are child widgets and are deleted along with
    // them.
    for (const Widget_t& w : widgets)
        delete w.widget;
}

QWidget* ReportTestSource::addWidget(WidgetClass widgetClass, int printId, bool withPlot, const QString& html)
{
    auto* widget = new QWidget;
    QCustomPlot* plot = nullptr;
    // Other widget classes get no plot even when one is asked for; plotPixmap() then returns a
    // null pixmap and isAxisVisible() false.
    if (withPlot && (widgetClass == MainGraph || widgetClass == UserGraph || widgetClass == ColorMap)) {
        plot = new QCustomPlot(widget);
        QCPGraph* graph = plot->addGraph();
        // Thick enough that its inside keeps the pen colour on any rasteriser.
        graph->setPen(QPen(QColor(255, 0, 0), 8));
        graph->setData({0, 1, 2, 3}, {0, 3, 1, 2});
        plot->rescaleAxes();
        plot->setBackground(QBrush(QColor(0, 0, 255)));
    }
    widgets.append({widgetClass, widget, printId, plot, html});
    return widget;
}

// Compares pointers only. The result points into the widget list, so do not keep it across another
// addWidget(). An unknown widget gives null, which the callers turn into an empty value, -1 or
// false.
const ReportTestSource::Widget_t* ReportTestSource::find(const QWidget* widget) const
{
    for (const Widget_t& w : widgets) {
        if (w.widget == widget)
            return &w;
    }
    return nullptr;
}

QCustomPlot* ReportTestSource::plotOf(const QWidget* widget) const
{
    const Widget_t* w = find(widget);
    return w ? w->plot : nullptr;
}

QString ReportTestSource::runTableHtml(QPageLayout::Orientation, const QList<int>& axisColumns, const RunTableFrame_t&,
                                       bool* fits, QStringList* leftOut) const
{
    if (fits)
        *fits = true;
    if (leftOut)
        leftOut->clear();
    // Recorded on each call, so the list shows how often the table was requested and with which
    // columns. Orientation and frame do not affect the HTML.
    runTableAxisColumns.append(axisColumns);
    QString html = QStringLiteral("<table class='runtable'>");
    for (RunData* r : runs)
        html += QStringLiteral("<tr><td>%1</td></tr>").arg(r->getRunInfo(RunField_name).toString().toHtmlEscaped());
    return html + QStringLiteral("</table>");
}

QList<QWidget*> ReportTestSource::printWidgets(WidgetClass widgetClass) const
{
    QList<QWidget*> list;
    for (const Widget_t& w : widgets) {
        if (w.widgetClass == widgetClass)
            list.append(w.widget);
    }
    return list;
}

int ReportTestSource::printId(const QWidget* widget) const
{
    const Widget_t* w = find(widget);
    return w ? w->printId : -1;
}

bool ReportTestSource::isAxisVisible(const QWidget* graph, PlotAxis axis) const
{
    QCustomPlot* plot = plotOf(graph);
    if (!plot)
        return false;
    const bool left = axis == LeftInnerAxis || axis == LeftOuterAxis;
    // Position 0 is the inner axis and 1 the outer one; the bottom axis uses 0. A new plot has one
    // axis per side, so an outer axis counts as invisible until a second one is added. The right
    // inner axis exists but starts hidden.
    const int index = (axis == LeftOuterAxis || axis == RightOuterAxis) ? 1 : 0;
    QCPAxisRect* rect = plot->axisRect();
    const QCPAxis::AxisType type = axis == BottomAxis ? QCPAxis::atBottom : (left ? QCPAxis::atLeft : QCPAxis::atRight);
    if (index >= rect->axisCount(type))
        return false;
    return rect->axis(type, index)->visible();
}

QPixmap ReportTestSource::plotPixmap(QWidget* widget, int width, int height, double scale) const
{
    // The scale is cut to a whole number, 2.5 being stored as 2, and it is recorded even for a
    // widget without a plot.
    pixmapScales.append(int(scale));
    QCustomPlot* plot = plotOf(widget);
    return plot ? plot->toPixmap(width, height, scale) : QPixmap();
}

QString ReportTestSource::legendHtml(const QWidget* graph, QPageLayout::Orientation) const
{
    const Widget_t* w = find(graph);
    return w ? w->html : QString();
}

QString ReportTestSource::resultTableHtml(const QWidget* table, const QList<int>& headerCounts, int firstRow,
                                          int lastRow, const RunTableFrame_t& /*frame*/, bool* fits) const
{
    if (fits)
        *fits = true;
    // The stored HTML is returned whole whatever rows are requested, so the division into row
    // ranges can be seen only in these records.
    resultTableCalls.append({headerCounts, firstRow, lastRow});
    const Widget_t* w = find(table);
    return w ? w->html : QString();
}

QString ReportTestSource::resultTableTransposedHtml(const QWidget* table) const
{
    const Widget_t* w = find(table);
    // The prefix shows in the finished report that the transposed form was used; xyTableHtml()
    // marks its own in the same way. An unknown widget gives an empty string without a prefix.
    return w ? QStringLiteral("T:") + w->html : QString();
}

QString ReportTestSource::xyTableHtml(const QWidget* table) const
{
    const Widget_t* w = find(table);
    return w ? QStringLiteral("XY:") + w->html : QString();
}
