/*
 * Derives a dyno's loss power from a coastdown and fits a polynomial of road speed to it.
 * computeLossData builds the loss channel, findLossStage looks for the deceleration, and fitRange
 * copies a range, fits lossModel and has slot_updateLossModelVisualization draw it and measure
 * maxDeviation. Automatic and manual selection both end in fitRange. finishOpening uses
 * modelFromFit and maxDeviation to decide whether the model is saved without showing the dialog.
 * lossModel is shared with the LossModelEditor by pointer, so code that changes it must call
 * updateEditors.
 */
#include "tools/LossModelCalculator.h"

#include "analysis/RangeSelectionPlot.h"
#include "analysis/VectorScatterPlot.h"
#include "app/MySettings.h"
#include "channels/ChannelId.h"
#include "channels/ChannelSetup.h"
#include "channels/Channels.h"
#include "channels/RunChannel.h"
#include "dyno/DynoSettingId.h"
#include "lib/Quantity.h"
#include "lib/Unit.h"
#include "lib/Units.h"
#include "lib/fitting/LossModelFit.h"
#include "lib/fitting/LossModelValue.h"
#include "lib/signal/ZeroPhaseLowPass.h"
#include "lib/ui/AppColors.h"
#include "lib/ui/StyleSheetHelpers.h"
#include "runs/RunData.h"
#include "runs/RunFieldCatalogue.h"
#include "runs/VectorChannel.h"
#include "tools/LossModelEditor.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace {

constexpr double calculatorNaN = std::numeric_limits<double>::quiet_NaN();

// Reading outside the list gives NaN, so a missing or shorter channel marks the result as having
// no value.
double calculatorAt(const QList<double>& values, qsizetype i)
{
    return i >= 0 && i < values.size() ? values.at(i) : calculatorNaN;
}

QLabel* calculatorText(const QString& text, QWidget* parent, const QColor& color)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    // An invalid colour leaves the label in its default text colour.
    if (color.isValid())
        setTextColor(label, color);
    return label;
}

// Falls back to the default when the stored value does not convert to a number, not just when the
// key is absent.
double calculatorUserSetting(const char* name, double defaultValue)
{
    bool ok = false;
    const double value = MySettings::instance()
                             .value(QStringLiteral("UserSetting/") + QLatin1String(name), defaultValue)
                             .toDouble(&ok);
    return ok ? value : defaultValue;
}

} // namespace

// The steps build on each other: computeLossData draws into the plot made by buildForm,
// findLossStage needs the loss channel and peakSpeed, and openModel may fit the range that was
// found. With Opening::Run the dialog may be finished or run modally before the constructor
// returns.
LossModelCalculator::LossModelCalculator(QWidget* parent, RunData* run, bool automatic, Opening opening)
    : QDialog(parent)
    , run(run)
{
    buildForm();
    computeLossData();
    findLossStage();
    openModel();
    if (opening == Opening::Run)
        finishOpening(automatic);
}

// The computed loss channel and the two selected copies are owned here. timeChannel and
// roadSpeedChannel come from the run and are not deleted.
LossModelCalculator::~LossModelCalculator()
{
    delete selectedLossChannel;
    delete selectedRoadSpeedChannel;
    delete lossChannel;
}

