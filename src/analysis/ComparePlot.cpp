/*
 * Adds outer value axes, rubber-band zoom, panning, key control, a background picture, pixmap
 * export and markers to QCustomPlot. The mouse slots pass state from press through move to
 * release: the rubber band's visibility tells whether a zoom is under way, panning and the saved
 * start ranges do so for a pan. plotAxes ties fixed slots to the library's axes, and value texts
 * find their channel setup through it. Screen replots prepare due curves in parallel during
 * layout, while the export borrows the viewport, lays out and draws at the wanted size, then
 * restores it.
 */
#include "analysis/ComparePlot.h"

#include "analysis/AxisRectHit.h"
#include "analysis/PixelReducedCurve.h"
#include "analysis/TrackingLine.h"
#include "channels/ChannelSetup.h"
#include "lib/ui/AppFonts.h"
#include "runs/RunData.h"

#include <QDebug>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QRubberBand>
#include <QtConcurrent/QtConcurrentMap>

#include <cmath>
#include <limits>

namespace {

// The ticker's own tick label, which the library keeps protected.
struct ComparePlotTickerAccess : QCPAxisTicker
{
    using QCPAxisTicker::getTickLabel;
};

struct ComparePlotAxisName
{
    const char* name;
    const char* displayName;
    const char* menuSymbol;
};

// The row order is that of the bound array in the constructor and must match the PlotAxis values
// used as indices into plotAxes; a new slot has to go into all of them. QT_TRANSLATE_NOOP only
// marks the texts, and the constructor's tr() translates them.
const ComparePlotAxisName comparePlotAxisNames[ComparePlot::PlotAxisCount] = {
    {"left_inner", QT_TRANSLATE_NOOP("ComparePlot", "left inner"), "   \u2190  "},
    {"right_inner", QT_TRANSLATE_NOOP("ComparePlot", "right inner"), "\u2192  "},
    {"bottom", QT_TRANSLATE_NOOP("ComparePlot", "bottom"), "\u2193  "},
    {"left_outer", QT_TRANSLATE_NOOP("ComparePlot", "left outer"), "\u2190\u2190 "},
    {"right_outer", QT_TRANSLATE_NOOP("ComparePlot", "right outer"), "   \u2192\u2192 "},
};

// Both ends count as inside; a NaN value is outside.
bool comparePlotInRange(const QCPRange& range, double value)
{
    return value >= range.lower && value <= range.upper;
}

} // namespace

ComparePlot::ComparePlot(QWidget* parent)
    : QCustomPlot(parent)
{
    // The outer axes must exist before allAxes() is called below, since its list is made from
    // these member pointers.
    leftOuterAxis = axisRect()->addAxis(QCPAxis::atLeft);
    rightOuterAxis = axisRect()->addAxis(QCPAxis::atRight);

    yAxis->setVisible(false);
    yAxis2->setVisible(false);
    leftOuterAxis->setVisible(false);
    rightOuterAxis->setVisible(false);

    setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    const QList<QCPAxis*> axes = allAxes();
    axisRect()->setRangeDragAxes(axes);
    axisRect()->setRangeZoomAxes(axes);
    // The left button draws the rubber band; the middle button pans in the mouse slots.
    axisRect()->setRangeDrag(Qt::Orientations());
    for (QCPAxis* axis : axes) {
        axis->setLabelFont(AppFonts::baseSizeFont);
        axis->setTickLabelFont(AppFonts::baseSizeFont);
        axis->setLabelPadding(2);
        axis->setSubTicks(false);
    }

    rubberBand = new QRubberBand(QRubberBand::Rectangle, this);
    trackingLine = new TrackingLine(this, this);

    connect(this, &QCustomPlot::mousePress, this, &ComparePlot::slot_mousePress);
    connect(this, &QCustomPlot::mouseMove, this, &ComparePlot::slot_mouseMove);
    connect(this, &QCustomPlot::mouseRelease, this, &ComparePlot::slot_mouseRelease);

    // Indexed by slot like comparePlotAxisNames. xAxis2 has no slot, so plotAxisOf finds none for
    // it.
    QCPAxis* const bound[PlotAxisCount] = {yAxis, yAxis2, xAxis, leftOuterAxis, rightOuterAxis};
    for (int i = 0; i < PlotAxisCount; ++i) {
        plotAxes[i].setAxis(bound[i]);
        plotAxes[i].name = QString::fromLatin1(comparePlotAxisNames[i].name);
        plotAxes[i].displayName = tr(comparePlotAxisNames[i].displayName);
        plotAxes[i].menuSymbol = QString::fromUtf8(comparePlotAxisNames[i].menuSymbol);
    }
    for (ComparePlotAxis& plotAxis : plotAxes)
        plotAxis.setPlot(this);

    // Left current: everything created later lies above the picture on this layer.
    setCurrentLayer(QStringLiteral("background"));
    backgroundItem = new QCPItemPixmap(this);
    // Absolute means widget pixels: the picture stays put when the axis ranges change, and
    // updateBackground must place it anew when the axis rect does.
    backgroundItem->topLeft->setType(QCPItemPosition::ptAbsolute);
    backgroundItem->setScaled(false);
    backgroundItem->setVisible(false);
}

