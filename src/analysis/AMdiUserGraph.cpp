/*
 * Draws the loaded runs in a plot with one bottom axis and four value axes, each of which can
 * carry a freely chosen channel. Attaching runs builds the plot, then applies the pending setup,
 * then finishes. Scaling merges the ranges of the shown runs axis by axis and only afterwards
 * couples the axes as the sync mode asks. The context menu changes the channels on the axes.
 * Several methods return early while there is no plot, so they may be called before one exists.
 */
#include "analysis/AMdiUserGraph.h"

#include "analysis/AMdiUserGraphItem.h"
#include "analysis/AnalyzeWidget.h"
#include "analysis/ComparePlot.h"
#include "analysis/ComparePlotAxis.h"
#include "analysis/LoadedRunListModel.h"
#include "app/MySettings.h"
#include "channels/ChannelSetup.h"
#include "widgets/menu/MyMenu.h"

#include <QDomDocument>
#include <cmath>
#include <limits>
#include <qcustomplot.h>

namespace userGraph {

const QString watermarkAllPlotsKey = QStringLiteral("UserSetting/checkBox_branding_applyWatermarkToAllPlots");

// The bottom axis is left out, so the common range set in rescale never reaches it.
constexpr PlotAxis valueAxes[4]
    = {PlotAxis::LeftInner, PlotAxis::RightInner, PlotAxis::LeftOuter, PlotAxis::RightOuter};

} // namespace userGraph

AMdiUserGraph::AMdiUserGraph(AbstractMdi* mdi)
    : AbstractAMdiGraph(mdi)
{ }

AMdiUserGraph::~AMdiUserGraph() = default;

QList<AMdiUserGraphItem*> AMdiUserGraph::getItems() const
{
    QList<AMdiUserGraphItem*> list;
    for (AbstractAMdiGraphItem* item : graphItems)
        list << static_cast<AMdiUserGraphItem*>(item);
    return list;
}

AbstractAMdiGraphItem* AMdiUserGraph::createItem(RunData* run)
{
    return new AMdiUserGraphItem(run, plot, this);
}

void AMdiUserGraph::attachRuns(LoadedRunListModel* loadedRuns, QItemSelectionModel* selection)
{
    buildPlot(loadedRuns, selection);
    applyPendingSetup();
    finishAttach(loadedRuns);
}

QStringList AMdiUserGraph::displayedChannelKeys()
{
    QStringList keys;
    if (!plot)
        return keys;
    for (int a = 0; a < 5; ++a)
        keys << axis(PlotAxis(a)).channelKey();
    // Empty keys and repeats drop out, so two axes with the same channel yield one key, at the
    // place of the first axis.
    keys.removeAll(QString());
    keys.removeDuplicates();
    return keys;
}

void AMdiUserGraph::loadWidgetSetup(const QDomElement& setup)
{
    readGraphSetup(setup);
}

void AMdiUserGraph::saveWidgetSetup(QDomElement& setup)
{
    writeGraphSetup(setup);
}

void AMdiUserGraph::updateAxesStyle()
{
    if (!plot)
        return;
    const QList<AMdiUserGraphItem*> items = getItems();
    for (int a = 0; a < 5; ++a) {
        // Starts from the attention style and goes back to normal once one run has the axis's
        // channel. Without runs, all five axes keep the attention style.
        axis(PlotAxis(a)).setAttentionStyle();
        for (AMdiUserGraphItem* item : items) {
            if (item->hasChannel(a)) {
                axis(PlotAxis(a)).setNormalStyle();
                break;
            }
        }
    }
    plot->replot(QCustomPlot::rpQueuedReplot);
}

