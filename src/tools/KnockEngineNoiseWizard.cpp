/*
 * Turns a selected stretch of a run into a curve of engine noise over engine speed and loads it
 * into the settings of one audio input. openRun finds the two channels, a selection in the upper
 * plot sets startIndex and sampleCount, and updateCharacteristic computes the curve from them and
 * the two editors. Changes of selection, tolerance or resolution all end in updateCharacteristic.
 * It works and plots in the display unit of the speed channel but keeps points in SI units, which
 * slot_loadCharacteristic hands to the settings editor.
 */
#include "tools/KnockEngineNoiseWizard.h"

#include "analysis/RangeSelectionPlot.h"
#include "analysis/VectorScatterPlot.h"
#include "app/MySettings.h"
#include "channels/ChannelId.h"
#include "channels/ChannelSetup.h"
#include "dyno/DynoSettingId.h"
#include "dyno/DynoSettings.h"
#include "dyno/LockedEditor.h"
#include "dyno/editors/AbstractPointVectorEditor.h"
#include "lib/Quantity.h"
#include "lib/Tools.h"
#include "lib/Unit.h"
#include "runs/RunData.h"
#include "runs/VectorChannel.h"
#include "tools/CalibrationSupport.h"
#include "tools/KnockNoiseCharacteristic.h"
#include "widgets/numbers/SpinBoxWithUnit.h"

#include <QFormLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <climits>
#include <cmath>

// With Opening::Run the dialog runs inside the constructor, so it has already been closed when the
// constructor returns. If openRun fails, it is never shown.
KnockEngineNoiseWizard::KnockEngineNoiseWizard(int audioInput, QWidget* parent, Opening opening)
    : QDialog(parent)
    , audioInput(audioInput)
{
    buildForm();
    if (opening == Opening::Run && openRun())
        exec();
}

// Null until openRun has succeeded, and again once the run has been destroyed, since it is held by
// a QPointer.
RunData* KnockEngineNoiseWizard::runData() const
{
    return run;
}

void KnockEngineNoiseWizard::buildForm()
{
    setWindowTitle(tr("Knock Engine Noise Wizard"));
    resize(700, 700);
    const QColor stepColor = CalibrationSupport::stepTextColor();
    layout = new QFormLayout(this);
    layout->addRow(CalibrationSupport::textLabel(
        tr("This tool creates an engine noise characteristic for use with the knock detection system."), this,
        stepColor));
    layout->addRow(CalibrationSupport::textLabel(
        tr("1. Select run part covering whole engine speed range, where there was no knocking:"), this, stepColor));
    runPlot = new RangeSelectionPlot(this);
    runPlot->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    layout->addRow(runPlot);
    layout->addRow(CalibrationSupport::textLabel(
        tr("2. Set preferred tolerance margin and engine noise characteristic resolution:"), this, stepColor));

    tolerance = new SpinBoxWithUnit(this, QuantityFraction);
    tolerance->setObjectName(QStringLiteral("knockEngineNoiseWizard_engineNoiseTolerance"));
    tolerance->setToolTip(tr("Set over 100% to get additional tolerance over the measured noise."));
    // A factor on the measured noise: 1.0 keeps it as it is, 0.9 lowers it by 10 % and 2.0 doubles
    // it.
    tolerance->setRangeSI(0.9, 2.0);
    tolerance->slot_setValueSI(1.0);
    layout->addRow(tr("Engine noise tolerance"), tolerance);
    resolution = new SpinBoxWithUnit(this, QuantityRotationalSpeed);
    resolution->setObjectName(QStringLiteral("knockEngineNoiseWizard_engineSpeedResolution"));
    resolution->setToolTip(tr("Engine speed resolution"));
    // In rad/s: the limits are 1 and 10000 rpm, and the start value of 52.36 is 500 rpm (500 * 2 *
    // pi / 60).
    resolution->setRangeSI(0.10472, 1047.2);
    resolution->slot_setValueSI(52.36);
    layout->addRow(tr("Speed resolution"), resolution);
    // Connected after the start values are set, so building the form triggers no calculation.
    connect(tolerance, &SpinBoxWithUnit::signal_valueChangedSI, this, &KnockEngineNoiseWizard::slot_marginChanged);
    connect(resolution, &SpinBoxWithUnit::signal_valueChangedSI, this,
            &KnockEngineNoiseWizard::slot_engineSpeedResolutionChanged);

    layout->addRow(CalibrationSupport::textLabel(
        tr("4. Here is engine noise as a function of engine speed and a proposed engine noise characteristic:"), this,
        stepColor));
    scatterPlot = new VectorScatterPlot(this);
    scatterPlot->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    layout->addRow(scatterPlot);
    glitchLabel = CalibrationSupport::textLabel(QString(), this, CalibrationSupport::warningTextColor());
    glitchLabel->setObjectName(QStringLiteral("knockEngineNoiseWizard_glitchNotice"));
    glitchLabel->hide();
    layout->addRow(glitchLabel);
    loadCharacteristicButton = new QPushButton(tr("Load characteristic to settings"), this);
    // There is nothing to load until updateCharacteristic has run through to its end.
    loadCharacteristicButton->setEnabled(false);
    connect(loadCharacteristicButton, &QPushButton::clicked, this, &KnockEngineNoiseWizard::slot_loadCharacteristic);
    layout->addRow(loadCharacteristicButton);
}

