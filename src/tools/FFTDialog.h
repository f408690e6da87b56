#pragma once
// The amplitude spectrum of one channel of a run over the run's selection,
// smoothed over a number of bins, and what a cascade of first-order low-pass
// filters would leave of it. All three axes are logarithmic.
//
// The constructor computes, draws and runs the dialog modally (Opening::Run);
// with Opening::Prepare it returns after the spectrum is computed, so a caller
// can drive the smoothing without the slider's delay.

#include <QDialog>
#include <QList>

class QCheckBox;
class DelayedDoubleSpinBox;
class DelayedSlider;
class DelayedSpinBox;
class VectorChannel;
class VectorScatterPlot;

class FFTDialog : public QDialog
{
    Q_OBJECT

public:
    enum class Opening {
        Run,
        Prepare
    };

    // The samples first .. last (inclusive) of the channel at sampleRate [Hz].
    FFTDialog(const QString& runName, VectorChannel* channel, int selectionStart, int selectionEnd, double sampleRate,
              QWidget* parent = nullptr, Opening opening = Opening::Run);

    const QList<double>& frequencies() const { return binFrequencies; }
    const QList<double>& amplitudes() const { return rawAmplitudes; }
    const QList<double>& smoothedAmplitudes() const { return smoothed; }
    const QList<double>& simulatedAmplitudes() const { return simulated; }

    VectorScatterPlot* plot() const { return spectrumPlot; }
    DelayedSlider* smoothingSlider() const { return smoothing; }
    QCheckBox* simulateFilterBox() const { return simulate; }
    DelayedDoubleSpinBox* filterFrequencyBox() const { return filterFrequency; }
    DelayedSpinBox* filterCascadesBox() const { return filterCascades; }

public slots:
    void slot_smoothingChanged(int samples);
    void slot_updateFilterSimulation();

private:
    QList<double> binFrequencies;
    QList<double> rawAmplitudes;
    QList<double> smoothed;
    QList<double> simulated;
    VectorScatterPlot* spectrumPlot = nullptr;
    DelayedSlider* smoothing = nullptr;
    QCheckBox* simulate = nullptr;
    DelayedDoubleSpinBox* filterFrequency = nullptr;
    DelayedSpinBox* filterCascades = nullptr;
};
