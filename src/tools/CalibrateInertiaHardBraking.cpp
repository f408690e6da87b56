/*
 * Derives the combined inertia of roller and drivetrain from a run in which the brake slowed the
 * roller rapidly. useRun plots brake torque and acceleration, and calculate solves the torque
 * balance for each selected sample and averages it. Subtracting the old inertia of one part from
 * that total yields a new value for the other. The two load slots store these results in different
 * places: the roller's in the settings, the drivetrain's in the run's project information.
 */
#include "tools/CalibrateInertiaHardBraking.h"

#include "analysis/RangeSelectionPlot.h"
#include "analysis/VectorScatterPlot.h"
#include "channels/ChannelId.h"
#include "dyno/DynoSettingId.h"
#include "lib/Tools.h"
#include "lib/fitting/LossModelValue.h"
#include "runs/RunData.h"
#include "runs/RunFieldCatalogue.h"
#include "runs/VectorChannel.h"
#include "tools/CalibrationSupport.h"

#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <qcustomplot.h>

#include <cmath>
#include <limits>

namespace {

// Two plots share the 700 pixels of the window's height, shorter than a value
// axis title of channel name and unit in one line: the unit goes on a second
// line, both in the tick labels' font.
void fitValueAxisTitle(QCPAxis* axis)
{
    // Lets callers pass an axis lookup on without testing it.
    if (!axis)
        return;
    QString title = axis->label();
    // The last match is used, so brackets inside a channel name stay where they are: "Brake [1]
    // torque [Nm]" is split before [Nm] only.
    const qsizetype unit = title.lastIndexOf(QStringLiteral(" ["));
    // Overwrites the space before the bracket, so the length stays the same. A title that begins
    // with the bracket has no name to separate and is left in one line.
    if (unit > 0)
        title[unit] = QLatin1Char('\n');
    axis->setLabel(title);
    axis->setLabelFont(axis->tickLabelFont());
}

} // namespace

CalibrateInertiaHardBraking::CalibrateInertiaHardBraking(QWidget* parent, quint8 roller, Opening opening)
    : AbstractInertiaCalibrationDialog(parent, roller, tr("Hard Braking Inertia Calibration"), QSize(700, 700))
{
    buildForm();
    // Called once the form exists, since useRun needs the plot; from the base constructor the
    // overrides of this class would not be reached.
    start(opening);
}

