/*
 * Draws two channels of a run over time, each on its own value axis, and lets the user mark a time
 * span with the left mouse button. Channel data ends up in setGraphData, which also fixes the
 * first and last time that can be viewed. Zooming, panning and scrolling all change the time axis,
 * and its rangeChanged signal leads to slot_rangeChanged, which cuts the range to those bounds and
 * brings the scroll bar and the band in line. The selection is held in axis time; the band's
 * pixels are derived from it again on each update.
 */
#include "analysis/RangeSelectionPlot.h"

#include "analysis/SelectionBand.h"
#include "analysis/TrackingLine.h"
#include "app/paths/PathSaver.h"
#include "channels/ChannelSetup.h"
#include "lib/ui/AppColors.h"
#include "lib/ui/PlotStyle.h"
#include "lib/ui/PrecisionAxisTicker.h"
#include "runs/RunData.h"
#include "runs/RunFieldCatalogue.h"
#include "runs/VectorChannel.h"
#include "widgets/menu/MyMenu.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QRubberBand>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The scatter colours, one per graph and its axis.
QColor rangeGraphColor(int index)
{
    return index == 0 ? AppColors::greenForeground : AppColors::redForeground;
}

} // namespace

RangeSelectionPlot::RangeSelectionPlot(QWidget* parent)
    : QFrame(parent)
{
    // Keys reach the frame from a click anywhere on the plot.
    setFocusPolicy(Qt::StrongFocus);

    plot = new QCustomPlot(this);
    stylePlot(plot);
    valueAxes[0] = plot->yAxis;
    valueAxes[1] = plot->yAxis2;
    timeAxis = plot->xAxis;

    scrollBar = new QScrollBar(Qt::Horizontal, this);
    scrollBar->setRange(0, 0);
    connect(scrollBar, &QScrollBar::valueChanged, this, &RangeSelectionPlot::slot_scrollTo);
    // rangeChanged has two overloads, hence qOverload. Wheel zoom, keys, panning and setGraphData
    // need no scroll bar code of their own for a view change, because it arrives here.
    connect(timeAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, &RangeSelectionPlot::slot_rangeChanged);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(plot);
    layout->addWidget(scrollBar);

    // Seconds since the run's start, not clock times: UTC keeps every zone's minutes right.
    QSharedPointer<QCPAxisTickerDateTime> ticker(new QCPAxisTickerDateTime);
    ticker->setDateTimeFormat(QStringLiteral("mm:ss"));
    ticker->setTickStepStrategy(QCPAxisTicker::tssMeetTickCount);
    ticker->setDateTimeSpec(Qt::UTC);
    timeAxis->setTicker(ticker);

    for (int i = 0; i < 2; ++i) {
        // Labels in the channel's decimals that still name their ticks.
        valueAxes[i]->setTicker(QSharedPointer<PrecisionAxisTicker>(new PrecisionAxisTicker));
        // Graph i is paired with valueAxes[i]; setGraphData and clearChannel look both up by the
        // same index, so the order of creation matters.
        QCPGraph* graph = plot->addGraph(timeAxis, valueAxes[i]);
        graph->setPen(QPen(rangeGraphColor(i)));
        styleAxis(valueAxes[i], rangeGraphColor(i));
    }

    selectionBand = new SelectionBand(plot);
    selectionBand->hide();

    plot->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(plot, &QWidget::customContextMenuRequested, this, &RangeSelectionPlot::slot_showContextMenu);

    plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    // The null vertical axis keeps the wheel off the value axes: they hold the range set by
    // setGraphData or setAxisRange while the time axis zooms.
    plot->axisRect()->setRangeDragAxes(timeAxis, nullptr);
    plot->axisRect()->setRangeZoomAxes(timeAxis, nullptr);
    plot->axisRect()->setRangeZoom(Qt::Horizontal);
    // The library would drag with the left button, which marks the range here;
    // the middle button pans in the mouse slots.
    plot->axisRect()->setRangeDrag(Qt::Orientations());

    connect(plot, &QCustomPlot::mousePress, this, &RangeSelectionPlot::slot_mousePress);
    connect(plot, &QCustomPlot::mouseMove, this, &RangeSelectionPlot::slot_mouseMove);
    connect(plot, &QCustomPlot::mouseRelease, this, &RangeSelectionPlot::slot_mouseRelease);
    // A replot may move the axis rect (wider tick labels): the band follows.
    connect(plot, &QCustomPlot::afterReplot, this, [this]() {
        if (selectionShown)
            updateSelectionBand();
    });

    trackingLine = new TrackingLine(plot, nullptr);
    trackingLine->measureEnabled = false;
}

