#pragma once
// The raw and the averaged frequency of each shaft speed sensor input of a run
// over time, and the deviation of the raw from the averaged frequency in
// percent: uneven pulse wheels and sensor faults show there.
//
// Built complete by the constructor; the caller executes and destroys it.

#include <QDialog>

class ComparePlot;
class RunData;

class RollerSignalAnalyzer : public QDialog
{
    Q_OBJECT

public:
    // Frequencies at or below these carry no usable deviation.
    static constexpr double PeriodThresholdHz = 10.0;
    static constexpr double PulseCountThresholdHz = 10000.0;

    RollerSignalAnalyzer(QWidget* parent, RunData* run);

    ComparePlot* frequencyPlot() const { return frequencies; }
    ComparePlot* deviationPlot() const { return deviations; }

private:
    void addInput(RunData* run, int input);

    ComparePlot* frequencies = nullptr;
    ComparePlot* deviations = nullptr;
};
