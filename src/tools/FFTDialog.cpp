/*
 * Turns a selected stretch of a channel into an amplitude spectrum and plots it, with an optional
 * second curve for the effect of a simulated filter. Data passes through three stages:
 * rawAmplitudes from the constructor, smoothed from slot_smoothingChanged, and simulated from
 * slot_updateFilterSimulation. Each stage is built from the one before, so new smoothing also
 * renews the simulation, while a change of filter leaves the first two alone. The transform itself
 * runs once, in the constructor.
 */
#include "tools/FFTDialog.h"

#include "analysis/VectorScatterPlot.h"
#include "app/MySettings.h"
#include "channels/ChannelSetup.h"
#include "lib/fitting/Fft.h"
#include "lib/signal/RollingAverage.h"
#include "runs/VectorChannel.h"
#include "widgets/numbers/DelayedDoubleSpinBox.h"
#include "widgets/numbers/DelayedSlider.h"
#include "widgets/numbers/DelayedSpinBox.h"

#include <QCheckBox>
#include <QFormLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double fftNaN = std::numeric_limits<double>::quiet_NaN();

void fftLogAxis(QCPAxis* axis)
{
    axis->setScaleType(QCPAxis::stLogarithmic);
    axis->setTicker(QSharedPointer<QCPAxisTickerLog>(new QCPAxisTickerLog));
    // The plot base hides the grid and the sub ticks (which draw the sub-grid)
    // of an axis without a channel setup; these axes have none and show both.
    axis->setSubTicks(true);
    axis->grid()->setVisible(true);
    axis->grid()->setSubGridVisible(true);
}

// A log axis cannot show 0 or less: such points become gaps, so a constant
// channel draws nothing instead of points at minus infinity.
QList<double> fftDrawable(const QList<double>& values)
{
    QList<double> out = values;
    // The negated test also catches NaN, which stays a gap. The work is done on a copy, so the
    // dialog's own lists keep their zeros.
    for (double& v : out)
        if (!(v > 0.0))
            v = fftNaN;
    return out;
}

} // namespace

FFTDialog::FFTDialog(const QString& runName, VectorChannel* channel, int selectionStart, int selectionEnd,
                     double sampleRate, QWidget* parent, Opening opening)
    : QDialog(parent)
{
    // Both the channel and its setup may be null; the title then ends without a name.
    const QString channelName = channel && channel->setup ? channel->setup->getDisplayName() : QString();
    setWindowTitle(QStringLiteral("FFT : ") + runName + QStringLiteral(" : ") + channelName);
    resize(800, 600);

    spectrumPlot = new VectorScatterPlot(this);
    spectrumPlot->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    spectrumPlot->setXAxisLabel(tr("Frequency [Hz]"));
    for (QCPAxis* axis : {spectrumPlot->xAxis, spectrumPlot->valueAxis(0), spectrumPlot->valueAxis(1)})
        fftLogAxis(axis);
    spectrumPlot->valueAxis(1)->setVisible(false);

    MySettings& store = MySettings::instance();
    smoothing = new DelayedSlider(this);
    smoothing->setOrientation(Qt::Horizontal);
    smoothing->setObjectName(QStringLiteral("fftDialog/smoothing"));
    smoothing->setRange(1, 100);
    smoothing->setValue(1);
    simulate = new QCheckBox(this);
    filterFrequency = new DelayedDoubleSpinBox(this);
    filterFrequency->setObjectName(QStringLiteral("fftDialog/simulateFilterFrequency"));
    filterFrequency->setRange(0.1, 1000);
    filterFrequency->setDecimals(1);
    filterFrequency->setStepType(QAbstractSpinBox::AdaptiveDecimalStepType);
    // Set silently, so that the default does not count as a change by the user.
    filterFrequency->setValueSilently(100);
    filterCascades = new DelayedSpinBox(this);
    filterCascades->setObjectName(QStringLiteral("fftDialog/simulateFilterCascades"));
    filterCascades->setRange(1, 8);
    filterCascades->setValueSilently(8);
    filterCascades->setToolTip(tr("ANALYZE: 8\nCONTROL LOOP: 4"));

    auto* form = new QFormLayout(this);
    form->setContentsMargins(5, 5, 5, 5);
    form->setSpacing(5);
    form->addRow(spectrumPlot);
    form->addRow(tr("Smoothing samples"), smoothing);
    form->addRow(tr("Simulate filter"), simulate);
    form->addRow(tr("Simulation: filter frequency [Hz]"), filterFrequency);
    form->addRow(tr("Simulation: filter cascades"), filterCascades);

    connect(smoothing, &DelayedSlider::signal_delayedValueChanged, this, &FFTDialog::slot_smoothingChanged);
    // The check box acts at once, while the slider and the two number boxes wait for their delayed
    // signal, so that dragging or typing does not redraw at every step.
    connect(simulate, &QCheckBox::stateChanged, this, &FFTDialog::slot_updateFilterSimulation);
    connect(filterFrequency, &DelayedDoubleSpinBox::signal_delayedValueChanged, this,
            &FFTDialog::slot_updateFilterSimulation);
    connect(filterCascades, &DelayedSpinBox::signal_delayedValueChanged, this, &FFTDialog::slot_updateFilterSimulation);
    store.bindSlider(smoothing);
    store.bindDoubleSpinBox(filterFrequency);
    store.bindSpinBox(filterCascades);

    // The selection counts both ends, as the graphs do.
    QList<double> samples;
    if (channel) {
        const QList<double>& values = channel->getRawValues();
        // Clips the selection to the data. With 10 values and a selection of -3 to 20, first is 0,
        // last is 9 and mid takes all 10. An empty channel gives last = -1, and samples stays
        // empty.
        const qsizetype first = std::max<qsizetype>(0, selectionStart);
        const qsizetype last = std::min<qsizetype>(values.size() - 1, selectionEnd);
        if (last >= first)
            samples = values.mid(first, last - first + 1);
    }
    computeFft(&samples, &binFrequencies, &rawAmplitudes, sampleRate, true);
    // Gives smoothedAmplitudes() a valid content before the first smoothing has run.
    smoothed = rawAmplitudes;

    // The smoothing runs once the slider's delay has passed.
    emit smoothing->valueChanged(smoothing->value());
    // exec also provides the event loop that the slider's delay needs. With Opening::Prepare
    // nothing is plotted until the caller runs an event loop or calls slot_smoothingChanged
    // itself.
    if (opening == Opening::Run)
        exec();
}

