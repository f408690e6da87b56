#pragma once
// The double-ramp inertia calibration: the runs of a test on several gears are
// held by one window, and the inertias and loss factors typed in are written
// into every one of them, so the analysis widgets show how the power curves of
// acceleration and deceleration come together. Not modal; Cancel puts every
// run back to what it held when it was added.

#include <QDialog>
#include <QList>
#include <QPointer>

class QAbstractButton;
class QDialogButtonBox;
class QFormLayout;
class QLabel;
class QPushButton;
class RunData;
class SpinBoxWithUnit;

class InertiaCalibrationTool : public QDialog
{
    Q_OBJECT

public:
    static constexpr int MaxRollers = 4;

    // The values of a run when it was added.
    struct RunRecord_t
    {
        QPointer<RunData> run;
        double engineInertia = 0.0;
        double drivetrainInertia = 0.0;
        double rollerInertias[MaxRollers] = {};
        double lossFromLoadFactor = 0.0;
        double lossFromSlipFactor = 0.0;
        QPointer<QLabel> label;
    };

    InertiaCalibrationTool(RunData* firstRun, QWidget* parent);

    // A run already held is ignored.
    void addRun(RunData* run);
    // Writes the editor values into every run held.
    void applyToRuns();
    // Puts every run back to its record.
    void restoreRuns();

    QList<RunData*> runs() const;
    QFormLayout* formLayout() const { return layout; }
    QLabel* descriptionLabel() const { return description; }
    SpinBoxWithUnit* engineInertiaEditor() const { return engineInertia; }
    SpinBoxWithUnit* drivetrainInertiaEditor() const { return drivetrainInertia; }
    SpinBoxWithUnit* rollerInertiaEditor(int roller) const;
    SpinBoxWithUnit* lossFromLoadEditor() const { return lossFromLoad; }
    SpinBoxWithUnit* lossFromSlipEditor() const { return lossFromSlip; }
    QPushButton* zeroLossModelButton() const { return zeroButton; }
    QPushButton* resetLossModelButton() const { return resetButton; }
    QPushButton* saveToDynoSettingsButton() const { return saveButton; }
    QDialogButtonBox* buttonBox() const { return buttons; }

signals:
    void signal_closeEvent();

public slots:
    void slot_buttonBoxClicked(QAbstractButton* button);
    void slot_zeroLossModel();
    void slot_resetLossModel();
    void slot_saveToDynoSettings();
    // Escape ends the window as Cancel does.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Drops the records of runs that were closed meanwhile.
    void dropClosedRuns();
    void writeRun(RunData* run, double engine, double drivetrain, const double* rollers, double fromLoad,
                  double fromSlip);

    QList<RunRecord_t> records;
    QFormLayout* layout = nullptr;
    QLabel* description = nullptr;
    QPushButton* zeroButton = nullptr;
    QPushButton* resetButton = nullptr;
    SpinBoxWithUnit* engineInertia = nullptr;
    SpinBoxWithUnit* drivetrainInertia = nullptr;
    SpinBoxWithUnit* rollerInertia[MaxRollers] = {};
    SpinBoxWithUnit* lossFromLoad = nullptr;
    SpinBoxWithUnit* lossFromSlip = nullptr;
    QPushButton* saveButton = nullptr;
    QDialogButtonBox* buttons = nullptr;
};
