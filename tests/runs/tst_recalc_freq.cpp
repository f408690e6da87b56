/*
 * Checks how the records of the frequency inputs are decoded and turned into frequency, speed,
 * acceleration, pulse width, duty and sensor channels. Small helpers pack raw 32-bit records for
 * the three measuring modes, and recalculated() takes them through file, load and recalculation
 * before a test looks at the raw series or the channels. decodeOneByOne() is a sequential decoder
 * that serves as the reference for long inputs, which are handled in ranges. Two tests call the
 * resampling and the filter directly, without a run file. initTestCase() must run first, as the
 * runs rely on its settings, units and channels.
 */
#include "TestMain.h"
#include "LogCapture.h"
#include "RecalcRunWriter.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "channels/ChannelId.h"
#include "channels/ChannelSetup.h"
#include "channels/Channels.h"
#include "channels/DeviceProfile.h"
#include "lib/MessageCapture.h"
#include "lib/Quantity.h"
#include "lib/Units.h"
#include "runs/RunData.h"
#include "runs/VectorChannel.h"
#include "lib/signal/Resample.h"
#include "lib/signal/VariableSamplingIIR.h"
#include "runs/recalculation/SampleBuffers.h"
#include "runs/recalculation/SampleNumerics.h"

#include <QPointF>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>

namespace {

// Ticks per second in pulse capture: 32000 ticks last 1 ms, which makes a single period of that
// length 1000 Hz.
constexpr double clock32 = 32e6;

// Packs several pulses that share one duration: bit 31 marks the group, bits 16 to 30 hold the
// pulse count and bits 0 to 15 the ticks. group(4, 16000) is 0x80043E80. Nothing is masked, so
// pulses must stay within 32767 and ticks within 65535, or they spill into the neighbouring field.
quint32 group(quint32 pulses, quint32 ticks)
{
    return 0x80000000u | (pulses << 16) | ticks;
}

// A pulse count record carries the frequency as the bit pattern of a float, so the bytes are
// copied and the value is not converted to an integer.
quint32 floatRecord(float f)
{
    quint32 r;
    std::memcpy(&r, &f, 4);
    return r;
}

// The pulse width goes into the low half and the period into the high half, both in ticks whose
// length depends on the cycle length range.
quint32 cycleRecord(quint16 width, quint16 period)
{
    return quint32(width) | (quint32(period) << 16);
}

// Takes the sample halfway through the channel, away from the settling of the filters at the ends.
// A missing or empty channel gives NaN, which fails a comparison with any number.
double middleOf(const RunData& run, ChannelId id, int instance = 0)
{
    VectorChannel* channel = run.getVectorChannel(id, instance);
    if (!channel || channel->sampleCount() == 0)
        return std::numeric_limits<double>::quiet_NaN();
    return channel->getRawValues().at(channel->sampleCount() / 2);
}

// A missing or empty channel counts as false, so a test for NaN also proves that the channel was
// created and has samples.
bool allNaN(const RunData& run, ChannelId id, int instance)
{
    VectorChannel* channel = run.getVectorChannel(id, instance);
    if (!channel || channel->sampleCount() == 0)
        return false;
    for (double v : channel->getRawValues())
        if (!std::isnan(v))
            return false;
    return true;
}

// Counts upwards from instance 0 and stops at the first one missing.
int instanceCount(const RunData& run, ChannelId id)
{
    int n = 0;
    while (run.getVectorChannel(id, n))
        ++n;
    return n;
}

// Builds a settings key for one input; key(2, "mode") gives freqInput_2_mode.
QByteArray key(int input, const char* suffix)
{
    return "freqInput_" + QByteArray::number(input) + "_" + suffix;
}

using RecalcSettings = QList<QPair<QByteArray, QVariant>>;

// Lets lists be compared byte for byte. NaN never equals NaN as a number, but equal bit patterns
// match here, and a difference in the last bit shows up too.
QByteArray bitsOf(const QList<double>& values)
{
    return QByteArray(reinterpret_cast<const char*>(values.constData()), values.size() * qsizetype(sizeof(double)));
}

// The pulse capture rules one record after the other: periods, groups of
// pulses over one duration, records without ticks, and on the engine input
// the spike filter (a frequency over twice the one before is dropped with the
// record after it).
void decodeOneByOne(const QList<quint32>& records, bool spikeFilter, QList<double>& times, QList<double>& values)
{
    times.clear();
    values.clear();
    // A single period uses the 31 bits below the flag, a group only its low 16. Read as signed, a
    // record with bit 31 set is negative, which is how the two kinds are told apart.
    const auto ticksOf = [](quint32 r) { return qint32(r) >= 0 ? quint64(r) : quint64(r & 0xFFFF); };
    // The first record only sets the starting time and yields no value, whether it is a period or
    // a group. The time is kept in whole ticks, so it does not gather rounding errors over a long
    // input.
    quint64 at = ticksOf(records.first());
    // Infinity as the reference means the first frequency can't be taken for a spike.
    double previous = std::numeric_limits<double>::infinity();
    bool skip = false;
    for (qsizetype j = 1; j < records.size(); ++j) {
        const quint32 r = records.at(j);
        const quint64 ticks = ticksOf(r);
        const int pulses = qint32(r) >= 0 ? 1 : int((r >> 16) & 0x7FFF);
        // A record without ticks gives one NaN per pulse at the current time. It neither advances
        // the time nor touches the spike filter's state, so the reference and a pending drop carry
        // over to the next record that has a duration.
        if (ticks == 0) {
            for (int m = 0; m < pulses; ++m) {
                times.append(double(at) / clock32);
                values.append(std::numeric_limits<double>::quiet_NaN());
            }
            continue;
        }
        const double frequency = clock32 * pulses / double(ticks);
        bool keep = true;
        // The reference moves on even when a frequency is dropped. A record dropped because it
        // follows a spike clears the skip flag, so it does not cause another drop by itself. A
        // group of 0 pulses with ticks has frequency 0, which makes any later positive frequency
        // count as a spike against it.
        if (spikeFilter) {
            keep = !skip && !(frequency > 2.0 * previous);
            skip = skip ? false : !keep;
            previous = frequency;
        }
        for (int m = 0; keep && m < pulses; ++m) {
            // Pulse m is placed in the middle of its share of the duration. The results are
            // compared bit by bit with those of the program, so regrouping this expression, even
            // in a mathematically equal way, can break the comparison.
            times.append(((m + 0.5) * double(ticks) / pulses + double(at)) / clock32);
            values.append(frequency);
        }
        // Dropped records and empty groups still take up time, so later values keep their place.
        at += ticks;
    }
}

// The general text shown to the user; the actual reason goes to the log, and failures() checks
// both.
const QString failureText = QStringLiteral("Invalid run data in file. Details in .varnix/log/");

} // namespace