void LossModelCalculator::buildForm()
{
    setWindowTitle(tr("Loss Model Calculator"));
    resize(700, 700);
    const QColor stepColor = AppColors::darkTheme ? AppColors::brightCyan : AppColors::darkBlue;
    const QColor alertColor = AppColors::errorTextColor;

    layout = new QVBoxLayout(this);
    if (run && run->hasLossModel())
        layout->addWidget(calculatorText(tr("NOTE: THIS RUN CONTAINS INTERNAL DYNO LOSS MODEL"), this, alertColor));
    layout->addWidget(calculatorText(tr("1. Select range where dyno was freely decelerating. Keep distance from "
                                        "transient areas. You can use automatic selection."),
                                     this, stepColor));
    automaticButton = new QPushButton(tr("Automatic selection"), this);
    automaticButton->setFocusPolicy(Qt::NoFocus);
    connect(automaticButton, &QPushButton::clicked, this, &LossModelCalculator::slot_runAutomaticSelection);
    layout->addWidget(automaticButton);

    runPlot = new RangeSelectionPlot(this);
    runPlot->setToolTip(tr("Run data - select range to calculate Loss Model"));
    runPlot->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    connect(runPlot, &RangeSelectionPlot::signal_newSelection, this, &LossModelCalculator::slot_newSelection);
    layout->addWidget(runPlot, 1);

    message = calculatorText(QString(), this, alertColor);
    QFont font = message->font();
    font.setPointSize(15);
    message->setFont(font);
    // Both the message and the button below start hidden; showMessage and finishOpening bring them
    // up when needed.
    message->setVisible(false);
    layout->addWidget(message);

    ignoreButton = new QPushButton(tr("Ignore further coastdown errors in this project"), this);
    ignoreButton->setFocusPolicy(Qt::NoFocus);
    ignoreButton->setVisible(false);
    connect(ignoreButton, &QPushButton::clicked, this, &LossModelCalculator::slot_ignoreErrorsInProject);
    layout->addWidget(ignoreButton);

    layout->addWidget(calculatorText(tr("2. Here you can see losses from selected range and loss model curve that will "
                                        "be used for loss calculations:"),
                                     this, stepColor));
    scatterPlot = new VectorScatterPlot(this);
    scatterPlot->setToolTip(tr("Loss data from run compared with loss data from model"));
    scatterPlot->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    layout->addWidget(scatterPlot, 1);

    layout->addWidget(
        calculatorText(tr("3. This is the Loss Model equation. You can tune coefficients manually."), this, stepColor));
    // The editor works directly on lossModel. A manual change therefore needs no copying back,
    // just the redraw connected below.
    modelEditor = new LossModelEditor(&lossModel, this);
    connect(modelEditor, &LossModelEditor::signal_lossModelChanged, this,
            &LossModelCalculator::slot_updateLossModelVisualization);
    layout->addWidget(modelEditor);

    layout->addWidget(calculatorText(tr("4. When you are satisfied with the model, accept the model to save it in run "
                                        "file and use for calculations."),
                                     this, stepColor));
    acceptModelButton = new QPushButton(tr("Accept Loss Model"), this);
    acceptModelButton->setFocusPolicy(Qt::NoFocus);
    connect(acceptModelButton, &QPushButton::clicked, this, &LossModelCalculator::slot_accept);
    layout->addWidget(acceptModelButton);
}

// Works without a run or with channels missing: the lists are then empty, the loss values NaN and
// the peaks 0.
void LossModelCalculator::computeLossData()
{
    timeChannel = run ? run->getTimeChannel() : nullptr;
    roadSpeedChannel = run ? run->getVectorChannel(ChannelId::dynoSpeed, 0) : nullptr;
    const QList<double> speed = roadSpeedChannel ? roadSpeedChannel->getRawValues() : QList<double>();
    const qsizetype n = speed.size();

    // The loss channel borrows its setup, and with it the unit, from the built-in channel, or else
    // from the run's own one. It may stay null, so later uses check it.
    ChannelSetup* setup = nullptr;
    if (RunChannel* builtIn = channels.getChannel(ChannelId::dynoLossPowerFromSpeed, 0))
        setup = builtIn->setup;
    if (!setup && run)
        if (VectorChannel* own = run->getVectorChannel(ChannelId::dynoLossPowerFromSpeed, 0))
            setup = own->setup;
    lossChannel = new VectorChannel(setup, timeChannel ? timeChannel->getSampleRate() : 0.0, timeChannel);
    if (lossChannel->setup)
        lossChannel->setup->displayName = tr("Loss Power");

    const double f = run ? run->getDynoSettingDouble(IdLossFromLoadFactor, 0, 0.0) : 0.0;
    VectorChannel* wheelPower = run ? run->getVectorChannel(ChannelId::dynoOnWheelsPower, 0) : nullptr;
    VectorChannel* drivetrainPower = run ? run->getVectorChannel(ChannelId::drivetrainInertialPower, 0) : nullptr;
    const QList<double> pw = wheelPower ? wheelPower->getRawValues() : QList<double>();
    const QList<double> pdt = drivetrainPower ? drivetrainPower->getRawValues() : QList<double>();
    QList<double>& loss = lossChannel->getRawValuesForWrite();
    loss.resize(n);
    // While coasting down, the power at the wheels and that of the drivetrain's inertia are
    // negative, so the signs are turned to make a loss positive. With -8000 W, -1100 W and a load
    // factor of 0.1 the loss is 8000 + 1100 / 1.1 = 9000 W.
    for (qsizetype i = 0; i < n; ++i)
        loss[i] = -calculatorAt(pw, i) - calculatorAt(pdt, i) / (f + 1.0);
    // A zero-phase filter does not shift the loss in time, so each value still belongs to the
    // speed at the same index.
    if (roadSpeedChannel)
        zeroPhaseLowPass4InPlace(loss, roadSpeedChannel->getSampleRate(), LossFilterCutoffHz);

    // Taken after filtering, so noise spikes do not set the scale. NaN fails both comparisons and
    // is passed over.
    peakSpeed = 0.0;
    peakLoss = 0.0;
    for (qsizetype i = 0; i < n; ++i) {
        if (speed.at(i) > peakSpeed)
            peakSpeed = speed.at(i);
        if (loss.at(i) > peakLoss)
            peakLoss = loss.at(i);
    }

    if (roadSpeedChannel)
        runPlot->setChannel(0, roadSpeedChannel);
    if (n > 0)
        runPlot->setChannel(1, lossChannel);
    runPlot->setAxisRange(1, 0.0, Units::defaultUnit(QuantityPower)->fromSI(peakLoss));
    runPlot->setXAxisLabel(tr("Time [s]"));
}

