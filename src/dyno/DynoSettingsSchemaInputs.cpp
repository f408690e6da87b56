// Input pages of the dyno settings schema: frequency inputs, load cells, analog and
// high-precision analog inputs, audio inputs, and the pass's adjustments of them.
#include "dyno/DynoSettings.h"

#include "app/MySettings.h"
#include "dyno/editors/AbstractPointVectorEditor.h"
#include "dyno/editors/AbstractPointVectorEditorAxis.h"
#include "lib/Quantity.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QTabWidget>
#include <QtDebug>

#include <limits>

namespace {

// Starts the group title of the input pages; the output pages use an arrow that points the other
// way.
const QString inputPrefix = QStringLiteral(" →| ");

// The tab widget that holds the instance page of this editor.
QTabWidget* instanceTabsOf(QWidget* editor)
{
    // The search starts at the parent, so the nearest enclosing tab widget wins and the editor
    // itself is not considered. A null editor skips the loop and gives null, which the caller has
    // to handle.
    for (QWidget* w = editor ? editor->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* tabs = qobject_cast<QTabWidget*>(w))
            return tabs;
    }
    return nullptr;
}

// Hidden rows stay in the combo box (indexes do not shift) but leave its drop-down.
void hideInputComboOption(QComboBox* combo, int option)
{
    // An index outside the list is ignored, so callers need not know how many options a combo box
    // has.
    if (!combo || option < 0 || option >= combo->count())
        return;
    // Row hiding belongs to QListView. With another kind of view the option simply stays in the
    // drop-down.
    if (auto* view = qobject_cast<QListView*>(combo->view()))
        view->setRowHidden(option, true);
}

} // namespace

// The number in each addSetting() call is the setting's id, not its place: the name has id 12 but
// is declared first. Rows can therefore be reordered freely, while changing a number would break
// the code that looks the setting up by id.
void DynoSettings::declareFrequencyInputPage()
{
    const int n = frequencyInputCount;
    addSetting(12, "freqInput_%1_sensorName", tr("Name"), QString(), n, WidgetLineEdit);
    addSetting(1, "freqInput_%1_enabled", tr("Enabled"), QString(), n, WidgetCheckBox, true);
    addSetting(2, "freqInput_%1_triggerEdge", tr("Trigger edge"),
               tr("Use falling for low side switched hall sensors (Snerd2, Snerd3)"), n, WidgetComboBox, 0);
    // The value is an option index. adjustFrequencyInputPage() relies on this when it renames
    // option 1 and hides option 2 for the engine-speed input.
    addSetting(3, "freqInput_%1_mode", tr("Input mode"),
               tr("Use pulse capture for toothed wheel + Snerd2/Snerd3\npulse count needs to be used if your "
                  "signal will exceed 15kHz"),
               n, WidgetComboBox, 0);
    addSetting(11, "freqInput_%1_cycleLengthRange", tr("Cycle length range"), tr("Maximum cycle length"), n,
               WidgetComboBox, 0);
    addSetting(4, "freqInput_%1_sensor", tr("Sensor type"), tr("Roller speed sensor or sensor used for something else"),
               n, WidgetComboBox, 0);
    addSetting(5, "freqInput_%1_filter", tr("Low pass filter"), tr("Filters noise from digital signal"), n,
               WidgetSpinBoxWithUnit, 10.0, 0.02, 1000.0, QuantityFrequency);
    addSetting(6, "freqInput_%1_spikeFilter", tr("Spike filter"),
               tr("You must have a clean signal and use this filter only in emergency!"), n, WidgetCheckBox, false);
    addSetting(10, "freqInput_%1_diffFilter", tr("Frequency change rate low pass filter"),
               tr("Filters noise from acceleration and in result from power and torque\nTypically, set to the same "
                  "value as the load cell filter"),
               n, WidgetSpinBoxWithUnit, 3.0, 0.02, 1000.0, QuantityFrequency);
    // The lower limit of 1 rules out zero signals per rotation, and the upper one is the largest
    // signed 32-bit integer. With the default 36, the 15 kHz named in the input mode tip is
    // reached at 15000 / 36 = 416.7 turns per second, or 25000 rpm.
    addSetting(7, "freqInput_%1_signalsPerRotation", tr("Signals per rotation"),
               tr("Number of signals per one shaft rotation"), n, WidgetSpinBox, 36, 1.0, 2147483647.0);
    // The default 0 ignores nothing. A longer time also limits the highest usable speed: 0.001 s
    // lets through at most about 1000 signals per second, which at 36 signals per rotation is
    // about 1667 rpm.
    addSetting(8, "freqInput_%1_nextEdgeRejectTime", tr("Next edge rejection time"),
               tr("During this time, subsequent signals on the input will be ignored"), n, WidgetSpinBoxWithUnit, 0.0,
               0.0, 0.1, QuantityTime);
    // The tiny lower limit rules out zero and negative multipliers without restricting real
    // ratios.
    addSetting(9, "freqInput_%1_multiplier", tr("Speed multiplier"), tr("Non integer custom shaft speed multiplier"), n,
               WidgetDoubleSpinBox, 1.0, 1e-10, NoMaximum);
    addSetting(13, "freqInput_%1_sensorVehicleParameter", tr("Vehicle parameter"), tr("Vehicle Parameter to override"),
               n, WidgetComboBox, 0);
    addSetting(14, "freqInput_%1_sensorQuantity", tr("Quantity"), QString(), n, WidgetQuantityComboBox, 0);
    addSetting(15, "freqInput_%1_sensorCharacteristic", tr("Characteristic"), QString(), n, WidgetPointVectorEditor);

    auto* help = new QLabel(tr("Engine speed input is used for an additional, optional engine speed signal.\nIn engine "
                               "dyno, if only one speed signal is used, it should be connected to frequency input "
                               "1.\nOptionally if engine speed is used as a primary speed signal, change the 'Speed "
                               "source' setting in roller setup."));
    addGroup(inputPrefix + tr("Frequency Input"), "frequencyInput", frequencyInputCount, 6, help);
    setupFrequencyInputCharacteristics(frequencyInputCount);
}

