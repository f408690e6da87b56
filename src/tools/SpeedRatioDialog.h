#pragma once
// The engine speed ratio of one loaded run, entered directly or through the
// peak engine speed the run's selection should reach, applied to that run or
// to every visible loaded run. The engine-speed source can be chosen for the
// run when it is neither OBD nor a CAN channel; the choice never changes the
// global setting.
//
// The constructor runs the dialog modally (Opening::Run); with
// Opening::Prepare it returns once built, for a caller that drives it.

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class DelayedDoubleSpinBox;
class LoadedRunListModel;
class RunData;

class SpeedRatioDialog : public QDialog
{
    Q_OBJECT

public:
    enum class Opening {
        Run,
        Prepare
    };
    static constexpr int SourceCalculated = 0;
    static constexpr int SourceObd = 2;
    static constexpr int SourceCanChannel = 3;

    // runs: the loaded runs that "Apply to all visible runs" changes; null
    // takes the model of the parent when the parent is a view of it.
    SpeedRatioDialog(RunData* run, QWidget* parent, LoadedRunListModel* runs = nullptr, Opening opening = Opening::Run);

    // Null when the run's source is OBD or a CAN channel.
    QComboBox* sourceSelector() const { return selector; }
    DelayedDoubleSpinBox* ratioBox() const { return ratio; }
    DelayedDoubleSpinBox* peakBox() const { return peak; }
    QPushButton* applyToThisRunButton() const { return applyThis; }
    QPushButton* applyToAllRunsButton() const { return applyAll; }
    QPushButton* setInRunTabButton() const { return setInRunTab; }
    QLabel* runLabel() const { return title; }

public slots:
    void slot_speedRatioChanged(double speedRatio);
    void slot_peakEngineSpeedInSelectionChanged(double engineSpeed);
    void slot_updateWidgetAvailability();
    void slot_applyToThisRun();
    void slot_applyToAllRuns();
    void slot_setRatioInRunTab();

private:
    void buildSelector();
    // The ratio and peak the chosen source gives; "?" where it is not known yet.
    void showWhatSourceGives();

    RunData* run = nullptr;
    // The ratio shown for a calculated engine speed, kept across source changes.
    double calculatedRatio = 1.0;
    LoadedRunListModel* runs = nullptr;
    QLabel* title = nullptr;
    QComboBox* selector = nullptr;
    DelayedDoubleSpinBox* ratio = nullptr;
    DelayedDoubleSpinBox* peak = nullptr;
    QPushButton* applyThis = nullptr;
    QPushButton* applyAll = nullptr;
    QPushButton* setInRunTab = nullptr;
};