void CalibrateInertiaHardBraking::buildForm()
{
    const QColor stepColor = CalibrationSupport::stepTextColor();
    layout = new QFormLayout(this);
    layout->addRow(CalibrationSupport::textLabel(tr("This tool allows calculating roller inertia from experiment, "
                                                    "where the rotating roller is decelerated rapidly by dyno brake."),
                                                 this, stepColor));
    layout->addRow(CalibrationSupport::textLabel(tr("1. Load loss model (click the box with right mouse button):"),
                                                 this, stepColor));
    layout->addRow(makeLossModelLabel());
    layout->addRow(CalibrationSupport::textLabel(tr("2. Select range where roller was rapidly decelerated with brake:"),
                                                 this, stepColor));
    layout->addRow(makeRunPlot());
    layout->addRow(
        CalibrationSupport::textLabel(tr("3. Here is calculated inertia for selected range:"), this, stepColor));
    layout->addRow(makeScatterPlot());
    layout->addRow(CalibrationSupport::textLabel(tr("4. And average inertia value from this range:"), this, stepColor));
    total = new QLabel(this);
    total->setFrameShape(QFrame::Box);
    layout->addRow(total);
    rollerText = new QLabel(this);
    rollerText->setFrameShape(QFrame::Box);
    rollerButton = new QPushButton(tr("Load to dyno settings"), this);
    // Both load buttons stay off until calculate has found a usable value for their part.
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

void CalibrateInertiaHardBraking::useRun(RunData* experiment)
{
    if (!takeRun(experiment))
        return;
    torqueChannel = run->getVectorChannel(ChannelId::rollerBrakesTorque, roller);
    accelerationChannel = run->getVectorChannel(ChannelId::rollerRotationalAcceleration, roller);
    plotRun(torqueChannel, accelerationChannel);
    // One value axis for each of the two plotted channels; done after plotRun so that the titles
    // of this run are the ones reshaped.
    for (int i = 0; i < 2; ++i)
        fitValueAxisTitle(runPlot->valueAxis(i));
}

void CalibrateInertiaHardBraking::calculate()
{
    // Blocks both buttons, so values from an earlier selection cannot be loaded.
    if (sampleCount < 1 || !run) {
        rollerButton->setEnabled(false);
        drivetrainButton->setEnabled(false);
        return;
    }
    // A run without a recorded drivetrain inertia counts as 0, which gives the whole total to the
    // roller.
    const double jdt = run->getProjectInfo(ProjectField_drivetrainInertia, 0.0).toDouble();
    const double jr = run->getRollerInertia(roller);
    // While braking, roller and drivetrain turn together, so the loss is related to the sum of
    // their old inertias.
    const double k = jr + jdt;
    accelerationChannel = run->getVectorChannel(ChannelId::rollerRotationalAcceleration, roller);
    torqueChannel = run->getVectorChannel(ChannelId::rollerBrakesTorque, roller);
    VectorChannel* speedChannel = run->getVectorChannel(ChannelId::rollerRotationalSpeed, roller);
    VectorChannel* roadSpeedChannel = run->getVectorChannel(ChannelId::dynoSpeed, 0);
    const QList<double> alpha = rawValues(accelerationChannel);
    const QList<double> torque = rawValues(torqueChannel);
    const QList<double> omega = rawValues(speedChannel);
    const QList<double> speed = rawValues(roadSpeedChannel);

    double sum = 0.0;
    int used = 0;
    QList<double> xs;
    QList<double> ys;
    for (int i = startIndex; i < startIndex + sampleCount; ++i) {
        // Indexes outside a channel give NaN here, not an invalid read.
        const double w = valueAt(omega, i);
        // The loss divided by speed and k is an angular acceleration; added to the negative
        // measured one, it leaves the part caused by the brake. The minus sign makes the inertia
        // positive. Example: torque 300 Nm, loss share 2 rad/s² and acceleration -27 rad/s² give
        // -300 / (2 - 27) = 12 kg*m².
        const double j
            = -valueAt(torque, i) / (lossModelValue(lossModel, valueAt(speed, i)) / w / k + valueAt(alpha, i));
        // A standing roller or a zero denominator leaves the sample without a value.
        if (!std::isfinite(j))
            continue;
        sum += j;
        ++used;
        xs.append(w);
        ys.append(j);
    }
    // NaN without a used sample; it passes into both differences, and usableInertia then turns
    // both buttons off.
    calculatedInertia = used > 0 ? sum / used : std::numeric_limits<double>::quiet_NaN();
    // Each difference takes the other part's old value as correct. With a total of 12, an old
    // roller of 8 and an old drivetrain of 2, the new roller is 10 or the new drivetrain is 4.
    // These are alternatives: together they would exceed the total.
    rollerInertia = calculatedInertia - jdt;
    drivetrainInertia = calculatedInertia - jr;

    plotInertia(xs, ys);
    // Repeated after each plotInertia, in case plotting has set the title anew; a title with one
    // unit that is already split has no match left and stays as it is.
    fitValueAxisTitle(scatterPlot->valueAxis(0));
    total->setText(QString::asprintf("Calculated Inertia = %f kg*m²\nOld Roller Inertia = %f kg*m²\nOld Drivetrain "
                                     "Inertia = %f kg*m²",
                                     calculatedInertia, jr, jdt));
    rollerText->setText(
        QString::asprintf("Roller Inertia = %f kg*m² - %f kgm² = %f kg*m²", calculatedInertia, jdt, rollerInertia));
    drivetrainText->setText(QString::asprintf("Drivetrain Inertia = %f kg*m² - %f kgm² = %f kg*m²", calculatedInertia,
                                              jr, drivetrainInertia));
    // Judged separately: a total below one part's old inertia makes the other part negative and
    // blocks only that button.
    rollerButton->setEnabled(usableInertia(rollerInertia));
    drivetrainButton->setEnabled(usableInertia(drivetrainInertia));
}

void CalibrateInertiaHardBraking::slot_loadRollerInertia()
{
    // The base class checks for a locked settings page and closes the dialog.
    storeRollerInertia(rollerInertia);
}

void CalibrateInertiaHardBraking::slot_loadDtInertia()
{
    // The slot is public and can be called without the button, so its conditions are tested again.
    if (!run || !usableInertia(drivetrainInertia))
        return;
    // A failed file write is reported by the run; the dialog stays.
    if (run->setProjectInfo(ProjectField_drivetrainInertia, drivetrainInertia, true) != 0)
        return;
    // Closes the dialog only after the value has been stored.
    accept();
}
