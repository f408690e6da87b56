#pragma once
// Calibrates one PWM output for an RC servo: limits its frequency to the servo
// range, lets the user find the pulse lengths of the two end positions while a
// third slider moves the servo between them, and writes the end positions as
// the output's duty-cycle range. Every slider move acts on the output at once;
// closing the wizard other than by Ok puts the settings found at the start back.

#include <QDialog>
#include <QVariant>
#include <functional>

class DynoSetting;
class QSlider;

class RCPulseWizard : public QDialog
{
    Q_OBJECT
public:
    // Builds the wizard for PWM output `instance` and runs it; returns once it is closed.
    RCPulseWizard(QWidget* parent, int instance);

    // Runs the built wizard; tests replace it to drive the open dialog. An
    // empty function restores exec().
    using Runner = std::function<int(RCPulseWizard& wizard)>;
    static Runner setRunner(Runner runner);

    // Pulse length in seconds of a slider position 0..100: 1 ms to 2 ms.
    static double pulseLength(int position);

    int instance = 0;
    double frequency = 0;
    QVariant savedMode;
    double savedFrequency = 0;
    double savedRangeMin = 0;
    double savedRangeMax = 0;
    DynoSetting* modeSetting = nullptr;
    DynoSetting* frequencySetting = nullptr;
    DynoSetting* rangeMinSetting = nullptr;
    DynoSetting* rangeMaxSetting = nullptr;
    QSlider* testSlider = nullptr;
    QSlider* minSlider = nullptr;
    QSlider* maxSlider = nullptr;

public slots:
    void slot_testValueChanged();
    void slot_apply();
    void slot_reject();
    // Cancel, Escape and the close button all end here.
    void reject() override;

private:
    double dutyFor(double pulse) const;
};