// Both voltage alarms and the amplifier gain are declared for every controller, so their ids exist
// everywhere. adjustLoadCellSetup() then hides the rows that do not apply.
void DynoSettings::declareLoadCellSetupPage()
{
    const int n = loadCellCount;
    addSetting(16, "loadCell_%1_name", tr("Name"), QString(), n, WidgetLineEdit);
    addSetting(17, "loadCell_%1_roller", tr("Measures torque on"), QString(), n, WidgetComboBox, 0);
    addSetting(18, "loadCell_%1_filter", tr("Low pass filter"),
               tr("Filters noise from load cell.\nTypically, set the same as 'Frequency change rate' filter in "
                  "frequency input"),
               n, WidgetSpinBoxWithUnit, 3.0, 0.02, 1000.0, QuantityFrequency);
    // With the defaults of this setting and the next, signals between 1.2 V and 4.9 V raise no
    // alarm, while 0.9 V lies below the band.
    addSetting(19, "loadCell_%1_voltageCheckLow", tr("Low voltage alarm threshold"),
               tr("Checks load cell signal before filter to alarm possible clipping\nTorvi1: 1.2V, Quilm1: 1.2V"), n,
               WidgetSpinBoxWithUnit, 1.2, 0.0, 5.0, QuantityVoltage);
    // The default matches the Quilm1 value in the tip; a Torvi1 needs the lower 3.8 V.
    addSetting(20, "loadCell_%1_voltageCheckHigh", tr("High voltage alarm threshold"),
               tr("Checks load cell signal before filter to alarm possible clipping\nTorvi1: 3.8V, Quilm1: 4.9V"), n,
               WidgetSpinBoxWithUnit, 4.9, 0.0, 5.0, QuantityVoltage);
    // The default 7 is an option index, not a gain; according to the tip it stands for a gain of
    // 128.
    addSetting(21, "loadCell_%1_pgaGain", tr("Internal amplifier gain"),
               tr("Default setting 128 is suitable for cell sensitivity up to 3mV/V"), n, WidgetComboBox, 7);
    addSetting(22, "loadCell_%1_direction", tr("Direction"), QString(), n, WidgetComboBox, 0);
    addGroup(inputPrefix + tr("Load Cell Setup"), "loadCellSetup", loadCellCount, 4);
}

