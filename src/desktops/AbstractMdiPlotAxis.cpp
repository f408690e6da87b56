/*
 * Turns a channel's setup into the look of one plot axis. The channel is held by a channel
 * argument, whose setup signal runs slot_channelSetupChanged; that slot restyles the axis, moves
 * the limit lines and forgets the data range. The owner attaches a QCPAxis and a plot, fills
 * dataMin and dataMax in SI units and calls updateRange to turn them into a display range.
 * Binding, loading and saving also work before an axis is attached, because the drawing code
 * returns early without one.
 */
#include "desktops/AbstractMdiPlotAxis.h"

#include "analysis/ComparePlot.h"
#include "channels/ChannelSetup.h"
#include "channels/Channels.h"
#include "channels/RunChannel.h"
#include "functions/ChannelArgument.h"
#include "lib/Unit.h"
#include "lib/ui/AppColors.h"
#include "lib/ui/AppFonts.h"
#include "lib/ui/PlotStyle.h"
#include "lib/ui/PrecisionAxisTicker.h"

#include <QDomElement>
#include <QSpinBox>

#include <cmath>

AbstractMdiPlotAxis::AbstractMdiPlotAxis()
{
    channelArgument = new ChannelArgument(this);
    connect(channelArgument, &ChannelArgument::signal_channelSetupChanged, this,
            &AbstractMdiPlotAxis::slot_channelSetupChanged);
    connect(channelArgument, &AbstractArgument::signal_argumentChanged, this,
            &AbstractMdiPlotAxis::signal_requestSettingsSave);
    tickCountSpinBox = new QSpinBox();
    tickCountSpinBox->setRange(0, 100);
    tickCountSpinBox->setValue(5);
    // Labels in the setup's decimals that still name their ticks.
    ticker = QSharedPointer<QCPAxisTicker>(new PrecisionAxisTicker);
}

AbstractMdiPlotAxis::~AbstractMdiPlotAxis()
{
    // Cut first, so that nothing the argument emits from here on reaches the slots of an object
    // being destroyed.
    disconnect(channelArgument, nullptr, this, nullptr);
    // Not in a layout until the owning widget puts it in its configuration.
    if (tickCountSpinBox && !tickCountSpinBox->parent())
        delete tickCountSpinBox;
}

RunChannel* AbstractMdiPlotAxis::getChannel() const
{
    return channelArgument->channel;
}

void AbstractMdiPlotAxis::applyTicker()
{
    if (axis)
        axis->setTicker(ticker);
}

void AbstractMdiPlotAxis::attachAxis(QCPAxis* newAxis)
{
    setAxis(newAxis);
    if (!axis)
        return;
    // Hidden until slot_channelSetupChanged finds a channel with a setup.
    axis->setVisible(false);
    // The unique connection keeps a second attach from running the slot twice per change. Qt can
    // only compare member function slots this way, so a lambda would not do here.
    connect(tickCountSpinBox, &QSpinBox::valueChanged, this, &AbstractMdiPlotAxis::slot_configTickCountChanged,
            Qt::UniqueConnection);
    applyTicker();
    // The box may have got its value before it was connected, so that value is applied by hand.
    slot_configTickCountChanged(tickCountSpinBox->value());
    axis->setTickLabelFont(AppFonts::baseSizeFont);
    axis->setLabelFont(AppFonts::baseSizeFont);
    axis->setSubTicks(false);
}

void AbstractMdiPlotAxis::setPlot(ComparePlot* newPlot)
{
    plot = newPlot;
    if (plot)
        createLimitLines(plot);
}

void AbstractMdiPlotAxis::createBackground()
{
    // The item needs a plot to live in, so an axis must be attached first. A second call keeps the
    // existing item.
    QCustomPlot* owner = axis ? axis->parentPlot() : nullptr;
    if (!owner || background)
        return;
    background = new QCPItemRect(owner);
    background->setLayer(QStringLiteral("background"));
    // Absolute positions are widget pixels and do not follow the layout, so placeBackground has to
    // run again after the margins or the plot size change.
    background->topLeft->setType(QCPItemPosition::ptAbsolute);
    background->bottomRight->setType(QCPItemPosition::ptAbsolute);
    background->setPen(QPen(Qt::transparent));
    background->setBrush(QBrush(AppColors::alarmHighColor));
    // The strip lies outside the axis rect, so clipping to that rect would hide it.
    background->setClipToAxisRect(false);
    background->setVisible(false);
    placeBackground();
}

void AbstractMdiPlotAxis::placeBackground()
{
    if (!background || !axis || !axis->axisRect())
        return;
    // The strip is the margin between the inner and the outer rect on the axis's own side. With an
    // inner rect from x 60, y 10 to 210 and an outer rect from x 0, a left axis gets (0, 10) to
    // (60, 210).
    const QRect inner = axis->axisRect()->rect();
    const QRect outer = axis->axisRect()->outerRect();
    QPointF topLeft;
    QPointF bottomRight;
    switch (axis->axisType()) {
    case QCPAxis::atLeft:
        topLeft = QPointF(outer.left(), inner.top());
        bottomRight = QPointF(inner.left(), inner.bottom());
        break;
    case QCPAxis::atRight:
        topLeft = QPointF(inner.right(), inner.top());
        bottomRight = QPointF(outer.right(), inner.bottom());
        break;
    case QCPAxis::atTop:
        topLeft = QPointF(inner.left(), outer.top());
        bottomRight = QPointF(inner.right(), inner.top());
        break;
    case QCPAxis::atBottom:
        topLeft = QPointF(inner.left(), inner.bottom());
        bottomRight = QPointF(inner.right(), outer.bottom());
        break;
    }
    background->topLeft->setCoords(topLeft);
    background->bottomRight->setCoords(bottomRight);
}

