#include "tools/CalibrateInertiaHardBraking.h"

#include "analysis/RangeSelectionPlot.h"
#include "analysis/VectorScatterPlot.h"
#include "channels/ChannelId.h"
#include "dyno/DynoSettingId.h"
#include "lib/Tools.h"
#include "lib/ValueLists.h"
#include "lib/fitting/LossModelEquationText.h"
#include "lib/fitting/LossModelValue.h"
#include "runs/RunData.h"
#include "runs/RunFieldCatalogue.h"
#include "runs/VectorChannel.h"
#include "tools/CalibrationSupport.h"
#include "tools/LossModelCalculator.h"
#include "widgets/numbers/SpinBoxWithUnit.h"

#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <qcustomplot.h>

#include <cmath>
#include <limits>

namespace {

double hardBrakingAt(const QList<double>& values, int i)
{
    return i >= 0 && i < int(values.size()) ? values.at(i) : std::numeric_limits<double>::quiet_NaN();
}

bool usableInertia(double value)
{
    return std::isfinite(value) && value > 0.0;
}

// Two plots share the 700 pixels of the window's height, shorter than a value
// axis title of channel name and unit in one line: the unit goes on a second
// line, both in the tick labels' font.
void fitValueAxisTitle(QCPAxis* axis)
{
    if (!axis)
        return;
    QString title = axis->label();
    const qsizetype unit = title.lastIndexOf(QStringLiteral(" ["));
    if (unit > 0)
        title[unit] = QLatin1Char('\n');
    axis->setLabel(title);
    axis->setLabelFont(axis->tickLabelFont());
}

} // namespace

CalibrateInertiaHardBraking::CalibrateInertiaHardBraking(QWidget* parent, quint8 roller, Opening opening)
    : QDialog(parent)
    , roller(roller)
{
    buildForm();
    if (opening == Opening::Run && openExperiment())
        exec();
}

void CalibrateInertiaHardBraking::buildForm()
{
    setWindowTitle(tr("Hard Braking Inertia Calibration"));
    resize(700, 700);
    const QColor stepColor = CalibrationSupport::stepTextColor();
    layout = new QFormLayout(this);
    layout->addRow(CalibrationSupport::textLabel(tr("This tool allows calculating roller inertia from experiment, "
                                                    "where the rotating roller is decelerated rapidly by dyno brake."),
                                                 this, stepColor));
    layout->addRow(CalibrationSupport::textLabel(tr("1. Load loss model (click the box with right mouse button):"),
                                                 this, stepColor));
    lossModelText = new QLabel(tr("Loss") + QStringLiteral("(v) = a0 + a1*v + a2*v² + a3*v³"), this);
    lossModelText->setFrameShape(QFrame::Box);
    lossModelText->setToolTip(tr("Loss Model equation"));
    lossModelText->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lossModelText, &QLabel::customContextMenuRequested, this,
            &CalibrateInertiaHardBraking::slot_lossModelCoefs_customContextMenuRequested);
    layout->addRow(lossModelText);
    layout->addRow(CalibrationSupport::textLabel(tr("2. Select range where roller was rapidly decelerated with brake:"),
                                                 this, stepColor));
    runPlot = new RangeSelectionPlot(this);
    runPlot->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    layout->addRow(runPlot);
    layout->addRow(
        CalibrationSupport::textLabel(tr("3. Here is calculated inertia for selected range:"), this, stepColor));
    scatterPlot = new VectorScatterPlot(this);
    scatterPlot->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    layout->addRow(scatterPlot);
    layout->addRow(CalibrationSupport::textLabel(tr("4. And average inertia value from this range:"), this, stepColor));
    total = new QLabel(this);
    total->setFrameShape(QFrame::Box);
    layout->addRow(total);
    rollerText = new QLabel(this);
    rollerText->setFrameShape(QFrame::Box);
    rollerButton = new QPushButton(tr("Load to dyno settings"), this);
    rollerButton->setEnabled(false);
    connect(rollerButton, &QPushButton::clicked, this, &CalibrateInertiaHardBraking::slot_loadRollerInertia);
    layout->addRow(rollerText, rollerButton);
    drivetrainText = new QLabel(this);
    drivetrainText->setFrameShape(QFrame::Box);
    drivetrainButton = new QPushButton(tr("Load to project settings"), this);
    drivetrainButton->setEnabled(false);
    connect(drivetrainButton, &QPushButton::clicked, this, &CalibrateInertiaHardBraking::slot_loadDtInertia);
    layout->addRow(drivetrainText, drivetrainButton);
}

bool CalibrateInertiaHardBraking::openExperiment()
{
    RunData* opened = CalibrationSupport::openExperimentRun(tr("Select run log from inertia calibration experiment"),
                                                            this, CalibrationSupport::RunFailures::Logged);
    if (!opened)
        return false;
    useRun(opened);
    return true;
}