// Uses the same instance count as the setup page, so both pages describe the same load cells.
void DynoSettings::declareLoadCellCalibrationPage()
{
    const int n = loadCellCount;
    // With a and b both 0 by default, torque reads 0 for every input until the cell is calibrated.
    // For example, a = 250 and b = -300 turn an input of 1.2 into 0 Nm and 2.2 into 250 Nm.
    addSetting(23, "loadCell_%1_a", tr("Gain a"), tr("Torque[Nm] = Input * a + b"), n, WidgetDoubleSpinBox, 0.0,
               NoMinimum, NoMaximum);
    addSetting(24, "loadCell_%1_b", tr("Offset b [Nm]"), tr("Torque[Nm] = Input * a + b"), n, WidgetDoubleSpinBox, 0.0,
               NoMinimum, NoMaximum);
    addSetting(25, "loadCell_%1_automaticOffset", tr("Automatic offset calibration"),
               tr("Automatically compensate offset drift when roller is stationary"), n, WidgetCheckBox, true);
    addGroup(inputPrefix + tr("Load Cell Calib."), "loadCellCalibration", loadCellCount, 4);
}

// Follows the same pattern as the high-precision page, but has a ratiometric correction where that
// page has an input mode and a differential switch.
void DynoSettings::declareAnalogInputPage()
{
    const int n = analogInputCount;
    addSetting(36, "ain_%1_name", tr("Name"), QString(), n, WidgetLineEdit);
    addSetting(35, "ain_%1_enabled", tr("Enabled"), QString(), n, WidgetCheckBox, true);
    addSetting(37, "ain_%1_vehicleParameter", tr("Vehicle parameter"), tr("Vehicle Parameter to override"), n,
               WidgetComboBox, 0);
    addSetting(38, "ain_%1_unitType", tr("Quantity"), QString(), n, WidgetQuantityComboBox, 0);
    addSetting(39, "ain_%1_characteristic", tr("Characteristic"), QString(), n, WidgetPointVectorEditor);
    addSetting(40, "ain_%1_filter", tr("Low pass filter"), QString(), n, WidgetSpinBoxWithUnit, 10.0, 0.02, 1000.0,
               QuantityFrequency);
    addSetting(41, "ain_%1_calibration", tr("Calibration"), tr("Custom offset calibration"), n, WidgetSpinBoxWithUnit,
               0.0, -0.5, 0.5, QuantityVoltage);
    // Declared for all analog inputs; on a Vexo2, adjustAnalogInputRatiometric() switches it off
    // and hides it from the seventh input on.
    addSetting(42, "ain_%1_ratiometric", tr("Ratiometric (+5V)"),
               tr("Correction for ratiometric sensor with +5V reference"), n, WidgetCheckBox, false);
    addGroup(inputPrefix + tr("Analog Input"), "analogInput", analogInputCount, 12);
    // Refers by id to the name, quantity and characteristic declared above, so it stays below
    // them. The high-precision page makes the same call with its own ids and -5.0 as the last
    // argument.
    setupAnalogInputCharacteristics(ChannelId(76), IdAinName, IdAinUnitType, IdAinCharacteristic, analogInputCount,
                                    0.0);
}

void DynoSettings::declareHpAnalogInputPage()
{
    const int n = hpAnalogInputCount;
    addSetting(26, "hpAin_%1_name", tr("Name"), QString(), n, WidgetLineEdit);
    addSetting(27, "hpAin_%1_enabled", tr("Enabled"), QString(), n, WidgetCheckBox, true);
    addSetting(28, "hpAin_%1_mode", tr("Input mode"), QString(), n, WidgetComboBox, 0);
    addSetting(29, "hpAin_%1_differential", tr("Differential mode"),
               tr("If checked, measures between two inputs.\nUnchecked measures between input and ground.\nMeasuring "
                  "temperatures below ambient temperatures with K-Type needs this checked."),
               n, WidgetCheckBox, false);
    addSetting(30, "hpAin_%1_vehicleParameter", tr("Vehicle parameter"), tr("Vehicle Parameter to override"), n,
               WidgetComboBox, 0);
    addSetting(31, "hpAin_%1_unitType", tr("Quantity"), QString(), n, WidgetQuantityComboBox, 0);
    addSetting(32, "hpAin_%1_characteristic", tr("Characteristic"), QString(), n, WidgetPointVectorEditor);
    addSetting(33, "hpAin_%1_filter", tr("Low pass filter"), QString(), n, WidgetSpinBoxWithUnit, 10.0, 0.02, 1000.0,
               QuantityFrequency);
    addSetting(34, "hpAin_%1_calibration", tr("Calibration"), tr("Custom offset calibration"), n, WidgetSpinBoxWithUnit,
               0.0, -0.5, 0.5, QuantityVoltage);
    addGroup(inputPrefix + tr("High Prec. Analog In"), "highPrecisionAnalogInput", hpAnalogInputCount, 8);
    setupAnalogInputCharacteristics(ChannelId(77), IdHpAinName, IdHpAinUnitType, IdHpAinCharacteristic,
                                    hpAnalogInputCount, -5.0);
}