// Searches backward from the end of the run. The last sample above the low limit becomes the end
// of the stage, and the nearest one at or before it above the high limit becomes its start. With a
// peak of 50 m/s and a threshold of 0.70, the start is the first sample faster than 35 m/s met on
// the way back.
void LossModelCalculator::findLossStage()
{
    if (!roadSpeedChannel)
        return;
    const QList<double>& speed = roadSpeedChannel->getRawValues();
    const QList<double>& loss = lossChannel->getRawValues();
    const double threshold = calculatorUserSetting("spinBox_lossStageFinderStartThreshold", 0.70);
    const double low = StageLowFraction * peakSpeed;
    const double high = threshold * peakSpeed;
    for (int i = int(speed.size()) - 1; i >= 0; --i) {
        // Samples without a loss value cannot mark either end of the stage.
        if (!std::isfinite(calculatorAt(loss, i)))
            continue;
        // The check for a negative index lets the end be set just once; otherwise it would move
        // along with the loop.
        if (autoEndIndex < 0 && speed.at(i) > low)
            autoEndIndex = i;
        if (autoEndIndex >= 0 && speed.at(i) > high) {
            autoStartIndex = i;
            break;
        }
    }
}

// A stored model takes precedence over a new fit and leaves modelFromFit alone, so finishOpening
// does not mistake it for a fitted one. An empty list, as InertiaCalibrationTool writes on reset,
// counts as no model.
void LossModelCalculator::openModel()
{
    const QList<double> stored = run ? toDoubleList(run->getDynoSetting(IdLossModel, 0)) : QList<double>();
    if (!stored.isEmpty()) {
        lossModel = stored;
        modelEditor->updateEditors();
        slot_updateLossModelVisualization();
        return;
    }
    slot_runAutomaticSelection();
}

// When automatic, a project that ignores coastdown errors takes a fit whatever its deviation, or
// ends as rejected without one. Other projects need a fit with a deviation below
// AutomaticAcceptDeviation. In the remaining cases, and when not automatic, the user gets the
// dialog.
void LossModelCalculator::finishOpening(bool automatic)
{
    if (automatic) {
        const bool ignoreErrors = run && run->getProjectInfo(ProjectField_ignoreCoastdownErrors, 0).toBool();
        if (ignoreErrors) {
            // Only a model that a fit found is taken unseen; without one the run keeps no model.
            if (!modelFromFit || writeModel()) {
                // Sets the dialog's result without the dialog ever having been shown.
                done(modelFromFit ? QDialog::Accepted : QDialog::Rejected);
                return;
            }
        } else if (modelFromFit && maxDeviation < AutomaticAcceptDeviation) {
            // If saving fails, control falls through to exec, and the message set by writeModel is
            // visible there.
            if (writeModel()) {
                done(QDialog::Accepted);
                return;
            }
        } else {
            showMessage(tr("Loss model automatic selection failed. Correct the model manually."));
            ignoreButton->setVisible(true);
        }
    }
    exec();
}