RangeSelectionPlot::~RangeSelectionPlot() = default;

// ---- data ----------------------------------------------------------------------------------------

void RangeSelectionPlot::setRunData(RunData* runData)
{
    run = runData;
    // Nothing of an earlier run stays: a channel this run lacks is cleared.
    VectorChannel* engine = run ? run->getVectorChannel(ChannelId::engineSpeed, 0) : nullptr;
    VectorChannel* road = run ? run->getVectorChannel(ChannelId::dynoSpeed, 0) : nullptr;
    if (engine)
        setChannel(0, engine);
    else
        clearChannel(0);
    if (road)
        setChannel(1, road);
    else
        clearChannel(1);
    // Two zeros stand for no selection; a pair such as 0 and 5 counts, as one end differs from 0.
    // This comes after the channels because the band is placed by the time range they set.
    const QPair<double, double> stored = run ? run->getSelection() : QPair<double, double>();
    selectionShown = stored.first != 0.0 || stored.second != 0.0;
    if (selectionShown) {
        selectionStart = std::min(stored.first, stored.second);
        selectionEnd = std::max(stored.first, stored.second);
        updateSelectionBand();
    } else {
        selectionBand->hide();
    }
    // No peak figure, or (statistics give 0 then) no engine speed sample at all.
    const QList<double> noValues;
    const QList<double>& engineValues = engine ? engine->getRawValues() : noValues;
    // A missing peak figure falls back to NaN and so counts as none. none_of is true for an empty
    // list, so a run without the engine channel shows the text as well.
    const bool noEngineSpeed = !run || std::isnan(run->getRunInfo(RunField_peakEngineSpeed, qQNaN()).toDouble())
        || std::none_of(engineValues.begin(), engineValues.end(), [](double v) { return std::isfinite(v); });
    if (noEngineSpeed && !emptyText) {
        emptyText = new QCPItemText(plot);
        emptyText->position->setType(QCPItemPosition::ptAxisRectRatio);
        emptyText->position->setCoords(0.5, 0.5);
        emptyText->setPositionAlignment(Qt::AlignTop | Qt::AlignHCenter);
        emptyText->setText(tr("Engine Speed data empty"));
        emptyText->setFont(QFont(font().family(), 16));
        emptyText->setPen(QPen(AppColors::windowTextColor));
        emptyText->setColor(AppColors::windowTextColor);
    } else if (!noEngineSpeed && emptyText) {
        // The plot owns its items and removeItem deletes this one, so the pointer must be reset:
        // it also tells the next call whether the text exists.
        plot->removeItem(emptyText);
        emptyText = nullptr;
    }
    plot->replot(QCustomPlot::rpQueuedReplot);
}

void RangeSelectionPlot::setChannel(int index, VectorChannel* channel)
{
    // The channel already shown is left alone, which keeps the user's zoom. clearChannel resets
    // the entry to null, so a cleared channel passes this test again.
    if (index < 0 || index > 1 || !channel || channels[index] == channel)
        return;
    // Without this the replaced channel would stay connected, and setting it again later would
    // connect it twice.
    QObject::disconnect(channelConnections[index]);
    channels[index] = channel;
    channelConnections[index]
        = connect(channel, &AbstractChannel::signal_setupChanged, this, &RangeSelectionPlot::slot_channelUnitChanged);
    showChannel(index, channel);
}

