/*
 * Converts the raw counts of two kinds of analog input into sensor channels. Both decoders read
 * the recorded setup of each input, scale the counts, low-pass them before resampling to the run's
 * rate, and apply the input's own filter afterwards. High-precision inputs pass through their
 * characteristic before the resampling. Plain inputs first become voltage channels, and the sensor
 * channels are then computed from those filtered voltages. Either kind can finally feed a vehicle
 * parameter.
 */
#include "runs/recalculation/AnalogSensors.h"

#include "channels/ChannelId.h"
#include "lib/signal/PointListInterpolator.h"
#include "runs/RunData.h"
#include "runs/VectorChannel.h"
#include "runs/recalculation/FilterTasks.h"

#include <QDebug>
#include <QPointF>

#include <cmath>
#include <limits>

namespace {

// Splits the plain inputs over the two record kinds: input 8 is field 8 % 6 = 2 of the second
// kind.
constexpr int GeneralInputsPerRecord = 6;
// Must stay outside the indices of the step table in hpAinStep, since this mode is scaled by its
// own formula.
constexpr int ThermocoupleMode = 6;
// K-type sensitivity, V per kelvin: the calibration offset is given in volts.
constexpr double ThermocoupleSensitivity = 4.05152e-5;
// Kelvin per count: 400 counts are 25 degrees above KelvinOfCelsiusZero, so 298.15 K.
constexpr double ThermocoupleStep = 0.0625;
constexpr double KelvinOfCelsiusZero = 273.15;

// Volts of one converter step per high-precision range.
double hpAinStep(int mode)
{
    // Indexed by the recorded mode, so the order matters. A mode outside the table gives NaN,
    // which the caller tests for.
    static const double steps[] = {0.0001875, 0.000125, 6.25e-5, 3.125e-5, 1.5625e-5, 7.8125e-6};
    return mode >= 0 && mode < int(std::size(steps)) ? steps[mode] : std::numeric_limits<double>::quiet_NaN();
}

// Recorded enabled flag, name and quantity of each input.
struct AnalogInputSetup_t
{
    QList<quint8> enabled;
    QList<QString> names;
    QList<int> quantities;
};

// An input without a recorded enabled flag counts as enabled. All three lists get one entry per
// input, so they can be indexed by input number.
AnalogInputSetup_t analogInputSetup(const RunData& run, int count, DynoSettingId enabledId, DynoSettingId nameId,
                                    DynoSettingId unitTypeId)
{
    AnalogInputSetup_t setup;
    for (int i = 0; i < count; ++i) {
        setup.enabled.append(run.getDynoSetting(enabledId, i, true).toBool() ? 1 : 0);
        setup.names.append(run.getDynoSetting(nameId, i, QString()).toString());
        setup.quantities.append(run.getDynoSetting(unitTypeId, i, 0).toInt());
    }
    return setup;
}

void copyToVehicleParameter(RunData& run, VectorChannel* channel, DynoSettingId parameterId, int input)
{
    // The setting counts from 1 and 0 means no parameter: a stored 3 writes to parameter index 2.
    const int parameter = run.getDynoSetting(parameterId, input, 0).toInt();
    if (channel && parameter > 0)
        run.setVehicleParameterValues(channel, parameter - 1);
}

} // namespace

