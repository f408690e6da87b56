/*
 * Estimates the diameter, moment of inertia and equivalent mass of a set of wheels from the tire
 * size. The size can be typed in metric or US notation; each edit is carried over to the other
 * notation, and then slot_update computes the results from the metric boxes alone. A busy flag
 * keeps the two notations from triggering each other. Results are kept in SI units for the
 * getters, shown in read-only boxes and announced by a signal.
 */
#include "tools/OneAxleWheelSet.h"

#include "app/MySettings.h"
#include "lib/Quantity.h"
#include "widgets/numbers/LayoutLine.h"
#include "widgets/numbers/SpinBoxWithUnit.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr double wheelSetInf = std::numeric_limits<double>::infinity();
constexpr double steelDensity = 7800.0;  // kg/m^3
constexpr double rubberDensity = 1200.0; // kg/m^3
constexpr double inch = 0.0254;          // m

QDoubleSpinBox* wheelSetBox(QWidget* parent, double minimum, double maximum, double value, double step, int decimals,
                            const QString& suffix = QString())
{
    auto* box = new QDoubleSpinBox(parent);
    // Range and decimals come before the value: a spin box starts with a maximum of 99.99, which
    // would cut the default tire width of 200.
    box->setRange(minimum, maximum);
    box->setDecimals(decimals);
    box->setSingleStep(step);
    box->setValue(value);
    box->setSuffix(suffix);
    box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("0000.0\"")) + 30);
    return box;
}

SpinBoxWithUnit* wheelSetResult(QWidget* parent, Quantity quantity, int decimals)
{
    auto* box = new SpinBoxWithUnit(parent, quantity);
    box->setDecimals(decimals);
    box->setRangeSI(0.0, wheelSetInf);
    box->setReadOnly(true);
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

} // namespace