void LossModelCalculator::slot_runAutomaticSelection()
{
    // When one sample set both ends, the indexes are equal and there is no range to fit.
    if (autoStartIndex >= 0 && autoEndIndex >= 0 && autoStartIndex < autoEndIndex && timeChannel) {
        const QList<double>& time = roadSpeedChannel->getTimeVector()->getRawValues();
        // The plot selects by time, while fitRange below works on sample indexes.
        runPlot->setSelection(calculatorAt(time, autoStartIndex), calculatorAt(time, autoEndIndex));
        // Cleared before the fit, so that a message from a failing fit stays visible.
        hideMessage();
        fitRange(autoStartIndex, autoEndIndex);
        return;
    }
    showMessage(tr("Can't find loss stage automatically"));
    modelEditor->updateEditors();
}

// Turns the selected times into indexes: the start is the last sample at or before the selection's
// start, the end the last sample within it that has a loss value. With samples every 0.1 s, a
// selection from 0.25 to 0.52 s gives 2 and 5.
void LossModelCalculator::slot_newSelection(double start, double end)
{
    int startIndex = 0;
    int endIndex = 0;
    if (roadSpeedChannel) {
        const QList<double>& time = roadSpeedChannel->getTimeVector()->getRawValues();
        const QList<double>& loss = lossChannel->getRawValues();
        for (int i = 0; i < int(time.size()); ++i) {
            // Stopping here relies on the times being in ascending order.
            if (time.at(i) > end)
                break;
            if (time.at(i) <= start)
                startIndex = i;
            if (std::isfinite(calculatorAt(loss, i)))
                endIndex = i;
        }
    }
    fitRange(startIndex, endIndex);
}

void LossModelCalculator::fitRange(int start, int end)
{
    const int n = roadSpeedChannel ? roadSpeedChannel->sampleCount() : 0;
    // Checked before anything is replaced, so the previous selection and model survive an invalid
    // range.
    if (start < 0 || end < 0 || qMax(start, end) >= n) {
        showMessage(tr("Invalid selection indexes"));
        return;
    }
    // The sample at the end index is not part of the copy: 100 to 400 gives the 300 samples 100 to
    // 399. An end before the start gives a count of 0 and so no samples to fit.
    const int last = qMax(start, end);
    const int count = last - start;
    delete selectedRoadSpeedChannel;
    delete selectedLossChannel;
    selectedRoadSpeedChannel = new VectorChannel(*roadSpeedChannel, start, count, QString());
    selectedLossChannel = new VectorChannel(*lossChannel, start, count, tr("Selected loss power"));
    scatterPlot->setChannels(selectedRoadSpeedChannel, selectedLossChannel);

    // A shorter stored model keeps its coefficients and is padded with zeros, so the five
    // assignments after the fit stay in range.
    lossModel.resize(5, 0.0);
    // Samples of the filter's warm-up carry no loss value.
    QList<double> x;
    QList<double> y;
    const QList<double>& speeds = selectedRoadSpeedChannel->getRawValues();
    const QList<double>& losses = selectedLossChannel->getRawValues();
    for (int i = 0; i < count; ++i) {
        if (std::isfinite(speeds.at(i)) && std::isfinite(losses.at(i))) {
            x.append(speeds.at(i));
            y.append(losses.at(i));
        }
    }
    if (x.size() < MinimumFitSamples) {
        failFit();
        return;
    }
    // The fit writes to a temporary array, so a failure leaves the coefficients in lossModel as
    // they were. Order 4 needs five of them.
    double fitted[5] = {};
    if (polyfit(x, y, fitted, 4) != LossModelFitOk) {
        failFit();
        return;
    }
    for (int k = 0; k < 5; ++k)
        lossModel[k] = fitted[k];
    modelFromFit = true;
    modelEditor->updateEditors();
    // Besides drawing, this updates maxDeviation, which finishOpening reads to judge the fit.
    slot_updateLossModelVisualization();
}

void LossModelCalculator::failFit()
{
    // A failed fit is no model: the coefficients stay and nothing can be accepted unseen.
    showMessage(tr("Data range or model order error"));
    // Removes the model curve, which would otherwise be shown against a selection it was not
    // fitted to.
    scatterPlot->clearCurve(1);
    maxDeviation = 1.0;
    modelFromFit = false;
}