bool KnockEngineNoiseWizard::openRun()
{
    RunData* opened = CalibrationSupport::openExperimentRun(tr("Select run log for noise calibration"), this,
                                                            CalibrationSupport::RunFailures::Shown);
    if (!opened)
        return false;
    engineSpeedChannel = opened->getVectorChannel(ChannelId::engineSpeed, 0);
    if (!engineSpeedChannel) {
        showError(tr("Engine speed channel not available"), this);
        return false;
    }
    audioLevelChannel = opened->getVectorChannel(ChannelId::audioLevel, audioInput);
    if (!audioLevelChannel) {
        showError(tr("Audio level channel not available"), this);
        return false;
    }
    // Assigned after both channels were found, so runData does not return a run the wizard could
    // not use.
    run = opened;
    runPlot->setChannel(0, engineSpeedChannel);
    runPlot->setChannel(1, audioLevelChannel);
    scatterPlot->valueAxis(1)->setVisible(false);
    // Calling openRun again must not connect the slot twice, or one selection would be calculated
    // twice.
    connect(runPlot, &RangeSelectionPlot::signal_newSelection, this, &KnockEngineNoiseWizard::slot_newSelection,
            Qt::UniqueConnection);
    MySettings::instance().bindSpinBoxWithUnit(tolerance);
    MySettings::instance().bindSpinBoxWithUnit(resolution);
    return true;
}

// Translates the selected time range into startIndex and sampleCount, which selectionToSamples
// fills in. Without a time vector it is given an empty list.
void KnockEngineNoiseWizard::slot_newSelection(double start, double end)
{
    VectorChannel* time = engineSpeedChannel ? engineSpeedChannel->getTimeVector() : nullptr;
    CalibrationSupport::selectionToSamples(time ? time->getRawValues() : QList<double>(), start, end, startIndex,
                                           sampleCount);
    updateCharacteristic();
}

// Takes no value from the signal, because updateCharacteristic reads both editors itself.
void KnockEngineNoiseWizard::slot_marginChanged()
{
    updateCharacteristic();
}

void KnockEngineNoiseWizard::slot_engineSpeedResolutionChanged()
{
    updateCharacteristic();
}