// The number of audio inputs is fixed at two rather than taken from a device count. The same 2
// appears in the addGroup() call below and in the loop of adjustEngineNoiseCharacteristics(), so
// all three must change together.
void DynoSettings::declareAudioInputPage()
{
    const int n = 2;
    addSetting(164, "audio_%1_record", tr("Record audio stream *"),
               tr("Requires a lot of disk space and memory to analyze run"), n, WidgetCheckBox, false);
    addSetting(165, "audio_%1_processLive", tr("Process audio in real time"), tr("Enable audio processing system"), n,
               WidgetCheckBox, false);
    addSetting(166, "audio_%1_playback", tr("Playback"), tr("Process audio needs to be checked"), n, WidgetComboBox, 0);
    addSetting(167, "audio_%1_knock_frequency", tr("Input bandpass filter frequency"), QString(), n,
               WidgetSpinBoxWithUnit, 6000.0, 1.0, 23000.0, QuantityFrequency);
    // Q is the centre frequency divided by the bandwidth: with the defaults, 6000 Hz / 2.3 gives a
    // pass band about 2609 Hz wide.
    addSetting(168, "audio_%1_knock_filterShape", tr("Input bandpass filter shape (Q)"),
               tr("Increase to get narrower pass band (2.3 default)"), n, WidgetDoubleSpinBox, 2.3, 0.1, 1000.0);
    addSetting(169, "audio_%1_knock_gain", tr("Signal gain"),
               tr("Adjust so the signal during no knock operation won't exceed 60%."), n, WidgetDoubleSpinBox, 1.0,
               0.01, 100.0);
    addSetting(170, "audio_%1_knock_levelFilter", tr("Input filter frequency"),
               tr("Set lower frequency to filter out noise."), n, WidgetSpinBoxWithUnit, 4000.0, 100.0, 10000.0,
               QuantityFrequency);
    // Only declares the curve; adjustEngineNoiseCharacteristics() later gives it its axes, limits
    // and default points.
    addSetting(171, "audio_%1_knock_engineNoise", tr("Engine noise"),
               tr("Normal engine noise level, that won't be interpreted as knock"), n, WidgetPointVectorEditor);
    addGroup(inputPrefix + tr("Audio input"), "audioInput", 2, 2);
}

// Works on widgets that already exist, so the page must have been built first. With six inputs and
// the help page, the tabs end up as 1, 2, 3, 4, 5, Engine speed, Help. It relies on the original
// tab positions, so running it twice on the same page would move the wrong tab.
void DynoSettings::adjustFrequencyInputPage()
{
    // Any setting on the page would do here; it only serves as a starting point for finding the
    // tab widget.
    DynoSetting* first = getSetting(IdFreqInputSignalsPerRotation, 0);
    QTabWidget* tabs = first ? instanceTabsOf(first->widget) : nullptr;
    // Without tabs only the tab changes are skipped; the input mode of the engine-speed input is
    // still adjusted below.
    if (!tabs) {
        qWarning() << Q_FUNC_INFO << "frequency input page has no instance tabs";
    } else {
        // Inputs behind the engine-speed input are numbered as if it were not there.
        for (int position = 3; position <= 5; ++position) {
            // Indexes count from 0, so position 3 is the fourth input and gets the label 3. This
            // has to happen before the engine-speed tab moves, because the move shifts these
            // positions down by one.
            if (position < tabs->count())
                tabs->setTabText(position, QString::number(position));
        }
        if (tabs->count() > 2) {
            // The page is fetched before its tab goes, since removeTab() does not delete the page
            // but does drop it from the index.
            QWidget* engineSpeedPage = tabs->widget(2);
            tabs->removeTab(2);
            // The count is already one lower here, so count - 1 is the index of the last tab and
            // the page lands just before it. With seven tabs, six remain and the page goes in at
            // index 5, ahead of the help.
            tabs->insertTab(qMax(0, tabs->count() - 1), engineSpeedPage, tr("Engine speed"));
        }
        // The reduced models have no second frequency input.
        if (reducedModel && tabs->count() > 1) {
            // Index 1 still means the second input, because the move above only touched indexes
            // from 2 up.
            QWidget* secondPage = tabs->widget(1);
            tabs->removeTab(1);
            // The page outlives its tab, and its settings with it, so it is hidden explicitly.
            if (secondPage)
                secondPage->hide();
        }
        // The renumbering may have overwritten the help label: with three inputs the help sits at
        // index 3 and was just named 3. Setting the text last puts it right.
        if (tabs->count() > 0)
            tabs->setTabText(tabs->count() - 1, tr("Help"));
    }

    // The engine-speed input counts pulses only up to 100 kHz and has no cycle measurement.
    if (DynoSetting* mode = getSetting(IdFreqInputMode, 2)) {
        // Instance 2 is the engine-speed input, the same one whose tab is moved above. It is
        // addressed by instance, so the new tab order does not matter here.
        if (auto* combo = mode->getWidget<QComboBox>(WidgetComboBox)) {
            if (combo->count() > 1)
                combo->setItemText(1, tr("pulse count 10kHz - 100kHz"));
            // Hiding does not change the current selection, so a combo box already on option 2
            // keeps it.
            hideInputComboOption(combo, 2);
        }
    }
}

