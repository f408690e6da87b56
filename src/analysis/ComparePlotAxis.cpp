/*
 * Binds one plot axis to a channel setup and pushes what the setup says to the axis as ticker,
 * number format, label, grid and limit lines. Choosing a setup directly, by key or from XML ends
 * in slot_channelSetupChanged, which also runs when the bound setup reports a change; it refreshes
 * the axis and queues a replot. A missing plot, axis or setup is tolerated throughout. Edits made
 * through the dialogs ask for the settings to be saved, while reading XML does not.
 */
#include "analysis/ComparePlotAxis.h"

#include "analysis/ComparePlot.h"

#include "channels/ChannelSetup.h"
#include "channels/ChannelSetupModel.h"
#include "channels/ChannelSetupTables.h"
#include "lib/Quantity.h"
#include "lib/Unit.h"
#include "lib/ui/AppColors.h"
#include "lib/ui/PlotStyle.h"

#include <QDebug>
#include <QInputDialog>

#include <algorithm>
#include <cmath>

namespace {

// An integer attribute in base 10; ok is false when absent or not a number.
int comparePlotAxisIntAttribute(const QDomElement& element, const QString& name, bool* ok)
{
    *ok = false;
    // Leaving ok false here lets the caller tell an absent attribute from a stored 0.
    if (!element.hasAttribute(name))
        return 0;
    return element.attribute(name).toInt(ok, 10);
}

} // namespace

ComparePlotAxis::ComparePlotAxis()
    : numberTicker(new PrecisionAxisTicker)
    , timeTicker(new QCPAxisTickerTime)
    , dateTimeTicker(new QCPAxisTickerDateTime)
{
    timeTicker->setTimeFormat(QStringLiteral("%m:%s:%z"));
    dateTimeTicker->setDateTimeFormat(QStringLiteral("HH:mm:ss"));
}

ComparePlotAxis::~ComparePlotAxis() = default;

void ComparePlotAxis::setPlot(QCustomPlot* newPlot)
{
    plot = newPlot;
    // The limit lines are created before the slot runs, because the slot places just those lines
    // that already exist.
    createLimitLines(newPlot);
    updateGridVisibility();
    slot_channelSetupChanged();
}

void ComparePlotAxis::setChannelSetup(ChannelSetup* setup)
{
    // Without this the former setup would keep refreshing the axis. A setup deleted meanwhile
    // reads as null through the QPointer and needs no disconnecting.
    if (channelSetup)
        disconnect(channelSetup, nullptr, this, nullptr);
    channelSetup = setup;
    if (setup)
        connect(setup, &ChannelSetup::signal_setupChanged, this, &ComparePlotAxis::slot_channelSetupChanged);
    if (axis)
        axis->setVisible(setup != nullptr);
    updateGridVisibility();
    slot_channelSetupChanged();
    emit signal_requestSettingsSave();
}

void ComparePlotAxis::setChannelKey(const QString& key)
{
    // If the lookup gives null, the axis is unbound and hidden.
    setChannelSetup(analyzeSetupModel->getSetup(key));
}

QString ComparePlotAxis::channelKey() const
{
    // With no setup bound, the key last read from XML is returned, so a key whose setup was not
    // found survives reading and writing the settings.
    return channelSetup ? channelSetup->key : storedChannelKey;
}

void ComparePlotAxis::readXml(const QDomElement& element)
{
    storedChannelKey = element.attribute(QStringLiteral("channelKey"));
    {
        // Binding emits a save request, which would come before the tick count, grid and bin count
        // below are read. The blocker holds back outgoing signals; the axis itself is still
        // updated.
        const QSignalBlocker blocker(this);
        setChannelKey(storedChannelKey);
    }
    bool ok = false;
    const int ticks = comparePlotAxisIntAttribute(element, QStringLiteral("tickCount"), &ok);
    // An absent, unreadable or non-positive count keeps the present hint. Larger values are
    // limited in setTickCount, so 500 becomes 100.
    if (ok && ticks > 0)
        setTickCount(ticks);
    const int grid = comparePlotAxisIntAttribute(element, QStringLiteral("showGrid"), &ok);
    showGrid = ok && grid != 0;
    const int bins = comparePlotAxisIntAttribute(element, QStringLiteral("binCount"), &ok);
    // An absent value gives 1, not the 100 a new axis starts with; a stored 0 gives 1 and 500
    // gives 200.
    binCount = ok ? std::clamp(bins, 1, MaxBinCount) : 1;
    // Binding the channel above applied the grid with the previous wish, so it is applied again.
    updateGridVisibility();
}

void ComparePlotAxis::writeXml(QDomElement& element) const
{
    element.setAttribute(QStringLiteral("channelKey"), channelKey());
    element.setAttribute(QStringLiteral("tickCount"), numberTicker->tickCount());
    element.setAttribute(QStringLiteral("showGrid"), showGrid ? 1 : 0);
    element.setAttribute(QStringLiteral("binCount"), binCount);
}