void CalibrateInertiaHardBraking::useRun(RunData* experiment)
{
    run = experiment;
    if (!run)
        return;
    lossModel = toDoubleList(run->getDynoSetting(IdLossModel, 0));
    showLossModel();
    torqueChannel = run->getVectorChannel(ChannelId::rollerBrakesTorque, roller);
    accelerationChannel = run->getVectorChannel(ChannelId::rollerRotationalAcceleration, roller);
    if (torqueChannel)
        runPlot->setChannel(0, torqueChannel);
    if (accelerationChannel)
        runPlot->setChannel(1, accelerationChannel);
    for (int i = 0; i < 2; ++i)
        fitValueAxisTitle(runPlot->valueAxis(i));
    scatterPlot->valueAxis(1)->setVisible(false);
    connect(runPlot, &RangeSelectionPlot::signal_newSelection, this, &CalibrateInertiaHardBraking::slot_newSelection,
            Qt::UniqueConnection);
}

void CalibrateInertiaHardBraking::showLossModel()
{
    lossModelText->setText(lossModelEquationText(lossModel));
}

void CalibrateInertiaHardBraking::slot_lossModelCoefs_customContextMenuRequested(QPoint)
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

void CalibrateInertiaHardBraking::slot_newSelection(double start, double end)
{
    VectorChannel* time = run ? run->getTimeChannel() : nullptr;
    CalibrationSupport::selectionToSamples(time ? time->getRawValues() : QList<double>(), start, end, startIndex,
                                           sampleCount);
    calculate();
}

void CalibrateInertiaHardBraking::calculate()
{
    if (sampleCount < 1 || !run) {
        rollerButton->setEnabled(false);
        drivetrainButton->setEnabled(false);
        return;
    }
    const double jdt = run->getProjectInfo(ProjectField_drivetrainInertia, 0.0).toDouble();
    const double jr = run->getRollerInertia(roller);
    const double k = jr + jdt;
    accelerationChannel = run->getVectorChannel(ChannelId::rollerRotationalAcceleration, roller);
    torqueChannel = run->getVectorChannel(ChannelId::rollerBrakesTorque, roller);
    VectorChannel* speedChannel = run->getVectorChannel(ChannelId::rollerRotationalSpeed, roller);
    VectorChannel* roadSpeedChannel = run->getVectorChannel(ChannelId::dynoSpeed, 0);
    const QList<double> none;
    const QList<double>& alpha = accelerationChannel ? accelerationChannel->getRawValues() : none;
    const QList<double>& torque = torqueChannel ? torqueChannel->getRawValues() : none;
    const QList<double>& omega = speedChannel ? speedChannel->getRawValues() : none;
    const QList<double>& speed = roadSpeedChannel ? roadSpeedChannel->getRawValues() : none;

    double sum = 0.0;
    int used = 0;
    QList<double> xs;
    QList<double> ys;
    for (int i = startIndex; i < startIndex + sampleCount; ++i) {
        const double w = hardBrakingAt(omega, i);
        const double j = -hardBrakingAt(torque, i)
            / (lossModelValue(lossModel, hardBrakingAt(speed, i)) / w / k + hardBrakingAt(alpha, i));
        // A standing roller or a zero denominator leaves the sample without a value.
        if (!std::isfinite(j))
            continue;
        sum += j;
        ++used;
        xs.append(w);
        ys.append(j);
    }
    calculatedInertia = used > 0 ? sum / used : std::numeric_limits<double>::quiet_NaN();
    rollerInertia = calculatedInertia - jdt;
    drivetrainInertia = calculatedInertia - jr;

    scatterPlot->setCurveData(0, tr("Calculated Inertia") + QStringLiteral(" [kg*m²]"), xs, ys);
    fitValueAxisTitle(scatterPlot->valueAxis(0));
    scatterPlot->setXAxisLabel(tr("Rotational speed") + QStringLiteral(" [rad/s]"));
    scatterPlot->valueAxis(1)->setVisible(false);
    total->setText(QString::asprintf("Calculated Inertia = %f kg*m²\nOld Roller Inertia = %f kg*m²\nOld Drivetrain "
                                     "Inertia = %f kg*m²",
                                     calculatedInertia, jr, jdt));
    rollerText->setText(
        QString::asprintf("Roller Inertia = %f kg*m² - %f kgm² = %f kg*m²", calculatedInertia, jdt, rollerInertia));
    drivetrainText->setText(QString::asprintf("Drivetrain Inertia = %f kg*m² - %f kgm² = %f kg*m²", calculatedInertia,
                                              jr, drivetrainInertia));
    rollerButton->setEnabled(usableInertia(rollerInertia));
    drivetrainButton->setEnabled(usableInertia(drivetrainInertia));
}

void CalibrateInertiaHardBraking::slot_loadRollerInertia()
{
    if (!usableInertia(rollerInertia))
        return;
    if (CalibrationSupport::refuseLockedSettings({{IdInertia, roller}}, this))
        return;
    if (auto* editor = CalibrationSupport::settingsEditor<SpinBoxWithUnit>(IdInertia, roller, WidgetSpinBoxWithUnit))
        editor->slot_setValueSI(rollerInertia);
    accept();
}

void CalibrateInertiaHardBraking::slot_loadDtInertia()
{
    if (!run || !usableInertia(drivetrainInertia))
        return;
    // A failed file write is reported by the run; the dialog stays.
    if (run->setProjectInfo(ProjectField_drivetrainInertia, drivetrainInertia, true) != 0)
        return;
    accept();
}

RunData* CalibrateInertiaHardBraking::runData() const
{
    return run;
}
