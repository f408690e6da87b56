/*
 * Draws a colour map of the selected runs: two channels span a grid of bins, and each cell is
 * coloured by the mean of a third channel. attachRuns builds the plot and connects the triggers,
 * which ask for an update; updateContent then computes the cells, paints them, remembers the full
 * ranges and applies them to the axes. Until attachRuns has run there is no plot, so the methods
 * that may be called earlier check for it. Mouse presses on the plot are split between the plot
 * library, the desktop's handlers and the zoom and pan code here, and the choice made at the press
 * holds until the release.
 */
#include "analysis/AMdiColorMap.h"

#include "analysis/AnalyzeWidget.h"
#include "analysis/ColorMapCells.h"
#include "analysis/ColorMapTrackingLine.h"
#include "analysis/LoadedRunListField.h"
#include "analysis/LoadedRunListModel.h"
#include "app/MySettings.h"
#include "app/paths/PathSaver.h"
#include "channels/ChannelSetup.h"
#include "channels/ColorScaleEditor.h"
#include "lib/Globals.h"
#include "lib/Unit.h"
#include "lib/ui/AppColors.h"
#include "lib/ui/AppFonts.h"
#include "runs/RunData.h"
#include "runs/VectorChannel.h"
#include "tables/SelectionDialog.h"
#include "widgets/menu/MyMenu.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QDomElement>
#include <QFrame>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMainWindow>
#include <QMouseEvent>
#include <QRubberBand>
#include <QSpinBox>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include <cmath>
#include <limits>
#include <memory>

namespace colorMapWidget {

// Serves both as the object name of the spin box and, behind "UserSetting/", as the settings key,
// so a change here affects both lookups.
const QString fontSizeControl = QStringLiteral("spinBox_analyzeGraphValueFontSize");

// Fixed element names of the axes in the setup; older desktops may hold the
// translated ones.
const char* const axisElementNames[3]
    = {QT_TRANSLATE_NOOP("AMdiColorMap", "left"), QT_TRANSLATE_NOOP("AMdiColorMap", "bottom"),
       QT_TRANSLATE_NOOP("AMdiColorMap", "color")};

// Null without a main window or when it has no such box; callers must check.
QSpinBox* fontSizeBox()
{
    return mainWindow ? mainWindow->findChild<QSpinBox*>(fontSizeControl) : nullptr;
}

// The live spin box wins over the stored setting, and the base font size stands in when neither
// exists.
int valueFontSize()
{
    if (QSpinBox* box = fontSizeBox())
        return box->value();
    return MySettings::instance().value("UserSetting/" + fontSizeControl, AppFonts::basePointSize).toInt();
}

// getTickLabel is protected in QCPAxisTicker. The using declaration makes it public, and a pointer
// to it taken through this struct is still a member pointer of the base class, so formatAxisValue
// can call it on any ticker without a cast.
struct TickerAccess : QCPAxisTicker
{
    using QCPAxisTicker::getTickLabel;
};

} // namespace colorMapWidget

AMdiColorMap::AMdiColorMap(AbstractMdi* mdi)
    : AbstractAMdiWidget(mdi)
{
    setMinimumSize(300, 200);
}

AMdiColorMap::~AMdiColorMap()
{
    // The plot's items refer to the axis objects: it goes first.
    delete plot;
}