void FFTDialog::slot_smoothingChanged(int samples)
{
    // The mean (0 Hz) bin has no place on a logarithmic axis.
    if (!binFrequencies.isEmpty()) {
        // The bin is blanked in the stored lists and not just in the plot, so from the first call
        // on frequencies() and amplitudes() begin with NaN. Doing it again on later calls changes
        // nothing.
        binFrequencies[0] = fftNaN;
        rawAmplitudes[0] = fftNaN;
    }
    // The average is always taken from rawAmplitudes, never from the last smoothed list, so moving
    // the slider back and forth does not add up smoothing.
    if (samples > 1)
        rollingAverage(rawAmplitudes, smoothed, samples);
    else
        smoothed = rawAmplitudes;
    spectrumPlot->setCurveData(0, tr("Amplitude"), binFrequencies, fftDrawable(smoothed));
    // Needed because the simulated curve is a product of the smoothed one and would otherwise
    // still show the old smoothing.
    slot_updateFilterSimulation();
}

void FFTDialog::slot_updateFilterSimulation()
{
    QCPAxis* right = spectrumPlot->valueAxis(1);
    if (!simulate->isChecked()) {
        // Emptied along with the curve, so that simulatedAmplitudes() returns nothing while the
        // simulation is off.
        simulated.clear();
        spectrumPlot->clearCurve(1);
        right->setVisible(false);
        return;
    }
    const double fc = filterFrequency->value();
    const int n = filterCascades->value();
    simulated.resize(smoothed.size());
    for (qsizetype k = 0; k < smoothed.size(); ++k) {
        const double f = binFrequencies.at(k);
        // One first-order low-pass passes 1 / sqrt(1 + (f / fc)²) of an amplitude, and n in a row
        // pass its n-th power. At f = fc one stage leaves 0.707 and eight leave 1/16 = 0.0625. The
        // blanked first bin stays NaN. fc cannot be 0, as its box starts at 0.1.
        simulated[k] = smoothed.at(k) * std::pow(1.0 / std::sqrt(1.0 + (f / fc) * (f / fc)), n);
    }
    spectrumPlot->setCurveData(1, tr("Simulated amplitude"), binFrequencies, fftDrawable(simulated));
    // Copying the left range puts equal amplitudes at equal heights, so the gap between the two
    // curves shows the filter's effect.
    right->setRange(spectrumPlot->valueAxis(0)->range());
    right->setVisible(true);
    spectrumPlot->replot(QCustomPlot::rpQueuedReplot);
}
