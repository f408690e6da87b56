/*
 * Holds one run's six curves in the main graph, together with a text and a circle at three of the
 * peaks. updateCurveData does the computing: it looks up the run's channels, hands the selected
 * samples to the curves, records the ranges that the graph's rescale reads and places the labels.
 * updateVisibility afterwards shows what the model allows, using the peakPresent mark left on each
 * label. Everything is addressed by curve index, so the tables of fields, axes and channels must
 * share one order. getYValuesForXValue reads the channels found by the last update, which must
 * therefore be repeated after an outer axis changes its channel.
 */
#include "analysis/AMdiMainGraphItem.h"

#include "analysis/AMdiMainGraph.h"
#include "analysis/AnalyzeWidget.h"
#include "analysis/ComparePlot.h"
#include "analysis/ComparePlotAxis.h"
#include "analysis/LoadedRunListField.h"
#include "analysis/LoadedRunListModel.h"
#include "analysis/PixelReducedCurve.h"
#include "channels/ChannelSetup.h"
#include "lib/Unit.h"
#include "runs/RunData.h"
#include "runs/VectorChannel.h"

#include <QDebug>
#include <cmath>
#include <limits>
#include <qcustomplot.h>

// This order defines the curve index: 0 to 2 are loss, wheel and engine power, 3 is torque, 4 and
// 5 are the outer axes. The graph also uses 4 and 5 as plain numbers.
const int AMdiMainGraphItem::curveFields[CurveCount]
    = {int(LoadedRunListField::LossPower),     int(LoadedRunListField::WheelPower),
       int(LoadedRunListField::EnginePower),   int(LoadedRunListField::EngineTorque),
       int(LoadedRunListField::LeftOuterAxis), int(LoadedRunListField::RightOuterAxis)};

namespace mainGraphItem {

constexpr int lossPowerChannel = 34;
constexpr int wheelPowerChannel = 28;
constexpr int enginePowerChannel = 50;
constexpr int engineTorqueChannel = 52;

// Value axis of each curve.
constexpr PlotAxis curveAxes[AMdiMainGraphItem::CurveCount]
    = {PlotAxis::RightInner, PlotAxis::RightInner, PlotAxis::RightInner,
       PlotAxis::LeftInner,  PlotAxis::LeftOuter,  PlotAxis::RightOuter};
// Peak label -> curve.
constexpr int labelCurves[3] = {2, 1, 3};

// Without a unit the factor is 1.0, which leaves the SI number unchanged.
double unitFactor(const VectorChannel* channel)
{
    if (!channel || !channel->setup || !channel->setup->unit)
        return 1.0;
    return channel->setup->unit->factor;
}

// A missing or non-numeric entry counts as 0.0, not as NaN, so the peak is still treated as a
// finite value.
double runInfoDouble(const RunData* run, RunListFieldId id)
{
    bool ok = false;
    const double value = run->getRunInfo(id, QVariant()).toDouble(&ok);
    return ok ? value : 0.0;
}

} // namespace mainGraphItem

AMdiMainGraphItem::AMdiMainGraphItem(RunData* run, ComparePlot* plot, AMdiMainGraph* graph)
    : AbstractAMdiGraphItem(run, plot, graph)
    , mainGraph(graph)
{
    QCPAxis* keyAxis = plot->plotAxis(PlotAxis::Bottom).getAxis();
    for (int k = 0; k < CurveCount; ++k) {
        // The curves must be added in index order, since the labels below and all later code find
        // them by position.
        addCurve(plot->plotAxis(mainGraphItem::curveAxes[k]).getAxis(), curveFields[k], true);
        for (auto& bound : curveRange[k])
            bound = 0.0;
    }
    for (int l = 0; l < 3; ++l) {
        // Text and circle share the axes of their curve, so the peak can be given in the plot's
        // own coordinates and follows zooming.
        QCPAxis* valueAxis = curves[mainGraphItem::labelCurves[l]]->valueAxis();
        labels[l] = new QCPItemText(plot);
        labels[l]->position->setType(QCPItemPosition::ptPlotCoords);
        labels[l]->position->setAxes(keyAxis, valueAxis);
        // The top edge sits at the peak, so the text hangs below it; the padding keeps it clear of
        // the circle.
        labels[l]->setPositionAlignment(Qt::AlignTop | Qt::AlignHCenter);
        labels[l]->setPadding(QMargins(0, 5, 0, 0));
        tracers[l] = new QCPItemTracer(plot);
        tracers[l]->position->setType(QCPItemPosition::ptPlotCoords);
        tracers[l]->position->setAxes(keyAxis, valueAxis);
        tracers[l]->setStyle(QCPItemTracer::tsCircle);
    }
    if (run)
        connect(run, &RunData::signal_updateMarkers, this, &AMdiMainGraphItem::slot_updateMarkers);
}