void ComparePlotAxis::applyTicker()
{
    if (!channelSetup || !axis)
        return;
    if (channelSetup->unitType == QuantityClockTime) {
        axis->setTicker(dateTimeTicker);
        return;
    }
    axis->setTicker(numberTicker);
    const int decimals = channelSetup->decimals;
    // The sign of decimals picks the notation: 2 means fixed-point with two decimals, -3 means the
    // exponent format with precision 3.
    if (decimals >= 0) {
        axis->setNumberFormat(QStringLiteral("f"));
        axis->setNumberPrecision(decimals);
    } else {
        axis->setNumberFormat(QStringLiteral("ebc"));
        axis->setNumberPrecision(-decimals);
    }
}

bool ComparePlotAxis::hasOwnTicker()
{
    if (!axis)
        return false;
    const QSharedPointer<QCPAxisTicker> current = axis->ticker();
    // The time and date-time tickers, or a ticker set from elsewhere, give false.
    return current == numberTicker || current == fixedTicker;
}

void ComparePlotAxis::slot_channelSetupChanged()
{
    if (channelSetup && axis) {
        applyTicker();
        axis->setLabel(channelSetup->getDisplayNameWithUnit());
        axis->setTickLabelPadding(5);
        const double limits[4]
            = {channelSetup->alarmHigh, channelSetup->warningHigh, channelSetup->warningLow, channelSetup->alarmLow};
        const Unit* unit = channelSetup->unit;
        for (int i = 0; i < 4; ++i) {
            if (!limitLines[i])
                continue;
            // A NaN or infinite limit counts as not set and hides its line.
            const bool shown = std::isfinite(limits[i]);
            limitLines[i]->setVisible(shown);
            if (shown)
                placeLine(limitLines[i], unit ? unit->fromSI(limits[i]) : limits[i]);
        }
    } else {
        for (QCPItemLine* line : limitLines)
            if (line)
                line->setVisible(false);
    }
    emit signal_channelSetupChanged();
    // Queued, so several changes in a row end in one replot.
    if (plot)
        plot->replot(QCustomPlot::rpQueuedReplot);
}

void ComparePlotAxis::setRange(double min, double max, bool fromZero)
{
    if (!channelSetup || !axis)
        return;
    QCPRange range = channelSetup->getAxisRange(min, max);
    // Replaced after the setup has worked out the range, so the upper end stays as the setup chose
    // it.
    if (fromZero)
        range.lower = 0;
    axis->setRange(range);
}

void ComparePlotAxis::setTickCount(int count)
{
    count = std::clamp(count, 1, MaxTickCount);
    // The tickers share one hint, so it still holds when applyTicker switches between them.
    numberTicker->setTickCount(count);
    timeTicker->setTickCount(count);
    dateTimeTicker->setTickCount(count);
    fixedTicker->setTickCount(count);
}

void ComparePlotAxis::updateGridVisibility()
{
    // The wish is kept while no setup is bound and takes effect again with the next one.
    if (axis)
        axis->grid()->setVisible(channelSetup && showGrid);
}

void ComparePlotAxis::setShowGrid(bool show)
{
    showGrid = show;
    updateGridVisibility();
}

void ComparePlotAxis::toggleGrid()
{
    setShowGrid(!showGrid);
    emit signal_requestSettingsSave();
}

void ComparePlotAxis::editTickCountHint()
{
    bool ok = false;
    const int count = QInputDialog::getInt(plot, tr("Enter tick count hint"), tr("Tick count hint"),
                                           numberTicker->tickCount(), 1, MaxTickCount, 1, &ok);
    if (!ok)
        return;
    setTickCount(count);
    emit signal_requestSettingsSave();
}

void ComparePlotAxis::editBinCount()
{
    bool ok = false;
    const int count
        = QInputDialog::getInt(plot, tr("Enter bin count"), tr("Bin count"), binCount, 1, MaxBinCount, 1, &ok);
    if (!ok)
        return;
    // The dialog already limits the value to 1..MaxBinCount, so it is stored without clamping.
    binCount = count;
    emit signal_requestSettingsSave();
}

void ComparePlotAxis::editChannelSetup()
{
    if (!channelSetup)
        return;
    // The channel-setup dialog is installed by the shared dialogs; without it nothing opens.
    if (!ChannelSetupModel::setupEditor().isSet()) {
        qDebug() << Q_FUNC_INFO << "No channel setup editor in this build";
        return;
    }
    ChannelSetupModel::setupEditor()(channelSetup, false, true);
}

void ComparePlotAxis::setNormalStyle()
{
    setAxisColor(AppColors::windowTextColor);
}

void ComparePlotAxis::setAttentionStyle()
{
    // The theme's alert red.
    setAxisColor(AppColors::darkTheme ? AppColors::brightRed : AppColors::darkRed);
}

void ComparePlotAxis::setAxisColor(const QColor& color)
{
    if (axis)
        styleAxis(axis, color);
}
