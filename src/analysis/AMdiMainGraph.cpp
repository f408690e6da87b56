/*
 * Scales and labels the plot in which the power and torque curves of the loaded runs are compared.
 * attachRuns builds the plot and binds the inner and bottom axes to their channel setups;
 * createItem supplies the item that holds one run's curves. The items work out their own ranges,
 * and rescale merges those of the shown ones into the axis limits, so it has to run after the
 * items have been updated. An item's position in graphItems is used as its row in the model, and
 * both must therefore keep the same order.
 */
#include "analysis/AMdiMainGraph.h"

#include "analysis/AMdiMainGraphItem.h"
#include "analysis/AnalyzeWidget.h"
#include "analysis/ComparePlot.h"
#include "analysis/ComparePlotAxis.h"
#include "analysis/LoadedRunListField.h"
#include "analysis/LoadedRunListModel.h"
#include "channels/ChannelSetup.h"
#include "channels/ChannelSetupModel.h"
#include "channels/ChannelSetupTables.h"
#include "channels/Channels.h"
#include "channels/RunChannel.h"
#include "widgets/menu/MyMenu.h"

#include <QDomDocument>
#include <cmath>
#include <limits>
#include <qcustomplot.h>

namespace mainGraph {

const QString powerSetupKey = QStringLiteral("mainCompareGraph_power");
const QString torqueSetupKey = QStringLiteral("mainCompareGraph_torque");
const QString engineSpeedSetupKey = QStringLiteral("mainCompareGraph_engineSpeed");

// The ANALYZE tab's compare-graph setup of that key (made there at start-up).
ChannelSetup* compareSetupByKey(const QString& key)
{
    return analyzeSetupModel->getSetup(key);
}

// Same order as the names in buildContextMenu, which picks a key by the position of the chosen
// name.
const char* const masterSetupKeys[3]
    = {"mainCompareGraph_engineSpeed", "mainCompareGraph_dynoSpeed", "mainCompareGraph_time"};

} // namespace mainGraph

AMdiMainGraph::AMdiMainGraph(AbstractMdi* mdi)
    : AbstractAMdiGraph(mdi)
{ }

AMdiMainGraph::~AMdiMainGraph() = default;

QList<AMdiMainGraphItem*> AMdiMainGraph::getItems() const
{
    // The static casts here and in rescale rely on graphItems holding nothing but what createItem
    // makes.
    QList<AMdiMainGraphItem*> list;
    for (AbstractAMdiGraphItem* item : graphItems)
        list << static_cast<AMdiMainGraphItem*>(item);
    return list;
}

AbstractAMdiGraphItem* AMdiMainGraph::createItem(RunData* run)
{
    return new AMdiMainGraphItem(run, plot, this);
}

void AMdiMainGraph::attachRuns(LoadedRunListModel* loadedRuns, QItemSelectionModel* selection)
{
    // The axes exist only after buildPlot. The default channels are set before the pending setup
    // is applied, so that a stored choice can replace them and not the reverse.
    buildPlot(loadedRuns, selection);
    axis(PlotAxis::RightInner).setChannelSetup(mainGraph::compareSetupByKey(mainGraph::powerSetupKey));
    axis(PlotAxis::LeftInner).setChannelSetup(mainGraph::compareSetupByKey(mainGraph::torqueSetupKey));
    axis(PlotAxis::Bottom).setChannelSetup(mainGraph::compareSetupByKey(mainGraph::engineSpeedSetupKey));
    applyPendingSetup();
    finishAttach(loadedRuns);

    // The attention style marks an axis without data. An item's updateCurveData turns these three
    // back to normal as soon as its run has the master channel.
    axis(PlotAxis::RightInner).setAttentionStyle();
    axis(PlotAxis::LeftInner).setAttentionStyle();
    axis(PlotAxis::Bottom).setAttentionStyle();
}

QStringList AMdiMainGraph::displayedChannelKeys()
{
    QStringList keys;
    if (!plot || !model)
        return keys;
    // The bottom axis holds a compare-graph setup, whose key is translated into that of the run
    // channel behind it.
    keys << AnalyzeWidget::compareGraphVectorKey(axis(PlotAxis::Bottom).channelKey());
    auto builtInKey = [](int id) {
        const RunChannel* channel = channels.getChannel(ChannelId(id), 0);
        return channel ? channel->getVectorKey(-1, QString(), -1) : QString();
    };
    if (model->isColumnVisible(int(LoadedRunListField::EnginePower)))
        keys << builtInKey(50);
    if (model->isColumnVisible(int(LoadedRunListField::WheelPower)))
        keys << builtInKey(28);
    if (model->isColumnVisible(int(LoadedRunListField::EngineTorque)))
        keys << builtInKey(52);
    keys << axis(PlotAxis::LeftOuter).channelKey() << axis(PlotAxis::RightOuter).channelKey();
    // Removes the empty key left by a built-in channel that does not exist, and lists a key once
    // even if it is both a table column and an outer axis.
    keys.removeAll(QString());
    keys.removeDuplicates();
    return keys;
}