// Takes effect only once: a later call returns at the first check and its arguments are ignored.
// Either argument may be null, in which case its signals are not connected.
void AMdiColorMap::attachRuns(LoadedRunListModel* runs, QItemSelectionModel* selection)
{
    if (plot)
        return;
    loadedRuns = runs;
    runSelection = selection;
    if (runs)
        connect(runs, &QAbstractItemModel::dataChanged, this, &AMdiColorMap::slot_dataChanged);
    if (selection)
        connect(selection, &QItemSelectionModel::selectionChanged, this, &AMdiColorMap::slot_selectionChanged);

    contentFrame()->setFrameStyle(QFrame::NoFrame);
    auto* layout = new QVBoxLayout(contentFrame());
    layout->setContentsMargins(0, 0, 0, 0);

    // Stays hidden until paintCells has a message to show. Mouse tracking is on because Qt
    // otherwise reports moves only while a button is held.
    infoLabel = new QLabel(this);
    infoLabel->setFont(AppFonts::baseSizeFont);
    infoLabel->setAlignment(Qt::AlignCenter);
    infoLabel->setMouseTracking(true);
    infoLabel->hide();
    layout->addWidget(infoLabel);

    plot = new QCustomPlot(this);
    plot->setBackground(QBrush(AppColors::windowColor, Qt::SolidPattern));
    layout->addWidget(plot, 1);
    // A click gives the plot the focus, so the zoom and pan keys reach the widget.
    plot->setFocusPolicy(Qt::ClickFocus);
    // The scale drags with the left button; the map pans with the middle one
    // (below), as the left button draws the zoom rectangle there.
    plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    plot->axisRect()->setRangeDrag(Qt::Orientations());
    plot->axisRect()->setupFullAxesBox(true);

    colorMap = new QCPColorMap(plot->xAxis, plot->yAxis);
    // Without interpolation each cell is a flat block showing its own mean, not a blend with its
    // neighbours.
    colorMap->setInterpolate(false);
    colorMap->data()->fillAlpha(0);
    colorScale = new QCPColorScale(plot);
    plot->plotLayout()->addElement(0, 1, colorScale);
    // The type decides which axis axis() returns, so it is set before anything is connected to
    // that axis.
    colorScale->setType(QCPAxis::atRight);
    // Links the two: the range of the scale's axis becomes the data range of the map, and they
    // share one gradient.
    colorMap->setColorScale(colorScale);
    colorMap->setGradient(QCPColorGradient::gpJet);
    // Colour steps given as values sit at a fraction of the visible range, so the gradient must be
    // rebuilt whenever that range moves, also when the user drags the scale.
    connect(colorScale->axis(), qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
            &AMdiColorMap::slot_cRangeChanged);

    // The shared margin group keeps the scale exactly as tall as the map beside it.
    auto* margins = new QCPMarginGroup(plot);
    plot->axisRect()->setMarginGroup(QCP::msTop | QCP::msBottom, margins);
    colorScale->setMarginGroup(QCP::msTop | QCP::msBottom, margins);

    // The plot covers most of the widget and receives its own clicks, so both need the policy and
    // the connection. The slot asks the sender whose coordinates it was given.
    setContextMenuPolicy(Qt::CustomContextMenu);
    plot->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &AMdiColorMap::slot_showContextMenu);
    connect(plot, &QWidget::customContextMenuRequested, this, &AMdiColorMap::slot_showContextMenu);

    for (QCPAxis* axis : {plot->xAxis, plot->yAxis, colorScale->axis()}) {
        axis->setLabelFont(AppFonts::baseSizeFont);
        axis->setTickLabelFont(AppFonts::baseSizeFont);
        axis->setLabelPadding(2);
        axis->setSubTicks(false);
    }

    rubberBand = new QRubberBand(QRubberBand::Rectangle, plot);

    crossHair = new ColorMapTrackingLine(this);
    if (runs)
        connect(runs, &LoadedRunListModel::signal_trackingLineSync, crossHair,
                &ColorMapTrackingLine::slot_syncTrackingLines);

    // The plot is a child widget that receives the mouse events itself, hence its signals are
    // used.
    connect(plot, &QCustomPlot::mousePress, this, &AMdiColorMap::slot_mousePress);
    connect(plot, &QCustomPlot::mouseMove, this, &AMdiColorMap::slot_mouseMove);
    connect(plot, &QCustomPlot::mouseRelease, this, &AMdiColorMap::slot_mouseRelease);

    // The three arrays run in the order of axisElementNames: left, bottom, colour. Index 2 is the
    // colour axis, here and in loadWidgetSetup.
    ComparePlotAxis* axes[3] = {&leftAxis, &bottomAxis, &colorAxis};
    QCPAxis* bound[3] = {plot->yAxis, plot->xAxis, colorScale->axis()};
    const char* const symbols[3] = {"←  ", "↓  ", "→  "};
    for (int a = 0; a < 3; ++a) {
        ComparePlotAxis* axis = axes[a];
        axis->setAxis(bound[a]);
        axis->displayName = tr(colorMapWidget::axisElementNames[a]);
        axis->menuSymbol = QString::fromUtf8(symbols[a]);
        axis->setPlot(plot);
        // A left or bottom axis without a channel is hidden; the colour axis always shows.
        bound[a]->setVisible(axis->getChannelSetup() != nullptr || a == 2);
        connect(axis, &ComparePlotAxis::signal_requestSettingsSave, this, &AbstractMdiWidget::signal_requestSetupSave);
        connect(axis, &ComparePlotAxis::signal_channelSetupChanged, this, &AbstractAMdiWidget::requestUpdate);
    }
    // Grid lines across the gradient bar would hide it.
    colorScale->axis()->grid()->setVisible(false);

    if (QSpinBox* box = colorMapWidget::fontSizeBox())
        connect(box, &QSpinBox::textChanged, this, &AMdiColorMap::slot_updateValueFontSize);
    // Called once directly, since the box reports only later changes and may not exist at all.
    slot_updateValueFontSize();
    requestUpdate();
}