ComparePlot::~ComparePlot() = default;

// Panning saves the start ranges by position in this list, so the order must be the same on each
// call.
QList<QCPAxis*> ComparePlot::allAxes() const
{
    return {xAxis, xAxis2, yAxis, yAxis2, leftOuterAxis, rightOuterAxis};
}

QList<QCPAxis*> ComparePlot::valueAxes() const
{
    return {yAxis, yAxis2, leftOuterAxis, rightOuterAxis};
}

// ---- mouse -------------------------------------------------------------------------------------

void ComparePlot::slot_mousePress(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        const bool modified = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
        if (!modified && axisRectHit(axisRect()->rect(), pos)) {
            pressOrigin = pos;
            // The invalid size keeps a click without a drag from zooming, as the release asks for
            // a real extent in both directions.
            rubberBand->setGeometry(QRect(pressOrigin, QSize(-1, -1)));
            rubberBand->show();
        }
    } else if (event->button() == Qt::RightButton) {
        // Cancels a zoom under way: the release of the left button zooms only if the band is still
        // visible.
        rubberBand->hide();
    } else if (event->button() == Qt::MiddleButton && axisRectHit(axisRect()->rect(), pos)) {
        panning = true;
        panOrigin = pos;
        // The ranges at the press are kept because each move computes the pan from them and not
        // from the previous move.
        panStartRanges.clear();
        for (QCPAxis* axis : allAxes())
            panStartRanges.append(axis->range());
    }
}

void ComparePlot::slot_mouseMove(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    // This also shapes a hidden band, for instance after a press with Ctrl; the release ignores it
    // because it tests visibility.
    if (event->buttons() & Qt::LeftButton)
        rubberBand->setGeometry(QRect(pressOrigin, pos).normalized());
    if (panning && (event->buttons() & Qt::MiddleButton)) {
        const QList<QCPAxis*> axes = allAxes();
        for (int i = 0; i < axes.size() && i < panStartRanges.size(); ++i) {
            QCPAxis* axis = axes[i];
            // Going back to the start range first puts both pixel positions on the same scale and
            // keeps rounding from adding up. On a linear axis showing 0 to 100 over 200 pixels, a
            // drag of 20 pixels to the right gives from - to = -10, hence -10 to 90.
            axis->setRange(panStartRanges[i]);
            const bool horizontal = axis->orientation() == Qt::Horizontal;
            const double from = axis->pixelToCoord(horizontal ? panOrigin.x() : panOrigin.y());
            const double to = axis->pixelToCoord(horizontal ? pos.x() : pos.y());
            axis->moveRange(from - to);
        }
        replot(rpQueuedReplot);
    }
}

void ComparePlot::slot_mouseRelease(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton)
        panning = false;
    if (event->button() != Qt::LeftButton)
        return;
    const QRect geometry = rubberBand->geometry();
    // Both differences must be at least 2 pixels, so a jittery click does not zoom into a tiny
    // range.
    if (rubberBand->isVisible() && geometry.right() - geometry.left() > 1 && geometry.bottom() - geometry.top() > 1)
        zoomToRect(geometry);
    rubberBand->hide();
}

// ---- zoom and keys -----------------------------------------------------------------------------

void ComparePlot::zoom(double factor)
{
    for (QCPAxis* axis : allAxes()) {
        const QCPRange range = axis->range();
        const double centre = range.center();
        // A factor above 1 zooms in about the centre: 0 to 100 becomes 25 to 75 with factor 2 and
        // -50 to 150 with 0.5. The factor must not be zero.
        const double half = range.size() / (2 * factor);
        axis->setRange(centre - half, centre + half);
    }
    replot();
}

