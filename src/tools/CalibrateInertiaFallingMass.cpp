#include "tools/CalibrateInertiaFallingMass.h"

#include "analysis/RangeSelectionPlot.h"
#include "analysis/VectorScatterPlot.h"
#include "app/MySettings.h"
#include "channels/ChannelId.h"
#include "dyno/DynoSettingId.h"
#include "lib/Quantity.h"
#include "lib/NumericTools.h"
#include "lib/Tools.h"
#include "lib/ValueLists.h"
#include "lib/fitting/LossModelEquationText.h"
#include "lib/fitting/LossModelValue.h"
#include "runs/RunData.h"
#include "runs/VectorChannel.h"
#include "tools/CalibrationSupport.h"
#include "tools/LossModelCalculator.h"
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
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

double fallingMassAt(const QList<double>& values, int i)
{
    return i >= 0 && i < int(values.size()) ? values.at(i) : std::numeric_limits<double>::quiet_NaN();
}

} // namespace

CalibrateInertiaFallingMass::CalibrateInertiaFallingMass(QWidget* parent, quint8 roller, Opening opening)
    : QDialog(parent)
    , roller(roller)
{
    buildForm();
    if (opening == Opening::Run && openExperiment())
        exec();
}

void CalibrateInertiaFallingMass::buildForm()
{
    setWindowTitle(tr("Falling Mass Inertia Calibration"));
    resize(700, 900);
    const QColor stepColor = CalibrationSupport::stepTextColor();
    layout = new QVBoxLayout(this);
    layout->addWidget(CalibrationSupport::textLabel(
        tr("This tool allows calculating roller inertia from experiment, where the roller is accelerated by falling "
           "mass connected to the roller by a rope through a pulley."),
        this, stepColor));
    layout->addWidget(CalibrationSupport::textLabel(tr("1. Load Loss Model (click the box with right mouse button):"),
                                                    this, stepColor));
    lossModelText = new QLabel(tr("Loss") + QStringLiteral("(v) = a0 + a1*v + a2*v² + a3*v³"), this);
    lossModelText->setFrameShape(QFrame::Box);
    lossModelText->setToolTip(tr("Loss Model equation"));
    lossModelText->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lossModelText, &QLabel::customContextMenuRequested, this,
            &CalibrateInertiaFallingMass::slot_lossModelCoefs_customContextMenuRequested);
    layout->addWidget(lossModelText);
    layout->addWidget(CalibrationSupport::textLabel(
        tr("2. Select range where roller was accelerated by calibration mass:"), this, stepColor));
    runPlot = new RangeSelectionPlot(this);
    runPlot->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    layout->addWidget(runPlot, 1);
    layout->addWidget(CalibrationSupport::textLabel(tr("3. Enter calibration pulling mass value:"), this, stepColor));
    pullingMass = new SpinBoxWithUnit(this, QuantityMass);
    pullingMass->setObjectName(QStringLiteral("calibrateInertia_pullingMass"));
    pullingMass->setToolTip(tr("Mass that is accelerating the roller"));
    // Three decimals, so the lowest mass can be shown.
    pullingMass->setDecimals(3);
    pullingMass->setRangeSI(0.001, std::numeric_limits<double>::infinity());
    connect(pullingMass, &SpinBoxWithUnit::signal_valueChangedSI, this,
            &CalibrateInertiaFallingMass::slot_pullingMass_valueChanged);
    layout->addWidget(pullingMass);
    layout->addWidget(
        CalibrationSupport::textLabel(tr("4. Here is calculated inertia for selected range:"), this, stepColor));
    scatterPlot = new VectorScatterPlot(this);
    scatterPlot->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    layout->addWidget(scatterPlot, 1);
    layout->addWidget(
        CalibrationSupport::textLabel(tr("5. And average inertia value from this range:"), this, stepColor));
    resultText = new QLabel(tr("Average inertia") + QStringLiteral(" = x kg*m²"), this);
    resultText->setFrameShape(QFrame::Box);
    layout->addWidget(resultText);
    loadButton = new QPushButton(tr("Load calculated value to settings"), this);
    loadButton->setEnabled(false);
    connect(loadButton, &QPushButton::clicked, this, &CalibrateInertiaFallingMass::slot_acceptInertia);
    layout->addWidget(loadButton);
}

bool CalibrateInertiaFallingMass::openExperiment()
{
    RunData* opened = CalibrationSupport::openExperimentRun(tr("Select run log from inertia calibration experiment"),
                                                            this, CalibrationSupport::RunFailures::Logged);
    if (!opened)
        return false;
    useRun(opened);
    return true;
}

void CalibrateInertiaFallingMass::useRun(RunData* experiment)
{
    run = experiment;
    if (!run)
        return;
    const QColor warningColor = CalibrationSupport::warningTextColor();
    if (run->hasLossModel())
        layout->addWidget(CalibrationSupport::textLabel(tr("This tool doesn't support data with internal loss model."),
                                                        this, warningColor));
    if (run->hasLoadCellReading())
        layout->addWidget(CalibrationSupport::textLabel(
            tr("The data contains load cell reading.\nYou should have load cell coefficients set to 0.0 for best "
               "precision of this method.\nFor braked dyno better use double ramp or hard braking method."),
            this, warningColor));
    lossModel = toDoubleList(run->getDynoSetting(IdLossModel, 0));
    showLossModel();
    radius = run->getRollerRadius(roller);
    oldInertia = run->getRollerInertia(roller);

    speedChannel = run->getVectorChannel(ChannelId::rollerRotationalSpeed, roller);
    accelerationChannel = run->getVectorChannel(ChannelId::rollerRotationalAcceleration, roller);
    if (speedChannel)
        runPlot->setChannel(0, speedChannel);
    if (accelerationChannel)
        runPlot->setChannel(1, accelerationChannel);
    scatterPlot->valueAxis(1)->setVisible(false);
    connect(runPlot, &RangeSelectionPlot::signal_newSelection, this, &CalibrateInertiaFallingMass::slot_newSelection,
            Qt::UniqueConnection);
    MySettings::instance().bindSpinBoxWithUnit(pullingMass);
}