QList<int> AMdiColorMap::selectedRows() const
{
    return LoadedRunListModel::selectedRunRows(runSelection);
}

// The order matters: paintCells reads the new mapCells, and resetRanges applies the ranges
// remembered in between.
void AMdiColorMap::updateContent()
{
    if (!plot)
        return;
    // At least one bin in each direction, as paintCells divides by these counts.
    const int nx = qMax(1, bottomAxis.getBinCount());
    const int ny = qMax(1, leftAxis.getBinCount());
    mapCells = ColorMapCells::compute(loadedRuns, selectedRows(), bottomAxis.getChannelSetup(),
                                      leftAxis.getChannelSetup(), colorAxis.getChannelSetup(), nx, ny);
    paintCells();
    if (mapCells.xExtent() && mapCells.yExtent()) {
        // Without samples the setups' ranges for no data, (0, 1) under autorange, would
        // replace the last full view: nothing is remembered then, and before any data the
        // axes keep their own ranges.
        if (mapCells.hasData()) {
            xRange = *mapCells.xExtent();
            yRange = *mapCells.yExtent();
        }
        // No cell with a colour sample: the scale keeps its last range.
        if (mapCells.colorRange())
            colorRange = *mapCells.colorRange();
    }
    // Once full ranges are known, each update returns the axes to them and so ends a zoom or pan.
    resetRanges();
}

