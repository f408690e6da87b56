/*
 * Draws the model's points as a curve with one tick per point and a marker on the selected one.
 * Model signals end in rebuild, which reads each cell twice: as a number for the coordinates and
 * as display text for the tick labels. A change of selection only moves the marker. The tickers
 * are shared with the axes, so filling them in rebuild changes what the axes show at the next
 * replot. Model and selection model are held as plain pointers and must outlive their use here.
 */
#include "functions/PointVectorPlotView.h"

#include "lib/ui/AppColors.h"
#include "lib/ui/PlotStyle.h"

#include <QAbstractItemModel>
#include <QFont>
#include <QItemSelectionModel>
#include <QStyle>
#include <QWheelEvent>
#include <cmath>

namespace {

// The label survives when the tick lies at least `threshold` of the span away
// from the last labelled tick; a span of zero or NaN keeps every label.
bool keepsTickLabel(double value, double& lastLabelled, double span, double threshold)
{
    // With a span of 100 and a threshold of 0.2, a tick at 15 after a label at 0 gives 0.15 and
    // loses its label, while one at 25 gives 0.25 and keeps it. A zero span gives NaN or infinity,
    // which both fail the test below.
    const double distance = std::abs(value - lastLabelled) / span;
    if (distance > 0 && distance < threshold)
        return false;
    // Only a kept label moves the reference. Otherwise a long run of close ticks would lose all
    // labels after the first.
    lastLabelled = value;
    return true;
}

} // namespace

PointVectorPlotView::PointVectorPlotView(QWidget* parent)
    : QCustomPlot(parent)
    , xTicker(new QCPAxisTickerText)
    , yTicker(new QCPAxisTickerText)
{
    addGraph();

    marker = new QCPItemText(this);
    marker->setText(QStringLiteral("X"));
    marker->setColor(AppColors::redAccent);
    QFont font;
    font.setWeight(QFont::Bold);
    font.setPixelSize(15);
    marker->setFont(font);

    xAxis->setTicker(xTicker);
    yAxis->setTicker(yTicker);
    setMinimumSize(300, 200);
    // Clicks the plot does not take go on to the editor (its context menu).
    setAttribute(Qt::WA_NoMousePropagation, false);

    style()->polish(this);
    setBackground(QBrush(AppColors::windowColor, Qt::SolidPattern));
    styleAxis(xAxis, AppColors::windowTextColor);
    styleAxis(yAxis, AppColors::windowTextColor);
}

PointVectorPlotView::~PointVectorPlotView()
{
    xTicker.reset();
    yTicker.reset();
}

void PointVectorPlotView::setModel(QAbstractItemModel* newModel)
{
    // Without this the former model would go on triggering rebuilds of the new one's curve.
    if (model)
        disconnect(model, nullptr, this, nullptr);
    model = newModel;
    if (model) {
        connect(model, &QAbstractItemModel::columnsInserted, this, &PointVectorPlotView::slot_columnsInserted);
        connect(model, &QAbstractItemModel::columnsRemoved, this, &PointVectorPlotView::slot_columnsRemoved);
        connect(model, &QAbstractItemModel::dataChanged, this, &PointVectorPlotView::slot_dataChanged);
        connect(model, &QAbstractItemModel::headerDataChanged, this, &PointVectorPlotView::slot_headerDataChanged);
    }
    // Points and titles already in the model send no signal, so both are fetched here once.
    rebuild();
    slot_headerDataChanged(Qt::Vertical, 0, 1);
}

void PointVectorPlotView::setSelectionModel(QItemSelectionModel* selection)
{
    if (selectionModel)
        disconnect(selectionModel, nullptr, this, nullptr);
    selectionModel = selection;
    if (selectionModel)
        connect(selectionModel, &QItemSelectionModel::selectionChanged, this,
                &PointVectorPlotView::slot_selectionChanged);
}

void PointVectorPlotView::slot_columnsInserted(const QModelIndex&, int, int)
{
    // The changed range is ignored: axis ranges and label thinning depend on the whole list, so
    // one new point can alter other points' labels.
    rebuild();
}

void PointVectorPlotView::slot_columnsRemoved(const QModelIndex&, int, int)
{
    rebuild();
}