void CalibrateInertiaFallingMass::showLossModel()
{
    lossModelText->setText(lossModelEquationText(lossModel));
}

void CalibrateInertiaFallingMass::slot_newSelection(double start, double end)
{
    VectorChannel* time = run ? run->getTimeChannel() : nullptr;
    CalibrationSupport::selectionToSamples(time ? time->getRawValues() : QList<double>(), start, end, startIndex,
                                           sampleCount);
    calculate();
}

void CalibrateInertiaFallingMass::slot_lossModelCoefs_customContextMenuRequested(QPoint)
{
    if (!run)
        return;
    LossModelCalculator calculator(this, run, false);
    if (calculator.result() != QDialog::Accepted)
        return;
    lossModel = calculator.coefficients();
    showLossModel();
    calculate();
}

void CalibrateInertiaFallingMass::slot_pullingMass_valueChanged(double)
{
    calculate();
}

void CalibrateInertiaFallingMass::calculate()
{
    if (lossModel.isEmpty() || sampleCount <= 0 || !run) {
        loadButton->setEnabled(false);
        return;
    }
    speedChannel = run->getVectorChannel(ChannelId::rollerRotationalSpeed, roller);
    accelerationChannel = run->getVectorChannel(ChannelId::rollerRotationalAcceleration, roller);
    VectorChannel* torqueChannel = run->getVectorChannel(ChannelId::rollerBrakesTorque, roller);
    VectorChannel* roadSpeedChannel = run->getVectorChannel(ChannelId::dynoSpeed, 0);
    const QList<double> none;
    const QList<double>& omega = speedChannel ? speedChannel->getRawValues() : none;
    const QList<double>& alpha = accelerationChannel ? accelerationChannel->getRawValues() : none;
    const QList<double>& torque = torqueChannel ? torqueChannel->getRawValues() : none;
    const QList<double>& speed = roadSpeedChannel ? roadSpeedChannel->getRawValues() : none;

    const double m = pullingMass->getValueSI();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    double maxA = nan, minA = nan, maxTm = nan, minTm = nan, maxT = nan, maxL = nan, minL = nan;
    double sum = 0.0;
    int used = 0;
    QList<double> xs;
    QList<double> ys;
    for (int i = startIndex; i < startIndex + sampleCount; ++i) {
        const double a_i = fallingMassAt(alpha, i);
        if (a_i == 0.0) {
            qDebug().noquote() << Q_FUNC_INFO << "Selected range with 0 acceleration";
            return;
        }
        const double w = fallingMassAt(omega, i);
        const double t = fallingMassAt(torque, i);
        const double a = radius * a_i;
        const double tm = (G - a) * radius * m;
        const double l = lossModelValue(lossModel, fallingMassAt(speed, i)) / w / oldInertia;
        const double denominator = a_i + l;
        const double j = denominator != 0.0 ? (tm - t) / denominator : 0.0;
        // A standing roller or an old inertia of 0 leaves the sample without a value.
        if (!std::isfinite(j) || !std::isfinite(l))
            continue;
        updateMinMax(minA, maxA, a);
        updateMinMax(minTm, maxTm, tm);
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
    scatterPlot->setCurveData(0, tr("Calculated Inertia") + QStringLiteral(" [kg*m²]"), xs, ys);
    scatterPlot->setXAxisLabel(tr("Rotational speed") + QStringLiteral(" [rad/s]"));
    scatterPlot->valueAxis(1)->setVisible(false);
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
    const auto fail = [&](const QString& line) {
        text += line;
        report = text;
        // The button never offers a value that is not above 0.
        if (!(std::isfinite(average) && average > 0.0))
            loadButton->setEnabled(false);
        showError(text, this);
    };
    text += QStringLiteral("\nmaximum linear acceleration of test mass %1 m/s²").arg(fallingMassNumber(maxA));
    if (maxA > G)
        return fail(QStringLiteral("\nmaximum linear acceleration exceeded g=9.8m/s² !!"));
    text += QStringLiteral("\nminimum linear acceleration of test mass %1 m/s²").arg(fallingMassNumber(minA));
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
    loadButton->setEnabled(std::isfinite(average) && average > 0.0);
}

void CalibrateInertiaFallingMass::slot_acceptInertia()
{
    if (!(std::isfinite(average) && average > 0.0))
        return;
    if (CalibrationSupport::refuseLockedSettings({{IdInertia, roller}}, this))
        return;
    if (auto* editor = CalibrationSupport::settingsEditor<SpinBoxWithUnit>(IdInertia, roller, WidgetSpinBoxWithUnit))
        editor->slot_setValueSI(average);
    accept();
}

RunData* CalibrateInertiaFallingMass::runData() const
{
    return run;
}