namespace Recalculation {

int decodeHighPrecisionAnalogInputs(RunData& run)
{
    const QList<hpAinFrame_t>& records = run.getFrames().hpAin;
    const qsizetype n = records.size();
    if (n == 0)
        return -1;
    QList<double> times;
    run.generateTimeVector(Frame_hpAin, int(n), &times);

    const int count = qBound(0, run.getDeviceProfile().hpAnalogInputs, 8);
    const AnalogInputSetup_t setup = analogInputSetup(run, count, IdHpAinEnabled, IdHpAinName, IdHpAinUnitType);
    const double frameRate = run.getFrames().samplingFrequency[Frame_hpAin];
    const int rate = run.sampleRate();

    // One list per input, sized up front: the filter tasks get pointers to these elements, so the
    // outer list must not be resized while antiAlias exists. The inner scope ends antiAlias before
    // the series are passed on.
    QList<QList<double>> series(count);
    {
        FilterTasks antiAlias;
        for (int h = 0; h < count; ++h) {
            // A disabled input keeps its empty list, so that positions in series still match the
            // input numbers.
            if (!setup.enabled.at(h))
                continue;
            const int mode = run.getDynoSetting(IdHpAinMode, h, 0).toInt();
            const double offset = run.getDynoSettingDouble(IdHpAinCalibration, h, 0.0);
            QList<double>& values = series[h];
            values.resize(n);
            if (mode == ThermocoupleMode) {
                // The offset in volts is turned into kelvin by the sensitivity: 0.001 V adds about
                // 24.7 K. The characteristic is not used in this mode.
                for (qsizetype j = 0; j < n; ++j)
                    values[j] = records.at(j).data[h] * ThermocoupleStep + KelvinOfCelsiusZero
                        + offset / ThermocoupleSensitivity;
            } else {
                const double step = hpAinStep(mode);
                // Only logged: the NaN step makes every voltage of this input NaN, and the other
                // inputs are decoded as usual.
                if (std::isnan(step))
                    qDebug().noquote() << Q_FUNC_INFO << "unknown range" << mode << "of high-precision input" << h;
                const QList<QPointF> points = run.getDynoSettingPoints(IdHpAinCharacteristic, h);
                // The interpolator is given the address of points, so that list is kept in a named
                // local beside it.
                PointListInterpolator characteristic(&points);
                for (qsizetype j = 0; j < n; ++j)
                    values[j] = characteristic.valueAt(records.at(j).data[h] * step + offset);
            }
            // The cutoff is a quarter of the run's rate, 250 Hz at 1000 Hz, to remove what the
            // resampling would otherwise fold into lower frequencies.
            antiAlias.lowPass(&values, frameRate, rate / 4.0);
        }
    }
    run.addResampledChannels(int(ChannelId::hpAin), times, series, &setup.names, &setup.quantities, 1, &setup.enabled);
    run.lowPassInParallel(int(ChannelId::hpAin), IdHpAinFilter);
    // Runs after the input filters have been requested. An input without a channel is skipped
    // inside the helper.
    for (int h = 0; h < count; ++h)
        copyToVehicleParameter(run, run.getVectorChannel(ChannelId::hpAin, h), IdHpAinVehicleParameter, h);
    return 0;
}

int decodeAnalogInputs(RunData& run)
{
    const RunFrames& frames = run.getFrames();
    const int count = qBound(0, run.getDeviceProfile().analogInputs, 2 * GeneralInputsPerRecord);
    qsizetype n = frames.ain.size();
    if (n == 0)
        return -1;
    // Inputs 6..11 come from the second record kind; both must cover a sample.
    if (count > GeneralInputsPerRecord)
        n = qMin(n, frames.ain_2.size());
    QList<double> times;
    run.generateTimeVector(Frame_ain, int(n), &times);

    const AnalogInputSetup_t setup = analogInputSetup(run, count, IdAinEnabled, IdAinName, IdAinUnitType);
    const double frameRate = frames.samplingFrequency[Frame_ain];
    const int rate = run.sampleRate();

    QList<QList<double>> voltages(count);
    {
        FilterTasks antiAlias;
        for (int g = 0; g < count; ++g) {
            if (!setup.enabled.at(g))
                continue;
            // The first six inputs read one record kind and the others the second, both on the
            // time vector of the first.
            const QList<ainFrame_t>& records = g < GeneralInputsPerRecord ? frames.ain : frames.ain_2;
            const int field = g % GeneralInputsPerRecord;
            const double offset = run.getDynoSettingDouble(IdAinCalibration, g, 0.0);
            QList<double>& values = voltages[g];
            values.resize(n);
            // Counts are thousandths of a volt and the calibration offset is in volts: 2500 with
            // an offset of 0.01 gives 2.51.
            for (qsizetype j = 0; j < n; ++j)
                values[j] = records.at(j).data[field] / 1000.0 + offset;
            antiAlias.lowPass(&values, frameRate, rate / 4.0);
        }
    }
    run.addResampledChannels(int(ChannelId::ainVoltage), times, voltages, nullptr, nullptr, 1, &setup.enabled);
    // Has to come before the sensor loop, which reads these voltages through the characteristic.
    run.lowPassInParallel(int(ChannelId::ainVoltage), IdAinFilter);

    const int samples = run.getSampleCount();
    // Created for every input, so that the position in sensors equals the input number; the loop
    // below removes the disabled ones.
    QList<VectorChannel*> sensors = run.createVectorChannels(int(ChannelId::ain), count, samples, run.getTimeChannel(),
                                                             &setup.names, &setup.quantities);
    VectorChannel* supply = run.getVectorChannel(ChannelId::voltage5, 0);
    for (int g = 0; g < count; ++g) {
        if (!setup.enabled.at(g)) {
            run.removeVectorChannel(sensors, g);
            continue;
        }
        VectorChannel* sensor = sensors.at(g);
        VectorChannel* voltage = run.getVectorChannel(ChannelId::ainVoltage, g);
        if (!sensor || !voltage)
            continue;
        const QList<QPointF> points = run.getDynoSettingPoints(IdAinCharacteristic, g);
        PointListInterpolator characteristic(&points);
        // Without a 5 V supply channel the setting has no effect and the voltage is used as it is.
        const bool ratiometric = supply && run.getDynoSetting(IdAinRatiometric, g, false).toBool();
        const QList<double>& u = voltage->getRawValues();
        QList<double>& out = sensor->getRawValuesForWrite();
        // Keeps the loop inside both lists should their lengths differ.
        const qsizetype m = qMin(out.size(), u.size());
        const QList<double>* supplyValues = ratiometric ? &supply->getRawValues() : nullptr;
        for (qsizetype j = 0; j < m; ++j) {
            double x = u.at(j);
            // Scales the voltage to a nominal 5 V supply: 2.4 V measured at a supply of 4.8 V
            // becomes 2.5 V. Past the end of the supply channel there is nothing to scale by, so
            // the characteristic is given NaN.
            if (supplyValues)
                x = j < supplyValues->size() ? x * 5.0 / supplyValues->at(j) : std::numeric_limits<double>::quiet_NaN();
            out[j] = characteristic.valueAt(x);
        }
        // Done last, once the sensor values have been written.
        copyToVehicleParameter(run, sensor, IdAinVehicleParameter, g);
    }
    return 0;
}

} // namespace Recalculation