AMdiMainGraphItem::~AMdiMainGraphItem()
{
    // The plot owns its items and deletes them along with itself. They are removed here only if
    // the plot outlives this object.
    if (!plot)
        return;
    for (int l = 0; l < 3; ++l) {
        plot->removeItem(labels[l]);
        plot->removeItem(tracers[l]);
    }
}

// Looked up anew at each call, because the bottom axis can change its channel at any time. The
// result is null if there is no run or no plot, which callers use as their check for both.
VectorChannel* AMdiMainGraphItem::masterChannel() const
{
    if (!run || !plot)
        return nullptr;
    const QString key = AnalyzeWidget::compareGraphVectorKey(plot->plotAxis(PlotAxis::Bottom).channelKey());
    return run->findVectorChannelByKey(key);
}

void AMdiMainGraphItem::updateCurveData()
{
    if (!run || !plot)
        return;
    channels[0] = run->getVectorChannel(mainGraphItem::lossPowerChannel, 0);
    channels[1] = run->getVectorChannel(mainGraphItem::wheelPowerChannel, 0);
    channels[2] = run->getVectorChannel(mainGraphItem::enginePowerChannel, 0);
    channels[3] = run->getVectorChannel(mainGraphItem::engineTorqueChannel, 0);
    const PlotAxis outer[2] = {PlotAxis::LeftOuter, PlotAxis::RightOuter};
    for (int o = 0; o < 2; ++o) {
        ChannelSetup* setup = plot->plotAxis(outer[o]).getChannelSetup();
        channels[4 + o] = setup ? run->findVectorChannelByKey(setup->key) : nullptr;
    }

    VectorChannel* master = masterChannel();
    // Without master values there is nothing to plot against, so the curve sources and ranges stay
    // untouched.
    if (!master) {
        qDebug() << Q_FUNC_INFO << "invalid master channel";
        return;
    }
    // The curves draw from the channels' own lists, converted to the display unit sample by sample.
    const PixelReducedCurve::DisplayValues_t masterValues = displayValues(master);
    const QPair<int, int> range = run->getSelectionIndexRange();
    const int first = range.first;
    const int last = range.second;
    // The selection is inclusive: n samples give n points.
    const int count = last - first + 1;

    run->updatePreviewData();

    // Stays empty for a run without a time channel; the curves are still given their source.
    QList<double> t;
    if (VectorChannel* time = run->getTimeChannel())
        t = time->getRawValues();

    // The master's range takes infinities too (the bottom axis's extent).
    double masterRange[2];
    // Lives outside the loop because the requests keep pointers into it until valueRanges has run.
    PixelReducedCurve::DisplayValues_t values[CurveCount];
    QList<RangeRequest_t> requests{{&masterValues, masterRange, false}};
    for (int k = 0; k < CurveCount; ++k) {
        auto* curve = qobject_cast<PixelReducedCurve*>(curves[k]);
        if (!curve)
            continue;
        // Cleared before the checks, so that a curve whose channel has gone or whose selection is
        // empty does not keep its old samples.
        curve->clearSource();
        if (!channels[k] || count <= 0)
            continue;
        values[k] = displayValues(channels[k]);
        curve->setSource(t, masterValues, values[k], first, count);
        curve->setProperty("rundata", QVariant::fromValue(static_cast<RunData*>(run.data())));
        curve->setProperty("channelKey", channels[k]->setup ? channels[k]->setup->key : QString());
        // NaN means no range. Only the outer curves have theirs filled in below; the inner axes
        // are scaled by the peaks instead, so curves 0 to 3 keep NaN.
        curveRange[k][0] = curveRange[k][1] = std::numeric_limits<double>::quiet_NaN();
        if (k >= 4)
            requests.append({&values[k], curveRange[k]});
    }
    valueRanges(requests, first, last);
    masterMin = masterRange[0];
    masterMax = masterRange[1];

    // Peaks in SI; without the corrected power or torque channel there is
    // nothing to scale or format them with, so their ranges stay open.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The stored peaks are in SI, while the axes show display units: with a factor of 0.001 a
    // power of 100000 is placed at 100.
    const double torqueSi = mainGraphItem::runInfoDouble(run, RunField_measuredEngineTorque);
    const double powerSi = mainGraphItem::runInfoDouble(run, RunField_measuredEnginePower);
    const double wheelSi = mainGraphItem::runInfoDouble(run, RunField_measuredWheelPower);
    const double lossSi = mainGraphItem::runInfoDouble(run, RunField_peakLossPower);
    const double torque = channels[3] ? torqueSi * mainGraphItem::unitFactor(channels[3]) : nan;
    // All three power peaks are scaled by the engine power channel. If it is absent, none of them
    // has a value, even if the run has wheel power.
    const double power = channels[2] ? powerSi * mainGraphItem::unitFactor(channels[2]) : nan;
    const double wheel = channels[2] ? wheelSi * mainGraphItem::unitFactor(channels[2]) : nan;
    const double loss = channels[2] ? lossSi * mainGraphItem::unitFactor(channels[2]) : nan;

    auto peakPosition
        = [&](int index) { return index >= 0 && index < masterValues.size() ? masterValues[index] : 0.0; };
    // The peak indices count from the start of the whole run, not of the selection. An index
    // outside the list, such as -1, puts the peak at 0.0.
    const double powerAt = peakPosition(run->getPeakPowerIndex());
    const double wheelAt = peakPosition(run->getPeakWheelPowerIndex());
    const double torqueAt = peakPosition(run->getPeakTorqueIndex());

    torqueRange[0] = enginePowerRange[0] = wheelPowerRange[0] = lossPowerRange[0] = 0.0;
    torqueRange[1] = torque;
    enginePowerRange[1] = power;
    wheelPowerRange[1] = wheel;
    lossPowerRange[1] = loss;

    plot->plotAxis(PlotAxis::LeftInner).setNormalStyle();
    plot->plotAxis(PlotAxis::RightInner).setNormalStyle();
    plot->plotAxis(PlotAxis::Bottom).setNormalStyle();

    struct Peak
    {
        ChannelSetup* setup;
        double si, at, value;
    };
    // Same order as labelCurves: engine power, wheel power, torque. The wheel label needs two
    // channels, engine power for the scaling and wheel power for the text format.
    const Peak peaks[3] = {{channels[2] ? channels[2]->setup : nullptr, powerSi, powerAt, power},
                           {channels[2] && channels[1] ? channels[1]->setup : nullptr, wheelSi, wheelAt, wheel},
                           {channels[3] ? channels[3]->setup : nullptr, torqueSi, torqueAt, torque}};
    for (int l = 0; l < 3; ++l) {
        const bool present = peaks[l].setup && std::isfinite(peaks[l].value);
        // The text is formatted from the SI number, but the position needs the converted one;
        // mixing them up would put the label off its curve.
        labels[l]->setText(present ? peaks[l].setup->formatValueWithUnit(peaks[l].si) : QString());
        labels[l]->position->setCoords(peaks[l].at, present ? peaks[l].value : 0.0);
        tracers[l]->position->setCoords(peaks[l].at, present ? peaks[l].value : 0.0);
        // Remembered on the label because updateVisibility runs on its own later and cannot tell a
        // missing peak from one at 0.
        labels[l]->setProperty("peakPresent", present);
    }

    updatePeakLabelFonts();
    slot_updateMarkers();
}