// Transfers mapCells to the library's grid. Styles and message are set before the early return, so
// they are right even when there is nothing to draw.
void AMdiColorMap::paintCells()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const int nx = mapCells.columns();
    const int ny = mapCells.rows();
    // One cell in a direction is drawn as two equal halves: the library
    // cannot draw a single cell.
    const int kx = nx == 1 ? 2 : nx;
    const int ky = ny == 1 ? 2 : ny;
    QCPColorMapData* data = colorMap->data();
    // The library clears the cells only when the size changes. With the same size the old means
    // and alpha values would remain, so both are filled again.
    data->setSize(kx, ky);
    data->fill(nan);
    data->fillAlpha(0);

    // All axes start in the attention style, and those for which the cells report data go back to
    // normal.
    leftAxis.setAttentionStyle();
    bottomAxis.setAttentionStyle();
    colorAxis.setAttentionStyle();
    if (mapCells.hasX())
        bottomAxis.setNormalStyle();
    if (mapCells.hasY())
        leftAxis.setNormalStyle();
    if (mapCells.hasColor())
        colorAxis.setNormalStyle();
    infoLabel->setText(mapCells.message());
    infoLabel->setVisible(!mapCells.message().isEmpty());

    if (!mapCells.xExtent() || !mapCells.yExtent())
        return;
    const ColorMapCells::Range_t xr = *mapCells.xExtent();
    const ColorMapCells::Range_t yr = *mapCells.yExtent();
    // The library takes the ranges as the centres of the outer cells, so half a cell is cut off at
    // each end. For 0 to 100 and five bins hx is 10 and the range 10 to 90; for a single bin,
    // drawn as two halves, hx is 25 and the range 25 to 75.
    const double hx = (xr.second - xr.first) / (2.0 * kx);
    const double hy = (yr.second - yr.first) / (2.0 * ky);
    data->setKeyRange(QCPRange(xr.first + hx, xr.second - hx));
    data->setValueRange(QCPRange(yr.first + hy, yr.second - hy));
    for (int row = 0; row < ny; ++row) {
        for (int column = 0; column < nx; ++column) {
            // The means are stored row by row, with row 0 at the low end of the left axis. The
            // cast makes the product 64 bits wide on 64-bit platforms.
            const double mean = mapCells.means().at(qsizetype(row) * nx + column);
            // A cell without a mean keeps alpha 0 and stays transparent.
            if (std::isnan(mean))
                continue;
            // Usually one pass. With a single column kx / nx is 2, and its mean goes to keys 0 and
            // 1; the same holds for a single row.
            for (int a = 0; a < kx / nx; ++a)
                for (int b = 0; b < ky / ny; ++b) {
                    const int key = column * (kx / nx) + a;
                    const int value = row * (ky / ny) + b;
                    data->setCell(key, value, mean);
                    data->setAlpha(key, value, 255);
                }
        }
    }
}

// Returns to the last full view without computing cells. A range not yet known leaves its axis
// alone.
void AMdiColorMap::resetRanges()
{
    if (!plot)
        return;
    if (xRange)
        bottomAxis.setRange(xRange->first, xRange->second, false);
    if (yRange)
        leftAxis.setRange(yRange->first, yRange->second, false);
    if (colorRange)
        colorAxis.setRange(colorRange->first, colorRange->second, false);
    // An axis signals only a real change of range. The direct call also brings in colour steps
    // that were edited while the range stayed the same.
    slot_cRangeChanged(colorScale->axis()->range());
    plot->replot(QCustomPlot::rpQueuedReplot);
}

// Rebuilds the gradient from the colour steps of the channel. Without a channel the present
// gradient stays; without steps it is the library's jet gradient.
void AMdiColorMap::slot_cRangeChanged(const QCPRange& range)
{
    ChannelSetup* setup = colorAxis.getChannelSetup();
    if (!setup || !colorMap)
        return;
    if (setup->colorSteps.isEmpty()) {
        colorMap->setGradient(QCPColorGradient(QCPColorGradient::gpJet));
        return;
    }
    QCPColorGradient gradient;
    gradient.setLevelCount(350);
    gradient.clearColorStops();
    const Unit* unit = setup->unit;
    for (const ColorStep& step : setup->colorSteps) {
        // Steps are stored in SI units, while the axis shows the channel's unit, so the value is
        // converted before it is compared with the range.
        const double value = unit ? unit->fromSI(step.value) : step.value;
        // A step of type 1 already is a fraction of the range; others are values. On a range from
        // 0 to 200 the value 50 lands at 0.25, and at 0.5 once the range is 0 to 100, while a type
        // 1 step of 0.25 stays put.
        const double p = step.type == 1 ? step.value : (value - range.lower) / (range.upper - range.lower);
        // An empty range divides by zero; the infinite or NaN position is left out.
        if (std::isfinite(p))
            gradient.setColorStopAt(p, step.color);
    }
    gradient.setColorInterpolation(QCPColorGradient::ciHSV);
    colorMap->setGradient(gradient);
}

// Asks the computed cells, not the drawn grid, so the halves of a single bin make no difference.
double AMdiColorMap::valueAt(double key, double value) const
{
    return mapCells.valueAt(key, value);
}

