#pragma once
// What the inertia calibrations from an experiment run share: the run and the
// roller, the loss model shown in its label (a right click computes it anew
// from the run), the run-range plot whose selection picks the samples, the
// comparison plot of the inertia per sample and the store of a new roller
// inertia in the SETTINGS editor. Each calibration lays out its own form
// around these parts and computes from the selected samples.

#include <QDialog>
#include <QList>
#include <QPointer>

class QLabel;
class RangeSelectionPlot;
class RunData;
class VectorChannel;
class VectorScatterPlot;

class AbstractInertiaCalibrationDialog : public QDialog
{
    Q_OBJECT

public:
    enum class Opening {
        Run,
        Prepare
    };

    // Asks for the run file, opens, loads and recalculates it, then useRun; false
    // when the dialog is not to be shown (nothing chosen, or the failure reported).
    bool openExperiment();
    // The steps after the recalculation for a run that is loaded and computed.
    virtual void useRun(RunData* run) = 0;
    virtual void calculate() = 0;

    RunData* runData() const;
    const QList<double>& coefficients() const { return lossModel; }
    int selectionStart() const { return startIndex; }
    int selectionCount() const { return sampleCount; }
    QLabel* lossModelLabel() const { return lossModelText; }
    RangeSelectionPlot* rangePlot() const { return runPlot; }
    VectorScatterPlot* comparisonPlot() const { return scatterPlot; }

public slots:
    void slot_newSelection(double start, double end);
    void slot_lossModelCoefs_customContextMenuRequested(QPoint pos);

protected:
    AbstractInertiaCalibrationDialog(QWidget* parent, quint8 roller, const QString& title, QSize size);

    // After the form is built: with Opening::Run asks for the run and shows the dialog modally.
    void start(Opening opening);

    // The parts of the form, made where the form places them.
    QLabel* makeLossModelLabel();
    RangeSelectionPlot* makeRunPlot();
    VectorScatterPlot* makeScatterPlot();

    // Takes the run and the loss model it was recorded with; false without a run.
    bool takeRun(RunData* experiment);
    // The two channels over the run's time; the plot's selection picks the samples from then on.
    void plotRun(VectorChannel* first, VectorChannel* second);
    // The inertia of each used sample over the roller's rotational speed.
    void plotInertia(const QList<double>& speeds, const QList<double>& inertias);
    void showLossModel();
    // Into the SETTINGS editor of the roller's inertia, unless its page is locked; accepts the dialog.
    void storeRollerInertia(double value);

    // The raw values of the run's channel; empty without the channel.
    static QList<double> rawValues(const VectorChannel* channel);
    // The value at i; NaN outside the list.
    static double valueAt(const QList<double>& values, int i);
    // Only a finite inertia above 0 is offered.
    static bool usableInertia(double value);

    QPointer<RunData> run;
    int roller = 0;
    QList<double> lossModel;
    int startIndex = 0;
    int sampleCount = 0;
    QLabel* lossModelText = nullptr;
    RangeSelectionPlot* runPlot = nullptr;
    VectorScatterPlot* scatterPlot = nullptr;
};