// Runs after a fit, after a manual change and when a stored model is opened, so it has to cope
// with no range having been selected.
void LossModelCalculator::slot_updateLossModelVisualization()
{
    const bool hasSelection = selectedLossChannel && selectedRoadSpeedChannel;
    if (!hasSelection) {
        // With nothing to compare against, the deviation counts as 100 %.
        maxDeviation = 1.0;
    } else {
        const QList<double>& losses = selectedLossChannel->getRawValues();
        const QList<double>& speeds = selectedRoadSpeedChannel->getRawValues();
        double lmax = 0.0;
        for (double l : losses)
            if (l > lmax)
                lmax = l;
        maxDeviation = 0.0;
        maxDeviationSpeed = 0.0;
        for (qsizetype i = 0; i < losses.size() && i < speeds.size(); ++i) {
            // Measured against the largest loss of the selection, not the loss at that speed, so
            // small losses at low speed do not dominate. A model value of 5200 W against 5000 W
            // measured, with a largest loss of 10000 W, gives 0.02.
            const double deviation = std::abs(lossModelValue(lossModel, speeds.at(i)) - losses.at(i)) / lmax;
            if (!std::isnan(deviation) && deviation > maxDeviation) {
                maxDeviation = deviation;
                maxDeviationSpeed = speeds.at(i);
            }
        }
    }

    const ChannelSetup* speedSetup = roadSpeedChannel ? roadSpeedChannel->setup : nullptr;
    const ChannelSetup* lossSetup = lossChannel->setup;
    const Unit* speedUnit = speedSetup && speedSetup->unit ? speedSetup->unit : Units::defaultUnit(QuantitySpeed);
    const Unit* powerUnit = lossSetup && lossSetup->unit ? lossSetup->unit : Units::defaultUnit(QuantityPower);
    QList<double> xs(ModelCurvePoints);
    QList<double> ys(ModelCurvePoints);
    for (int k = 0; k < ModelCurvePoints; ++k) {
        // The model is evaluated in SI units and converted afterwards. The speeds run from 0 to
        // one step below peakSpeed, as k stops at ModelCurvePoints - 1.
        const double v = k * peakSpeed / ModelCurvePoints;
        xs[k] = speedUnit ? speedUnit->fromSI(v) : v;
        const double p = lossModelValue(lossModel, v);
        ys[k] = powerUnit ? powerUnit->fromSI(p) : p;
    }
    const QString powerLabel
        = QStringLiteral("%1 [%2]").arg(tr("Loss Model Power"), powerUnit ? powerUnit->name : QString());
    scatterPlot->setCurveData(1, powerLabel, xs, ys);
    scatterPlot->setXAxisLabel(speedSetup ? speedSetup->getDisplayNameWithUnit() : QString());
    scatterPlot->xAxis->setRangeLower(0.0);
    scatterPlot->yAxis->setRangeLower(0.0);
    scatterPlot->yAxis2->setRangeLower(0.0);
    if (hasSelection) {
        // Brings the measured loss and the model curve to a common scale; without a selection the
        // left axis has no data and is hidden.
        scatterPlot->unifyYRanges();
        scatterPlot->yAxis->setVisible(true);
    } else {
        scatterPlot->yAxis->setVisible(false);
    }
    scatterPlot->replot(QCustomPlot::rpQueuedReplot);

    bool anyNaN = false;
    for (double c : lossModel)
        anyNaN = anyNaN || std::isnan(c);
    // A model free of NaN clears the current message, so a message that should outlast a redraw
    // must be shown after it.
    if (!lossModel.isEmpty() && !anyNaN)
        hideMessage();
}

// The dialog closes only when the model was written; otherwise it stays open with the error
// message.
void LossModelCalculator::slot_accept()
{
    if (writeModel())
        accept();
}

void LossModelCalculator::slot_ignoreErrorsInProject()
{
    // finishOpening reads this flag on a later automatic opening. It is set before the model is
    // saved, so it stays set even if that fails.
    if (run)
        run->setProjectInfo(ProjectField_ignoreCoastdownErrors, 1);
    slot_accept();
}

bool LossModelCalculator::writeModel()
{
    if (!run)
        return false;
    // Any result other than 0 counts as a failure to save.
    if (run->setDynoSetting(IdLossModel, QVariant::fromValue(lossModel), 0) != 0) {
        // The model is kept in memory; the dialog stays so the user sees it was not saved.
        showMessage(tr("Error updating dyno setting in file"));
        return false;
    }
    return true;
}

QString LossModelCalculator::messageText() const
{
    return message->text();
}

// An empty text hides the label, so it takes up no space in the layout.
void LossModelCalculator::showMessage(const QString& text)
{
    message->setText(text);
    message->setVisible(!text.isEmpty());
}

void LossModelCalculator::hideMessage()
{
    message->clear();
    message->setVisible(false);
}
