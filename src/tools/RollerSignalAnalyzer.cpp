/*
 * Plots how evenly the pulses of a run's shaft sensors arrive. The constructor walks the device's
 * frequency inputs, and addInput turns each one that qualifies into two curves in the upper plot
 * and one in the lower. Inputs whose sensor type, roller or pulse count does not fit are skipped
 * without a message, so the plots can stay empty. Scaling comes last because it needs the finished
 * curves.
 */
#include "tools/RollerSignalAnalyzer.h"

#include "analysis/ComparePlot.h"
#include "dyno/DynoSettingId.h"
#include "lib/signal/RollingAverage.h"
#include "lib/ui/FreqInputIndex.h"
#include "runs/RunData.h"
#include "runs/recalculation/RunRawSeries.h"

#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace {

constexpr int signalEngineInput = 2;
constexpr int signalFifthInput = 5;
constexpr int signalInputCount = 6;

void signalPlotAxes(ComparePlot* plot, const QString& timeLabel, const QString& valueLabel)
{
    plot->xAxis->setLabel(timeLabel);
    plot->yAxis->setLabel(valueLabel);
    plot->yAxis->setVisible(true);
    plot->legend->setVisible(true);
}

// The points built in place and handed over whole: no zero-filled buffer first.
void signalSetData(QCPGraph* graph, const QList<double>& keys, const QList<double>& values)
{
    // The shorter list sets the count, so unequal lengths cannot read past an end.
    const qsizetype n = std::min(keys.size(), values.size());
    QVector<QCPGraphData> points;
    points.reserve(n);
    for (qsizetype k = 0; k < n; ++k)
        points.append(QCPGraphData(keys.at(k), values.at(k)));
    // The true flag says the points are already sorted by key, so the keys must come in ascending
    // order.
    graph->data()->set(points, true);
}

} // namespace

RollerSignalAnalyzer::RollerSignalAnalyzer(QWidget* parent, RunData* run)
    : QDialog(parent)
{
    setWindowTitle(tr("Speed Signal Analyzer"));
    resize(1000, 1000);
    frequencies = new ComparePlot(this);
    deviations = new ComparePlot(this);
    signalPlotAxes(frequencies, tr("time [s]"), tr("frequency [Hz]"));
    signalPlotAxes(deviations, tr("time [s]"), tr("frequency deviation [%]"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frequencies, 1);
    layout->addWidget(deviations, 1);

    if (run) {
        const int inputs = qBound(0, run->getDeviceProfile().frequencyInputs, signalInputCount);
        for (int i = 0; i < inputs; ++i)
            addInput(run, i);
    }

    frequencies->rescaleAxes();
    frequencies->replot();
    // Takes over the time range just computed above, so that both plots cover the same span.
    deviations->xAxis->setRange(frequencies->xAxis->range());
    deviations->yAxis->rescale();
    deviations->replot();
}

void RollerSignalAnalyzer::addInput(RunData* run, int i)
{
    // Only shaft speed sensors turn a pulse wheel.
    if (run->getDynoSetting(IdFreqInputSensor, i, 0).toInt() != 0)
        return;
    // The engine input belongs to no roller and gets -1; it and the fifth input are exempt from
    // the roller count check below.
    const int roller = i == signalEngineInput ? -1 : freqInputToIndex(uint8_t(i));
    if (i != signalEngineInput && i != signalFifthInput && roller >= run->getDeviceProfile().rollers)
        return;
    const int pulses = run->getDynoSetting(IdFreqInputSignalsPerRotation, i, 0).toInt();
    if (pulses <= 0)
        return;

    const RunRawSeries_t& series = run->getFreqInputRawSeries(i);
    const QList<double>& raw = series.values;
    // About one turn of the pulse wheel.
    QList<double> averaged = raw;
    // The window is the pulse count, which is why counts of zero or less were turned away above.
    // Averaging works on the copy, so raw stays available for comparison.
    rollingAverageInPlace(averaged, pulses);
    const double threshold
        = run->getDynoSetting(IdFreqInputMode, i, 0).toInt() != 0 ? PulseCountThresholdHz : PeriodThresholdHz;
    const qsizetype n = std::min(series.times.size(), raw.size());
    QVector<QCPGraphData> deviation;
    deviation.reserve(n);
    for (qsizetype k = 0; k < n; ++k) {
        const double r = raw.at(k);
        const double a = averaged.at(k);
        // Both must exceed the threshold, which also keeps the divisor above zero. With threshold
        // 10, raw 102 and averaged 100 give 2 %; raw 9 gives NaN, which leaves a gap in the curve.
        const bool usable = r > threshold && a > threshold;
        deviation.append(
            QCPGraphData(series.times.at(k), usable ? (r - a) / a * 100.0 : std::numeric_limits<double>::quiet_NaN()));
    }

    QString name;
    if (i == signalEngineInput)
        name = tr("Engine speed");
    else if (i == signalFifthInput)
        name = tr("Freq input 5");
    else
        name = tr("Freq input %1").arg(roller + 1);
    // Hues lie 60 degrees apart per input; the highest index, 5, gives 300 and 320, still inside
    // the 0 to 359 that fromHsv accepts.
    const QPen rawPen(QColor::fromHsv(60 * i, 255, 255));
    const QPen averagedPen(QColor::fromHsv(60 * i + 20, 255, 255));

    QCPGraph* rawGraph = frequencies->addGraph(frequencies->xAxis, frequencies->yAxis);
    rawGraph->setName(name + tr(" raw"));
    rawGraph->setPen(rawPen);
    signalSetData(rawGraph, series.times, raw);
    QCPGraph* averagedGraph = frequencies->addGraph(frequencies->xAxis, frequencies->yAxis);
    averagedGraph->setName(name + tr(" averaged"));
    averagedGraph->setPen(averagedPen);
    signalSetData(averagedGraph, series.times, averaged);
    QCPGraph* deviationGraph = deviations->addGraph(deviations->xAxis, deviations->yAxis);
    deviationGraph->setName(name);
    deviationGraph->setPen(rawPen);
    deviationGraph->data()->set(deviation, true);
}