OneAxleWheelSet::OneAxleWheelSet(const QString& keyGroup, const QString& setId, Wheels wheels, QWidget* parent)
    : QFrame(parent)
    , singleWheel(wheels == Wheels::SingleWheel)
{
    setFrameShape(QFrame::StyledPanel);
    const QString prefix = keyGroup + QLatin1Char('/') + setId + QLatin1Char('/');
    MySettings& store = MySettings::instance();

    tireWidth = wheelSetBox(this, 0.0, wheelSetInf, 200, 5, 0);
    // The object name holds the keyGroup/setId path and is set before binding, because the
    // settings store is handed nothing but the box.
    tireWidth->setObjectName(prefix + QStringLiteral("tireWidth"));
    tireProfile = wheelSetBox(this, 0.0, wheelSetInf, 40, 5, 0);
    tireProfile->setObjectName(prefix + QStringLiteral("tireProfile"));
    rimDiameter = wheelSetBox(this, 3.0, 50.0, 17, 0.5, 1);
    rimDiameter->setObjectName(prefix + QStringLiteral("rimDiameter"));
    store.bindDoubleSpinBox(tireWidth);
    store.bindDoubleSpinBox(tireProfile);
    store.bindDoubleSpinBox(rimDiameter);

    const QString inchSuffix = QStringLiteral("\"");
    usDiameter = wheelSetBox(this, 0.0, wheelSetInf, 30, 1, 1, inchSuffix);
    usWidth = wheelSetBox(this, 0.0, wheelSetInf, 10, 1, 1, inchSuffix);
    usRim = wheelSetBox(this, 0.0, wheelSetInf, 17, 0.5, 1, inchSuffix);

    wheelsCount = new QSpinBox(this);
    wheelsCount->setRange(0, 100);
    switch (wheels) {
    case Wheels::Stored:
        wheelsCount->setValue(2);
        wheelsCount->setObjectName(prefix + QStringLiteral("usedWheelsCount"));
        store.bindSpinBox(wheelsCount);
        break;
    case Wheels::SingleWheel:
        wheelsCount->setValue(1);
        // The box keeps its value of 1 for the calculation but gets no form row, so it must be
        // hidden or it would float over the frame.
        wheelsCount->hide();
        break;
    case Wheels::None:
        // A count of 0 gives zero inertia and mass until the user raises it; the diameter is still
        // computed.
        wheelsCount->setValue(0);
        break;
    }

    wheelDiameter = wheelSetResult(this, QuantityDistance, 1);
    wheelDiameter->setUnitByName(QStringLiteral("mm"));
    equivalentMass = wheelSetResult(this, QuantityMass, 0);
    inertia = wheelSetResult(this, QuantityInertia, 2);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Tire size"), this));
    auto* usRow = new QHBoxLayout;
    usRow->addWidget(usDiameter);
    usRow->addWidget(new QLabel(QStringLiteral("X"), this));
    usRow->addWidget(usWidth);
    usRow->addWidget(new QLabel(QStringLiteral("-"), this));
    usRow->addWidget(usRim);
    layout->addLayout(usRow);
    auto* metricRow = new QHBoxLayout;
    metricRow->addWidget(tireWidth);
    metricRow->addWidget(new QLabel(QStringLiteral("/"), this));
    metricRow->addWidget(tireProfile);
    metricRow->addWidget(new QLabel(QStringLiteral("R"), this));
    metricRow->addWidget(rimDiameter);
    layout->addLayout(metricRow);
    auto* form = new QFormLayout;
    if (!singleWheel)
        form->addRow(tr("Wheels count"), wheelsCount);
    layout->addLayout(form);
    layout->addWidget(new LayoutLine(this));
    auto* results = new QFormLayout;
    results->addRow(tr("Wheel diameter"), wheelDiameter);
    results->addRow(tr("Equivalent mass"), equivalentMass);
    inertiaTitle = new QLabel(singleWheel ? tr("Wheel inertia") : tr("Wheels set inertia"), this);
    results->addRow(inertiaTitle, inertia);
    layout->addLayout(results);

    // Connected only after all boxes exist and the stored values are bound, since the slots read
    // every size box, the wheel count and the result boxes.
    for (QDoubleSpinBox* box : {usDiameter, usWidth, usRim})
        connect(box, &QDoubleSpinBox::valueChanged, this, &OneAxleWheelSet::slot_updateUSA);
    for (QDoubleSpinBox* box : {tireWidth, tireProfile, rimDiameter})
        connect(box, &QDoubleSpinBox::valueChanged, this, &OneAxleWheelSet::slot_updateMetric);
    connect(wheelsCount, &QSpinBox::valueChanged, this, &OneAxleWheelSet::slot_update);

    // The US notation is never stored: it always follows the metric size.
    slot_updateMetric();
}

OneAxleWheelSet::Wheel_t OneAxleWheelSet::wheelModel(double widthMm, double profilePercent, double rimInches)
{
    constexpr double pi = std::numbers::pi;
    const double w = widthMm * 0.001;
    // Rim diameter plus two sidewall heights, the profile being a percentage of the width: 200/40
    // R17 gives 0.4318 + 2 * 0.2 * 0.4 = 0.5918 m.
    const double d = rimInches * inch + 2.0 * w * (profilePercent * 0.01);
    // Wall thicknesses grow with the square of the size relative to a 0.6 m wheel.
    const double s = (d / 0.6) * (d / 0.6);
    // The wheel is treated as four simple bodies: a steel rim shell, a solid steel disc, two
    // rubber sidewalls and a rubber tread ring.
    const double rRim = rimInches * inch / 2.0;
    const double rOut = d / 2.0;

    // The shell is 3.5 mm thick at a diameter of 0.6 m, where s is 1; at 0.3 m, s is 0.25 and the
    // thickness 0.875 mm.
    const double rIn = rRim - 0.0035 * s;
    const double shellMass = steelDensity * pi * (rRim * rRim - rIn * rIn) * w;
    const double discMass = steelDensity * pi * rRim * rRim * 0.0035 * s;
    // The factor 2 counts both sidewalls, each a flat ring from rim to outer radius, 7 mm thick at
    // s = 1.
    const double sidewallMass = rubberDensity * 2.0 * pi * (rOut * rOut - rRim * rRim) * 0.007 * s;
    const double rTread = rOut - 0.01 * s;
    const double treadMass = rubberDensity * pi * (rOut * rOut - rTread * rTread) * w;

    Wheel_t wheel;
    wheel.diameter = d;
    // A ring has the inertia m/2 * (r1² + r2²) about its axis, and the solid disc m/2 * r². All
    // parts share the axle, so their inertias simply add up.
    wheel.inertia = shellMass / 2.0 * (rRim * rRim + rIn * rIn) + discMass / 2.0 * rRim * rRim
        + sidewallMass / 2.0 * (rRim * rRim + rOut * rOut) + treadMass / 2.0 * (rOut * rOut + rTread * rTread);
    return wheel;
}

