/*
 * Provides the shared frame of the roller inertia calibration dialogs: opening a run, showing its
 * loss model and plots, and storing the result. Derived dialogs build their layout from the make
 * functions and supply the calculation. A newly opened run goes to useRun(); after that, a new
 * span in the run plot or new loss coefficients lead to calculate(). The run, its loss model and
 * the selected sample range are the state these steps share.
 */
#include "tools/AbstractInertiaCalibrationDialog.h"

#include "analysis/RangeSelectionPlot.h"
#include "analysis/VectorScatterPlot.h"
#include "dyno/DynoSettingId.h"
#include "lib/ValueLists.h"
#include "lib/fitting/LossModelEquationText.h"
#include "runs/RunData.h"
#include "runs/VectorChannel.h"
#include "tools/CalibrationSupport.h"
#include "tools/LossModelCalculator.h"
#include "widgets/numbers/SpinBoxWithUnit.h"

#include <QLabel>

#include <cmath>
#include <limits>

AbstractInertiaCalibrationDialog::AbstractInertiaCalibrationDialog(QWidget* parent, quint8 roller, const QString& title,
                                                                   QSize size)
    : QDialog(parent)
    , roller(roller)
{
    setWindowTitle(title);
    resize(size);
}

void AbstractInertiaCalibrationDialog::start(Opening opening)
{
    // The dialog is shown only once a run has been opened; if that fails, start() returns without
    // showing it.
    if (opening == Opening::Run && openExperiment())
        exec();
}

QLabel* AbstractInertiaCalibrationDialog::makeLossModelLabel()
{
    lossModelText = new QLabel(tr("Loss") + QStringLiteral("(v) = a0 + a1*v + a2*v² + a3*v³"), this);
    lossModelText->setFrameShape(QFrame::Box);
    lossModelText->setToolTip(tr("Loss Model equation"));
    lossModelText->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lossModelText, &QLabel::customContextMenuRequested, this,
            &AbstractInertiaCalibrationDialog::slot_lossModelCoefs_customContextMenuRequested);
    return lossModelText;
}

RangeSelectionPlot* AbstractInertiaCalibrationDialog::makeRunPlot()
{
    runPlot = new RangeSelectionPlot(this);
    runPlot->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    return runPlot;
}

VectorScatterPlot* AbstractInertiaCalibrationDialog::makeScatterPlot()
{
    scatterPlot = new VectorScatterPlot(this);
    scatterPlot->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    return scatterPlot;
}

bool AbstractInertiaCalibrationDialog::openExperiment()
{
    RunData* opened = CalibrationSupport::openExperimentRun(tr("Select run log from inertia calibration experiment"),
                                                            this, CalibrationSupport::RunFailures::Logged);
    if (!opened)
        return false;
    useRun(opened);
    return true;
}

// Needs the label from makeLossModelLabel(), as the coefficients are written into it. A null run
// is stored too, so that the later slots see that there is none, and false is returned.
bool AbstractInertiaCalibrationDialog::takeRun(RunData* experiment)
{
    run = experiment;
    if (!run)
        return false;
    lossModel = toDoubleList(run->getDynoSetting(IdLossModel, 0));
    showLossModel();
    return true;
}

// Both plots must have been made before this call. A null channel leaves its curve as it is.
void AbstractInertiaCalibrationDialog::plotRun(VectorChannel* first, VectorChannel* second)
{
    if (first)
        runPlot->setChannel(0, first);
    if (second)
        runPlot->setChannel(1, second);
    scatterPlot->valueAxis(1)->setVisible(false);
    // The unique connection keeps the slot from running twice for each selection when plotRun() is
    // called again for another run.
    connect(runPlot, &RangeSelectionPlot::signal_newSelection, this,
            &AbstractInertiaCalibrationDialog::slot_newSelection, Qt::UniqueConnection);
}

void AbstractInertiaCalibrationDialog::plotInertia(const QList<double>& speeds, const QList<double>& inertias)
{
    scatterPlot->setCurveData(0, tr("Calculated Inertia") + QStringLiteral(" [kg*m²]"), speeds, inertias);
    scatterPlot->setXAxisLabel(tr("Rotational speed") + QStringLiteral(" [rad/s]"));
    scatterPlot->valueAxis(1)->setVisible(false);
}

void AbstractInertiaCalibrationDialog::showLossModel()
{
    lossModelText->setText(lossModelEquationText(lossModel));
}

void AbstractInertiaCalibrationDialog::slot_newSelection(double start, double end)
{
    VectorChannel* time = run ? run->getTimeChannel() : nullptr;
    // The plot reports a span in time, while the calculation needs a first index and a sample
    // count, so the time channel is used to convert it. Without a run or time channel the
    // conversion gets an empty list.
    CalibrationSupport::selectionToSamples(time ? time->getRawValues() : QList<double>(), start, end, startIndex,
                                           sampleCount);
    calculate();
}

void AbstractInertiaCalibrationDialog::slot_lossModelCoefs_customContextMenuRequested(QPoint)
{
    if (!run)
        return;
    // The calculator has finished by the time its constructor returns, which is why the result is
    // read directly. Unless it was accepted, the present coefficients stay.
    LossModelCalculator calculator(this, run, false);
    if (calculator.result() != QDialog::Accepted)
        return;
    lossModel = calculator.coefficients();
    showLossModel();
    calculate();
}

// An unusable value or a locked setting ends the call early, and the dialog stays open with its
// results.
void AbstractInertiaCalibrationDialog::storeRollerInertia(double value)
{
    if (!usableInertia(value))
        return;
    if (CalibrationSupport::refuseLockedSettings({{IdInertia, roller}}, this))
        return;
    // The value goes through the setting's own editor, in SI units, as if it had been entered
    // there.
    if (auto* editor = CalibrationSupport::settingsEditor<SpinBoxWithUnit>(IdInertia, roller, WidgetSpinBoxWithUnit))
        editor->slot_setValueSI(value);
    accept();
}

// A missing channel reads as an empty list, so callers need no null check; valueAt() then gives
// NaN for every index.
QList<double> AbstractInertiaCalibrationDialog::rawValues(const VectorChannel* channel)
{
    return channel ? channel->getRawValues() : QList<double>();
}

double AbstractInertiaCalibrationDialog::valueAt(const QList<double>& values, int i)
{
    // NaN marks a missing sample and carries through arithmetic: index 3 of three values gives
    // NaN, and an inertia computed from it is turned down by usableInertia().
    return i >= 0 && i < int(values.size()) ? values.at(i) : std::numeric_limits<double>::quiet_NaN();
}

bool AbstractInertiaCalibrationDialog::usableInertia(double value)
{
    // The finite test also excludes NaN and infinity, for example from a division by zero; zero
    // and negative inertias fail the second test.
    return std::isfinite(value) && value > 0.0;
}

RunData* AbstractInertiaCalibrationDialog::runData() const
{
    return run;
}
