// The output pages of the dyno settings schema: stepper motors, PWM outputs with
// their low-side and high-side switched outputs, and analog outputs.

#include "dyno/DynoSettings.h"

#include "lib/Quantity.h"

namespace {
const QString prefixOutput = QStringLiteral(u" ←| ");
}

// The page always has two motors, whatever the device; the count is local to this method and also
// sizes the group.
void DynoSettings::declareStepperMotorPage()
{
    const int n = 2;
    addSetting(172, QStringLiteral("stepper_%1_source"), tr("Position source"), QString(), n, WidgetComboBox, 0);
    // The argument has no default and no limits of its own; it is expressed as a fraction, so 1.0
    // means 100%.
    addSetting(173, QStringLiteral("stepper_%1_argument"), tr("Argument"), QString(), n, WidgetArgumentWidget,
               QVariant(), NoMinimum, NoMaximum, QuantityFraction);
    addSetting(174, QStringLiteral("stepper_%1_zeroHoming"), tr("Zero homing strategy"), QString(), n, WidgetComboBox,
               0);
    // This is the full travel: with 2000 steps, a position of 25% lies 500 steps from the zero
    // end. The minimum of 1 rules out a travel of no steps.
    addSetting(175, QStringLiteral("stepper_%1_stepCount"), tr("0% to 100% step count"), QString(), n, WidgetSpinBox, 1,
               1, 2147483647.0);
    addSetting(176, QStringLiteral("stepper_%1_minFrequency"), tr("Min frequency"), QString(), n, WidgetSpinBoxWithUnit,
               200.0, 10.0, 10000.0, QuantityFrequency);
    addSetting(177, QStringLiteral("stepper_%1_maxFrequency"), tr("Max frequency"), QString(), n, WidgetSpinBoxWithUnit,
               1000.0, 10.0, 10000.0, QuantityFrequency);
    // The rate is in Hz per second. With the defaults, going from 200 Hz to 1000 Hz at 10000 Hz/s
    // takes 0.08 s, or about 48 steps.
    addSetting(178, QStringLiteral("stepper_%1_acceleration"), tr("Acceleration rate"), QString(), n,
               WidgetSpinBoxWithUnit, 10000.0, 1.0, 1e30, QuantityFrequencyRate);
    addGroup(prefixOutput + tr("Stepper motor"), QStringLiteral("stepperMotor"), n, 2, nullptr);
}

