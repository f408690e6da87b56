/*
 * Derives a roller's inertia from a run in which a falling mass pulled the roller up to speed.
 * useRun takes the roller radius and the old inertia from the run and plots speed and
 * acceleration. calculate then solves the torque balance for each selected sample and averages the
 * results. finishChecks judges the extremes of the used samples and decides whether the average
 * may be loaded, which slot_acceptInertia does through the base class. Radius and old inertia must
 * be set before calculate gives a meaningful result.
 */
#include "tools/CalibrateInertiaFallingMass.h"

#include "analysis/RangeSelectionPlot.h"
#include "app/MySettings.h"
#include "channels/ChannelId.h"
#include "dyno/DynoSettingId.h"
#include "lib/Quantity.h"
#include "lib/NumericTools.h"
#include "lib/Tools.h"
#include "lib/fitting/LossModelValue.h"
#include "runs/RunData.h"
#include "runs/VectorChannel.h"
#include "tools/CalibrationSupport.h"
#include "widgets/numbers/SpinBoxWithUnit.h"

#include <QDebug>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace {

QString fallingMassNumber(double value)
{
    // Gives the fewest digits that read back as the same double, so 0.25 is reported as 0.25
    // without padding zeros.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

CalibrateInertiaFallingMass::CalibrateInertiaFallingMass(QWidget* parent, quint8 roller, Opening opening)
    : AbstractInertiaCalibrationDialog(parent, roller, tr("Falling Mass Inertia Calibration"), QSize(700, 900))
{
    buildForm();
    // Has to follow buildForm, as it may lead to useRun, which adds to the layout and binds the
    // mass editor. It is called here and not in the base constructor, where the overrides of this
    // class would not be reached yet.
    start(opening);
}

void CalibrateInertiaFallingMass::buildForm()
{
    const QColor stepColor = CalibrationSupport::stepTextColor();
    layout = new QVBoxLayout(this);
    layout->addWidget(CalibrationSupport::textLabel(
        tr("This tool allows calculating roller inertia from experiment, where the roller is accelerated by falling "
           "mass connected to the roller by a rope through a pulley."),
        this, stepColor));
    layout->addWidget(CalibrationSupport::textLabel(tr("1. Load Loss Model (click the box with right mouse button):"),
                                                    this, stepColor));
    layout->addWidget(makeLossModelLabel());
    layout->addWidget(CalibrationSupport::textLabel(
        tr("2. Select range where roller was accelerated by calibration mass:"), this, stepColor));
    layout->addWidget(makeRunPlot(), 1);
    layout->addWidget(CalibrationSupport::textLabel(tr("3. Enter calibration pulling mass value:"), this, stepColor));
    pullingMass = new SpinBoxWithUnit(this, QuantityMass);
    pullingMass->setObjectName(QStringLiteral("calibrateInertia_pullingMass"));
    pullingMass->setToolTip(tr("Mass that is accelerating the roller"));
    // Three decimals, so the lowest mass can be shown.
    pullingMass->setDecimals(3);
    // The lower limit keeps the mass above 0; without a mass there would be no driving torque to
    // compute from.
    pullingMass->setRangeSI(0.001, std::numeric_limits<double>::infinity());
    connect(pullingMass, &SpinBoxWithUnit::signal_valueChangedSI, this,
            &CalibrateInertiaFallingMass::slot_pullingMass_valueChanged);
    layout->addWidget(pullingMass);
    layout->addWidget(
        CalibrationSupport::textLabel(tr("4. Here is calculated inertia for selected range:"), this, stepColor));
    layout->addWidget(makeScatterPlot(), 1);
    layout->addWidget(
        CalibrationSupport::textLabel(tr("5. And average inertia value from this range:"), this, stepColor));
    resultText = new QLabel(tr("Average inertia") + QStringLiteral(" = x kg*m²"), this);
    resultText->setFrameShape(QFrame::Box);
    layout->addWidget(resultText);
    loadButton = new QPushButton(tr("Load calculated value to settings"), this);
    // Stays off until finishChecks has accepted an average.
    loadButton->setEnabled(false);
    connect(loadButton, &QPushButton::clicked, this, &CalibrateInertiaFallingMass::slot_acceptInertia);
    layout->addWidget(loadButton);
}

void CalibrateInertiaFallingMass::useRun(RunData* experiment)
{
    if (!takeRun(experiment))
        return;
    const QColor warningColor = CalibrationSupport::warningTextColor();
    // Both conditions only warn: the labels go below the load button and the calculation stays
    // possible.
    if (run->hasLossModel())
        layout->addWidget(CalibrationSupport::textLabel(tr("This tool doesn't support data with internal loss model."),
                                                        this, warningColor));
    if (run->hasLoadCellReading())
        layout->addWidget(CalibrationSupport::textLabel(
            tr("The data contains load cell reading.\nYou should have load cell coefficients set to 0.0 for best "
               "precision of this method.\nFor braked dyno better use double ramp or hard braking method."),
            this, warningColor));
    // Both come from the run and not from the present settings, so they match the conditions of
    // the recording.
    radius = run->getRollerRadius(roller);
    oldInertia = run->getRollerInertia(roller);

    speedChannel = run->getVectorChannel(ChannelId::rollerRotationalSpeed, roller);
    accelerationChannel = run->getVectorChannel(ChannelId::rollerRotationalAcceleration, roller);
    plotRun(speedChannel, accelerationChannel);
    // Bound last, so that a calculation set off by a restored mass already finds the radius, the
    // old inertia and the channels of this run.
    MySettings::instance().bindSpinBoxWithUnit(pullingMass);
}

void CalibrateInertiaFallingMass::slot_pullingMass_valueChanged(double)
{
    // The argument is not needed, as calculate reads the mass in SI units from the editor.
    calculate();
}

void CalibrateInertiaFallingMass::calculate()
{
    // With nothing to compute from, the button is blocked so that an average from an earlier
    // selection cannot be loaded.
    if (lossModel.isEmpty() || sampleCount <= 0 || !run) {
        loadButton->setEnabled(false);
        return;
    }
    speedChannel = run->getVectorChannel(ChannelId::rollerRotationalSpeed, roller);
    accelerationChannel = run->getVectorChannel(ChannelId::rollerRotationalAcceleration, roller);
    VectorChannel* torqueChannel = run->getVectorChannel(ChannelId::rollerBrakesTorque, roller);
    // The loss model is evaluated over the dyno speed, which is looked up at index 0 whichever
    // roller is calibrated.
    VectorChannel* roadSpeedChannel = run->getVectorChannel(ChannelId::dynoSpeed, 0);
    const QList<double> omega = rawValues(speedChannel);
    const QList<double> alpha = rawValues(accelerationChannel);
    const QList<double> torque = rawValues(torqueChannel);
    const QList<double> speed = rawValues(roadSpeedChannel);

    const double m = pullingMass->getValueSI();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN stands for "no sample yet"; a start value of 0 could pass for a measured extreme.
    double maxA = nan, minA = nan, maxTm = nan, minTm = nan, maxT = nan, maxL = nan, minL = nan;
    double sum = 0.0;
    int used = 0;
    QList<double> xs;
    QList<double> ys;
    for (int i = startIndex; i < startIndex + sampleCount; ++i) {
        // An index beyond the channel gives NaN, which is not equal to 0.0; it carries through to
        // j and the sample is dropped below.
        const double a_i = valueAt(alpha, i);
        if (a_i == 0.0) {
            qDebug().noquote() << Q_FUNC_INFO << "Selected range with 0 acceleration";
            return;
        }
        const double w = valueAt(omega, i);
        const double t = valueAt(torque, i);
        // The rope moves with the roller's surface, so the mass accelerates with radius times
        // angular acceleration.
        const double a = radius * a_i;
        // The rope force is the weight less the part that accelerates the mass itself. Example:
        // radius 0.25 m, 10 kg and 4 rad/s² give a = 1 m/s² and tm = (9.8 - 1) * 0.25 * 10 = 22
        // Nm.
        const double tm = (G - a) * radius * m;
        // Dividing by the speed and the old inertia expresses the loss as an angular acceleration,
        // so it can be added to the measured one.
        const double l = lossModelValue(lossModel, valueAt(speed, i)) / w / oldInertia;
        const double denominator = a_i + l;
        // Driving torque less brake torque, over the acceleration the roller would have had
        // without losses. Continuing the example with no brake torque and l = 0.4: 22 / 4.4 = 5
        // kg*m².
        const double j = denominator != 0.0 ? (tm - t) / denominator : 0.0;
        // A standing roller or an old inertia of 0 leaves the sample without a value.
        if (!std::isfinite(j) || !std::isfinite(l))
            continue;
        // Extremes are gathered after the filter, so the checks judge exactly the samples that
        // enter the average.
        updateMinMax(minA, maxA, a);
        updateMinMax(minTm, maxTm, tm);
        // Any comparison with NaN is false, so without the isnan test the first torque would never
        // be taken.
        if (std::isnan(maxT) || t > maxT)
            maxT = t;
        updateMinMax(minL, maxL, l);
        sum += j;
        ++used;
        xs.append(w);
        ys.append(j);
    }
    average = used > 0 ? sum / used : nan;
    resultText->setText(tr("Average inertia") + QStringLiteral(" = ") + QString::asprintf("%f kg*m²", average));
    plotInertia(xs, ys);
    // Without a used sample the extremes are still NaN and the checks would have nothing to judge.
    if (used == 0) {
        report.clear();
        loadButton->setEnabled(false);
        return;
    }
    finishChecks(maxA, minA, maxTm, minTm, maxT, maxL, minL);
}

void CalibrateInertiaFallingMass::finishChecks(double maxA, double minA, double maxTm, double minTm, double maxT,
                                               double maxL, double minL)
{
    QString text(80, QLatin1Char('#'));
    // The text grows line by line, so a failure reports the figures up to and including the failed
    // check. Failing never enables the button.
    const auto fail = [&](const QString& line) {
        text += line;
        report = text;
        // The button never offers a value that is not above 0.
        if (!usableInertia(average))
            loadButton->setEnabled(false);
        showError(text, this);
    };
    text += QStringLiteral("\nmaximum linear acceleration of test mass %1 m/s²").arg(fallingMassNumber(maxA));
    // A rope can only pull: a mass falling faster than G would mean a negative rope force. With
    // radius 0.25 m this happens above 39.2 rad/s².
    if (maxA > G)
        return fail(QStringLiteral("\nmaximum linear acceleration exceeded g=9.8m/s² !!"));
    text += QStringLiteral("\nminimum linear acceleration of test mass %1 m/s²").arg(fallingMassNumber(minA));
    // A negative value means that the roller slowed down somewhere in the selection, so the mass
    // was not driving it there.
    if (minA < 0.0)
        return fail(QStringLiteral("\nminimum linear acceleration was negative !!"));
    text += QStringLiteral("\nmaximum load mass torque %1 Nm").arg(fallingMassNumber(maxTm));
    text += QStringLiteral("\nminimum load mass torque %1 Nm").arg(fallingMassNumber(minTm));
    text += QStringLiteral("\nmaximum torque measured on load cell %1 Nm").arg(fallingMassNumber(maxT));
    text += QStringLiteral("\nmaximum loss torque %1 Nm").arg(fallingMassNumber(maxL));
    if (maxL == 0.0)
        return fail(QStringLiteral("\nLoss model not loaded or invalid"));
    text += QStringLiteral("\nminimum loss torque %1 Nm").arg(fallingMassNumber(minL));
    if (average < 0.0)
        return fail(QStringLiteral("\nCalculated inertia is negative !!"));
    report.clear();
    // An average of exactly 0 passes the sign check above but is refused here.
    loadButton->setEnabled(usableInertia(average));
}

void CalibrateInertiaFallingMass::slot_acceptInertia()
{
    // Passes on the unrounded average, not the six decimals shown in the label.
    storeRollerInertia(average);
}
