#pragma once

#include <QDoubleSpinBox>
#include <QList>

// Double spin box whose arrow steps land on clean values: a tenth of the
// value's decade (adaptive), a multiple of a custom step, or the next of a
// list of allowed values (bins).
class DoubleSpinBoxWithCleanStep : public QDoubleSpinBox
{
    Q_OBJECT

public:
    enum StepType {
        StepCustom = 0,
        StepAdaptive = 1,
        StepBins = 2
    };

    explicit DoubleSpinBoxWithCleanStep(QWidget* parent = nullptr);

    // Takes StepCustom or StepAdaptive; anything else is ignored. Bins are chosen
    // only from the box's own menu or a restored configuration (writeStepType).
    void setStepType(int type);
    int stepType() const { return m_stepType; }

    // The allowed values for StepBins, kept rising by whoever edits them.
    QList<double>& getBins() { return m_bins; }
    const QList<double>& getBins() const { return m_bins; }

    // Read-only without arrow buttons while on.
    void setDisplayOnly(bool on);

    void stepBy(int steps) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

    // Stores 0, 1 or 2 (bins included); other values are ignored.
    void writeStepType(int type);

    // Adaptive until an owner says otherwise: that is what every owner picks.
    int m_stepType = StepAdaptive;
    QList<double> m_bins;
};