// One instance combines a PWM module, a low-side output and a high-side output, all sharing
// pwmOutputCount. The section titles are placed by call order, so a setting must stay under the
// title it belongs to.
void DynoSettings::declarePwmPage()
{
    const int n = pwmOutputCount;
    addSetting(66, QStringLiteral("pwm_%1_name"), tr("Name"), QString(), n, WidgetLineEdit, QString());
    addSectionTitle(tr("PWM module"));
    addSetting(67, QStringLiteral("pwm_%1_mode"), tr("Mode"), QString(), n, WidgetComboBox, 0);
    addSetting(68, QStringLiteral("pwm_%1_source"), tr("Source"), QString(), n, WidgetComboBox, 0);
    addSetting(69, QStringLiteral("pwm_%1_argument"), tr("Argument"), QString(), n, WidgetArgumentWidget, QVariant(),
               NoMinimum, NoMaximum, QuantityFraction);
    addSetting(70, QStringLiteral("pwm_%1_frequency"), tr("Frequency"), QString(), n, WidgetSpinBoxWithUnit, 1000.0,
               0.1, 10000.0, QuantityFrequency);
    // Duty cycles are fractions from 0.0 to 1.0, and the defaults leave the whole range open. At
    // the default 1000 Hz a period lasts 1 ms, so a duty cycle of 0.25 is on for 0.25 ms.
    addSetting(71, QStringLiteral("pwm_%1_rangeMin"), tr("Min duty cycle"), QString(), n, WidgetSpinBoxWithUnit, 0.0,
               0.0, 1.0, QuantityFraction);
    addSetting(72, QStringLiteral("pwm_%1_rangeMax"), tr("Max duty cycle"), QString(), n, WidgetSpinBoxWithUnit, 1.0,
               0.0, 1.0, QuantityFraction);
    // Unlike the fixed frequency above, which starts at 0.1 Hz, both ends of this range may be 0.
    addSetting(73, QStringLiteral("pwm_%1_freqMin"), tr("Min frequency"), QString(), n, WidgetSpinBoxWithUnit, 0.0, 0.0,
               10000.0, QuantityFrequency);
    addSetting(74, QStringLiteral("pwm_%1_freqMax"), tr("Max frequency"), QString(), n, WidgetSpinBoxWithUnit, 1000.0,
               0.0, 10000.0, QuantityFrequency);
    addSetting(75, QStringLiteral("pwm_%1_stepperMotorId"), tr("Stepper motor id"), QString(), n, WidgetComboBox, 0);
    addSectionTitle(tr("Low side output"));
    // Starts on option 1, whereas the other source settings on the output pages start on option 0.
    addSetting(76, QStringLiteral("lsOutput_%1_source"), tr("Source"), QString(), n, WidgetComboBox, 1);
    addSetting(77, QStringLiteral("lsOutput_%1_argument"), tr("Argument"), QString(), n, WidgetArgumentWidget,
               QVariant(), NoMinimum, NoMaximum, QuantityLogic);
    addSetting(78, QStringLiteral("lsOutput_%1_invert"), tr("Invert"), QString(), n, WidgetCheckBox, false);
    // Only the Vexo2 has high-side outputs; elsewhere their rows are hidden by adjustHighSideOutputs().
    if (deviceCode == 3)
        addSectionTitle(tr("High side output"));
    // The high-side settings are declared on every device so that their ids exist. A title has no
    // id by which it could be hidden later, which is why it alone depends on the device code.
    addSetting(79, QStringLiteral("hsOutput_%1_source"), tr("Source"), QString(), n, WidgetComboBox, 0);
    addSetting(80, QStringLiteral("hsOutput_%1_argument"), tr("Argument"), QString(), n, WidgetArgumentWidget,
               QVariant(), NoMinimum, NoMaximum, QuantityLogic);
    addSetting(81, QStringLiteral("hsOutput_%1_invert"), tr("Invert"), QString(), n, WidgetCheckBox, false);
    addGroup(prefixOutput + tr("PWM output"), QStringLiteral("pwm"), n, 4, nullptr);
}

void DynoSettings::declareAnalogOutputPage()
{
    const int n = analogOutputCount;
    addSetting(82, QStringLiteral("analogOutput_%1_name"), tr("Name"), QString(), n, WidgetLineEdit, QString());
    addSetting(83, QStringLiteral("analogOutput_%1_source"), tr("Signal source"), QString(), n, WidgetComboBox, 0);
    addSetting(84, QStringLiteral("analogOutput_%1_argument"), tr("Argument (fraction of range)"), QString(), n,
               WidgetArgumentWidget, QVariant(), NoMinimum, NoMaximum, QuantityFraction);
    // The argument is a fraction of the span between this voltage and the next: with 2 V and 8 V,
    // an argument of 0.5 stands for 5 V. The defaults use the full 0 to 10 V.
    addSetting(85, QStringLiteral("analogOutput_%1_rangeMin"), tr("Min output voltage"), QString(), n,
               WidgetSpinBoxWithUnit, 0.0, 0.0, 10.0, QuantityVoltage);
    addSetting(86, QStringLiteral("analogOutput_%1_rangeMax"), tr("Max output voltage"), QString(), n,
               WidgetSpinBoxWithUnit, 10.0, 0.0, 10.0, QuantityVoltage);
    addGroup(prefixOutput + tr("Analog output"), QStringLiteral("analogOutput"), n, 4, nullptr);
}

// Does not look at the device code itself, so it must be called only where there are no high-side
// outputs. It hides the rows but leaves their values as they are.
void DynoSettings::adjustHighSideOutputs()
{
    // The ids repeat the numbers given in declarePwmPage() and must follow any change there.
    for (int p = 0; p < pwmOutputCount; ++p) {
        for (DynoSettingId id : {79, 80, 81})
            setSettingVisible(id, false, p);
    }
}
