/*
 * Reads runs, tables and pictures for a report from the ANALYZE tab. Widgets are found by class
 * name below the desktop manager and brought up to date before they are handed out; the other
 * methods then take such a widget and fetch its plot or HTML. Runs and legends come from the tab's
 * loaded-runs model through LoadedRunListHtmlWriter. Without a tab, model or suitable widget the
 * methods answer with an empty result. While a picture is drawn, long curves are swapped for
 * thinned copies and put back afterwards.
 */
#include "reports/AnalyzeReportSource.h"

#include "analysis/AMdiResultTable.h"
#include "analysis/AbstractAMdiWidget.h"
#include "analysis/AnalyzeWidget.h"
#include "analysis/LoadedRunListHtmlWriter.h"
#include "analysis/LoadedRunListModel.h"
#include "analysis/PixelReducedCurve.h"
#include "runs/RunData.h"

#include <QMetaObject>
#include <QPair>
#include <QSharedPointer>
#include <qcustomplot.h>

#include <cmath>

namespace {
// Calls a QString-returning invokable of the object when it has one.
template<typename... Args> QString invokeHtml(const QObject* object, const char* method, Args... args)
{
    // Stays empty when the object is null or has no method of that name. The lookup compares names
    // only, so the arguments must fit the method found. Looking first avoids the warning Qt prints
    // for an unknown method, and the direct connection is needed because a queued call cannot
    // return a value.
    QString html;
    if (!object)
        return html;
    QObject* target = const_cast<QObject*>(object);
    const QByteArray name(method);
    for (int i = 0; i < target->metaObject()->methodCount(); ++i) {
        if (target->metaObject()->method(i).name() == name) {
            QMetaObject::invokeMethod(target, method, Qt::DirectConnection, Q_RETURN_ARG(QString, html), args...);
            break;
        }
    }
    return html;
}

// Curves of long runs hold far more points than a picture has pixels, and
// stroking them all takes most of a report's time. For the picture each curve
// keeps the points that move it at least a quarter pixel (and every gap); its
// own data come back when the picture is done.
class ReportCurveThinning
{
public:
    // pixelsX and pixelsY are the picture's size in device pixels. Short curves are left as they
    // are: for 1000 x 500 pixels only those with 6000 points or more are thinned.
    ReportCurveThinning(QCustomPlot* plot, double pixelsX, double pixelsY)
    {
        for (int i = 0; i < plot->plottableCount(); ++i) {
            auto* curve = qobject_cast<QCPCurve*>(plot->plottable(i));
            if (!curve || !curve->keyAxis() || !curve->valueAxis() || curve->dataCount() < 4 * int(pixelsX + pixelsY))
                continue;
            // The main graph's curves reduce themselves to the picture's device
            // pixels and keep their screen reduction for the next replot; they draw
            // from the channels, so they have no data of their own to swap.
            if (qobject_cast<PixelReducedCurve*>(curve))
                continue;
            // The thinning uses one fixed number of pixels per axis unit, which holds on linear
            // axes only.
            if (curve->keyAxis()->scaleType() != QCPAxis::stLinear
                || curve->valueAxis()->scaleType() != QCPAxis::stLinear)
                continue;
            const double spanX = curve->keyAxis()->range().size();
            const double spanY = curve->valueAxis()->range().size();
            if (!(spanX > 0) || !(spanY > 0))
                continue;
            // Pixels per axis unit: 1000 pixels over a span of 50 give 20, so a step of 0.01 is
            // 0.2 pixels and can be dropped if the other direction moves as little.
            const double toX = pixelsX / spanX;
            const double toY = pixelsY / spanY;
            const QSharedPointer<QCPCurveDataContainer> original = curve->data();
            QVector<QCPCurveData> kept;
            bool lastKeptFinite = false;
            double lastX = 0.0;
            double lastY = 0.0;
            const auto end = original->constEnd();
            for (auto it = original->constBegin(); it != end; ++it) {
                const bool finite = std::isfinite(it->key) && std::isfinite(it->value);
                const bool last = it + 1 == end;
                // The distance is taken from the last point kept, not from the previous one, so
                // many tiny steps add up until a point is kept. Non-finite points stay because
                // they break the line, as does the first finite point after them. The last point
                // stays so that the curve keeps its end.
                if (finite && lastKeptFinite && !last && std::abs(it->key - lastX) * toX < 0.25
                    && std::abs(it->value - lastY) * toY < 0.25)
                    continue;
                kept.append(*it);
                lastKeptFinite = finite;
                lastX = it->key;
                lastY = it->value;
            }
            auto thinned = QSharedPointer<QCPCurveDataContainer>::create();
            // The points were taken in container order, so they need no sorting.
            thinned->add(kept, true);
            curve->setData(thinned);
            // This reference keeps the full data alive while the curve holds the thinned copy.
            swapped.append({curve, original});
        }
    }
    // Gives the curves their own data back. The plot and its curves must therefore outlive this
    // object.
    ~ReportCurveThinning()
    {
        for (const auto& s : swapped)
            s.first->setData(s.second);
    }
    ReportCurveThinning(const ReportCurveThinning&) = delete;
    ReportCurveThinning& operator=(const ReportCurveThinning&) = delete;

private:
    QList<QPair<QCPCurve*, QSharedPointer<QCPCurveDataContainer>>> swapped;
};

} // namespace

