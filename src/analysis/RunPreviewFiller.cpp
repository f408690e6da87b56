/*
 * Draws a run's stored power, torque and master curves into a pop-up. fill loads the preview,
 * looks up one setup per curve and passes each raw curve through a short-lived VectorChannel,
 * whose values then go to the plot that plotOf finds or makes. Every check that can fail comes
 * before plotOf, so a false return leaves the pop-up as it was.
 */
#include "analysis/RunPreviewFiller.h"

#include "analysis/AnalyzeWidget.h"
#include "analysis/VectorScatterPlot.h"
#include "channels/ChannelSetup.h"
#include "channels/ChannelSetupModel.h"
#include "channels/ChannelSetupTables.h"
#include "runs/RunData.h"
#include "runs/RunFieldCatalogue.h"
#include "runs/VectorChannel.h"

#include <QVBoxLayout>
#include <QWidget>

#include <cmath>
#include <memory>

VectorScatterPlot* RunPreviewFiller::plotOf(QWidget* popup)
{
    if (!popup)
        return nullptr;
    // The plot is a direct child of the pop-up, so a later call finds it here and no second one is
    // made.
    if (auto* plot = popup->findChild<VectorScatterPlot*>(QString(), Qt::FindDirectChildrenOnly))
        return plot;
    // A widget takes one layout only, so a pop-up without a plot must not have a layout of its own
    // yet.
    auto* layout = new QVBoxLayout(popup);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* plot = new VectorScatterPlot(popup);
    layout->addWidget(plot);
    return plot;
}

bool RunPreviewFiller::fill(const AnalyzeWidget* tab, RunData* run, QWidget* popup)
{
    if (!tab || !run || !popup)
        return false;
    run->loadPreviewData();
    const QList<double>& power = run->getPreviewPower();
    if (power.isEmpty())
        return false;
    ChannelSetup* powerSetup = analyzeSetupModel->getSetup(QStringLiteral("mainCompareGraph_power"));
    ChannelSetup* torqueSetup = analyzeSetupModel->getSetup(QStringLiteral("mainCompareGraph_torque"));
    ChannelSetup* masterSetup = tab->masterChannelSetup(run->getPreviewMasterKind());
    if (!powerSetup || !torqueSetup || !masterSetup)
        return false;

    // The curves hold a fixed count of points over the selection, not samples
    // at the run's rate: that count over the selection's seconds is their rate,
    // so a setup's filter time means the same seconds as on the main graph.
    const double seconds = run->getRunInfo(RunField_selectionLength, qQNaN()).toDouble();
    // A missing field comes back as NaN and fails this test, as does a length of 0, which would
    // otherwise divide by zero. With 200 points over 8 s the rate is 25 points per second.
    const bool canFilter = std::isfinite(seconds) && seconds > 0;
    const double rate = canFilter ? double(power.size()) / seconds : 0.0;
    const auto channelOf = [&](ChannelSetup* setup, const QList<double>& raw) {
        auto channel = std::make_unique<VectorChannel>(setup, rate, nullptr);
        // Without a rate a filter time in seconds has no meaning in points, so the curve is shown
        // unfiltered.
        if (!canFilter && channel->setup)
            channel->setup->filter = 0.0;
        channel->getRawValuesForWrite() = raw;
        return channel;
    };
    const auto powerChannel = channelOf(powerSetup, power);
    const auto torqueChannel = channelOf(torqueSetup, run->getPreviewTorque());
    const auto masterChannel = channelOf(masterSetup, run->getPreviewMaster());
    const QList<double> master = masterChannel->getValues();

    VectorScatterPlot* plot = plotOf(popup);
    plot->setXAxisLabel(masterSetup->getDisplayNameWithUnit());
    plot->setCurveData(1, powerSetup->getDisplayNameWithUnit(), master, powerChannel->getValues());
    plot->setCurveData(0, torqueSetup->getDisplayNameWithUnit(), master, torqueChannel->getValues());
    // Only the lower ends go to zero; the upper ends stay as they are after the curves are set.
    plot->valueAxis(0)->setRangeLower(0.0);
    plot->valueAxis(1)->setRangeLower(0.0);
    plot->xAxis->ticker()->setTickCount(3);
    return true;
}