void OneAxleWheelSet::slot_update()
{
    const Wheel_t wheel = wheelModel(tireWidth->value(), tireProfile->value(), rimDiameter->value());
    double setInertia = wheel.inertia * wheelsCount->value();
    if (singleWheel)
        setInertia *= 0.5;
    diameterSI = wheel.diameter;
    // Mass that stores the same energy moving in a line as the set does rotating: m = I / r², with
    // r² = d² / 4. For 0.9 kg m² and d = 0.6 m that is 0.9 / 0.09 = 10 kg. The rim minimum of 3
    // inches keeps the divisor above zero.
    massSI = setInertia / (wheel.diameter * wheel.diameter / 4.0);
    inertiaSI = setInertia;
    wheelDiameter->slot_setValueSI(diameterSI);
    equivalentMass->slot_setValueSI(massSI);
    inertia->slot_setValueSI(inertiaSI);
    // Sent after the SI fields are set, so a listener calling the getters reads the new results.
    emit signal_update();
}

void OneAxleWheelSet::slot_updateUSA()
{
    if (busy)
        return;
    // Setting the metric boxes fires their change signals, and slot_updateMetric would write
    // rounded values back into the boxes being typed in. The flag stops that and leaves one
    // slot_update per edit.
    busy = true;
    const double overall = usDiameter->value();
    const double width = usWidth->value();
    const double rim = usRim->value();
    // Sidewall height as a percentage of the width: 30 x 10 - 17 gives (30 - 17) / 20 * 100 = 65,
    // with a width of 254 mm.
    const double profile = (overall - rim) / (2.0 * width) * 100.0;
    // A width of 0 has no profile: the metric size stays as it was.
    if (std::isfinite(profile)) {
        rimDiameter->setValue(rim);
        tireWidth->setValue(width * 25.4);
        tireProfile->setValue(profile);
    }
    slot_update();
    busy = false;
}

void OneAxleWheelSet::slot_updateMetric()
{
    if (busy)
        return;
    // Without the flag the US rounding would come back: 200 mm shows as 7.9 inches, which converts
    // to 201 mm.
    busy = true;
    const double rim = rimDiameter->value();
    const double widthInches = tireWidth->value() / 25.4;
    usRim->setValue(rim);
    usWidth->setValue(widthInches);
    // Inverse of the profile formula in slot_updateUSA: 200/40 R17 gives 40 * 15.748 / 100 + 17,
    // shown as 23.3 inches.
    usDiameter->setValue(tireProfile->value() * (2.0 * widthInches) / 100.0 + rim);
    slot_update();
    busy = false;
}

double OneAxleWheelSet::getWheelDiameter() const
{
    return diameterSI;
}

double OneAxleWheelSet::getEquivalentMass() const
{
    return massSI;
}

double OneAxleWheelSet::getSetInertia() const
{
    return inertiaSI;
}

int OneAxleWheelSet::getWheelsCount() const
{
    return wheelsCount->value();
}