void RangeSelectionPlot::showChannel(int index, VectorChannel* channel)
{
    const int decimals = channel->setup ? channel->setup->decimals : 0;
    setGraphData(index, channel->getDisplayNameWithUnit(), channel->getTimeVector()->getRawValues(),
                 channel->getValues(), decimals);
}

void RangeSelectionPlot::slot_channelUnitChanged()
{
    // The signal carries no channel, so sender() picks the graph to refill. Refilling goes through
    // setGraphData and therefore also sets the time axis back to the channel's whole length.
    for (int i = 0; i < 2; ++i)
        if (channels[i] && channels[i] == sender())
            showChannel(i, channels[i]);
}

void RangeSelectionPlot::setGraphData(int index, const QString& label, const QList<double>& times,
                                      const QList<double>& values, int decimals)
{
    if (index < 0 || index > 1)
        return;
    // Must come before the setRange below: that call runs slot_rangeChanged at once, which would
    // otherwise cut the new times to the bounds of the previous data. With no samples it stays
    // false, and times are then not clamped.
    hasData = false;
    QCPGraph* graph = plot->graph(index);
    // Lists of unequal length are cut to the shorter one. The true passed to setData tells the
    // library that the times already ascend, so it does not sort them; the first and last are also
    // used as the ends of the axis.
    const qsizetype count = std::min(times.size(), values.size());
    if (count == times.size() && count == values.size())
        graph->setData(times, values, true);
    else
        graph->setData(times.first(count), values.first(count), true);
    if (count > 0)
        timeAxis->setRange(times.first(), times.at(count - 1));

    QCPAxis* axis = valueAxes[index];
    axis->rescale(false);
    axis->setLabel(label);
    axis->setVisible(true);
    // The sign selects the notation: -3 gives powers of ten with a precision of 3, while 2 gives
    // fixed notation with two decimals.
    if (decimals < 0) {
        axis->setNumberFormat(QStringLiteral("ebc"));
        axis->setNumberPrecision(-decimals);
    } else {
        axis->setNumberFormat(QStringLiteral("f"));
        axis->setNumberPrecision(decimals);
    }

    if (count > 0) {
        // Read back from the axis rather than from the times, because the axis ignores a range
        // without width, as a single sample would give. The bounds thus match what is really in
        // view.
        dataStart = timeAxis->range().lower;
        dataEnd = timeAxis->range().upper;
        hasData = true;
    }
    updateScrollBar();
    plot->replot(QCustomPlot::rpQueuedReplot);
}

void RangeSelectionPlot::clearChannel(int index)
{
    if (index < 0 || index > 1)
        return;
    // Forgotten too, so that setting the same channel again shows it.
    QObject::disconnect(channelConnections[index]);
    channels[index] = nullptr;
    plot->graph(index)->data()->clear();
    valueAxes[index]->setVisible(false);
    plot->replot(QCustomPlot::rpQueuedReplot);
}

void RangeSelectionPlot::setAxisRange(int index, double lower, double upper)
{
    QCPAxis* axis = valueAxis(index);
    if (!axis)
        return;
    // The axis would refuse both cases and keep its old range. NaN at either end gives -1 to 1,
    // and equal limits are widened by one each way, so 5 and 5 become 4 to 6.
    if (std::isnan(lower) || std::isnan(upper)) {
        lower = -1.0;
        upper = 1.0;
    } else if (lower == upper) {
        lower -= 1.0;
        upper += 1.0;
    }
    axis->setRange(lower, upper);
    plot->replot(QCustomPlot::rpQueuedReplot);
}

void RangeSelectionPlot::setSelection(double start, double end)
{
    selectionShown = true;
    selectionStart = std::min(start, end);
    selectionEnd = std::max(start, end);
    updateSelectionBand();
}