void ComparePlot::zoomToRect(QRect rect)
{
    // The rect's bottom gives the lower end because pixel y grows downwards. A band dragged beyond
    // the axis rect takes in values beyond the present range.
    for (QCPAxis* axis : valueAxes())
        axis->setRange(axis->pixelToCoord(rect.bottom()), axis->pixelToCoord(rect.top()));
    xAxis->setRange(xAxis->pixelToCoord(rect.left()), xAxis->pixelToCoord(rect.right()));
    replot();
}

void ComparePlot::keyPressEvent(QKeyEvent* event)
{
    // Moves by a share of the visible range, so a step looks the same at any zoom: 0 to 50 becomes
    // 5 to 55 with 0.1.
    const auto shift = [](const QList<QCPAxis*>& axes, double fraction) {
        for (QCPAxis* axis : axes)
            axis->moveRange(fraction * axis->range().size());
    };
    switch (event->key()) {
    case Qt::Key_Plus:
        zoom(2);
        // zoom() has already replotted, so this skips the replot that the arrow keys share after
        // the switch.
        return;
    case Qt::Key_Minus:
        zoom(0.5);
        return;
    case Qt::Key_Left:
        shift({xAxis, xAxis2}, -0.1);
        break;
    case Qt::Key_Right:
        shift({xAxis, xAxis2}, 0.1);
        break;
    case Qt::Key_Up:
        shift(valueAxes(), 0.1);
        break;
    case Qt::Key_Down:
        shift(valueAxes(), -0.1);
        break;
    default:
        QCustomPlot::keyPressEvent(event);
        return;
    }
    replot();
}

void ComparePlot::resizeEvent(QResizeEvent* event)
{
    // The base class must take over the new size first, since the picture is placed by the axis
    // rect.
    QCustomPlot::resizeEvent(event);
    updateBackground();
}

void ComparePlot::updateLayout()
{
    // The base layout comes first so that the axes have their pixel geometry before curves are
    // reduced to it.
    QCustomPlot::updateLayout();
    // Only a screen replot: a picture or print reduces for its own device.
    if (!mReplotting)
        return;
    QList<PixelReducedCurve*> due;
    for (int i = 0; i < plottableCount(); ++i)
        if (auto* curve = qobject_cast<PixelReducedCurve*>(plottable(i)); curve && curve->screenReductionDue())
            due.append(curve);
    // Each reduction writes only its own curve; the axes and layout stay as they are meanwhile.
    if (due.size() > 1)
        QtConcurrent::blockingMap(due, [](PixelReducedCurve* curve) { curve->prepareScreenReduction(); });
}

// ---- axes --------------------------------------------------------------------------------------

ComparePlotAxis* ComparePlot::plotAxisAt(QPoint pos)
{
    // Picks the nearest of the left, right and bottom edges. In a 400 by 300 plot, (100, 280) is
    // 100, 300 and 20 away and gives the bottom axis. Ties between left and right go to the left,
    // and the outer axes are not offered.
    const int left = pos.x();
    const int right = width() - pos.x();
    const int bottom = height() - pos.y();
    if (bottom < left && bottom < right)
        return &plotAxes[int(PlotAxis::Bottom)];
    if (right < left)
        return &plotAxes[int(PlotAxis::RightInner)];
    return &plotAxes[int(PlotAxis::LeftInner)];
}

int ComparePlot::plotAxisOf(QCPAxis* axis) const
{
    if (!axis)
        return -1;
    for (int i = 0; i < PlotAxisCount; ++i)
        if (plotAxes[i].getAxis() == axis)
            return i;
    return -1;
}

// Tries the channel setup of the axis's slot first, then the axis's own ticker, then plain number
// formatting. Axes without a slot or setup thus read like their tick labels.
QString ComparePlot::axisValueText(QCPAxis* axis, double value) const
{
    if (!axis)
        return QString();
    const int index = plotAxisOf(axis);
    if (index >= 0) {
        if (const ChannelSetup* setup = plotAxes[index].getChannelSetup())
            return setup->getValueText(value);
    }
    const QSharedPointer<QCPAxisTicker> ticker = axis->ticker();
    if (!ticker)
        return QString::number(value);
    const QString format = axis->numberFormat();
    // Only the first character of the library's format string is the number format; those after it
    // control how powers are shown.
    const QChar formatChar = format.isEmpty() ? QLatin1Char('g') : format.at(0);
    // Naming the inherited function through the access struct yields a pointer to a QCPAxisTicker
    // member, so it applies to any ticker without a cast. The call stays virtual, and a special
    // ticker still formats its own way.
    const auto label = &ComparePlotTickerAccess::getTickLabel;
    return (ticker.data()->*label)(value, QLocale::c(), formatChar, axis->numberPrecision());
}

