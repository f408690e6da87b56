#pragma once
// Moment of inertia of rotating parts modelled as solid cylinders (a flywheel,
// a roller drum) from diameter, length and material, summed into a total that
// can replace one roller's "Connected inertia". A hollow drum is its full
// cylinder minus the empty inner one. All values are SI.

#include <QDialog>
#include <QList>
#include <QPointer>
#include <functional>

class QComboBox;
class QPushButton;
class SpinBoxWithUnit;

class InertiaCalculator : public QDialog
{
    Q_OBJECT
public:
    // Builds the calculator for roller `instance` (from 0) and runs it; returns once it is closed.
    InertiaCalculator(QWidget* parent, int instance);

    // Runs the built dialog; tests replace it to drive the open dialog. An
    // empty function restores exec().
    using Runner = std::function<int(InertiaCalculator& calculator)>;
    static Runner setRunner(Runner runner);

    // Mass of a solid cylinder and its inertia about the axis (m · r² / 2).
    static double cylinderMass(double diameter, double length, double density);
    static double cylinderInertia(double mass, double diameter);

    QList<double> densities;
    SpinBoxWithUnit* diameterEdit = nullptr;
    SpinBoxWithUnit* lengthEdit = nullptr;
    SpinBoxWithUnit* densityEdit = nullptr;
    SpinBoxWithUnit* massEdit = nullptr;
    SpinBoxWithUnit* partialInertiaEdit = nullptr;
    SpinBoxWithUnit* totalInertiaEdit = nullptr;
    // The roller's setting editor; not owned, null without one.
    QPointer<SpinBoxWithUnit> targetEdit;
    QComboBox* materialCombo = nullptr;
    QPushButton* setButton = nullptr;
    QPushButton* addButton = nullptr;
    QPushButton* subtractButton = nullptr;
    QPushButton* acceptButton = nullptr;

public slots:
    void slot_materialChanged(int materialId);
    void slot_set();
    void slot_add();
    void slot_subtract();
    void slot_accept();
    void slot_calculateMass();
    void slot_calculateInertia();
};