ComparePlotAxis* AMdiColorMap::axisObjectOf(QCPAxis* axis) const
{
    // An axis object may still have no plot axis, so null must be sorted out before the
    // comparisons or it could match one.
    if (!axis)
        return nullptr;
    // The method is const so that formatAxisValue can use it, yet callers get an object they may
    // change.
    auto* self = const_cast<AMdiColorMap*>(this);
    if (axis == leftAxis.getAxis())
        return &self->leftAxis;
    if (axis == bottomAxis.getAxis())
        return &self->bottomAxis;
    if (axis == colorAxis.getAxis())
        return &self->colorAxis;
    return nullptr;
}

// Prefers the channel's own text for the value. Without a channel the text is what the axis would
// print as a tick label, and without a ticker a plain number.
QString AMdiColorMap::formatAxisValue(QCPAxis* axis, double value) const
{
    ComparePlotAxis* object = axisObjectOf(axis);
    if (object && object->getChannelSetup())
        return object->getChannelSetup()->getValueText(value);
    if (!axis || !axis->ticker())
        return QString::number(value);
    const QString format = axis->numberFormat();
    // The number format starts with the format letter and may go on with layout flags; the ticker
    // wants only the letter.
    const QChar formatChar = format.isEmpty() ? QLatin1Char('g') : format.at(0);
    const auto label = &colorMapWidget::TickerAccess::getTickLabel;
    return (axis->ticker().data()->*label)(value, QLocale::c(), formatChar, axis->numberPrecision());
}

// Lists left, bottom and colour in this order; a key used on two axes appears once, and axes
// without a key are skipped.
QStringList AMdiColorMap::displayedChannelKeys()
{
    QStringList keys;
    for (const ComparePlotAxis* axis : {&leftAxis, &bottomAxis, &colorAxis}) {
        const QString key = axis->channelKey();
        if (!key.isEmpty() && !keys.contains(key))
            keys << key;
    }
    return keys;
}

// May run before attachRuns: the axis objects then have no plot axis, and attachRuns sets the
// visibility later from the channels read here. An axis without an element in the setup keeps its
// state.
void AMdiColorMap::loadWidgetSetup(const QDomElement& setup)
{
    ComparePlotAxis* axes[3] = {&leftAxis, &bottomAxis, &colorAxis};
    for (int a = 0; a < 3; ++a) {
        const QString fixed = QString::fromLatin1(colorMapWidget::axisElementNames[a]);
        QDomElement element = setup.firstChildElement(fixed);
        if (element.isNull())
            element = setup.firstChildElement(tr(colorMapWidget::axisElementNames[a]));
        if (element.isNull())
            continue;
        axes[a]->readXml(element);
        if (QCPAxis* axis = axes[a]->getAxis(); axis && a < 2)
            axis->setVisible(axes[a]->getChannelSetup() != nullptr);
    }
    // Comes after the readXml calls, so that the gradient bar stays free of grid lines whatever
    // they set.
    if (colorScale)
        colorScale->axis()->grid()->setVisible(false);
    requestUpdate();
}

void AMdiColorMap::saveWidgetSetup(QDomElement& setup)
{
    const ComparePlotAxis* axes[3] = {&leftAxis, &bottomAxis, &colorAxis};
    QDomDocument document = setup.ownerDocument();
    for (int a = 0; a < 3; ++a) {
        // Always the fixed name, so a desktop saved in one language loads in another. An axis
        // without a channel is written as well.
        QDomElement element = document.createElement(QString::fromLatin1(colorMapWidget::axisElementNames[a]));
        axes[a]->writeXml(element);
        setup.appendChild(element);
    }
}

// ---- update triggers ---------------------------------------------------------------------------

void AMdiColorMap::slot_dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    // Other changes in the run list do not affect the cells and would cost a needless computation.
    if (LoadedRunListModel::isRunDataChange(topLeft, bottomRight, roles))
        requestUpdate();
}

void AMdiColorMap::slot_selectionChanged()
{
    // Compares sorted file names, not rows, so a signal that leaves the same runs selected does
    // not trigger a new computation.
    const QStringList files = loadedRuns ? loadedRuns->sortedFileNames(selectedRows()) : QStringList();
    if (files == selectedRunFiles)
        return;
    selectedRunFiles = files;
    requestUpdate();
}