void PointVectorPlotView::slot_dataChanged(const QModelIndex&, const QModelIndex&, const QList<int>&)
{
    rebuild();
}

void PointVectorPlotView::slot_headerDataChanged(Qt::Orientation orientation, int, int)
{
    if (orientation == Qt::Vertical && model) {
        xAxis->setLabel(model->headerData(1, Qt::Vertical, Qt::DisplayRole).toString());
        yAxis->setLabel(model->headerData(0, Qt::Vertical, Qt::DisplayRole).toString());
    }
    replot(QCustomPlot::rpRefreshHint);
}

void PointVectorPlotView::slot_selectionChanged(const QItemSelection&, const QItemSelection&)
{
    moveMarker();
}

void PointVectorPlotView::wheelEvent(QWheelEvent* event)
{
    if (parentWidget()) {
        // Ignored, the application hands the event on to the parent chain, up to
        // the scrolling page (mouse propagation is on, see the constructor).
        event->ignore();
        return;
    }
    QCustomPlot::wheelEvent(event);
}

double PointVectorPlotView::editValue(int row, int column) const
{
    if (!model)
        return 0;
    // A column outside the list gives an invalid QVariant and so 0, which puts the marker at (0,
    // 0) when there are no points.
    return model->data(model->index(row, column), Qt::EditRole).toDouble();
}

void PointVectorPlotView::rebuild()
{
    const int count = model ? model->columnCount() : 0;
    QList<double> xs(count), ys(count);
    xTicker->clear();
    yTicker->clear();

    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    for (int i = 0; i < count; ++i) {
        const double x = editValue(1, i);
        const double y = editValue(0, i);
        xs[i] = x;
        ys[i] = y;
        // The first point seeds the range, so that points between 100 and 200 do not stretch it
        // down to 0.
        if (i == 0) {
            xMin = xMax = x;
            yMin = yMax = y;
            continue;
        }
        if (!std::isnan(x)) {
            xMin = std::min(xMin, x);
            xMax = std::max(xMax, x);
        }
        if (!std::isnan(y)) {
            yMin = std::min(yMin, y);
            yMax = std::max(yMax, y);
        }
    }

    // A second pass, because thinning needs the full span found by the first.
    double lastX = 0, lastY = 0;
    for (int i = 0; i < count; ++i) {
        QString xText = model->data(model->index(1, i), Qt::DisplayRole).toString();
        QString yText = model->data(model->index(0, i), Qt::DisplayRole).toString();
        if (i == 0) {
            lastX = xs[i];
            lastY = ys[i];
        } else {
            if (!keepsTickLabel(xs[i], lastX, xMax - xMin, 0.2))
                xText.clear();
            if (!keepsTickLabel(ys[i], lastY, yMax - yMin, 0.1))
                yText.clear();
        }
        // A thinned point keeps its tick, with an empty text.
        xTicker->addTick(xs[i], xText);
        yTicker->addTick(ys[i], yText);
    }

    // Five percent on each side: 0 to 200 becomes -10 to 210. Without a span the margin comes from
    // the value itself, so a single point at 50 gets 47.5 to 52.5.
    double xMargin = 0.05 * (xMax - xMin);
    double yMargin = 0.05 * (yMax - yMin);
    if (xMargin == 0)
        xMargin = 0.05 * xMax;
    if (yMargin == 0)
        yMargin = 0.05 * yMax;
    // setRange ignores a range of zero width, so a single point at 0 keeps the old one.
    xAxis->setRange(xMin - xMargin, xMax + xMargin);
    yAxis->setRange(yMin - yMargin, yMax + yMargin);

    // The false says the data is not sorted, so QCustomPlot sorts it by x; the editor accepts
    // lists in any order.
    graph(0)->setData(xs, ys, false);
    moveMarker();
    replot(QCustomPlot::rpQueuedReplot);
}

void PointVectorPlotView::moveMarker()
{
    // Without a selection the marker sits on the first point; with several selected ranges the
    // first one counts.
    int column = 0;
    if (selectionModel && !selectionModel->selection().isEmpty())
        column = selectionModel->selection().first().topLeft().column();
    marker->position->setCoords(editValue(1, column), editValue(0, column));
    replot(QCustomPlot::rpQueuedReplot);
}