// The order matters: each axis first gets its own range, then the tickers are applied, and only
// then does the sync read those results. Layout and redraw come last.
void AMdiUserGraph::rescale()
{
    if (!plot)
        return;
    const QList<AMdiUserGraphItem*> items = getItems();
    if (items.isEmpty() || !model) {
        plot->arrangeTextItems();
        plot->replot(QCustomPlot::rpQueuedReplot);
        return;
    }
    const double inf = std::numeric_limits<double>::infinity();
    for (int a = 0; a < 5; ++a) {
        const bool bottom = a == int(PlotAxis::Bottom);
        // The bottom axis has no field of its own in the run list, so -1 is a filler that is never
        // passed on; the visibility of the whole run decides there.
        const int field = bottom ? -1 : int(LoadedRunListModel::loadedRunListFieldFromPlotAxis(PlotAxis(a)));
        double low = inf, high = -inf;
        for (int r = 0; r < items.size(); ++r) {
            // The loop index serves both as item index and as model row, so the items must stand
            // in the order of the model's rows.
            if (bottom ? !model->isRunVisible(r) : !model->isCellShown(r, field))
                continue;
            const double* range = items[r]->ranges[a];
            // A NaN bound adds nothing. Shown runs with 10 to 50 and 20 to 80 give 10 to 80; if
            // none contributes, setRange receives +infinity and -infinity.
            if (!std::isnan(range[0]))
                low = std::min(low, range[0]);
            if (!std::isnan(range[1]))
                high = std::max(high, range[1]);
        }
        axis(PlotAxis(a)).setRange(low, high, false);
    }
    axis(PlotAxis::LeftInner).applyTicker();
    axis(PlotAxis::RightInner).applyTicker();

    if (axisSync == 1) {
        AbstractPlotAxis::syncTicks(axis(PlotAxis::LeftInner), axis(PlotAxis::RightInner));
    } else if (axisSync == 2) {
        // Collects the widest span and the highest tick count of the visible value axes, then
        // gives them to all four. Axes with 0 to 100 and 5 ticks and -20 to 60 and 7 ticks both
        // end at -20 to 100 with 7.
        double low = inf, high = -inf;
        int ticks = 0;
        for (PlotAxis a : userGraph::valueAxes) {
            QCPAxis* plotAxis = axis(a).getAxis();
            if (!plotAxis || !plotAxis->visible())
                continue;
            low = std::min(low, plotAxis->range().lower);
            high = std::max(high, plotAxis->range().upper);
            ticks = std::max(ticks, axis(a).tickCount());
        }
        // With no visible value axis the bounds are still infinite, and the ranges stay as they
        // were.
        if (std::isfinite(low) && std::isfinite(high)) {
            for (PlotAxis a : userGraph::valueAxes) {
                if (QCPAxis* plotAxis = axis(a).getAxis())
                    plotAxis->setRange(low, high);
                axis(a).setTickCount(ticks);
            }
        }
    }
    plot->arrangeTextItems();
    plot->replot(QCustomPlot::rpQueuedReplot);
}

void AMdiUserGraph::slot_brandingChanged(EnhancedPixmap pixmap)
{
    if (!plot)
        return;
    // Read at each change: the settings page writes the check box's state there.
    const bool allPlots = MySettings::instance().value(userGraph::watermarkAllPlotsKey, false).toBool();
    // With the setting off or absent the plot is still called, but with a default-built pixmap
    // instead of the given one.
    plot->slot_setEnhancedBackground(allPlots ? pixmap : EnhancedPixmap());
}

MyMenu* AMdiUserGraph::buildContextMenu(const QPoint& pos)
{
    auto* menu = new MyMenu(this);
    // Needs a plot and an axis at this position, as the entries below are built from that axis.
    ComparePlotAxis* clicked = plot->plotAxisAt(pos);
    ComparePlotAxis* outer = nullptr;
    // A click on an inner axis also offers the entries of the outer axis on the same side. A click
    // on any other axis gives one group.
    if (clicked == &axis(PlotAxis::LeftInner))
        outer = &axis(PlotAxis::LeftOuter);
    else if (clicked == &axis(PlotAxis::RightInner))
        outer = &axis(PlotAxis::RightOuter);
    const bool clickedBottom = clicked == &axis(PlotAxis::Bottom);

    // One axis's channel entries: configure and hide, choose, tick count and grid.
    auto addAxisGroup = [this, menu](ComparePlotAxis* target) {
        const QString prefix = target->menuSymbol;
        if (ChannelSetup* setup = target->getChannelSetup()) {
            menu->addAction(QIcon::fromTheme("preferences-desktop"),
                            prefix + tr("Configure channel: ") + setup->getDisplayNameWithUnit(), target,
                            &ComparePlotAxis::editChannelSetup);
            // The target is captured as a pointer copy, because the action runs after this method
            // and its local variables are gone.
            menu->addAction(QIcon::fromTheme("list-remove"), prefix + tr("Hide channel"), this,
                            [target] { target->setChannelSetup(nullptr); });
        }
        menu->addAction(QIcon::fromTheme("list-add"), prefix + tr("Choose channel"), this,
                        [this, target] { chooseChannel(*target); });
        // Tick and grid entries make sense only with a channel, so an empty axis offers just the
        // choice of one.
        if (target->getChannelSetup())
            addTickAndGridActions(menu, target, false);
    };
    addAxisGroup(clicked);
    if (outer) {
        menu->addSeparator();
        addAxisGroup(outer);
    }
    if (clickedBottom) {
        QMenu* quick = menu->addMenu(QIcon::fromTheme("list-add"), clicked->menuSymbol + tr("Quick choose channel"));
        quick->setFont(menu->font());
        // The position in this array is the kind handed to masterVectorSetup, so the names must
        // keep this order.
        const QString names[3] = {tr("Engine speed"), tr("Road speed"), tr("Time")};
        for (int kind = 0; kind < 3; ++kind) {
            quick->addAction(names[kind], this, [this, kind] {
                axis(PlotAxis::Bottom).setChannelSetup(AnalyzeWidget::masterVectorSetup(kind));
            });
        }
    }
    menu->addSeparator();
    addSaveImageAction(menu);
    menu->addSeparator();
    // The texts follow the axisSync values that rescale tests: 1 aligns the inner ticks, 2 puts
    // all value axes on one scale.
    addMenuTail(menu, pos, {tr("none"), tr("align inner ticks"), tr("sync all scales")});
    return menu;
}