void AMdiMainGraph::loadWidgetSetup(const QDomElement& setup)
{
    showPeakLabels = setupInt(setup, "showPeakLabels", 0) != 0;
    readGraphSetup(setup);
}

void AMdiMainGraph::relinkFixedAxes()
{
    // The bottom axis is left out because its channel is a choice from the menu, which a relink to
    // a fixed key would undo.
    axis(PlotAxis::RightInner).setChannelSetup(mainGraph::compareSetupByKey(mainGraph::powerSetupKey));
    axis(PlotAxis::LeftInner).setChannelSetup(mainGraph::compareSetupByKey(mainGraph::torqueSetupKey));
}

void AMdiMainGraph::saveWidgetSetup(QDomElement& setup)
{
    setup.setAttribute("showPeakLabels", showPeakLabels ? 1 : 0);
    writeGraphSetup(setup);
}

void AMdiMainGraph::updateItemFonts()
{
    for (AMdiMainGraphItem* item : getItems())
        item->updatePeakLabelFonts();
}

void AMdiMainGraph::updateOuterAxesStyle()
{
    if (!plot)
        return;
    // 4 and 5 are the item's curve indices for the outer axes; rescale uses the same pairs.
    const struct
    {
        PlotAxis axis;
        int curve;
    } outer[2] = {{PlotAxis::LeftOuter, 4}, {PlotAxis::RightOuter, 5}};
    for (const auto& o : outer) {
        // Starts from the attention style and goes back to normal at the first run that has the
        // channel, so one such run is enough.
        axis(o.axis).setAttentionStyle();
        for (AbstractAMdiGraphItem* item : std::as_const(graphItems)) {
            if (item->hasChannel(o.curve)) {
                axis(o.axis).setNormalStyle();
                break;
            }
        }
    }
    plot->replot(QCustomPlot::rpQueuedReplot);
}

void AMdiMainGraph::rescale()
{
    if (!plot)
        return;
    // With no runs the axis ranges stay as they were; only the texts are arranged again.
    if (graphItems.isEmpty() || !model) {
        plot->arrangeTextItems();
        plot->replot(QCustomPlot::rpQueuedReplot);
        return;
    }
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        PlotAxis axis;
        int field, curve;
    } outer[2] = {{PlotAxis::LeftOuter, int(LoadedRunListField::LeftOuterAxis), 4},
                  {PlotAxis::RightOuter, int(LoadedRunListField::RightOuterAxis), 5}};
    for (const auto& o : outer) {
        // The inverted start lets the first real value replace both bounds. Runs of 10 to 50 and
        // 20 to 80 give 10 to 80; if no cell is shown, setRange receives the infinities.
        double low = inf, high = -inf;
        for (int r = 0; r < graphItems.size(); ++r) {
            if (!model->isCellShown(r, o.field))
                continue;
            const double* range = static_cast<AMdiMainGraphItem*>(graphItems[r])->curveRange[o.curve];
            // NaN stands for a curve without a range and must not enter the comparison.
            if (!std::isnan(range[0]))
                low = std::min(low, range[0]);
            if (!std::isnan(range[1]))
                high = std::max(high, range[1]);
        }
        axis(o.axis).setRange(low, high, false);
    }

    double xMin = inf, xMax = -inf, torqueMax = -inf, powerMax = -inf;
    auto raise = [](double& target, double value) {
        if (!std::isnan(value))
            target = std::max(target, value);
    };
    for (int r = 0; r < graphItems.size(); ++r) {
        const auto* item = static_cast<const AMdiMainGraphItem*>(graphItems[r]);
        // The master extent depends on the run being visible, not on single cells, so hiding one
        // curve does not shift the bottom axis.
        if (model->isRunVisible(r)) {
            xMin = std::min(xMin, item->masterMin);
            xMax = std::max(xMax, item->masterMax);
        }
        if (model->isCellShown(r, int(LoadedRunListField::EngineTorque)))
            raise(torqueMax, item->torqueRange[1]);
        // Each run adds one power peak at most, the first shown of engine, wheel and loss power.
        // With 150 at the engine and 120 at the wheel it adds 150, and 120 once the engine power
        // cell is hidden.
        if (model->isCellShown(r, int(LoadedRunListField::EnginePower)))
            raise(powerMax, item->enginePowerRange[1]);
        else if (model->isCellShown(r, int(LoadedRunListField::WheelPower)))
            raise(powerMax, item->wheelPowerRange[1]);
        else if (model->isCellShown(r, int(LoadedRunListField::LossPower)))
            raise(powerMax, item->lossPowerRange[1]);
    }
    axis(PlotAxis::Bottom).setRange(xMin, xMax, false);
    axis(PlotAxis::RightInner).setRange(0.0, powerMax, true);
    axis(PlotAxis::LeftInner).setRange(0.0, torqueMax, true);
    // The tickers are applied before the synchronisation, which works on the tick counts they lead
    // to.
    axis(PlotAxis::RightInner).applyTicker();
    axis(PlotAxis::LeftInner).applyTicker();

    ComparePlotAxis& power = axis(PlotAxis::RightInner);
    ComparePlotAxis& torque = axis(PlotAxis::LeftInner);
    // Mode 1 matches the ticks of the two axes, mode 2 gives them one common scale, and other
    // values leave them independent.
    if (axisSync == 1) {
        AbstractPlotAxis::syncTicks(power, torque);
    } else if (axisSync == 2) {
        // Both axes take the larger upper limit and the larger tick count: power up to 150 and
        // torque up to 400 both run from 0 to 400, so equal numbers lie at equal heights.
        const double upper = std::max(power.getAxis()->range().upper, torque.getAxis()->range().upper);
        power.getAxis()->setRange(0.0, upper);
        torque.getAxis()->setRange(0.0, upper);
        const int ticks = std::max(power.tickCount(), torque.tickCount());
        power.setTickCount(ticks);
        torque.setTickCount(ticks);
    }
    plot->arrangeTextItems();
    plot->replot(QCustomPlot::rpQueuedReplot);
}

