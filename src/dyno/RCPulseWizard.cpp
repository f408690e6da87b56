/*
 * Holds one PWM output at a trial pulse while the user moves three sliders, then stores the result
 * as a range. The constructor fetches four settings, keeps their values, switches mode and
 * frequency, builds the sliders and runs the dialog itself, so it returns only after closing.
 * Slider changes go through pulseLength and dutyFor into both range settings. slot_apply replaces
 * that single trial value by the two end values, while reject writes the kept values back.
 */
#include "dyno/RCPulseWizard.h"

#include "app/MySettings.h"
#include "dyno/DynoSetting.h"
#include "dyno/DynoSettingId.h"
#include "dyno/DynoSettings.h"

#include <QDebug>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSlider>
#include <cmath>

namespace rcPulseWizard {

RCPulseWizard::Runner& runner()
{
    static RCPulseWizard::Runner current;
    return current;
}

// The servo range: above 100 Hz gives 100, 40 or less (or no number) gives 40.
double servoFrequency(double frequency)
{
    if (frequency > 100.0)
        return 100.0;
    // Written as a negation because comparisons with NaN are false: NaN ends at 40 this way, while
    // 60 passes through unchanged.
    if (!(frequency > 40.0))
        return 40.0;
    return frequency;
}

} // namespace rcPulseWizard

RCPulseWizard::Runner RCPulseWizard::setRunner(Runner runner)
{
    Runner previous = rcPulseWizard::runner();
    rcPulseWizard::runner() = std::move(runner);
    return previous;
}

// Dividing by 100.0 keeps the fraction: position 25 gives 0.001 · 1.25 = 0.00125 s.
double RCPulseWizard::pulseLength(int position)
{
    return 0.001 * (1.0 + position / 100.0);
}

RCPulseWizard::RCPulseWizard(QWidget* parent, int pwmInstance)
    : QDialog(parent)
    , instance(pwmInstance)
{
    if (dynoSettings) {
        dynoSettings->declareIfNeeded();
        modeSetting = dynoSettings->getSetting(IdPwmMode, instance);
        frequencySetting = dynoSettings->getSetting(IdPwmFrequency, instance);
        rangeMinSetting = dynoSettings->getSetting(IdPwmRangeMin, instance);
        rangeMaxSetting = dynoSettings->getSetting(IdPwmRangeMax, instance);
    }
    // The four pointers are cleared together, so the later tests of rangeMinSetting alone stand
    // for the whole set. The dialog is then neither filled nor run.
    if (!modeSetting || !frequencySetting || !rangeMinSetting || !rangeMaxSetting) {
        qWarning() << "RCPulseWizard::RCPulseWizard: no PWM output" << instance;
        modeSetting = frequencySetting = rangeMinSetting = rangeMaxSetting = nullptr;
        return;
    }

    // Each value is read before its own setting is written, since reject needs what was there at
    // the start.
    savedFrequency = frequencySetting->getValue().toDouble();
    savedMode = modeSetting->getValue();
    modeSetting->setValue(0);
    frequency = rcPulseWizard::servoFrequency(savedFrequency);
    frequencySetting->setValue(frequency);
    savedRangeMin = rangeMinSetting->getValue().toDouble();
    savedRangeMax = rangeMaxSetting->getValue().toDouble();

    setWindowTitle(tr("RC Servo Pulse Wizard"));
    resize(500, 50);
    auto* form = new QFormLayout(this);
    form->setSpacing(2);
    auto makeSlider = [this](const char* objectName, int value) {
        auto* slider = new QSlider(Qt::Horizontal, this);
        slider->setRange(0, 100);
        slider->setValue(value);
        slider->setObjectName(QString::fromLatin1(objectName));
        MySettings::instance().bindSlider(slider);
        return slider;
    };
    minSlider = makeSlider("rcPulseWizard/minCalibration", 0);
    form->addRow(tr("Range minimum calibration"), minSlider);
    maxSlider = makeSlider("rcPulseWizard/maxCalibration", 100);
    form->addRow(tr("Range maximum calibration"), maxSlider);
    testSlider = makeSlider("rcPulseWizard/testValue", 0);
    form->addRow(tr("Position test value"), testSlider);

    // Connected after the sliders have their restored positions, so no pulse is written until the
    // single call below.
    for (QSlider* slider : {minSlider, maxSlider, testSlider})
        connect(slider, &QSlider::valueChanged, this, &RCPulseWizard::slot_testValueChanged);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &RCPulseWizard::slot_apply);
    connect(buttons, &QDialogButtonBox::rejected, this, &RCPulseWizard::slot_reject);
    form->addRow(buttons);

    slot_testValueChanged();
    if (rcPulseWizard::runner())
        rcPulseWizard::runner()(*this);
    else
        exec();
}

// At 50 Hz a 1.5 ms pulse fills 0.0015 · 50 = 0.075 of the period, so 0.925 is stored.
double RCPulseWizard::dutyFor(double pulse) const
{
    // The output's duty cycle is stored inverted.
    return 1.0 - pulse * frequency;
}

void RCPulseWizard::slot_testValueChanged()
{
    if (!rangeMinSetting)
        return;
    const double pmin = pulseLength(minSlider->value());
    const double pmax = pulseLength(maxSlider->value());
    // With the ends at 0 and 100, a test value of 25 gives 1.25 ms. If the minimum lies above the
    // maximum, the interpolation runs downwards.
    const double p = pmin + (pmax - pmin) * testSlider->value() / 100.0;
    // Equal ends leave the range no width, so the output stays at this one pulse.
    rangeMinSetting->setValue(dutyFor(p));
    rangeMaxSetting->setValue(dutyFor(p));
}

// Mode and frequency stay as the constructor set them; only the trial value in the two range
// settings gives way to the separate ends.
void RCPulseWizard::slot_apply()
{
    if (rangeMinSetting) {
        rangeMinSetting->setValue(dutyFor(pulseLength(minSlider->value())));
        rangeMaxSetting->setValue(dutyFor(pulseLength(maxSlider->value())));
    }
    accept();
}

void RCPulseWizard::slot_reject()
{
    reject();
}

void RCPulseWizard::reject()
{
    if (rangeMinSetting) {
        modeSetting->setValue(savedMode);
        frequencySetting->setValue(savedFrequency);
        rangeMinSetting->setValue(savedRangeMin);
        rangeMaxSetting->setValue(savedRangeMax);
    }
    QDialog::reject();
}