// Handles one load cell per call, so the caller repeats it for each. It only hides rows and does
// not show them again, so it expects rows that are still visible.
void DynoSettings::adjustLoadCellSetup(int loadCell)
{
    if (controllerGeneration == 2) {
        // Second-generation controllers check no input voltage but have a programmable gain.
        setSettingVisible(IdLoadCellVoltageCheckHigh, false, loadCell);
        setSettingVisible(IdLoadCellVoltageCheckLow, false, loadCell);
    } else {
        // Every generation other than 2 comes here and keeps its two voltage alarms.
        setSettingVisible(IdLoadCellPgaGain, false, loadCell);
    }
}

// The order matters for each audio input: axes and limits first, then the binding to the settings
// store, and the default curve only if the editor is still empty.
void DynoSettings::adjustEngineNoiseCharacteristics()
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Speeds are in rad/s and levels are fractions. The points lie at 0, 2000, 4000, 6000, 7000
    // and 10000 rpm; for example, 2000 * 2 * pi / 60 = 209.44.
    const QList<QPointF> defaultNoise = {
        {0.0, 0.3},
        {209.43951023931953, 0.3},
        {418.87902047863906, 0.4},
        {628.3185307179587, 0.6},
        {733.0382858376183, 0.65},
        {1047.1975511965977, 0.7},
    };
    for (int audio = 0; audio < 2; ++audio) {
        DynoSetting* setting = getSetting(IdAudioKnockEngineNoise, audio);
        auto* editor = setting ? setting->getWidget<AbstractPointVectorEditor>(WidgetPointVectorEditor) : nullptr;
        if (!editor)
            continue;
        // Engine speed has no upper limit, while the noise level below is held between 0 and 1,
        // that is 0 to 100%.
        if (AbstractPointVectorEditorAxis* x = editor->argumentAxis()) {
            x->slot_setLabel(tr("Engine speed"));
            x->slot_setQuantity(QuantityRotationalSpeed);
            x->slot_setRangeSI(0.0, inf);
        }
        if (AbstractPointVectorEditorAxis* y = editor->valueAxis()) {
            y->slot_setLabel(tr("Engine noise"));
            y->slot_setQuantity(QuantityFraction);
            y->slot_setRangeSI(0.0, 1.0);
        }
        // Binding comes before the empty test, so a curve that it puts into the editor is not
        // replaced by the default one.
        MySettings::instance().bindPointVectorEditor(editor);
        if (editor->getVector().isEmpty())
            editor->slot_setVector(defaultNoise);
    }
}

// The caller checks the device; this method does not. With eight analog inputs it treats indexes 6
// and 7, and with six or fewer it does nothing.
void DynoSettings::adjustAnalogInputRatiometric()
{
    // Run on a Vexo2 only: just its first six inputs have the ratiometric correction.
    for (int input = 6; input < analogInputCount; ++input) {
        DynoSetting* setting = getSetting(IdAinRatiometric, input);
        if (!setting)
            continue;
        // The value is cleared as well as hidden, otherwise a correction switched on earlier would
        // stay active with no visible way to turn it off.
        if (setting->getWidget<QCheckBox>(WidgetCheckBox))
            setting->setValue(false);
        setSettingVisible(IdAinRatiometric, false, input);
    }
}