void AbstractMdiPlotAxis::setChannelKey(const QString& key)
{
    RunChannel* channel = key.isEmpty() ? nullptr : channels.getChannelByKey(key);
    // setChannel clears the unresolved key, so the key can only be remembered after this call. An
    // empty key leaves nothing remembered.
    setChannel(channel);
    if (!channel)
        unresolvedKey = key;
}

void AbstractMdiPlotAxis::setChannel(RunChannel* channel)
{
    unresolvedKey.clear();
    channelArgument->bindChannel(channel);
}

void AbstractMdiPlotAxis::slot_axisChannelDestroyed()
{
    setChannel(nullptr);
}

void AbstractMdiPlotAxis::resetAutorange()
{
    // NaN marks the range as not set, so extremes of an earlier channel cannot leak into the next
    // one.
    dataMin = dataMax = std::numeric_limits<double>::quiet_NaN();
}

QString AbstractMdiPlotAxis::axisTitle() const
{
    const RunChannel* channel = getChannel();
    return channel && channel->setup ? channel->setup->getDisplayNameWithUnit() : QStringLiteral("-");
}

void AbstractMdiPlotAxis::slot_configTickCountChanged(int tickCount)
{
    if (!axis)
        return;
    // Zero switches labels, ticks and grid off together, and the ticker is not given a count of 0.
    const bool on = tickCount >= 1;
    axis->setTickLabels(on);
    axis->setTicks(on);
    axis->grid()->setVisible(on);
    if (on)
        ticker->setTickCount(tickCount);
    // A queued replot waits for the event loop, so several changes in a row cost one redraw.
    if (axis->parentPlot())
        axis->parentPlot()->replot(QCustomPlot::rpQueuedReplot);
}

void AbstractMdiPlotAxis::updateRange()
{
    const RunChannel* channel = getChannel();
    if (!channel || !channel->setup || !axis)
        return;
    const ChannelSetup* setup = channel->setup;
    // The data limits are SI while the axis counts in the display unit. A setup without a unit
    // uses the numbers as they are.
    auto toDisplay = [setup](double v) { return setup->unit ? setup->unit->fromSI(v) : v; };
    axis->setRange(setup->getAxisRange(toDisplay(dataMin), toDisplay(dataMax)));
    if (axis->parentPlot())
        axis->parentPlot()->replot(QCustomPlot::rpQueuedReplot);
}

void AbstractMdiPlotAxis::slot_channelSetupChanged()
{
    // Done even without an axis, because the range belongs to the channel and not to the drawing.
    resetAutorange();
    if (!axis)
        return;
    const RunChannel* channel = getChannel();
    const ChannelSetup* setup = channel ? channel->setup : nullptr;
    if (setup) {
        axis->setVisible(true);
        // The branch without a setup hides the grid, so it has to be restored here, but only if
        // the user wants ticks.
        axis->grid()->setVisible(tickCountSpinBox->value() > 0);
        // The sign of the decimals picks the format: -3 gives powers of ten with precision 3,
        // while 2 gives fixed notation with two digits after the point.
        if (setup->decimals < 0) {
            axis->setNumberFormat(QStringLiteral("ebc"));
            axis->setNumberPrecision(-setup->decimals);
        } else {
            axis->setNumberFormat(QStringLiteral("f"));
            axis->setNumberPrecision(setup->decimals);
        }
        axis->setLabel(channel->getDisplayNameWithUnit());
        styleAxis(axis, setup->color);
        axis->setTickLabelPadding(5);
        refreshAxis();
        // The order ties each limit to the line of the same index in limitLines. A limit that is
        // NaN or infinite hides its line.
        const double limits[4] = {setup->alarmHigh, setup->warningHigh, setup->warningLow, setup->alarmLow};
        for (int i = 0; i < 4; ++i) {
            if (!limitLines[i])
                continue;
            const bool shown = std::isfinite(limits[i]);
            limitLines[i]->setVisible(shown);
            if (shown)
                placeLine(limitLines[i], setup->unit ? setup->unit->fromSI(limits[i]) : limits[i]);
        }
    } else {
        axis->setVisible(false);
        axis->grid()->setVisible(false);
        for (QCPItemLine* line : limitLines)
            if (line)
                line->setVisible(false);
    }
    refreshAxis();
    if (axis->parentPlot())
        axis->parentPlot()->replot(QCustomPlot::rpRefreshHint);
    // The replot above runs at once, unlike a queued one, so the layout already has the margins
    // for the new labels when the strip is placed.
    placeBackground();
}

void AbstractMdiPlotAxis::loadSetup(const QDomElement& element)
{
    setChannelKey(element.attribute(QStringLiteral("variableKey")));
    bool ok = false;
    const int count = element.attribute(QStringLiteral("tickCount")).toInt(&ok, 10);
    // A missing or unreadable count becomes 0, which turns the ticks off, and not the
    // constructor's 5. The box clamps the rest to its range, so 250 becomes 100.
    tickCountSpinBox->setValue(ok ? count : 0);
}

// Writes the bound channel's present key, which may differ from the one loaded. With neither a
// channel nor a remembered key the attribute is not set, and loadSetup then reads an empty key and
// binds nothing.
void AbstractMdiPlotAxis::saveSetup(QDomElement& element) const
{
    if (const RunChannel* channel = getChannel(); channel && channel->setup)
        element.setAttribute(QStringLiteral("variableKey"), channel->setup->key);
    else if (!unresolvedKey.isEmpty())
        element.setAttribute(QStringLiteral("variableKey"), unresolvedKey);
    element.setAttribute(QStringLiteral("tickCount"), tickCountSpinBox->value());
}
