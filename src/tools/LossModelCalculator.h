#pragma once
// Fits the dyno's speed loss model to a coast-down of one run: loss power from
// power on wheels and drivetrain inertial power, the coast-down stage found or
// picked on the run plot, a fourth-order fit compared with the data, manual
// tuning, and the accepted model stored in the run.
//
// The constructor computes everything and then accepts at once (automatic mode)
// or runs the dialog modally; the caller deletes the object. With Opening::Prepare
// it stops before that, so the same computation can be driven step by step.

#include <QDialog>
#include <QList>

class QLabel;
class QPushButton;
class QVBoxLayout;
class LossModelEditor;
class RangeSelectionPlot;
class RunData;
class VectorChannel;
class VectorScatterPlot;

class LossModelCalculator : public QDialog
{
    Q_OBJECT

public:
    enum class Opening {
        Run,
        Prepare
    };
    static constexpr double LossFilterCutoffHz = 1.0;
    static constexpr double StageLowFraction = 0.1;
    static constexpr double AutomaticAcceptDeviation = 0.1;
    static constexpr int ModelCurvePoints = 1000;
    // Fewer samples than coefficients leave the fit undetermined.
    static constexpr int MinimumFitSamples = 5;

    LossModelCalculator(QWidget* parent, RunData* run, bool automatic, Opening opening = Opening::Run);
    ~LossModelCalculator() override;

    // Fits the model to samples start .. max(start, end) - 1.
    void fitRange(int start, int end);

    const QList<double>& coefficients() const { return lossModel; }
    VectorChannel* lossPowerChannel() const { return lossChannel; }
    VectorChannel* selectedLossPowerChannel() const { return selectedLossChannel; }
    VectorChannel* selectedSpeedChannel() const { return selectedRoadSpeedChannel; }
    double largestDeviation() const { return maxDeviation; }
    double largestDeviationSpeed() const { return maxDeviationSpeed; }
    double peakRoadSpeed() const { return peakSpeed; }
    int stageStartIndex() const { return autoStartIndex; }
    int stageEndIndex() const { return autoEndIndex; }
    QString messageText() const;
    QLabel* messageLabel() const { return message; }
    QPushButton* ignoreErrorsButton() const { return ignoreButton; }
    QPushButton* automaticSelectionButton() const { return automaticButton; }
    QPushButton* acceptButton() const { return acceptModelButton; }
    RangeSelectionPlot* rangePlot() const { return runPlot; }
    VectorScatterPlot* comparisonPlot() const { return scatterPlot; }
    LossModelEditor* editor() const { return modelEditor; }
    QVBoxLayout* mainLayout() const { return layout; }

public slots:
    void slot_newSelection(double start, double end);
    void slot_ignoreErrorsInProject();
    void slot_accept();
    void slot_runAutomaticSelection();
    void slot_updateLossModelVisualization();

private:
    void buildForm();
    void computeLossData();
    void findLossStage();
    void openModel();
    void finishOpening(bool automatic);
    // Stores the list in the run; false (message shown) when the file write failed.
    bool writeModel();
    void failFit();
    void showMessage(const QString& text);
    void hideMessage();

    VectorChannel* timeChannel = nullptr;
    VectorChannel* roadSpeedChannel = nullptr;
    VectorChannel* lossChannel = nullptr;
    double maxDeviation = 1.0;
    double maxDeviationSpeed = 0.0;
    double peakSpeed = 0.0;
    double peakLoss = 0.0;
    RunData* run = nullptr;
    VectorChannel* selectedLossChannel = nullptr;
    VectorChannel* selectedRoadSpeedChannel = nullptr;
    QVBoxLayout* layout = nullptr;
    QPushButton* automaticButton = nullptr;
    RangeSelectionPlot* runPlot = nullptr;
    QLabel* message = nullptr;
    QPushButton* ignoreButton = nullptr;
    VectorScatterPlot* scatterPlot = nullptr;
    LossModelEditor* modelEditor = nullptr;
    QPushButton* acceptModelButton = nullptr;
    int autoEndIndex = -1;
    int autoStartIndex = -1;
    QList<double> lossModel = QList<double>(5, 0.0);
    // The list comes from a fit that succeeded (not a stored or failed one).
    bool modelFromFit = false;
};