void AMdiColorMap::slot_updateValueFontSize()
{
    if (!plot)
        return;
    const int size = colorMapWidget::valueFontSize();
    // Only the tick labels follow the setting; the axis titles keep the base size.
    for (QCPAxis* axis : {plot->xAxis, plot->yAxis, colorScale->axis()}) {
        QFont font = axis->tickLabelFont();
        font.setPointSize(size);
        axis->setTickLabelFont(font);
    }
    plot->replot(QCustomPlot::rpQueuedReplot);
}

// ---- zoom, pan and keys ------------------------------------------------------------------------

void AMdiColorMap::zoomBy(double factor)
{
    if (!plot)
        return;
    for (QCPAxis* axis : {plot->xAxis, plot->yAxis}) {
        const QCPRange range = axis->range();
        // The centre stays in place. From 0 to 100, factor 2 gives a half width of 25 and the
        // range 25 to 75, while factor 0.5 gives -50 to 150.
        const double half = range.size() / (2 * factor);
        axis->setRange(range.center() - half, range.center() + half);
    }
    plot->replot();
}

void AMdiColorMap::keyPressEvent(QKeyEvent* event)
{
    if (!plot) {
        AbstractAMdiWidget::keyPressEvent(event);
        return;
    }
    // The step is a fraction of the visible span, so it shrinks as the user zooms in: 0 to 50
    // moves to 5 to 55 with the right key.
    const auto shift = [](QCPAxis* axis, double fraction) { axis->moveRange(fraction * axis->range().size()); };
    switch (event->key()) {
    case Qt::Key_Plus:
        // zoomBy replots by itself, so the zoom keys return; the arrow keys break out to the
        // replot at the end.
        zoomBy(2);
        return;
    case Qt::Key_Minus:
        zoomBy(0.5);
        return;
    case Qt::Key_Left:
        shift(plot->xAxis, -0.1);
        break;
    case Qt::Key_Right:
        shift(plot->xAxis, 0.1);
        break;
    case Qt::Key_Up:
        shift(plot->yAxis, 0.1);
        break;
    case Qt::Key_Down:
        shift(plot->yAxis, -0.1);
        break;
    default:
        AbstractAMdiWidget::keyPressEvent(event);
        return;
    }
    plot->replot();
}

void AMdiColorMap::slot_mousePress(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const bool modified = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    const bool inRect = plot->axisRect()->rect().contains(pos);
    // The scale is dragged and zoomed by the library; the desktop leaves it alone.
    const bool onScale = !modified && colorScale->outerRect().contains(pos);
    // Decides who owns the gesture until the release. Presses beside the map, or with Shift or
    // Ctrl, go to the desktop, except for plain presses on the scale.
    pressForWidget = (!inRect || modified) && !onScale;
    if (pressForWidget) {
        if (event->button() == Qt::RightButton)
            rubberBand->hide();
        handleMousePress(plot, event);
        return;
    }
    if (onScale)
        return;
    if (event->button() == Qt::LeftButton) {
        rubberOrigin = pos;
        // Starts with an empty size, so a click without a move leaves nothing to zoom to.
        rubberBand->setGeometry(QRect(rubberOrigin, QSize()));
        rubberBand->show();
    } else if (event->button() == Qt::RightButton) {
        // A right click during a zoom drag cancels it, because the release zooms only while the
        // band is visible.
        rubberBand->hide();
    } else if (event->button() == Qt::MiddleButton) {
        panning = true;
        panOrigin = pos;
        // The starting ranges are kept because each move computes the pan anew from them.
        panStartX = plot->xAxis->range();
        panStartY = plot->yAxis->range();
    }
}

