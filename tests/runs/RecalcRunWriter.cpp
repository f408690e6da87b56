/*
 * Describes synthetic roller dyno runs as a RecalcRunSpec_t and writes them to files that RunData
 * can load. rollerPull() samples the speed and power curve of rollerPullAt() into pulse periods,
 * load cell torques and settings, and roadPull() adds further frame kinds through the spec's
 * callback. Callers may change the spec before write(), which fills in defaults for what it leaves
 * empty, puts its settings over the default ones and calls the callback last. writeAndLoad() then
 * opens the file, and rawValues() and rawValueAt() read the channels of the loaded run.
 */
#include "RecalcRunWriter.h"

#include "runs/RunData.h"
#include "runs/VectorChannel.h"

#include "dyno/DynoSettingWidgetType.h"

#include <QPointF>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

// Declares the settings by key pattern, with the number of instances of each. The counts have to
// agree with what write() and rollerPull() store: six frequency inputs and inertias, four load
// cells and rollers, numbered from 0.
RecalcTestSchema::RecalcTestSchema()
{
    add(0, QStringLiteral("freqInputClockFrequency"), 1, WidgetSpinBox);
    add(1, QStringLiteral("freqInput_%1_enabled"), 6, WidgetCheckBox);
    add(3, QStringLiteral("freqInput_%1_mode"), 6, WidgetComboBox);
    add(4, QStringLiteral("freqInput_%1_sensor"), 6, WidgetComboBox);
    add(5, QStringLiteral("freqInput_%1_filter"), 6, WidgetSpinBoxWithUnit);
    add(6, QStringLiteral("freqInput_%1_spikeFilter"), 6, WidgetCheckBox);
    add(7, QStringLiteral("freqInput_%1_signalsPerRotation"), 6, WidgetSpinBox);
    add(9, QStringLiteral("freqInput_%1_multiplier"), 6, WidgetDoubleSpinBox);
    add(10, QStringLiteral("freqInput_%1_diffFilter"), 6, WidgetSpinBoxWithUnit);
    add(11, QStringLiteral("freqInput_%1_cycleLengthRange"), 6, WidgetComboBox);
    add(12, QStringLiteral("freqInput_%1_sensorName"), 6, WidgetLineEdit);
    add(13, QStringLiteral("freqInput_%1_sensorVehicleParameter"), 6, WidgetComboBox);
    add(14, QStringLiteral("freqInput_%1_sensorQuantity"), 6, WidgetQuantityComboBox);
    add(15, QStringLiteral("freqInput_%1_sensorCharacteristic"), 6, WidgetPointVectorEditor);
    add(17, QStringLiteral("loadCell_%1_roller"), 4, WidgetComboBox);
    add(18, QStringLiteral("loadCell_%1_filter"), 4, WidgetSpinBoxWithUnit);
    add(22, QStringLiteral("loadCell_%1_direction"), 4, WidgetComboBox);
    add(23, QStringLiteral("loadCell_%1_a"), 4, WidgetDoubleSpinBox);
    add(24, QStringLiteral("loadCell_%1_b"), 4, WidgetDoubleSpinBox);
    add(50, QStringLiteral("dynoType"), 1, WidgetComboBox);
    // Roller mechanics, engine speed and the dyno's losses.
    add(43, QStringLiteral("lossModel"), 1, WidgetLossModelEditor);
    add(44, QStringLiteral("engineSpeedSource"), 1, WidgetComboBox);
    add(45, QStringLiteral("engineSpeedRatio"), 1, WidgetDoubleSpinBox);
    add(46, QStringLiteral("engineSpeedCANChannel"), 1, WidgetLineEdit);
    add(47, QStringLiteral("slipEstimationCoefficient"), 1, WidgetDoubleSpinBox);
    add(48, QStringLiteral("internalLossModel"), 1, WidgetLossModelEditor);
    add(49, QStringLiteral("activeSetup"), 1, WidgetComboBox);
    add(51, QStringLiteral("lossFromLoadFactor"), 1, WidgetDoubleSpinBox);
    add(52, QStringLiteral("lossFromSlipFactor"), 1, WidgetDoubleSpinBox);
    add(57, QStringLiteral("setup_%1_internalLossFromLoadFactor"), 5, WidgetDoubleSpinBox);
    add(58, QStringLiteral("setup_%1_internalLossModel"), 5, WidgetLossModelEditor);
    add(59, QStringLiteral("setup_%1_additionalInertia"), 5, WidgetDoubleSpinBox);
    add(60, QStringLiteral("roller_%1_diameter"), 4, WidgetSpinBoxWithUnit);
    add(61, QStringLiteral("roller_%1_speedSource"), 4, WidgetComboBox);
    add(62, QStringLiteral("roller_%1_supportRoller"), 4, WidgetComboBox);
    add(63, QStringLiteral("inertia_%1"), 6, WidgetDoubleSpinBox);
    add(64, QStringLiteral("roller_%1_internalLossFromLoadFactor"), 4, WidgetDoubleSpinBox);
    add(65, QStringLiteral("roller_%1_internalLossModel"), 4, WidgetLossModelEditor);
}