QBrush ComparePlot::backgroundBrushOf(const QCustomPlot* plot)
{
    // The same access technique as for the ticker, here for a protected field of any QCustomPlot.
    struct BrushAccess : QCustomPlot
    {
        using QCustomPlot::mBackgroundBrush;
    };
    return plot ? plot->*(&BrushAccess::mBackgroundBrush) : QBrush();
}

// ---- background --------------------------------------------------------------------------------

void ComparePlot::slot_setEnhancedBackground(EnhancedPixmap pixmap)
{
    background = pixmap;
    updateBackground();
}

void ComparePlot::updateBackground()
{
    if (background.isNull()) {
        backgroundItem->setVisible(false);
    } else {
        backgroundItem->setVisible(true);
        const QRect target = axisRect()->rect();
        const QRect place = background.placement(target);
        // Without room for the picture the item is left as it is and no replot is queued.
        if (place.isEmpty())
            return;
        // place already has the final size, so the scaling has to fill it exactly, whatever the
        // proportions.
        backgroundItem->setPixmap(background.scaled(place.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation));
        backgroundItem->topLeft->setCoords(place.topLeft());
    }
    // Queued, so that several updates in one turn of the event loop end in one replot.
    replot(rpQueuedReplot);
}

// ---- export ------------------------------------------------------------------------------------

QPixmap ComparePlot::toPixmapEnhanced(int width, int height, double scale)
{
    // One zero is enough to take both sizes from the widget: (0, 500) does not keep the 500.
    if (width == 0 || height == 0) {
        width = this->width();
        height = this->height();
    }
    const int pixmapWidth = qRound(scale * width);
    const int pixmapHeight = qRound(scale * height);
    QPixmap result(pixmapWidth, pixmapHeight);
    const QBrush brush = mBackgroundBrush;
    // A pattern brush cannot be given as a fill colour; it starts from transparent and is painted
    // further down, once the painter is scaled.
    result.fill(brush.style() == Qt::SolidPattern ? brush.color() : Qt::transparent);

    QCPPainter painter;
    // Leaves before the viewport is touched, so a failure has nothing to restore.
    if (pixmapWidth <= 0 || pixmapHeight <= 0 || !painter.begin(&result)) {
        qDebug().noquote() << Q_FUNC_INFO << "Couldn't activate painter on pixmap";
        return QPixmap();
    }
    const QRect oldViewport = viewport();
    // The viewport keeps the unscaled size and the painter does the scaling: 400 by 300 at scale 2
    // is laid out as 400 by 300 and fills 800 by 600 pixels.
    setViewport(QRect(0, 0, width, height));
    updateLayout();
    // Fits the picture to the export's axis rect. The replot it queues runs from the event loop,
    // when the old viewport is back.
    updateBackground();

    painter.setMode(QCPPainter::pmNoCaching);
    if (!qFuzzyCompare(scale, 1.0)) {
        if (scale > 1.0)
            painter.setMode(QCPPainter::pmNonCosmetic);
        painter.scale(scale, scale);
    }
    if (brush.style() != Qt::SolidPattern && brush.style() != Qt::NoBrush)
        painter.fillRect(viewport(), brush);
    draw(&painter);

    // Undone in the order it was set up: the layout depends on the viewport, and the picture on
    // the layout.
    setViewport(oldViewport);
    updateLayout();
    updateBackground();
    painter.end();
    return result;
}

// ---- markers and texts -------------------------------------------------------------------------

QPair<QCPItemTracer*, QCPItemText*> ComparePlot::addPeakMarker(QCPCurve* curve, double t)
{
    if (!curve)
        return {nullptr, nullptr};
    const PixelReducedCurve::Samples samples(curve);
    if (samples.isEmpty())
        return {nullptr, nullptr};
    // The marker sits on a stored sample, not on a point interpolated at t.
    const QCPCurveData point = samples.at(samples.findBegin(t));
    const double k = point.key;
    const double v = point.value;

    // The plot owns both items; the caller gets plain pointers to them.
    auto* tracer = new QCPItemTracer(this);
    tracer->setStyle(QCPItemTracer::tsCircle);
    tracer->position->setType(QCPItemPosition::ptPlotCoords);
    // Bound to the curve's own axes, so the marker follows when these are zoomed or panned.
    tracer->position->setAxes(curve->keyAxis(), curve->valueAxis());
    tracer->position->setCoords(k, v);
    // Visibility is copied once; hiding the curve later does not hide its marker.
    tracer->setVisible(curve->visible());

    auto* text = new QCPItemText(this);
    text->position->setType(QCPItemPosition::ptPlotCoords);
    text->position->setAxes(curve->keyAxis(), curve->valueAxis());
    text->position->setCoords(k, v);
    text->setText(axisValueText(curve->valueAxis(), v));
    text->setFont(curve->valueAxis()->labelFont());
    text->setColor(curve->pen().color());
    text->setVisible(curve->visible());
    return {tracer, text};
}