void AMdiColorMap::slot_mouseMove(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const bool buttons = event->buttons() != Qt::NoButton;
    // The desktop's handler also gets moves without a button outside the map area. Only a press it
    // owns ends the method here.
    if (pressForWidget || (!buttons && !plot->axisRect()->rect().contains(pos))) {
        handleMouseMove(plot, event);
        if (pressForWidget)
            return;
    }
    if ((event->buttons() & Qt::LeftButton) && rubberBand->isVisible())
        rubberBand->setGeometry(QRect(rubberOrigin, pos).normalized());
    if (panning && (event->buttons() & Qt::MiddleButton)) {
        // Going back to the starting ranges first makes both pixels convert on the same scale, so
        // moves do not add up. With 0 to 100 across 500 pixels, a drag of 50 pixels to the right
        // shifts the range by -10 to -10 to 90, and the map follows the pointer.
        plot->xAxis->setRange(panStartX);
        plot->yAxis->setRange(panStartY);
        plot->xAxis->moveRange(plot->xAxis->pixelToCoord(panOrigin.x()) - plot->xAxis->pixelToCoord(pos.x()));
        plot->yAxis->moveRange(plot->yAxis->pixelToCoord(panOrigin.y()) - plot->yAxis->pixelToCoord(pos.y()));
        plot->replot(QCustomPlot::rpQueuedReplot);
    }
}