// Builds the menu for the axis at pos and, for an inner axis, a second section for the outer axis
// on the same side. It relies on plotAxisAt finding an axis for the position. The menu is a child
// of this widget.
MyMenu* AMdiMainGraph::buildContextMenu(const QPoint& pos)
{
    auto* menu = new MyMenu(this);
    ComparePlotAxis* clicked = plot->plotAxisAt(pos);
    ComparePlotAxis* outer = nullptr;
    if (clicked == &axis(PlotAxis::LeftInner))
        outer = &axis(PlotAxis::LeftOuter);
    else if (clicked == &axis(PlotAxis::RightInner))
        outer = &axis(PlotAxis::RightOuter);
    const bool clickedBottom = clicked == &axis(PlotAxis::Bottom);

    const QString prefix = clicked->menuSymbol;
    ChannelSetup* clickedSetup = clicked->getChannelSetup();
    menu->addAction(QIcon::fromTheme("preferences-desktop"),
                    prefix + tr("Configure channel: ")
                        + (clickedSetup ? clickedSetup->getDisplayNameWithUnit() : QString()),
                    clicked, &ComparePlotAxis::editChannelSetup);
    if (clickedBottom) {
        QMenu* choose = menu->addMenu(QIcon::fromTheme("list-add"), prefix + tr("Choose channel"));
        choose->setFont(menu->font());
        const QString names[3] = {tr("Engine speed"), tr("Road speed"), tr("Time")};
        for (int kind = 0; kind < 3; ++kind) {
            // The action runs long after the loop has ended, so kind is captured by value.
            choose->addAction(names[kind], this, [this, kind] {
                axis(PlotAxis::Bottom)
                    .setChannelSetup(
                        mainGraph::compareSetupByKey(QString::fromLatin1(mainGraph::masterSetupKeys[kind])));
            });
        }
    }
    addTickAndGridActions(menu, clicked, !clickedBottom);
    menu->addSeparator();
    if (outer) {
        menu->addSeparator();
        if (ChannelSetup* setup = outer->getChannelSetup()) {
            menu->addAction(QIcon::fromTheme("preferences-desktop"),
                            outer->menuSymbol + tr("Configure channel: ") + setup->getDisplayNameWithUnit(), outer,
                            &ComparePlotAxis::editChannelSetup);
            // An axis without a setup has no curve: updateCurveData then finds no channel for it
            // and clears the curve's source.
            menu->addAction(QIcon::fromTheme("list-remove"), outer->menuSymbol + tr("Hide channel"), this,
                            [outer] { outer->setChannelSetup(nullptr); });
        }
        menu->addAction(QIcon::fromTheme("list-add"), outer->menuSymbol + tr("Choose channel"), this,
                        [this, outer] { chooseChannel(*outer); });
        // Ticks and grid of an outer axis are offered only while it carries a channel.
        if (outer->getChannelSetup())
            addTickAndGridActions(menu, outer, false);
    }
    menu->addSeparator();
    menu->addAction(showPeakLabels ? tr("Hide peak labels") : tr("Show peak labels"), this, [this] {
        showPeakLabels = !showPeakLabels;
        slot_updateCurvesVisibility();
        // The flag is part of the stored widget setup, so switching it asks for a save.
        emit signal_requestSetupSave();
    });
    addSaveImageAction(menu);
    menu->addSeparator();
    // The order of these texts matches the modes that rescale tests: position 1 aligns the ticks,
    // position 2 shares the scale.
    addMenuTail(menu, pos, {tr("none"), tr("align power and torque ticks"), tr("sync power and torque scale")});
    return menu;
}
