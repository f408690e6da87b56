#pragma once
// Roller inertia from a falling-mass experiment: a known mass on a rope over
// the roller accelerates it; with the brake torque and the loss model the
// inertia follows per sample, and its average over the selected range can be
// stored as the roller's "Connected inertia".
//
// The constructor asks for the experiment's run file and runs the dialog
// modally; with Opening::Prepare it only builds the form, and openExperiment
// or useRun and the slots drive it step by step.

#include <QDialog>
#include <QList>
#include <QPointer>

class QLabel;
class QPushButton;
class QVBoxLayout;
class RangeSelectionPlot;
class RunData;
class SpinBoxWithUnit;
class VectorChannel;
class VectorScatterPlot;

class CalibrateInertiaFallingMass : public QDialog
{
    Q_OBJECT

public:
    enum class Opening {
        Run,
        Prepare
    };
    static constexpr double G = 9.8;

    CalibrateInertiaFallingMass(QWidget* parent, quint8 roller, Opening opening = Opening::Run);

    // Asks for the run file, opens, loads and recalculates it, then useRun; false
    // when the dialog is not to be shown (nothing chosen, or the failure reported).
    bool openExperiment();
    // The steps after the recalculation for a run that is loaded and computed.
    void useRun(RunData* run);
    void calculate();

    RunData* runData() const;
    double rollerRadius() const { return radius; }
    double oldRollerInertia() const { return oldInertia; }
    const QList<double>& coefficients() const { return lossModel; }
    int selectionStart() const { return startIndex; }
    int selectionCount() const { return sampleCount; }
    double averageInertia() const { return average; }
    // The report of the last failed check; empty when the checks passed.
    const QString& lastReport() const { return report; }
    QLabel* lossModelLabel() const { return lossModelText; }
    RangeSelectionPlot* rangePlot() const { return runPlot; }
    SpinBoxWithUnit* pullingMassEditor() const { return pullingMass; }
    VectorScatterPlot* comparisonPlot() const { return scatterPlot; }
    QLabel* resultLabel() const { return resultText; }
    QPushButton* acceptButton() const { return loadButton; }
    QVBoxLayout* mainLayout() const { return layout; }

public slots:
    void slot_newSelection(double start, double end);
    void slot_lossModelCoefs_customContextMenuRequested(QPoint pos);
    void slot_pullingMass_valueChanged(double mass);
    void slot_acceptInertia();

private:
    void buildForm();
    void showLossModel();
    void finishChecks(double maxA, double minA, double maxTm, double minTm, double maxT, double maxL, double minL);

    QPointer<RunData> run;
    int roller = 0;
    double radius = 0.0;
    double oldInertia = 0.0;
    QList<double> lossModel;
    int startIndex = 0;
    int sampleCount = 0;
    // Looked up again for every calculation: a recalculation replaces the run's channels.
    QPointer<VectorChannel> speedChannel;
    QPointer<VectorChannel> accelerationChannel;
    QVBoxLayout* layout = nullptr;
    QLabel* lossModelText = nullptr;
    RangeSelectionPlot* runPlot = nullptr;
    SpinBoxWithUnit* pullingMass = nullptr;
    VectorScatterPlot* scatterPlot = nullptr;
    QLabel* resultText = nullptr;
    QPushButton* loadButton = nullptr;
    double average = 0.0;
    QString report;
};