void AMdiColorMap::slot_mouseRelease(QMouseEvent* event)
{
    // Done before the early returns, so a pan cannot outlast its button.
    if (event->button() == Qt::MiddleButton)
        panning = false;
    // Only a left release is passed on, but a release of any button ends the desktop's ownership.
    if (pressForWidget) {
        if (event->button() == Qt::LeftButton)
            handleMouseRelease(plot, event);
        pressForWidget = false;
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    const QRect band = rubberBand->geometry();
    // The band spans from the press to the pointer: its extent is one pixel less than its QRect size.
    if (rubberBand->isVisible() && band.right() - band.left() > 2 && band.bottom() - band.top() > 2) {
        // Both corners are converted before the axis changes. Pixels count downwards, so on the
        // left axis the bottom of the band is the lower limit.
        plot->xAxis->setRange(plot->xAxis->pixelToCoord(band.left()), plot->xAxis->pixelToCoord(band.right()));
        plot->yAxis->setRange(plot->yAxis->pixelToCoord(band.bottom()), plot->yAxis->pixelToCoord(band.top()));
        plot->replot();
    }
    // A band of at most two pixels in either direction counts as a click: it vanishes and the view
    // stays.
    rubberBand->hide();
}

// ---- context menu ------------------------------------------------------------------------------

ComparePlotAxis* AMdiColorMap::nearestAxis(const QPoint& pos)
{
    // The top edge does not count, and the left axis wins a tie. In a widget of 400 x 300 the
    // point (350, 100) is 50 from the right and picks the colour axis; (100, 250) is 50 from the
    // bottom and picks the bottom axis.
    const int toLeft = pos.x();
    const int toBottom = height() - pos.y();
    const int toRight = width() - pos.x();
    if (toRight < toLeft && toRight < toBottom)
        return &colorAxis;
    if (toBottom < toLeft)
        return &bottomAxis;
    return &leftAxis;
}

// Without a run list the dialog offers no channels; cancelling it leaves the axis as it was.
void AMdiColorMap::chooseChannel(ComparePlotAxis* axis)
{
    SelectionDialog dialog(this, QCoreApplication::translate("SelectionDialog", "Select Item"));
    dialog.setChannels(loadedRuns ? loadedRuns->availableChannelSetups() : QList<ChannelSetup*>());
    if (dialog.exec() != QDialog::Accepted)
        return;
    axis->setChannelSetup(dialog.selectedChannel());
    requestUpdate();
}

void AMdiColorMap::slot_showContextMenu(const QPoint& pos)
{
    auto* source = qobject_cast<QWidget*>(sender());
    // A direct call has no sender; the position then counts as the widget's own.
    if (!source)
        source = this;
    // While the widget is selected on the desktop, the menu for the selection replaces that of the
    // axes.
    if (isSelected()) {
        showSelectionContextMenu(source->mapToGlobal(pos));
        return;
    }
    // exec returns after the menu has closed, so it can be deleted at the end of this method and
    // does not pile up as a child of the widget.
    std::unique_ptr<MyMenu> menu(buildContextMenu(pos, source));
    menu->exec(source->mapToGlobal(pos));
}

// Builds the menu for the axis nearest to pos, given in the coordinates of source. The caller
// deletes the menu. Entries that need a channel are left out while the axis has none.
MyMenu* AMdiColorMap::buildContextMenu(const QPoint& pos, QWidget* source)
{
    // nearestAxis measures against this widget's edges, so a position on the plot is converted
    // first.
    const QPoint local = source && source != this ? source->mapTo(this, pos) : pos;
    ComparePlotAxis* axis = nearestAxis(local);
    const bool isColor = axis == &colorAxis;
    const bool isBottom = axis == &bottomAxis;
    const QString prefix = axis->menuSymbol;
    ChannelSetup* setup = axis->getChannelSetup();

    auto* menu = new MyMenu(this);
    if (setup)
        menu->addAction(QIcon::fromTheme(QStringLiteral("preferences-desktop")),
                        prefix + tr("Configure channel: ") + setup->getDisplayNameWithUnit(), axis,
                        &ComparePlotAxis::editChannelSetup);
    menu->addAction(QIcon::fromTheme(QStringLiteral("list-add")), prefix + tr("Choose channel"), this,
                    [this, axis] { chooseChannel(axis); });
    if (setup) {
        menu->addAction(QIcon::fromTheme(QStringLiteral("preferences-system")), prefix + tr("Set tick count hint"),
                        this, [this, axis] {
                            axis->editTickCountHint();
                            // The tick hint does not change the cells; applying the ranges again
                            // is enough.
                            resetRanges();
                        });
        if (isColor)
            menu->addAction(QIcon::fromTheme(QStringLiteral("applications-graphics")), prefix + tr("Edit color scale"),
                            this, [this, setup] { ColorScaleEditor editor(this, setup); });
        if (!isColor) {
            menu->addAction(QIcon::fromTheme(QStringLiteral("preferences-system")), prefix + tr("Set bin count"), this,
                            [this, axis] {
                                axis->editBinCount();
                                // Another bin count needs new cells, unlike the grid entry below,
                                // which only replots.
                                requestUpdate();
                            });
            menu->addAction(prefix + (axis->isGridWished() ? tr("Hide grid") : tr("Show grid")), this, [this, axis] {
                axis->toggleGrid();
                plot->replot(QCustomPlot::rpQueuedReplot);
            });
        }
    }
    if (isBottom) {
        QMenu* quick = menu->addMenu(QIcon::fromTheme(QStringLiteral("list-add")), prefix + tr("Quick choose channel"));
        quick->setFont(menu->font());
        // The position in this list is the kind passed to masterVectorSetup, so the order must
        // match its numbering.
        const QString names[3] = {tr("Engine speed"), tr("Road speed"), tr("Time")};
        for (int kind = 0; kind < 3; ++kind)
            quick->addAction(names[kind], this, [this, kind] {
                bottomAxis.setChannelSetup(AnalyzeWidget::masterVectorSetup(kind));
                requestUpdate();
            });
    }
    menu->addSeparator();
    menu->addAction(QIcon::fromTheme(QStringLiteral("image-x-generic")), tr("Save as image"), this, [this] {
        // The file name comes from the first run in the list, selected or not.
        RunData* first = loadedRuns && loadedRuns->rowCount() > 0 ? loadedRuns->runAt(0) : nullptr;
        PathSaver::saveWidgetImage(this, first ? first->getExportFileName() : QStringLiteral("color map"));
    });
    menu->addSeparator();
    // Undoes zoom and pan with the remembered ranges and does not compute the cells again.
    menu->addAction(QIcon::fromTheme(QStringLiteral("zoom-fit-best")), tr("Rescale"), this, &AMdiColorMap::resetRanges);
    menu->addSeparator();
    addPrintIdAction(menu);
    if (copyAction())
        menu->addAction(copyAction());
    menu->addSeparator();
    if (closeAction())
        menu->addAction(closeAction());
    return menu;
}