void RangeSelectionPlot::setXAxisLabel(const QString& label)
{
    timeAxis->setLabel(label);
    plot->replot(QCustomPlot::rpQueuedReplot);
}

void RangeSelectionPlot::setTitle(const QString& text)
{
    if (!title) {
        title = new QCPTextElement(plot, text, QFont(QStringLiteral("sans"), 12, QFont::Bold));
        // Row 0 holds the axis rect, so the title goes below it. It is built on the first call;
        // later calls only change its text.
        plot->plotLayout()->insertRow(1);
        plot->plotLayout()->addElement(1, 0, title);
    } else {
        title->setText(text);
    }
    plot->replot(QCustomPlot::rpQueuedReplot);
}

// ---- band and scrolling --------------------------------------------------------------------------

void RangeSelectionPlot::updateSelectionBand()
{
    const QRect rect = plot->axisRect()->rect();
    const int a = int(timeAxis->coordToPixel(selectionStart));
    const int b = int(timeAxis->coordToPixel(selectionEnd));
    // The right edge is exclusive: pixels 100 and 150 give a band from 100 to 149, 50 wide, and
    // equal pixels give width 0, which hides it below. Both ends are also cut to the axis rect.
    const QRect band(QPoint(std::max(a, rect.left()), rect.top()),
                     QPoint(std::min(b, rect.right() + 1) - 1, rect.bottom()));
    // A collapsed span, or one outside the view, has nothing to shade.
    if (band.width() <= 0 || band.height() <= 0) {
        selectionBand->hide();
        return;
    }
    selectionBand->setGeometry(band);
    selectionBand->show();
}

void RangeSelectionPlot::updateScrollBar()
{
    const QCPRange range = timeAxis->range();
    const double span = range.size();
    const double length = dataEnd - dataStart;
    const int page = int(std::trunc(span * scrollScale));
    // setValue would otherwise call slot_scrollTo, which would set the axis from the truncated
    // position and so shift the view slightly after each zoom or pan.
    const QSignalBlocker blocker(scrollBar);
    // The bar counts in 1/scrollScale of a time unit, and its maximum is the part of the data
    // outside the view. Were scrollScale 100, 60 s of data with 10 s in view would give a range of
    // 0 to 5000, a page of 1000 and a step of 100.
    scrollBar->setRange(0, std::max(0, int(std::trunc((length - span) * scrollScale))));
    scrollBar->setPageStep(page);
    // A tenth of the view: the arrow keys and a drag past the edge move by it.
    scrollBar->setSingleStep(std::max(1, page / 10));
    scrollBar->setValue(int(std::trunc((range.lower - dataStart) * scrollScale)));
}

void RangeSelectionPlot::slot_scrollTo(int position)
{
    const double span = timeAxis->range().size();
    // Reverses the position worked out in updateScrollBar; the span is kept, so scrolling never
    // zooms.
    const double lower = position / scrollScale + dataStart;
    timeAxis->setRange(lower, lower + span);
    plot->replot(QCustomPlot::rpQueuedReplot);
    if (selectionShown)
        updateSelectionBand();
}

void RangeSelectionPlot::slot_rangeChanged(QCPRange range)
{
    if (hasData && (range.lower < dataStart || range.upper > dataEnd)) {
        // Each end is cut on its own: over data from 0 to 60, a range of -10 to 50 becomes 0 to
        // 50. This setRange emits rangeChanged again, and that nested call updates the bar and the
        // band, hence the return.
        timeAxis->setRange(std::max(range.lower, dataStart), std::min(range.upper, dataEnd));
        return;
    }
    updateScrollBar();
    if (selectionShown)
        updateSelectionBand();
}

// ---- mouse and keys ------------------------------------------------------------------------------

double RangeSelectionPlot::timeAt(double x) const
{
    // Rounded to a whole pixel, then held within the data: over 0 to 60, a pointer right of the
    // last sample gives 60.
    const double t = timeAxis->pixelToCoord(std::round(x));
    return hasData ? std::clamp(t, dataStart, dataEnd) : t;
}

