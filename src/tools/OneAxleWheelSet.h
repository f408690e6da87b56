#pragma once
// The wheels of one axle described by their tyre size: metric and US notation
// kept in step, and from them the wheel diameter, the inertia of the set and
// its equivalent mass. The metric size and the wheel count are kept in the
// settings under "<key group>/<set id>/<field>".

#include <QFrame>

class QDoubleSpinBox;
class QLabel;
class QSpinBox;
class SpinBoxWithUnit;

class OneAxleWheelSet : public QFrame
{
    Q_OBJECT

public:
    enum class Wheels {
        Stored,      // the count the user enters, kept in the settings
        SingleWheel, // the driven wheel of a motorcycle: one wheel, half the model's inertia
        // No wheels in this opening (a motorcycle's second set): the count the user
        // stored for other vehicles is neither shown nor written.
        None
    };
    OneAxleWheelSet(const QString& keyGroup, const QString& setId, Wheels wheels, QWidget* parent = nullptr);

    struct Wheel_t
    {
        double diameter = 0.0; // m
        double inertia = 0.0;  // kg m^2, one wheel
    };
    // Tyre width [mm], profile [%] and rim diameter [in] to the wheel model.
    static Wheel_t wheelModel(double widthMm, double profilePercent, double rimInches);

    // The results in SI units as computed, not as the boxes round them: sums over
    // several sets are made of these.
    double getWheelDiameter() const;
    double getEquivalentMass() const;
    double getSetInertia() const;
    int getWheelsCount() const;

    bool isSingleWheel() const { return singleWheel; }
    QDoubleSpinBox* tireWidthBox() const { return tireWidth; }
    QDoubleSpinBox* tireProfileBox() const { return tireProfile; }
    QDoubleSpinBox* rimDiameterBox() const { return rimDiameter; }
    QDoubleSpinBox* usDiameterBox() const { return usDiameter; }
    QDoubleSpinBox* usWidthBox() const { return usWidth; }
    QDoubleSpinBox* usRimBox() const { return usRim; }
    QSpinBox* wheelsCountBox() const { return wheelsCount; }
    SpinBoxWithUnit* wheelDiameterBox() const { return wheelDiameter; }
    SpinBoxWithUnit* equivalentMassBox() const { return equivalentMass; }
    SpinBoxWithUnit* inertiaBox() const { return inertia; }
    QLabel* inertiaLabel() const { return inertiaTitle; }

signals:
    void signal_update();

public slots:
    void slot_update();
    void slot_updateUSA();
    void slot_updateMetric();

private:
    bool singleWheel = false;
    // Set while one notation is written into the other, so the echo stops.
    bool busy = false;
    QDoubleSpinBox* tireWidth = nullptr;
    QDoubleSpinBox* tireProfile = nullptr;
    QDoubleSpinBox* rimDiameter = nullptr;
    QDoubleSpinBox* usDiameter = nullptr;
    QDoubleSpinBox* usWidth = nullptr;
    QDoubleSpinBox* usRim = nullptr;
    QSpinBox* wheelsCount = nullptr;
    SpinBoxWithUnit* wheelDiameter = nullptr;
    SpinBoxWithUnit* equivalentMass = nullptr;
    SpinBoxWithUnit* inertia = nullptr;
    QLabel* inertiaTitle = nullptr;
    double diameterSI = 0.0;
    double massSI = 0.0;
    double inertiaSI = 0.0;
};