QStringList AMdiMainGraphItem::getYValuesForXValue(double x)
{
    VectorChannel* master = masterChannel();
    if (!master) {
        qDebug() << Q_FUNC_INFO << "invalid master channel";
        return {};
    }
    // No separate check of the run is needed, since a master channel is found only if there is
    // one.
    const QPair<int, int> range = run->getSelectionIndexRange();
    const int match = segmentAt(master, range.first, range.second, x);
    if (match < 0)
        return {};
    QStringList texts;
    // Torque, left outer, engine power, right outer: the left axes and then the right ones, each
    // inner before outer. A caller has to assign the texts in this order, and an x outside the
    // data gives an empty list.
    for (int k : {3, 4, 2, 5})
        texts << valueText(channels[k], match);
    return texts;
}

void AMdiMainGraphItem::slot_updateMarkers()
{
    placeMarkers(true);
}

void AMdiMainGraphItem::updateVisibility(LoadedRunListModel* model, int row, bool showPeakLabels)
{
    for (int k = 0; k < CurveCount; ++k) {
        const bool visible = model->isCellShown(row, curveFields[k]);
        setCurveVisible(k, visible);
        // Finds the label belonging to this curve, if there is one; loss power and the outer
        // curves have none. A label needs a shown curve, the graph's switch and a present peak
        // together.
        for (int l = 0; l < 3; ++l) {
            if (mainGraphItem::labelCurves[l] != k)
                continue;
            const bool shown = visible && showPeakLabels && labels[l]->property("peakPresent").toBool();
            labels[l]->setVisible(shown);
            tracers[l]->setVisible(shown);
        }
    }
}

void AMdiMainGraphItem::applyVisibility(LoadedRunListModel* model, int row)
{
    // Adds the graph-wide label switch, which the caller of this override does not pass.
    updateVisibility(model, row, mainGraph->peakLabelsShown());
}

void AMdiMainGraphItem::curveColorChanged(int index, const QColor& color)
{
    // The curve index is searched among the labels, so a curve without a label changes nothing
    // here.
    for (int l = 0; l < 3; ++l) {
        if (mainGraphItem::labelCurves[l] == index)
            labels[l]->setColor(color);
    }
}

void AMdiMainGraphItem::updatePeakLabelFonts()
{
    for (int l = 0; l < 3; ++l) {
        // The labels take the font of their value axis's tick labels, so this has to run again
        // whenever that font changes.
        if (QCPAxis* axis = curves[mainGraphItem::labelCurves[l]]->valueAxis())
            labels[l]->setFont(axis->tickLabelFont());
    }
}