void RangeSelectionPlot::slot_mousePress(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // Both ends start at the anchor, which collapses the selection and hides a band already
        // shown. A click without a drag thus ends in signal_newSelection with two equal times.
        anchor = selectionStart = selectionEnd = timeAt(event->position().x());
        if (selectionShown)
            updateSelectionBand();
    } else if (event->button() == Qt::MiddleButton) {
        panning = true;
        panOrigin = event->position().x();
        panStartRange = timeAxis->range();
    }
}

void RangeSelectionPlot::slot_mouseMove(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton) {
        const double t = timeAt(event->position().x());
        const QCPRange visible = timeAxis->range();
        // Each move event beyond the view scrolls one step, through slot_scrollTo. As timeAt holds
        // t within the data, this stops once the view reaches the data's end.
        if (t > visible.upper)
            scrollBar->setValue(scrollBar->value() + scrollBar->singleStep());
        else if (t < visible.lower)
            scrollBar->setValue(scrollBar->value() - scrollBar->singleStep());
        selectionShown = true;
        // The anchor stays where the button went down, so dragging to its left swaps the ends and
        // start never exceeds end.
        selectionStart = std::min(t, anchor);
        selectionEnd = std::max(t, anchor);
        updateSelectionBand();
    }
    if (panning && (event->buttons() & Qt::MiddleButton)) {
        // Both pixels must be converted with the range the drag began with; otherwise the shift of
        // earlier events would be added again. Dragging right by 2 s worth of pixels moves the
        // range by -2, so the curve follows the pointer.
        timeAxis->setRange(panStartRange);
        const double from = timeAxis->pixelToCoord(panOrigin);
        const double to = timeAxis->pixelToCoord(event->position().x());
        timeAxis->moveRange(from - to);
        plot->replot(QCustomPlot::rpQueuedReplot);
    }
}

void RangeSelectionPlot::slot_mouseRelease(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton)
        panning = false;
    if (event->button() == Qt::LeftButton)
        emit signal_newSelection(selectionStart, selectionEnd);
    else
        event->ignore();
}

void RangeSelectionPlot::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Plus:
        // Halves the span about its centre: 20 to 40 becomes 25 to 35. Minus doubles it to 10 to
        // 50, which slot_rangeChanged then cuts to the data.
        timeAxis->scaleRange(0.5, timeAxis->range().center());
        plot->replot(QCustomPlot::rpQueuedReplot);
        break;
    case Qt::Key_Minus:
        timeAxis->scaleRange(2.0, timeAxis->range().center());
        plot->replot(QCustomPlot::rpQueuedReplot);
        break;
    case Qt::Key_Left:
        // Goes through the scroll bar rather than the axis, so its limits stop the view at the
        // ends of the data.
        scrollBar->setValue(scrollBar->value() - scrollBar->singleStep());
        break;
    case Qt::Key_Right:
        scrollBar->setValue(scrollBar->value() + scrollBar->singleStep());
        break;
    default:
        QFrame::keyPressEvent(event);
    }
}

void RangeSelectionPlot::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (selectionShown)
        updateSelectionBand();
}

void RangeSelectionPlot::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    if (selectionShown)
        updateSelectionBand();
    updateScrollBar();
}

// ---- menu ----------------------------------------------------------------------------------------

void RangeSelectionPlot::slot_showContextMenu(QPoint pos)
{
    MyMenu menu(this);
    QAction* print = menu.addAction(QIcon::fromTheme(QStringLiteral("document-print")), tr("Save / Print"));
    // pos is relative to the plot, which sent the signal. exec returns null when the menu is
    // closed without a choice, so nothing is printed then.
    if (menu.exec(plot->mapToGlobal(pos)) == print)
        PathSaver::printWidget(this, QStringLiteral("range"));
}