AnalyzeReportSource::AnalyzeReportSource(AnalyzeWidget* analyzeTab)
    : tab(analyzeTab)
{ }

// The names are compared through QObject::inherits, so they must match the class names exactly. An
// unlisted value gives an empty name.
const char* AnalyzeReportSource::className(WidgetClass widgetClass)
{
    switch (widgetClass) {
    case MainGraph:
        return "AMdiMainGraph";
    case UserGraph:
        return "AMdiUserGraph";
    case ColorMap:
        return "AMdiColorMap";
    case ResultTable:
        return "AMdiResultTable";
    case XYTable:
        return "AMdiXYTable";
    }
    return "";
}

int AnalyzeReportSource::runCount() const
{
    return tab && tab->loadedRuns() ? tab->loadedRuns()->rowCount() : 0;
}

// runCount() is 0 without a tab or model, so the range check also covers the access below.
RunData* AnalyzeReportSource::run(int row) const
{
    if (row < 0 || row >= runCount())
        return nullptr;
    return tab->loadedRuns()->runAt(row);
}

QString AnalyzeReportSource::runTableHtml(QPageLayout::Orientation orientation, const QList<int>& axisColumns,
                                          const RunTableFrame_t& frame, bool* fits, QStringList* leftOut) const
{
    // Both outputs are set before the model is checked, so the caller finds defined values even
    // when there is no run table to write.
    if (fits)
        *fits = true;
    if (leftOut)
        leftOut->clear();
    LoadedRunListModel* model = tab ? tab->loadedRuns() : nullptr;
    return model ? LoadedRunListHtmlWriter(*model, tab->runTable())
                       .runTableHtml(orientation == QPageLayout::Landscape, axisColumns, frame, fits, leftOut)
                 : QString();
}

// Searches all levels below the manager, and inherits() accepts derived classes as well.
QList<QWidget*> AnalyzeReportSource::printWidgets(WidgetClass widgetClass) const
{
    QList<QWidget*> found;
    QWidget* manager = tab ? tab->desktops() : nullptr;
    if (!manager)
        return found;
    const char* name = className(widgetClass);
    for (AbstractAMdiWidget* widget : manager->findChildren<AbstractAMdiWidget*>()) {
        if (!widget->inherits(name))
            continue;
        // A widget on a desktop not shown waits with its update until it is
        // shown; the report reads it as its setup and runs stand now.
        widget->updateIfPending();
        found.append(widget);
    }
    return found;
}

// A null widget or one of another class gives -1.
int AnalyzeReportSource::printId(const QWidget* widget) const
{
    const auto* analysisWidget = qobject_cast<const AbstractAMdiWidget*>(widget);
    return analysisWidget ? analysisWidget->getPrintId() : -1;
}