void KnockEngineNoiseWizard::updateCharacteristic()
{
    // Disabled first and enabled again on the last line, so an early return cannot leave points of
    // an earlier selection ready to load.
    loadCharacteristicButton->setEnabled(false);
    if (sampleCount < 1 || !engineSpeedChannel || !audioLevelChannel)
        return;
    const QList<double> allSpeeds = engineSpeedChannel->getValues();
    const QList<double>& allLevels = audioLevelChannel->getRawValues();
    QList<double> speeds;
    QList<double> levels;
    // An index outside a channel gives NaN instead of being skipped. Both lists keep the same
    // length, and a speed stays paired with the level of the same sample.
    for (int i = startIndex; i < startIndex + sampleCount; ++i) {
        speeds.append(i >= 0 && i < allSpeeds.size() ? allSpeeds.at(i) : std::nan(""));
        levels.append(i >= 0 && i < allLevels.size() ? allLevels.at(i) : std::nan(""));
    }
    const ChannelSetup* setup = engineSpeedChannel->setup;
    const double factor = setup && setup->unit ? setup->unit->factor : 1.0;
    const double offset = setup && setup->unit ? setup->unit->offset : 0.0;
    // The limit is converted like the speeds it is compared with: 50000 rpm is about 5236 rad/s,
    // and a unit with a factor of 9.5493 and no offset turns that back into 50000.
    const double maxSpeed = MaxEngineSpeedRpm * 2.0 * M_PI / 60.0 * factor + offset;
    qsizetype leftOut = 0;
    // For example, with a resolution of 500 and a tolerance of 1.0, levels of 0.2 at speed 740 and
    // 0.3 at 1300 fall into bins 1 and 2. Widening carries 0.3 into bin 3, and the empty bin 0
    // takes 0.2 from above. The points are 0.2 at 0 and 500, and 0.3 at 1000 and 1500.
    const QList<QPointF> shown = knockNoiseCharacteristic(speeds, levels, resolution->getValueSI() * factor + offset,
                                                          tolerance->getValueSI(), maxSpeed, &leftOut);
    glitchLabel->setVisible(leftOut > 0);
    // The plural form of tr takes an int, so the count is capped before the cast.
    if (leftOut > 0)
        glitchLabel->setText(tr("%n samples faster than %1 were left out: no engine turns that fast.", nullptr,
                                int(std::min<qsizetype>(leftOut, INT_MAX)))
                                 .arg(formatNumber(maxSpeed, 0) + QLatin1Char(' ')
                                      + (setup && setup->unit ? setup->unit->name : QStringLiteral("rad/s"))));
    QList<double> xs;
    QList<double> ys;
    points.clear();
    // The plot gets the display values, while points goes back to SI by reversing the unit: 500
    // rpm / 9.5493 is 52.36 rad/s.
    for (const QPointF& p : shown) {
        xs.append(p.x());
        ys.append(p.y());
        points.append(QPointF((p.x() - offset) / factor, p.y()));
    }
    scatterPlot->setCurveData(0, tr("Measured noise"), speeds, levels);
    scatterPlot->setCurveData(1, tr("Noise characteristic"), xs, ys);
    scatterPlot->setXAxisLabel(engineSpeedChannel->getDisplayNameWithUnit());
    // Both value axes have the same fixed range, so the hidden second one would show nothing new.
    scatterPlot->valueAxis(0)->setRange(0.0, 1.0);
    scatterPlot->valueAxis(1)->setRange(0.0, 1.0);
    scatterPlot->valueAxis(1)->setVisible(false);
    scatterPlot->replot(QCustomPlot::rpQueuedReplot);
    loadCharacteristicButton->setEnabled(true);
}

void KnockEngineNoiseWizard::slot_loadCharacteristic()
{
    DynoSetting* setting = nullptr;
    if (dynoSettings) {
        // Has to come before the isDeclared check, so that settings not declared so far get their
        // chance to be.
        dynoSettings->declareIfNeeded();
        if (dynoSettings->isDeclared(IdAudioKnockEngineNoise))
            setting = dynoSettings->getSetting(IdAudioKnockEngineNoise, audioInput);
    }
    auto* editor = setting ? setting->getWidget<AbstractPointVectorEditor>(WidgetPointVectorEditor) : nullptr;
    // Without settings or an editor nothing is loaded and the dialog stays open.
    if (!editor)
        return;
    // A locked configuration is left unchanged; the dialog stays open, so the characteristic is
    // not lost.
    if (isEditorLocked(editor)) {
        showInfo(tr("Configuration protected"), this);
        return;
    }
    editor->slot_setVector(points);
    accept();
}
