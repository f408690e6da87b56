#pragma once
// "Display Range" of one loaded run: an overview plot on which the user marks a
// span, and three pairs of bounds (engine speed, dyno speed, run time) that
// select a span in this run or in every visible run of the ANALYZE tab. The
// buttons change the runs at once; a span marked in the plot is only
// announced (signal_newSelection), its owner applies it.

#include <QDialog>
#include <functional>

class QComboBox;
class QWidget;
class RunData;
class SpinBoxWithUnit;

class RunRangeDialog : public QDialog
{
    Q_OBJECT
public:
    RunRangeDialog(RunData* run, QWidget* parent = nullptr);

    // The automatic selection mode shown (linked to the SETTINGS tab's choice).
    QComboBox* selectionModeComboBox() const { return modeComboBox; }

signals:
    // Seconds from the run's start, as marked in the plot.
    void signal_newSelection(double rangeStart, double rangeEnd);

public slots:
    void slot_selectEngineSpeed();
    void slot_selectDynoSpeed();
    void slot_selectRunTime();
    void slot_selectEngineSpeedInAll();
    void slot_selectDynoSpeedInAll();
    void slot_selectRunTimeInAll();

private:
    void select(int kind, bool allVisibleRuns);
    void updatePlotSelection();

    SpinBoxWithUnit* engineSpeedMin = nullptr;
    SpinBoxWithUnit* engineSpeedMax = nullptr;
    SpinBoxWithUnit* dynoSpeedMin = nullptr;
    SpinBoxWithUnit* dynoSpeedMax = nullptr;
    SpinBoxWithUnit* runTimeMin = nullptr;
    SpinBoxWithUnit* runTimeMax = nullptr;
    RunData* run = nullptr;
    QWidget* plot = nullptr;
    std::function<void(double, double)> setPlotSelection;
    QComboBox* modeComboBox = nullptr;
};