// Takes the first QCustomPlot found at any depth below the widget, null when there is none.
// hasPlot, isAxisVisible, plotPixmap and legendHtml all depend on this choice.
QCustomPlot* AnalyzeReportSource::plotOf(const QWidget* widget)
{
    return widget ? widget->findChild<QCustomPlot*>() : nullptr;
}

bool AnalyzeReportSource::hasPlot(const QWidget* graph) const
{
    return plotOf(graph) != nullptr;
}

bool AnalyzeReportSource::isAxisVisible(const QWidget* graph, PlotAxis axis) const
{
    QCustomPlot* plot = plotOf(graph);
    if (!plot || !plot->axisRect())
        return false;
    // Inner axes are the first of their side, outer ones the second.
    const bool outer = axis == LeftOuterAxis || axis == RightOuterAxis;
    const QCPAxis::AxisType side = axis == BottomAxis      ? QCPAxis::atBottom
        : (axis == LeftInnerAxis || axis == LeftOuterAxis) ? QCPAxis::atLeft
                                                           : QCPAxis::atRight;
    // LeftOuterAxis, for example, is axis 1 on the left side; when that side has a single axis the
    // answer is false.
    const int index = outer ? 1 : 0;
    QCPAxisRect* rect = plot->axisRect();
    return index < rect->axisCount(side) && rect->axis(side, index)->visible();
}

QPixmap AnalyzeReportSource::plotPixmap(QWidget* widget, int width, int height, double scale) const
{
    QCustomPlot* plot = plotOf(widget);
    if (!plot)
        return QPixmap();
    QPixmap picture;
    const double pixelScale = scale > 0 ? scale : 1.0;
    // The object needs a name so that it lives until the function returns: the picture is drawn
    // from the thinned curves and the full data come back after that. A width or height of 0
    // stands for the plot's own size. 800 x 400 at scale 2 counts as 1600 x 800 pixels.
    const ReportCurveThinning thinning(plot, (width > 0 ? width : plot->width()) * pixelScale,
                                       (height > 0 ? height : plot->height()) * pixelScale);
    // The compare plots draw their enhanced background through their own renderer.
    if (plot->metaObject()->indexOfMethod("toPixmapEnhanced(int,int,double)") >= 0
        && QMetaObject::invokeMethod(plot, "toPixmapEnhanced", Qt::DirectConnection, Q_RETURN_ARG(QPixmap, picture),
                                     Q_ARG(int, width), Q_ARG(int, height), Q_ARG(double, scale)))
        return picture;
    return plot->toPixmap(width, height, scale);
}

// Needs the loaded runs but not a plot: the writer is given a null plot when the graph has none.
// Whatever is not an AMdiUserGraph gets the main graph's legend.
QString AnalyzeReportSource::legendHtml(const QWidget* graph, QPageLayout::Orientation orientation) const
{
    LoadedRunListModel* model = tab ? tab->loadedRuns() : nullptr;
    QCustomPlot* plot = plotOf(graph);
    if (!model)
        return QString();
    const bool landscape = orientation == QPageLayout::Landscape;
    const LoadedRunListHtmlWriter writer(*model, tab->runTable());
    return graph && graph->inherits("AMdiUserGraph") ? writer.userGraphLegendHtml(landscape, plot)
                                                     : writer.mainGraphLegendHtml(landscape, plot);
}

QString AnalyzeReportSource::resultTableHtml(const QWidget* table, const QList<int>& headerCounts, int firstRow,
                                             int lastRow, const RunTableFrame_t& frame, bool* fits) const
{
    // Set first, so that a widget that is not a result table yields an empty string and a defined
    // value.
    if (fits)
        *fits = true;
    const auto* resultTable = qobject_cast<const AMdiResultTable*>(table);
    return resultTable ? resultTable->toHtml(headerCounts, firstRow, lastRow, frame, fits) : QString();
}

// Called by name, so a null table or one without this method gives an empty string.
QString AnalyzeReportSource::resultTableTransposedHtml(const QWidget* table) const
{
    return invokeHtml(table, "toHtmlTransposed");
}

QString AnalyzeReportSource::xyTableHtml(const QWidget* table) const
{
    return invokeHtml(table, "toHtml");
}