void ComparePlot::arrangeTextItems()
{
    for (int i = 0; i < itemCount(); ++i) {
        auto* text = qobject_cast<QCPItemText*>(item(i));
        if (!text || !text->position->valueAxis())
            continue;
        const double v = text->position->value();
        const QCPRange range = text->position->valueAxis()->range();
        // Turns the text towards the roomier side. In a range from 0 to 100 a value of 20 gets its
        // text above the point and 90 below it; the exact middle goes below. The padding keeps the
        // text off the point.
        if (std::abs(v - range.upper) > std::abs(v - range.lower)) {
            text->setPositionAlignment(Qt::AlignBottom | Qt::AlignHCenter);
            text->setPadding(QMargins(0, 0, 0, 5));
        } else {
            text->setPositionAlignment(Qt::AlignTop | Qt::AlignHCenter);
            text->setPadding(QMargins(0, 5, 0, 0));
        }
    }
}

void ComparePlot::addMarkerAt(QPoint pos, bool allRuns, bool singleChannel)
{
    const QRect rect = axisRect()->rect();
    // Only the horizontal position is limited; a press above or below the axis rect still counts.
    if (pos.x() <= rect.left() || pos.x() >= rect.left() + rect.width())
        return;
    const double x = xAxis->pixelToCoord(pos.x());

    QList<QPair<RunData*, double>> pairs;
    QCPCurve* nearest = nullptr;
    double nearestTime = std::numeric_limits<double>::quiet_NaN();
    double best = std::numeric_limits<double>::infinity();
    for (int p = 0; p < plottableCount(); ++p) {
        auto* curve = qobject_cast<QCPCurve*>(plottable(p));
        if (!curve || !curve->visible() || !curve->valueAxis())
            continue;
        RunData* run = curve->property("rundata").value<RunData*>();
        const QCPRange valueRange = curve->valueAxis()->range();
        const PixelReducedCurve::Samples data(curve);
        // Each step moves b into a and reads one new sample, so the first one is fetched ahead.
        QCPCurveData b = data.isEmpty() ? QCPCurveData() : data.at(0);
        for (int j = 0; j + 1 < data.size(); ++j) {
            const QCPCurveData a = b;
            b = data.at(j + 1);
            // A segment owns its starting key but not its end. With keys 1, 3, 5 and x = 3 only
            // the segment from 3 to 5 matches, so a sample exactly at x is not counted twice. This
            // works for falling keys too.
            const bool crosses = (x >= a.key && x < b.key) || (x > b.key && x <= a.key);
            if (!crosses || !comparePlotInRange(valueRange, a.value))
                continue;
            const QPair<RunData*, double> pair(run, a.t);
            // Several channels of one run can cross at the same sample time; the run gets one
            // marker for it.
            if (!pairs.contains(pair))
                pairs.append(pair);
            // Measured in pixels, which makes curves on different value axes comparable.
            const double d = std::abs(pos.y() - curve->valueAxis()->coordToPixel(a.value));
            if (d < best) {
                best = d;
                nearest = curve;
                nearestTime = a.t;
            }
        }
    }
    if (!nearest)
        return;
    // With singleChannel the key is the nearest curve's channel, also for the markers that allRuns
    // sets on other runs.
    const QString key = singleChannel ? nearest->property("channelKey").toString() : QString();
    if (!allRuns) {
        RunData* run = nearest->property("rundata").value<RunData*>();
        if (std::isfinite(nearestTime) && run)
            run->addMarker(nearestTime, key);
        return;
    }
    // A run whose curve passes x more than once gets a marker for each time, for instance at 3 and
    // at 8, whereas the branch above sets just the nearest.
    for (const auto& pair : pairs)
        if (pair.first && std::isfinite(pair.second))
            pair.first->addMarker(pair.second, key);
}