class TestRecalculationFrequency : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestUtil::TemporaryHome> m_home;
    QTemporaryDir m_dir;
    int m_counter = 0;

    // Stops after loading, for tests that need to watch the recalculation themselves, be it for
    // its result or for its messages. Each call counts up to a new file name.
    std::unique_ptr<RunData> loaded(const RecalcRunSpec_t& spec)
    {
        const QString path = m_dir.filePath(QStringLiteral("freq%1.h5").arg(++m_counter));
        auto run = RecalcRunWriter::writeAndLoad(path, spec);
        if (!run)
            return nullptr;
        return run;
    }

    // Returns null when writing, loading or recalculating fails, so a test that expects a failure
    // has to start from loaded() instead.
    std::unique_ptr<RunData> recalculated(const RecalcRunSpec_t& spec)
    {
        auto run = loaded(spec);
        if (!run || run->recalculate(false) != 0)
            return nullptr;
        return run;
    }

private slots:
    // The temporary home is created before MySettings is used, and the device code is set before
    // initChannels().
    void initTestCase()
    {
        m_home = std::make_unique<TestUtil::TemporaryHome>();
        QVERIFY(m_dir.isValid());
        Units::init();
        MySettings::instance().setValue(QStringLiteral("UserSetting/spinBox_settings_resampleFrequency"), 100);
        deviceProfile.setDeviceCode(1);
        channels.initChannels();
    }

    void pulseCapture_data()
    {
        QTest::addColumn<int>("input");
        QTest::addColumn<bool>("spikeFilter");
        QTest::addColumn<QList<quint32>>("records");
        QTest::addColumn<QList<double>>("times");
        QTest::addColumn<QList<double>>("values");
        const double nan = std::numeric_limits<double>::quiet_NaN();

        // The first record ends at 64000 ticks. The second covers 64000 to 96000 and is placed at
        // 80000, which is 2.5 ms; the third is placed at 112000, which is 3.5 ms.
        QTest::newRow("periods") << 0 << false << QList<quint32>{64000, 32000, 32000}
                                 << QList<double>{(0.5 * 32000 + 64000) / clock32, (0.5 * 32000 + 96000) / clock32}
                                 << QList<double>{1000, 1000};
        // Four pulses share 16000 ticks, so each gets 4000 ticks, or 8000 Hz, and they sit at
        // 2000, 6000, 10000 and 14000 ticks.
        QTest::newRow("group of four") << 1 << false << QList<quint32>{0, group(4, 16000)}
                                       << QList<double>{0.5 * 4000 / clock32, 1.5 * 4000 / clock32,
                                                        2.5 * 4000 / clock32, 3.5 * 4000 / clock32}
                                       << QList<double>{8000, 8000, 8000, 8000};
        // Only the 1000 ticks of the leading group count, not its three pulses, so the next period
        // is centred at 1000 + 16000 ticks.
        QTest::newRow("first group sets the low bits")
            << 0 << false << QList<quint32>{group(3, 1000), 32000} << QList<double>{(16000 + 1000) / clock32}
            << QList<double>{1000};
        // A group of no pulses adds its 1000 ticks to the time but yields no value.
        QTest::newRow("empty group") << 0 << false << QList<quint32>{0, group(0, 1000), 32000}
                                     << QList<double>{(16000 + 1000) / clock32} << QList<double>{1000};
        // The empty record gives NaN at 32000 ticks, and the period after it starts from the same
        // time.
        QTest::newRow("zero ticks") << 0 << false << QList<quint32>{32000, 0, 32000}
                                    << QList<double>{32000 / clock32, (16000 + 32000) / clock32}
                                    << QList<double>{nan, 1000};
        // 1000 Hz, then 3200 Hz (more than twice: dropped, with the record after it).
        const QList<quint32> spiky = {32000, 32000, 10000, 32000, 32000};
        // The second period ends at 64000 ticks, the dropped spike at 74000 and the dropped record
        // after it at 106000. The last one is therefore centred at 106000 + 16000, although two
        // values are missing.
        QTest::newRow("spike filter") << 2 << true << spiky
                                      << QList<double>{(16000 + 32000) / clock32, (16000 + 106000) / clock32}
                                      << QList<double>{1000, 1000};
        // The setting is on, but input 0 isn't the engine input, so the 3200 Hz value stays.
        QTest::newRow("spike filter only on the engine input")
            << 0 << true << spiky
            << QList<double>{(16000 + 32000) / clock32, (5000 + 64000) / clock32, (16000 + 74000) / clock32,
                             (16000 + 106000) / clock32}
            << QList<double>{1000, 3200, 1000, 1000};
        QTest::newRow("engine input without spike filter")
            << 2 << false << spiky
            << QList<double>{(16000 + 32000) / clock32, (5000 + 64000) / clock32, (16000 + 74000) / clock32,
                             (16000 + 106000) / clock32}
            << QList<double>{1000, 3200, 1000, 1000};
        // A dropped spike is the reference: 1000, 3000 (dropped), 1000 (dropped), 5000 (dropped again).
        QTest::newRow("each dropped frequency is the reference")
            << 2 << true << QList<quint32>{32000, 32000, 32000 / 3, 32000, 6400, 32000, 32000}
            << QList<double>{(16000 + 32000) / clock32, (16000 + 32000 * 4 + 10666 + 6400) / clock32}
            << QList<double>{1000, 1000};
    }

    void pulseCapture()
    {
        QFETCH(int, input);
        QFETCH(bool, spikeFilter);
        QFETCH(QList<quint32>, records);
        QFETCH(QList<double>, times);
        QFETCH(QList<double>, values);
        RecalcTestSchema schema;
        RecalcRunSpec_t spec;
        spec.freq[input] = records;
        // No mode is set, so the input runs in the default one, pulse capture. A spike filter
        // setting of 2 switches the filter on and 0 switches it off.
        spec.settings = {{key(input, "spikeFilter"), spikeFilter ? 2 : 0}};
        auto run = recalculated(spec);
        QVERIFY(run);
        // The raw series holds the decoded pulses before they are resampled, so times and values
        // can be checked pulse by pulse.
        const RunRawSeries_t& raw = run->getFreqInputRawSeries(input);
        VARNIX_FUZZY_COMPARE(raw.times, times, 1e-12);
        VARNIX_FUZZY_COMPARE(raw.values, values, 1e-12);
    }

    // The modes are 0 for pulse capture, 1 for pulse count and 2 for cycle measurement. A single
    // captured record only sets the starting time, so it leaves no value to work with.
    void shortInputsGiveNaN_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<quint32>>("records");
        QTest::newRow("pulse count, two records") << 1 << QList<quint32>{floatRecord(50), floatRecord(50)};
        QTest::newRow("pulse capture, one record") << 0 << QList<quint32>{32000};
        QTest::newRow("cycle measure, two records") << 2 << QList<quint32>{cycleRecord(1, 4), cycleRecord(1, 4)};
    }

    // Too few records are no error: the recalculation succeeds and the channels exist, filled with
    // NaN.
    void shortInputsGiveNaN()
    {
        QFETCH(int, mode);
        QFETCH(QList<quint32>, records);
        RecalcTestSchema schema;
        RecalcRunSpec_t spec;
        spec.freq[0] = records;
        spec.settings = {{key(0, "mode"), mode}};
        auto run = recalculated(spec);
        QVERIFY(run);
        QVERIFY(allNaN(*run, ChannelId::freqInputFrequency, 0));
        if (mode == 2) {
            QVERIFY(allNaN(*run, ChannelId::freqInputPulseWidth, 0));
            QVERIFY(allNaN(*run, ChannelId::freqInputDutyCycle, 0));
        }
    }

    void cycleMeasure()
    {
        RecalcTestSchema schema;
        RecalcRunSpec_t spec;
        // Range 1: ticks of 1.25e-7 s.
        QList<quint32> records(2000, cycleRecord(100, 400));
        // A zero pulse width and a zero period each make just their own reading NaN; reading 7 is
        // back to normal.
        records[5] = cycleRecord(0, 400);
        records[6] = cycleRecord(100, 0);
        spec.freq[1] = records;
        spec.settings = {{key(1, "mode"), 2}, {key(1, "cycleLengthRange"), 1}};
        auto run = recalculated(spec);
        QVERIFY(run);
        const double tick = 1.25e-7;
        const QList<double>& raw = run->getFreqInputRawSeries(1).values;
        QCOMPARE(raw.size(), 2000);
        // The first two readings of a cycle measurement are NaN even though their records are
        // valid, which is also why two records alone give nothing.
        QVERIFY(std::isnan(raw.at(0)) && std::isnan(raw.at(1)));
        QVERIFY(std::isnan(raw.at(5)) && std::isnan(raw.at(6)));
        // 400 ticks of 1.25e-7 s make a period of 50 microseconds, or 20000 Hz. The width of 100
        // ticks is 12.5 microseconds, a duty of 0.25.
        VARNIX_FUZZY_COMPARE_D(raw.at(7), 1.0 / (400 * tick), 1e-12);
        VARNIX_FUZZY_COMPARE_D(middleOf(*run, ChannelId::freqInputFrequency, 1), 1.0 / (400 * tick), 1e-6);
        VARNIX_FUZZY_COMPARE_D(middleOf(*run, ChannelId::freqInputPulseWidth, 1), 100 * tick, 1e-6);
        VARNIX_FUZZY_COMPARE_D(middleOf(*run, ChannelId::freqInputDutyCycle, 1), 0.25, 1e-6);
        // Pulse width and duty exist only for cycle measurement.
        QVERIFY(!run->getVectorChannel(ChannelId::freqInputPulseWidth, 0));
        QVERIFY(!run->getVectorChannel(ChannelId::freqInputDutyCycle, 0));
    }

    // Input 2 is the engine input and has channel families of its own. The numbered families leave
    // it out, so input 3 appears there as instance 2, while inputs 0 and 1 keep their numbers.
    void shaftSpeed_data()
    {
        QTest::addColumn<int>("input");
        QTest::addColumn<int>("signalsPerRotation");
        QTest::addColumn<double>("multiplier");
        QTest::addColumn<int>("speedFamily");
        QTest::addColumn<int>("instance");
        QTest::newRow("roller input, 1000 rpm") << 0 << 60 << 1.0 << int(ChannelId::freqInputRotationalSpeed) << 0;
        QTest::newRow("multiplier") << 3 << 60 << 2.0 << int(ChannelId::freqInputRotationalSpeed) << 2;
        QTest::newRow("engine input") << 2 << 30 << 1.0 << int(ChannelId::freqInputEngineSpeedRotationalSpeed) << 0;
    }

    void shaftSpeed()
    {
        QFETCH(int, input);
        QFETCH(int, signalsPerRotation);
        QFETCH(double, multiplier);
        QFETCH(int, speedFamily);
        QFETCH(int, instance);
        RecalcTestSchema schema;
        RecalcRunSpec_t spec;
        spec.freq[input] = QList<quint32>(2000, floatRecord(1000.0f));
        spec.settings = {{key(input, "mode"), 1},
                         {key(input, "signalsPerRotation"), signalsPerRotation},
                         {key(input, "multiplier"), multiplier}};
        auto run = recalculated(spec);
        QVERIFY(run);
        // 1000 signals per second at 60 signals per rotation are 16.67 rotations per second, or
        // 104.72 rad/s. The multiplier of 2 and the 30 signals of the engine row each double that
        // to 209.44.
        const double expected = multiplier * 2.0 * std::numbers::pi / signalsPerRotation * 1000.0;
        VARNIX_FUZZY_COMPARE_D(middleOf(*run, ChannelId(speedFamily), instance), expected, 1e-6);
        // Constant speed: no acceleration.
        const ChannelId acceleration = speedFamily == int(ChannelId::freqInputRotationalSpeed)
            ? ChannelId::freqInputRotationalAcceleration
            : ChannelId::freqInputEngineSpeedRotationalAcceleration;
        // A missing channel gives NaN here, and since NaN < 1e-6 is false, the check fails as it
        // should.
        QVERIFY(std::abs(middleOf(*run, acceleration, instance)) < 1e-6);
        // Compares the formula itself with a literal, so that a mistake in the expected value does
        // not go unnoticed.
        if (input == 0)
            VARNIX_FUZZY_COMPARE_D(expected, 104.71975511965977, 1e-12);
    }

    // An input set up as a sensor maps its frequency through the characteristic and takes its name
    // and unit from the settings. With the points (0, 300) and (2000, 320), 1000 Hz lies halfway
    // and gives 310. Input 0 runs as a shaft speed sensor beside it, to show that the two kinds do
    // not mix.
    void generalPurposeSensor()
    {
        RecalcTestSchema schema;
        RecalcRunSpec_t spec;
        spec.freq[1] = QList<quint32>(2000, floatRecord(1000.0f));
        spec.freq[0] = QList<quint32>(2000, floatRecord(500.0f));
        spec.settings = {{key(1, "mode"), 1},
                         {key(1, "sensor"), 1},
                         {key(1, "sensorName"), QStringLiteral("Oil temp")},
                         {key(1, "sensorQuantity"), int(QuantityTemperature)},
                         {key(1, "sensorVehicleParameter"), 3},
                         {key(1, "sensorCharacteristic"), QVariant::fromValue(QList<QPointF>{{0, 300}, {2000, 320}})},
                         {key(0, "mode"), 1},
                         {key(0, "signalsPerRotation"), 60}};
        auto run = recalculated(spec);
        QVERIFY(run);
        VARNIX_FUZZY_COMPARE_D(middleOf(*run, ChannelId::freqInputSensorValue, 1), 310.0, 1e-6);
        // A sensor input still gets speed and acceleration channels, but they hold 0 rather than
        // NaN.
        QCOMPARE(middleOf(*run, ChannelId::freqInputRotationalSpeed, 1), 0.0);
        QCOMPARE(middleOf(*run, ChannelId::freqInputRotationalAcceleration, 1), 0.0);
        VectorChannel* sensor = run->getVectorChannel(ChannelId::freqInputSensorValue, 1);
        QCOMPARE(sensor->setup->getDisplayName(), QStringLiteral("Oil temp"));
        QCOMPARE(int(sensor->setup->unitType), int(QuantityTemperature));
        // Vehicle parameter 3 (slot 2) takes the sensor values.
        VectorChannel* parameter = run->getVehicleParameterChannel(2);
        QVERIFY(parameter);
        VARNIX_FUZZY_COMPARE(parameter->getRawValues(), sensor->getRawValues(), 0.0);
        // A shaft speed sensor has no sensor value.
        QVERIFY(!run->getVectorChannel(ChannelId::freqInputSensorValue, 0));
        VARNIX_FUZZY_COMPARE_D(middleOf(*run, ChannelId::freqInputRotationalSpeed, 0), 500 * 2 * std::numbers::pi / 60,
                               1e-6);
    }

    // A disabled input has no channels at all, unlike a short one, whose channels are filled with
    // NaN. The numbering doesn't close up: with input 0 disabled, input 1 is still instance 1.
    void disabledInputs()
    {
        RecalcTestSchema schema;
        RecalcRunSpec_t spec;
        spec.settings = {{key(0, "enabled"), 0}, {key(2, "enabled"), 0}};
        auto run = recalculated(spec);
        QVERIFY(run);
        for (ChannelId id : {ChannelId::freqInputFrequency, ChannelId::freqInputPulseWidth,
                             ChannelId::freqInputDutyCycle, ChannelId::freqInputRotationalSpeed,
                             ChannelId::freqInputRotationalAcceleration, ChannelId::freqInputSensorValue})
            QVERIFY2(!run->getVectorChannel(id, 0), qPrintable(QString::number(int(id))));
        for (ChannelId id : {ChannelId::freqInputEngineSpeedFrequency, ChannelId::freqInputEngineSpeedRotationalSpeed,
                             ChannelId::freqInputEngineSpeedRotationalAcceleration})
            QVERIFY(!run->getVectorChannel(id, 0));
        // Input 1 is untouched.
        QVERIFY(run->getVectorChannel(ChannelId::freqInputFrequency, 1));
        QVERIFY(run->getVectorChannel(ChannelId::freqInputRotationalSpeed, 1));
    }

    // Each row sets one divisor to zero. The engine input reports its signals per rotation in a
    // message of its own, while a numbered input shares one text for the clock frequency and the
    // signals per rotation.
    void failures_data()
    {
        QTest::addColumn<RecalcSettings>("settings");
        QTest::addColumn<QString>("logText");
        using S = RecalcSettings;
        QTest::newRow("clock") << S{{"freqInputClockFrequency", 0}}
                               << QStringLiteral("invalid settings in log file: clock frequency");
        QTest::newRow("engine pulses per rotation")
            << S{{key(2, "signalsPerRotation"), 0}}
            << QStringLiteral("invalid file data: engine speed input - signals per rotation");
        QTest::newRow("shaft pulses per rotation")
            << S{{key(0, "mode"), 1}, {key(0, "signalsPerRotation"), 0}}
            << QStringLiteral("invalid settings in log file: clock frequency | signals per rotation");
    }

    void failures()
    {
        QFETCH(RecalcSettings, settings);
        QFETCH(QString, logText);
        RecalcTestSchema schema;
        RecalcRunSpec_t spec;
        spec.freq[0] = QList<quint32>(300, floatRecord(100.0f));
        spec.settings = settings;
        auto run = loaded(spec);
        QVERIFY(run);
        // The captures begin after loading, so the texts checked below come from the
        // recalculation.
        MessageCapture boxes;
        LogCapture log;
        QCOMPARE(run->recalculate(false), -1);
        QVERIFY(log.contains({logText}));
        QCOMPARE(boxes.lastText(), failureText);
        QVERIFY(!run->areChannelsComputed());
        // The stages before stay; the mechanics never ran.
        QVERIFY(run->getVectorChannel(ChannelId::loadCellValue, 0));
    }

    // The expected number leaves out the engine input, which exists for each of these device
    // codes: three inputs give two numbered ones, six give five.
    void inputCountsOfTheController_data()
    {
        QTest::addColumn<int>("deviceCode");
        QTest::addColumn<int>("numbered");
        QTest::newRow("four rollers") << 1 << 4;
        QTest::newRow("three inputs") << 0 << 2;
        QTest::newRow("reduced model") << 2 << 1;
        QTest::newRow("six inputs") << 3 << 5;
    }

    void inputCountsOfTheController()
    {
        QFETCH(int, deviceCode);
        QFETCH(int, numbered);
        RecalcTestSchema schema;
        RecalcRunSpec_t spec;
        spec.deviceCode = deviceCode;
        auto run = recalculated(spec);
        QVERIFY(run);
        QCOMPARE(instanceCount(*run, ChannelId::freqInputFrequency), numbered);
        QCOMPARE(instanceCount(*run, ChannelId::freqInputRotationalSpeed), numbered);
        QVERIFY(run->getVectorChannel(ChannelId::freqInputEngineSpeedFrequency, 0));
    }

    void longInputsDecodeAsOneByOne_data()
    {
        QTest::addColumn<int>("input");
        QTest::addColumn<bool>("spikeFilter");
        QTest::newRow("numbered input") << 0 << false;
        QTest::newRow("engine input, spike filter") << 2 << true;
    }

    // Records over several of the ranges decoded side by side: each value at
    // its place, each time from every tick before it, and the variable-sampling
    // filter of the series (its weights filled range by range) with the bits
    // of the one-loop filter.
    void longInputsDecodeAsOneByOne()
    {
        QFETCH(int, input);
        QFETCH(bool, spikeFilter);
        RecalcTestSchema schema;
        RecalcRunSpec_t spec;
        // The first record is a group, so only its 1234 ticks count towards the start and its
        // three pulses yield nothing.
        QList<quint32> records{group(3, 1234)};
        constexpr qsizetype range = Recalculation::ChunkSamples;
        // A plain 0 yields one value, group(2, 0) two, and the timed groups 0 to 4, so a value's
        // position differs from its record's index and has to account for the ranges before it.
        // Ordinary records of 32000 to 32999 ticks lie near 1000 Hz, where 9000 ticks, about 3556
        // Hz, count as a spike.
        for (quint32 j = 1; j < 7 * range + 200; ++j) {
            // No duration; the fourth and the sixth range have only these.
            if (j % 777 == 0 || (j > 3 * range && j <= 4 * range) || (j > 5 * range && j <= 6 * range))
                records.append(j % 2 ? 0u : group(2, 0));
            else if (j % 1000 == 0)
                records.append(group(j / 1000 % 5, 16000 + j % 3000));
            else if (j % 5003 == 0)
                records.append(9000); // a spike
            else
                records.append(32000 + (j * 37) % 1000);
        }
        // Where ranges meet (record j is the last of a range at j = k * range): a spike
        // last, so the next range begins by dropping; frequencies each above twice the
        // one before, across the border; a spike before a range without durations, so
        // the range after it begins by dropping; a spike first after the other such
        // range, against the frequency of the range before that one.
        records[range] = 9000;
        // These ticks stand for about 2667, 6667, 16667, 41667 and 104235 Hz, each about 2.5 times
        // the one before. The third is the last record of its range and the fourth the first of
        // the next, so the rise crosses the border.
        const quint32 rising[] = {12000, 4800, 1920, 768, 307};
        for (int k = 0; k < 5; ++k)
            records[2 * range - 2 + k] = rising[k];
        records[3 * range] = 9000;
        records[6 * range + 1] = 9000;
        spec.freq[input] = records;
        spec.settings = {{key(input, "spikeFilter"), spikeFilter ? 2 : 0}};
        auto run = recalculated(spec);
        QVERIFY(run);
        QList<double> times, values;
        decodeOneByOne(records, spikeFilter, times, values);
        const RunRawSeries_t& raw = run->getFreqInputRawSeries(input);
        QCOMPARE(raw.times.size(), times.size());
        // Exact bits are asked for, not a tolerance, so splitting the work into ranges must not
        // change even the rounding.
        QVERIFY(bitsOf(raw.times) == bitsOf(times));
        QVERIFY(bitsOf(raw.values) == bitsOf(values));

        QList<double> expected(values.size());
        VariableSamplingIIR::filterSamples(values.constData(), expected.data(), times.constData(), values.size(), 25.0);
        // QList shares its data between copies until one is written to. One list is detached
        // beforehand and the other still shares with values, so the filter is tried on both kinds.
        QList<double> unshared = values;
        unshared.detach();
        QList<double> shared = values;
        for (QList<double>* list : {&unshared, &shared}) {
            Recalculation::variableSamplingLowPass(*list, times, 25.0);
            QVERIFY(bitsOf(*list) == bitsOf(expected));
        }
        // Filtering the shared copy must have given it storage of its own; otherwise the filtered
        // numbers would also have replaced those in values.
        QVERIFY(values.constData() != shared.constData());
        QVERIFY(bitsOf(values) == bitsOf(raw.values));
    }

    void resamplingInRangesKeepsTheBits_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("interpolating") << 1;
        QTest::newRow("holding") << 0;
        QTest::newRow("zeros") << 2;
    }

    // Over several ranges of the output side by side: resample()'s bits, with time
    // stamps that begin after the grid, repeat, fall back, jump over ranges and
    // end before it, and NaN values.
    void resamplingInRangesKeepsTheBits()
    {
        QFETCH(int, mode);
        constexpr double rate = 500.0;
        // The extra 123 samples make the output no whole number of ranges, so a shorter last range
        // is covered as well.
        const int count = int(4 * Recalculation::ChunkSamples + 123);
        QList<double> times, values;
        // At 500 Hz the output samples are 0.002 s apart, so this first stamp leaves several of
        // them before the data begins.
        double t = 0.0137;
        // The stamps stop about 700 output samples, or 1.4 s, before the end. They usually advance
        // by 0.0008 to 0.0024 s, so an output step may hold two input samples, one or none.
        for (int j = 0; t < (count - 700) / rate; ++j) {
            times.append(t);
            // The very first value is NaN as well, since 0 % 911 is 0.
            values.append(j % 911 == 0 ? qQNaN() : std::sin(j * 0.001) * 100.0);
            if (j % 1000 == 17)
                t -= 0.0031; // falls back
            else if (j % 997 != 5)
                t += 0.0008 + 0.0004 * ((j * 7) % 5); // else the same stamp again
            if (j == 150000)
                t += 2.0 * Recalculation::ChunkSamples / rate; // a gap over two ranges
        }
        QList<double> expected;
        // resample() handles the whole output in one call and provides the reference for the
        // version that works in ranges.
        resample(&times, &values, &expected, rate, count, mode);
        QList<double> inRanges;
        Recalculation::resampleInto(times, values, &inRanges, rate, count, mode);
        QCOMPARE(inRanges.size(), qsizetype(count));
        QVERIFY(bitsOf(inRanges) == bitsOf(expected));
    }

    // Fewer times than values: the filter's own log line, the values as they were.
    void tooFewTimesLeaveTheValues()
    {
        QList<double> values{1.0, 2.0, 3.0, 4.0};
        const QList<double> before = values;
        // Qt Test fails the test if this message doesn't appear. The text has to match exactly,
        // including the double spaces around the numbers.
        QTest::ignoreMessage(
            QtDebugMsg,
            "static void VariableSamplingIIR::filterVector(QVector<double>*, QVector<double>*, double) "
            "data length bigger than timeVector length. Data length:  4 , time length:  3");
        Recalculation::variableSamplingLowPass(values, {0.0, 1.0, 2.0}, 25.0);
        QCOMPARE(values, before);
    }

    // A crafted group count must not make the decoder allocate without bound.
    void hugePulseCountIsRefused()
    {
        RecalcTestSchema schema;
        RecalcRunSpec_t spec;
        // 5000 groups of 32767 pulses would expand to over 163 million values, and as many times,
        // from only 20 kB of records.
        spec.freq[0] = QList<quint32>(5000, group(32767, 1000));
        // The decoding begins while the frames are read.
        LogCapture log;
        auto run = loaded(spec);
        QVERIFY(run);
        // The refusal concerns this input only: it is logged and its channel becomes NaN, while
        // the recalculation as a whole still succeeds.
        QCOMPARE(run->recalculate(false), 0);
        QVERIFY(log.contains({QStringLiteral("out of range")}));
        QVERIFY(allNaN(*run, ChannelId::freqInputFrequency, 0));
    }
};

// The moc output included below needs the class definition above it, so it stays at the end of the
// file.
VARNIX_TEST_MAIN(TestRecalculationFrequency)
#include "tst_recalc_freq.moc"