namespace RecalcRunWriter {

// Equal periods stand for a constant speed: 32000 ticks of the 32 MHz clock are 1 ms, or 1000
// pulses a second.
QList<quint32> steadyPulses(int count, quint32 ticks)
{
    return QList<quint32>(count, ticks);
}

// The order of the data is fixed: pressure in Pa, temperature in °C, humidity in percent. The time
// is in milliseconds from the start of the run.
ambientFrame_t ambientRecord(double pressure, double celsius, double humidityPercent, quint32 timestampMs)
{
    ambientFrame_t r;
    r.data[0] = pressure;
    r.data[1] = celsius;
    r.data[2] = humidityPercent;
    r.timestamp = timestampMs;
    return r;
}

// Speed and engine speed rise linearly over the pull, from 30 km/h and 2000 rpm to 200 km/h and
// 7000 rpm. Times outside it take the values at its ends, so pulses can be made a little past the
// end. The result is in m/s, rad/s and W; seconds must not be zero.
PullPoint_t rollerPullAt(double t, double seconds, double peakPower)
{
    const double x = qBound(0.0, t / seconds, 1.0);
    const double v = (30.0 + 170.0 * x) / 3.6;
    const double rpm = 2000.0 + 5000.0 * x;
    // A parabola that is 0 at the start, 1 at 70 % of the pull and about 0.816 at the end, so a
    // peak of 150 kW ends at about 122 kW.
    const double shape = 1.0 - std::pow((x - 0.7) / 0.7, 2);
    return {v, rpm * 2.0 * std::numbers::pi / 60.0, peakPower * qMax(0.0, shape)};
}

// A spec that write() can take as it is, and the base that other writers adjust. Its inertias and
// losses are zero, so the load cell carries the whole power on the wheels.
RecalcRunSpec_t rollerPull(double seconds, double peakPower)
{
    constexpr double clock = 32e6;
    constexpr double rollerRadius = 0.25;
    RecalcRunSpec_t spec;
    spec.runLength = seconds;
    spec.deviceCode = 1;
    // Pulse capture: one period record per pulse, its ticks from the speed at that time.
    auto pulses = [&](double pulsesPerRotation, bool engine) {
        QList<quint32> records = {0};
        double t = 0.0;
        // Runs 0.1 s past the end so that the pulses cover the whole run. Each period is added to
        // t, so the spacing follows the speed: at 30 km/h the roller turns at 33.3 rad/s, which
        // with 60 pulses is 318.3 Hz, or 100531 ticks.
        while (t < seconds + 0.1) {
            const PullPoint_t p = rollerPullAt(t, seconds, peakPower);
            const double omega = engine ? p.engineSpeed : p.roadSpeed / rollerRadius;
            const double frequency = omega * pulsesPerRotation / (2.0 * std::numbers::pi);
            const quint32 ticks = quint32(std::lround(clock / frequency));
            records.append(ticks);
            t += ticks / clock;
        }
        return records;
    };
    // The pulses per rotation have to match the "signalsPerRotation" settings of inputs 0 and 2
    // below, or the speeds read back are off by their ratio.
    spec.freq[0] = pulses(60.0, false);
    spec.freq[2] = pulses(2.0, true);
    // Input 1 (roller 2) has no sensor on a single-roller dyno: the controller records no
    // edges there. A few pulses would count roller 2 as taking part in the road speed.
    spec.keepFreqEmpty[1] = true;
    // One frame every 2 ms including the one at t = 0, for the 500 Hz that write() declares.
    spec.loadCellV2.resize(qsizetype(seconds * 500) + 1);
    for (qsizetype j = 0; j < spec.loadCellV2.size(); ++j) {
        const PullPoint_t p = rollerPullAt(j / 500.0, seconds, peakPower);
        // Torque is power over the roller's speed in rad/s. Nothing is taken off for acceleration,
        // as the inertias below are zero. With a 150 kW peak, 70 % of the pull is 149 km/h, or
        // 165.6 rad/s, and the cell reads about 906 N m.
        spec.loadCellV2[j] = loadCellFrameV2_t{{float(p.wheelPower / (p.roadSpeed / rollerRadius)), 0, 0, 0}};
    }
    // The second record lies one second past the end, so the two enclose the run.
    spec.ambient
        = {ambientRecord(99000.0, 25.0, 40.0, 0), ambientRecord(99000.0, 25.0, 40.0, quint32(seconds * 1000) + 1000)};
    // These go over the defaults of write(), where the load cell's "a" is 0 and the filters are
    // 1000. Whether a number is written with a decimal point matters: writeSetting() picks the
    // stored type from it.
    spec.settings = {{"freqInput_0_signalsPerRotation", 60},
                     {"freqInput_2_signalsPerRotation", 2},
                     {"loadCell_0_a", 1.0},
                     {"loadCell_0_filter", 20.0},
                     {"freqInput_0_filter", 20.0},
                     {"freqInput_2_filter", 20.0},
                     {"freqInput_0_diffFilter", 5.0},
                     {"freqInput_2_diffFilter", 5.0}};
    // The roller mechanics and the engine speed source read these.
    for (int r = 0; r < 4; ++r) {
        const QByteArray p = "roller_" + QByteArray::number(r) + "_";
        // The diameter must stay twice the radius that the pulses and the torque were computed
        // with.
        spec.settings += {{p + "diameter", 2.0 * rollerRadius},
                          {p + "speedSource", 0},
                          {p + "supportRoller", 0},
                          {p + "internalLossFromLoadFactor", 0.0}};
    }
    // A writer that gives the roller an inertia replaces "inertia_0" and has to make the load cell
    // agree with it.
    for (int i = 0; i < 6; ++i)
        spec.settings.append({"inertia_" + QByteArray::number(i), 0.0});
    spec.settings += {
        {"engineSpeedSource", 1}, {"engineSpeedRatio", 1.0}, {"lossFromLoadFactor", 0.0}, {"lossFromSlipFactor", 0.0}};
    // The dyno's loss model as configured out of the box: no losses. A run recorded on a
    // dyno always holds one, so opening it fits none.
    spec.settings.append({"lossModel", QVariant::fromValue(QList<double>(5, 0.0))});
    return spec;
}

// A rollerPull() with many more frame kinds, all zeros, so that the file holds the amount of data
// of a longer list of channels. It uses the spec's callback for this; a caller that sets its own
// loses these frames and the name.
RecalcRunSpec_t roadPull(double seconds, double peakPower, const QByteArray& name)
{
    struct Rate_t
    {
        const char* name;
        double hz;
    };
    // None of these kinds is written by write() for a rollerPull() spec, which leaves inputs 4 to
    // 6 and "ain_2" empty, so no dataset is created twice.
    static const Rate_t rates[] = {
        {"freq_4", 1000},
        {"freq_5", 1000},
        {"freq_6", 1000},
        {"accController", 200},
        {"speedController", 200},
        {"torqueController", 200},
        {"ainController", 200},
        {"accControllerSP", 100},
        {"speedControllerSP", 100},
        {"torqueControllerSP", 100},
        {"ainControllerSP", 100},
        {"pidDetailsV2", 500},
        {"ain_2", 500},
        {"channel", 50},
    };
    RecalcRunSpec_t spec = rollerPull(seconds, peakPower);
    // Takes copies of seconds and name, as it runs inside write() after this function has
    // returned; the table is static and needs no capture.
    spec.extra = [seconds, name](RunFileFixture& f) {
        if (!name.isEmpty())
            f.writeText("/runInfo", "name", name);
        for (const Rate_t& r : rates) {
            const size_t size = RunFileFixture::frameRecordSize(r.name);
            const quint32 type = RunFileFixture::nominalSamplingType(r.name);
            // 1000 Hz over 20 s gives 20000 records; a fraction of a record is dropped.
            const hsize_t count = hsize_t(r.hz * seconds);
            const QByteArray zeros(qsizetype(count * size), '\0');
            f.writeFrames(r.name, zeros.constData(), count, type, quint32(r.hz), 65536);
        }
    };
    return spec;
}

namespace {

// The type held by the QVariant decides how the value is stored: points, a list of doubles, a
// double, text, and otherwise a 32-bit integer. A setting meant to be a real number must therefore
// be given as 1.0, not 1.
void writeSetting(RunFileFixture& f, const QByteArray& key, const QVariant& value)
{
    const char* k = key.constData();
    if (value.metaType() == QMetaType::fromType<QList<QPointF>>())
        f.writePoints("/setup", k, value.value<QList<QPointF>>());
    else if (value.metaType() == QMetaType::fromType<QList<double>>())
        f.writeDoubles("/setup", k, value.value<QList<double>>());
    else if (value.typeId() == QMetaType::Double)
        f.writeDouble("/setup", k, value.toDouble());
    else if (value.typeId() == QMetaType::QString)
        f.writeText("/setup", k, value.toString().toUtf8());
    else
        f.writeInt32("/setup", k, value.toInt());
}

} // namespace

// Writes the general information first, then settings, project fields and frames, and the
// callback's additions last. An empty list in the spec mostly means a default, and the flags
// noLoadCells, noAmbient and keepFreqEmpty turn those defaults off.
bool write(const QString& path, const RecalcRunSpec_t& spec)
{
    RunFileFixture f(path);
    f.writeText("/", "logVersion", "varnix_1");
    f.group("/setup");
    f.group("/projectInfo");
    f.group("/files");
    f.writeText("/runInfo", "createdWithSoftwareVersion", spec.softwareVersion);
    f.writeInt64("/runInfo", "creationTimestamp", spec.creationTimestamp);
    f.writeDouble("/runInfo", "runLength", spec.runLength);
    f.writeInt32("/runInfo", "deviceCode", spec.deviceCode);

    // Every instance of a setting, as a real run holds them (a reader stops at
    // the first missing instance); values that leave the signals as recorded.
    QList<QPair<QByteArray, QVariant>> settings = {{"freqInputClockFrequency", 32000000}, {"dynoType", 1}};
    for (int i = 0; i < 6; ++i) {
        const QByteArray p = "freqInput_" + QByteArray::number(i) + "_";
        settings += {{p + "enabled", 2},
                     {p + "mode", 0},
                     {p + "sensor", 0},
                     {p + "filter", 1000.0},
                     {p + "spikeFilter", 0},
                     {p + "signalsPerRotation", 60},
                     {p + "multiplier", 1.0},
                     {p + "diffFilter", 1000.0},
                     {p + "cycleLengthRange", 0},
                     {p + "sensorName", QStringLiteral("sensor")},
                     {p + "sensorVehicleParameter", 0},
                     {p + "sensorQuantity", 0},
                     {p + "sensorCharacteristic", QVariant::fromValue(QList<QPointF>{{0, 0}, {1, 1}})}};
    }
    for (int c = 0; c < 4; ++c) {
        // Cells 0 and 1 are assigned to roller 1, cells 2 and 3 to roller 2.
        const QByteArray p = "loadCell_" + QByteArray::number(c) + "_";
        settings += {
            {p + "roller", c / 2 + 1}, {p + "filter", 1000.0}, {p + "direction", 0}, {p + "a", 0.0}, {p + "b", 0.0}};
    }
    // Merged before anything is written, so each key reaches the file once. Of several entries
    // with the same key in the spec the last one wins, also for keys without a default, because an
    // appended entry is found by the next one.
    for (const auto& s : spec.settings) {
        bool replaced = false;
        for (auto& d : settings)
            if (d.first == s.first) {
                d.second = s.second;
                replaced = true;
            }
        if (!replaced)
            settings.append(s);
    }
    for (const auto& s : settings)
        writeSetting(f, s.first, s.second);
    // Stored as a double or a 32-bit integer only; other types go through toInt().
    for (const auto& p : spec.projectFields) {
        if (p.second.typeId() == QMetaType::Double)
            f.writeDouble("/projectInfo", p.first.constData(), p.second.toDouble());
        else
            f.writeInt32("/projectInfo", p.first.constData(), p.second.toInt());
    }

    static const char* const freqNames[6] = {"freq_1", "freq_2", "freq_3", "freq_4", "freq_5", "freq_6"};
    for (int i = 0; i < 6; ++i) {
        QList<quint32> records = spec.freq[i];
        // The first three inputs get a dataset in any case: four steady pulses when the spec has
        // none, or no records at all when keepFreqEmpty is set. Inputs 4 to 6 are left out when
        // empty.
        if (records.isEmpty() && i < 3 && !spec.keepFreqEmpty[i])
            records = steadyPulses(4);
        if (!records.isEmpty() || i < 3)
            f.writeFrames(freqNames[i], records.constData(), hsize_t(records.size()), 0, 1000);
    }
    QList<loadCellFrameV2_t> cells = spec.loadCellV2;
    // Zero torque over the whole run, only when the spec has frames of neither load cell kind. At
    // least two frames are written, even for a run length of zero.
    if (cells.isEmpty() && spec.loadCell.isEmpty() && !spec.noLoadCells)
        cells = QList<loadCellFrameV2_t>(qMax(2, int(spec.runLength * 500)), loadCellFrameV2_t{{0, 0, 0, 0}});
    if (!cells.isEmpty())
        f.writeFrames("loadCellV2", cells, 1, 500);
    if (!spec.loadCell.isEmpty())
        f.writeFrames("loadCell", spec.loadCell, 1, 500);

    // The default's second record comes one second after the end. The run length is limited to 1e6
    // s there, so its milliseconds fit 32 bits, and one that is not finite counts as zero.
    QList<ambientFrame_t> ambient = spec.ambient;
    if (ambient.isEmpty() && !spec.noAmbient)
        ambient = {ambientRecord(101325.0, 20.0, 50.0, 0),
                   ambientRecord(
                       101325.0, 20.0, 50.0,
                       quint32(std::isfinite(spec.runLength) ? qBound(0.0, spec.runLength, 1e6) * 1000 + 1000 : 1000))};
    // Written even when noAmbient leaves the list empty, so the dataset exists without records.
    f.writeFrames("ambient", ambient.constData(), hsize_t(ambient.size()), 2, 0);

    // The other required kinds, empty.
    f.writeFrames("ain", spec.ain, 1, 500);
    if (!spec.ain2.isEmpty())
        f.writeFrames("ain_2", spec.ain2, 1, 500);
    f.writeFrames("hpAin", spec.hpAin, 1, 10);
    f.writeFrames("obd", nullptr, 0, 2, 0);
    // After all other frames, so the callback can rely on the groups and datasets above being
    // there.
    if (spec.extra)
        spec.extra(f);
    // Asked after the callback has written and before the file is closed.
    const bool ok = f.isValid();
    f.close();
    return ok;
}

// The file stays on disk whether or not it loads; removing it is up to the caller.
std::unique_ptr<RunData> writeAndLoad(const QString& path, const RecalcRunSpec_t& spec)
{
    if (!write(path, spec))
        return nullptr;
    auto run = std::make_unique<RunData>(path);
    // Both calls report a failure by a nonzero result, and the data is loaded only after the file
    // has opened.
    if (run->openFile() || run->loadAllRunData())
        return nullptr;
    return run;
}

const QList<double>& rawValues(const RunData& run, int family, int instance)
{
    // Static, so that the reference returned for a missing channel outlives the call. A caller
    // sees an empty list and cannot tell it from a channel without values.
    static const QList<double> none;
    VectorChannel* channel = run.getVectorChannel(family, instance);
    return channel ? channel->getRawValues() : none;
}

double rawValueAt(const RunData& run, ChannelId id, double t, int instance)
{
    const QList<double>& v = rawValues(run, id, instance);
    // The nearest sample: at 500 samples a second, 0.0031 s is 1.55 and gives sample 2.
    const qsizetype i = qsizetype(std::llround(t * run.sampleRate()));
    // NaN for a time outside the channel or a missing channel; it compares unequal to every
    // number, so a test for an expected value fails there.
    return i >= 0 && i < v.size() ? v.at(i) : std::numeric_limits<double>::quiet_NaN();
}

} // namespace RecalcRunWriter
