/*
 * Checks a run's recalculation from end to end: a spec is written to an HDF5 file, loaded as
 * RunData and passed through recalculate(false), then channels, signals, message boxes and log
 * lines are compared with expected numbers. Tests that run a pass create a RecalcTestSchema before
 * the run, so it also outlives the run. The sample rate and the correction standard live in the
 * global settings, from which a pass takes them when it starts, and init() resets both before each
 * test. A spec left at its defaults describes a 2 s run, so 200 samples at the usual 100 Hz.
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
#include "dyno/DynoSettingWidgetType.h"
#include "lib/MessageCapture.h"
#include "lib/Units.h"
#include "lib/fitting/PowerCorrection.h"
#include "runs/RunData.h"
#include "runs/VectorChannel.h"
#include "runs/recalculation/AmbientAndCorrection.h"
#include "widgets/numbers/SpinBoxWithUnit.h"

#include <QFile>
#include <QFormLayout>
#include <QWidget>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// Stands for "no value". It compares unequal even to itself, so the tests look for it with
// std::isnan().
constexpr double recalcNaN = std::numeric_limits<double>::quiet_NaN();

// Sets the rate in Hz for passes started afterwards; one already running keeps its own.
void setSampleRate(int rate)
{
    MySettings::instance().setValue(QStringLiteral("UserSetting/spinBox_settings_resampleFrequency"), rate);
}

// Takes the same index that powerCorrectionFactor() gets as its standard and that a pass stores in
// the run information.
void setCorrectionStandard(int standard)
{
    MySettings::instance().setValue(QStringLiteral("UserSetting/comboBox_settings_powerCorrection"), standard);
}

// A missing channel gives a shared empty list, so callers see size 0 and need no null check.
const QList<double>& valuesOf(const RunData& run, ChannelId id, int instance = 0)
{
    static const QList<double> none;
    VectorChannel* channel = run.getVectorChannel(id, instance);
    return channel ? channel->getRawValues() : none;
}

// Value at time t (s) of a run-base channel.
double at(const RunData& run, ChannelId id, double t, int instance = 0)
{
    const QList<double>& v = valuesOf(run, id, instance);
    // Rounds to the nearest sample, so a product that falls just short of a whole number still
    // hits its index: 0.49 s at 100 Hz is sample 49. Times outside the channel give NaN.
    const qsizetype i = qsizetype(std::llround(t * run.sampleRate()));
    return i >= 0 && i < v.size() ? v.at(i) : recalcNaN;
}

// Keeps the channels' order and any duplicates, so comparing two lists also notices channels that
// were appended or moved.
QStringList channelKeys(const RunData& run)
{
    QStringList keys;
    for (VectorChannel* c : run.getVectorChannels())
        keys << c->setup->key;
    return keys;
}

// The box shows this same text whichever stage stops the pass; the particular cause is found in
// the log.
const QString failureText = QStringLiteral("Invalid run data in file. Details in .varnix/log/");

} // namespace

class TestRecalculation : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestUtil::TemporaryHome> m_home;
    QTemporaryDir m_dir;
    // Gives every loaded run a file name of its own, so no test overwrites a file written for
    // another.
    int m_counter = 0;

    // Writes the spec to a new file and loads it. The result is null on failure, so callers check
    // it before use.
    std::unique_ptr<RunData> load(const RecalcRunSpec_t& spec)
    {
        const QString path = m_dir.filePath(QStringLiteral("recalc%1.h5").arg(++m_counter));
        auto run = RecalcRunWriter::writeAndLoad(path, spec);
        if (!run)
            return nullptr;
        return run;
    }

private slots:
    void initTestCase()
    {
        m_home = std::make_unique<TestUtil::TemporaryHome>();
        QVERIFY(m_dir.isValid());
        Units::init();
        MySettings::instance();
        deviceProfile.setDeviceCode(1);
        channels.initChannels();
    }

    // Runs before every data row as well, so a rate or standard set by one test never reaches the
    // next.
    void init()
    {
        setSampleRate(100);
        setCorrectionStandard(0);
    }

    void progressAndAnnouncement()
    {
        RecalcTestSchema schema;
        auto run = load({});
        QVERIFY(run);
        QSignalSpy progress(run.get(), &RunData::signal_progress);
        QSignalSpy vectors(run.get(), &RunData::signal_vectorsChanged);
        MessageCapture boxes;
        QCOMPARE(run->recalculate(false), 0);
        QList<float> seen;
        for (const QList<QVariant>& args : progress)
            seen << args.at(0).toFloat();
        // Pins the order and the exact fractions: 21 steps, mostly 0.05 apart, with an extra one
        // at 0.12 and none at 0.95.
        const QList<float> expected = {0.0f, 0.05f, 0.1f, 0.12f, 0.15f, 0.2f,  0.25f, 0.3f,  0.35f, 0.4f, 0.45f,
                                       0.5f, 0.55f, 0.6f, 0.65f, 0.7f,  0.75f, 0.8f,  0.85f, 0.9f,  1.0f};
        QCOMPARE(seen, expected);
        // The change is announced once for the whole pass, not once per channel.
        QCOMPARE(vectors.count(), 1);
        QVERIFY(run->areChannelsComputed());
        QCOMPARE(boxes.count(), 0);
        // Optional recorded inputs without records leave their families absent.
        for (int family : {98, 99, 100, 102, 103, 104})
            QVERIFY(!run->getVectorChannel(family, 0));
        QCOMPARE(run->getVectorChannel(RunData::VehicleParameterFamily, 0), nullptr);
        QVERIFY(run->getVectorChannel(ChannelId::loadCellValue, 0));
        QVERIFY(run->getVectorChannel(ChannelId::ambientCorrectionFactor, 0));
        QVERIFY(run->getVectorChannel(ChannelId::freqInputEngineSpeedRotationalSpeed, 0));
    }

    void timeBase_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<double>("runLength");
        QTest::addColumn<int>("samples"); // -1: the pass fails

        // The sample count is rate times length, cut down to a whole number: 500 * 10.0079 =
        // 5003.95 gives 5003.
        QTest::newRow("truncated") << 500 << 10.0079 << 5003;
        QTest::newRow("two samples") << 2 << 1.0 << 2;
        QTest::newRow("zero length") << 500 << 0.0 << -1;
        // 10 * 0.09 = 0.9 is cut to 0 samples, which leaves nothing to compute.
        QTest::newRow("below one sample") << 10 << 0.09 << -1;
        QTest::newRow("negative") << 500 << -3.0 << -1;
        QTest::newRow("not finite") << 500 << recalcNaN << -1;
        QTest::newRow("infinite") << 500 << std::numeric_limits<double>::infinity() << -1;
        // 1000 * 1e12 = 1e15 samples is far above the 2147483647 an int can hold.
        QTest::newRow("beyond an int") << 1000 << 1e12 << -1;
        // At 1 Hz this is 172802 samples, which an int holds easily, so it is the length beyond
        // 172800 s that makes the pass fail.
        QTest::newRow("beyond 48 h") << 1 << 48.0 * 3600.0 + 2.0 << -1;
    }

    void timeBase()
    {
        QFETCH(int, rate);
        QFETCH(double, runLength);
        QFETCH(int, samples);
        RecalcTestSchema schema;
        RecalcRunSpec_t spec;
        spec.runLength = runLength;
        spec.loadCellV2 = QList<loadCellFrameV2_t>(4, loadCellFrameV2_t{{0, 0, 0, 0}});
        auto run = load(spec);
        QVERIFY(run);
        // Set after loading: the rate is no property of the loaded run but is taken up by the
        // pass.
        setSampleRate(rate);
        QSignalSpy progress(run.get(), &RunData::signal_progress);
        QSignalSpy vectors(run.get(), &RunData::signal_vectorsChanged);
        MessageCapture boxes;
        const int result = run->recalculate(false);
        if (samples < 0) {
            QCOMPARE(result, -1);
            QCOMPARE(boxes.errorCount(), 1);
            QCOMPARE(boxes.lastText(), failureText);
            // The time base comes before the first channel, so a failure here leaves none at all,
            // unlike the later failures in stoppingFailures().
            QVERIFY(run->getVectorChannels().isEmpty());
            QCOMPARE(vectors.count(), 0);
            QVERIFY(!run->areChannelsComputed());
            // Progress ends at 1 after a failure too, so a display that follows it is not left
            // standing partway.
            QCOMPARE(progress.last().at(0).toFloat(), 1.0f);
            return;
        }
        QCOMPARE(result, 0);
        QCOMPARE(run->getSampleCount(), samples);
        const QList<double>& t = valuesOf(*run, ChannelId::time);
        QCOMPARE(t.size(), qsizetype(samples));
        for (int i : {0, 1, samples - 1})
            QCOMPARE(t.at(i), i * (1.0 / rate));
        // Clock time: seconds since the epoch.
        const QList<double>& clock = valuesOf(*run, ChannelId::clockTime);
        QCOMPARE(clock.size(), qsizetype(samples));
        // QCOMPARE on doubles allows a relative difference of about 1e-12, here 1.7 ms. That is
        // still less than one sample at 500 Hz, which is 2 ms.
        QCOMPARE(clock.last(), 1700000000.0 + t.last());
        QVERIFY(run->getVectorChannel(ChannelId::selectedTime, 0));
        QVERIFY(run->getTimeChannel()->setup->filterFixed);
    }

    void recalculatingTwiceGivesTheSameChannels()
    {
        RecalcTestSchema schema;
        RecalcRunSpec_t spec;
        spec.loadCellV2 = QList<loadCellFrameV2_t>(1000, loadCellFrameV2_t{{10, 20, 30, 40}});
        spec.settings = {{"loadCell_0_a", 1.0}, {"loadCell_1_a", 1.0}};
        auto run = load(spec);
        QVERIFY(run);
        QCOMPARE(run->recalculate(false), 0);
        const QStringList keys = channelKeys(*run);
        // Held by value, so the second pass cannot alter the figures it is compared with.
        const QList<double> torque = valuesOf(*run, ChannelId::rollerBrakesTorque);
        QCOMPARE(run->recalculate(false), 0);
        // The second pass has to replace the channels; if it appended them, the keys would appear
        // twice.
        QCOMPARE(channelKeys(*run), keys);
        VARNIX_FUZZY_COMPARE(valuesOf(*run, ChannelId::rollerBrakesTorque), torque, 1e-12);
    }

    // A request from inside a pass (a nested event loop of a box) is deferred and re-issued.
    void requestDuringPassIsDeferred()
    {
        RecalcTestSchema schema;
        auto run = load({});
        QVERIFY(run);
        QSignalSpy vectors(run.get(), &RunData::signal_vectorsChanged);
        int nestedResult = 0;
        VectorChannel* timeDuringPass = nullptr;
        bool asked = false;
        QMetaObject::Connection c = connect(run.get(), &RunData::signal_progress, this, [&](float fraction) {
            // The flag limits the nested request to one, made halfway through the pass when the
            // time channel already exists.
            if (fraction == 0.5f && !asked) {
                asked = true;
                timeDuringPass = run->getTimeChannel();
                // SETTINGS changes meanwhile: this pass keeps its own rate.
                setSampleRate(50);
                nestedResult = run->recalculate(false);
            }
        });
        QCOMPARE(run->recalculate(false), 0);
        disconnect(c);
        // Here -1 means put off, not failed. The outer pass goes on undisturbed, with the same
        // time channel and a single announcement.
        QCOMPARE(nestedResult, -1);
        QCOMPARE(run->getTimeChannel(), timeDuringPass);
        QCOMPARE(vectors.count(), 1);
        for (VectorChannel* channel : run->getVectorChannels()) {
            // The setting has been 50 Hz since the middle of the pass, yet channels made after
            // that point must also have the 100 Hz it started with: 2 s give 200 samples.
            QCOMPARE(channel->getSampleRate(), 100.0);
            QCOMPARE(channel->sampleCount(), 200);
        }
        // The deferred pass starts from the event loop, so the test has to wait for it. It uses
        // the new rate: 2 s at 50 Hz give 100 samples.
        QTRY_COMPARE_WITH_TIMEOUT(vectors.count(), 2, 3000);
        QCOMPARE(run->getSampleCount(), 100);
    }

    void ambientChannels()
    {
        RecalcTestSchema schema;
        RecalcRunSpec_t spec;
        spec.runLength = 3.0;
        // Records are given in Pa, °C, percent and ms, while the channels hold K, Pa and
        // fractions: 25 °C becomes 298.15 and 40 % becomes 0.4. With records at 0.5 s and 2.5 s,
        // the value at 1.5 s is the mean of the two.
        spec.ambient = {RecalcRunWriter::ambientRecord(101325.0, 25.0, 40.0, 500),
                        RecalcRunWriter::ambientRecord(90000.0, 35.0, 80.0, 2500)};
        spec.projectFields = {
            {"engineFuelType", 2}, {"engineBoostType", 1}, {"engineEfficiency", 0.85}, {"engineCorrectionFactor", 1.2}};
        auto run = load(spec);
        QVERIFY(run);
        setCorrectionStandard(5);
        QCOMPARE(run->recalculate(false), 0);

        QCOMPARE(at(*run, ChannelId::ambientTemperature, 0.5), 298.15);
        QCOMPARE(at(*run, ChannelId::ambientPressure, 0.5), 101325.0);
        QCOMPARE(at(*run, ChannelId::ambientHumidity, 0.5), 0.4);
        VARNIX_FUZZY_COMPARE_D(at(*run, ChannelId::ambientTemperature, 1.5), (298.15 + 308.15) / 2, 1e-12);
        // Outside the recorded span.
        for (ChannelId id : {ChannelId::ambientTemperature, ChannelId::ambientPressure, ChannelId::ambientHumidity,
                             ChannelId::ambientCorrectionFactor}) {
            // The 3 s run has 300 samples, so indices 49 and 250 exist and the NaN comes from the
            // channel, not from at(). The first record's own time carries a value; the last one's
            // no longer does.
            QVERIFY(std::isnan(at(*run, id, 0.49)));
            QVERIFY(std::isnan(at(*run, id, 2.5)));
        }
        // Computed per record (diesel turbo: class 4), then interpolated.
        const double f0 = powerCorrectionFactor(298.15, 101325.0, 0.4, 5, 4, 0.85, 1.2);
        const double f1 = powerCorrectionFactor(308.15, 90000.0, 0.8, 5, 4, 0.85, 1.2);
        // Makes sure the two records differ enough; with equal factors the midpoint check below
        // would pass without any interpolation.
        QVERIFY(std::abs(f1 - f0) > 1e-3);
        // The channel holds the factor less 1, so a factor of 1.03 is stored as 0.03.
        VARNIX_FUZZY_COMPARE_D(at(*run, ChannelId::ambientCorrectionFactor, 0.5), f0 - 1.0, 1e-12);
        VARNIX_FUZZY_COMPARE_D(at(*run, ChannelId::ambientCorrectionFactor, 1.5), (f0 + f1) / 2 - 1.0, 1e-9);
        QCOMPARE(run->getRunInfo(RunField_enginePowerCorrectionStandard).toInt(), 5);

        // Another standard at the next pass changes the correction and the stored index.
        setCorrectionStandard(1);
        QCOMPARE(run->recalculate(false), 0);
        VARNIX_FUZZY_COMPARE_D(at(*run, ChannelId::ambientCorrectionFactor, 0.5),
                               powerCorrectionFactor(298.15, 101325.0, 0.4, 1, 4, 0.85, 1.2) - 1.0, 1e-12);
        QCOMPARE(run->getRunInfo(RunField_enginePowerCorrectionStandard).toInt(), 1);
    }

    void correctionInputs_data()
    {
        QTest::addColumn<QVariant>("efficiency"); // invalid: field absent
        QTest::addColumn<QVariant>("weight");
        QTest::addColumn<double>("expectedEfficiency");
        QTest::addColumn<double>("expectedWeight");

        QTest::newRow("absent") << QVariant() << QVariant() << 1.0 << 1.0;
        // An efficiency of zero or less is replaced by 1.0 just like an absent one, while the
        // weight in the same row is still used as given.
        QTest::newRow("zero efficiency") << QVariant(0.0) << QVariant(0.9) << 1.0 << 0.9;
        QTest::newRow("negative efficiency") << QVariant(-0.5) << QVariant() << 1.0 << 1.0;
        QTest::newRow("given") << QVariant(0.8) << QVariant(1.1) << 0.8 << 1.1;
    }

    void correctionInputs()
    {
        QFETCH(QVariant, efficiency);
        QFETCH(QVariant, weight);
        QFETCH(double, expectedEfficiency);
        QFETCH(double, expectedWeight);
        RecalcTestSchema schema;
        RecalcRunSpec_t spec;
        // Two equal records around the checked time keep the ambient values constant, so
        // interpolation plays no part in the result.
        spec.ambient = {RecalcRunWriter::ambientRecord(95000.0, 30.0, 60.0, 0),
                        RecalcRunWriter::ambientRecord(95000.0, 30.0, 60.0, 5000)};
        // An invalid variant stands for a field that is not in the file at all, so it is left out
        // rather than written.
        if (efficiency.isValid())
            spec.projectFields.append({"engineEfficiency", efficiency});
        if (weight.isValid())
            spec.projectFields.append({"engineCorrectionFactor", weight});
        auto run = load(spec);
        QVERIFY(run);
        // SAE J1349 depends on the efficiency.
        setCorrectionStandard(5);
        QCOMPARE(run->recalculate(false), 0);
        const double expected
            = powerCorrectionFactor(303.15, 95000.0, 0.6, 5, 0, expectedEfficiency, expectedWeight) - 1.0;
        // Guards the expected value itself, since a comparison with NaN or infinity would say
        // nothing about the channel.
        QVERIFY(std::isfinite(expected));
        VARNIX_FUZZY_COMPARE_D(at(*run, ChannelId::ambientCorrectionFactor, 1.0), expected, 1e-12);
    }

    void engineClass_data()
    {
        QTest::addColumn<int>("fuel");
        QTest::addColumn<int>("boost");
        QTest::addColumn<int>("engineClass");
        // In these rows fuels 2 and 3 add 3 to a boost part that is 1 for boost 1, 2 for boost 2
        // and 0 otherwise: fuel 3 with boost 2 gives 3 + 2 = 5, and fuel 2 with boost 3 gives 3 +
        // 0 = 3.
        QTest::newRow("diesel 3 supercharged") << 3 << 2 << 5;
        QTest::newRow("diesel 2 turbo") << 2 << 1 << 4;
        QTest::newRow("diesel other boost") << 2 << 3 << 3;
        QTest::newRow("petrol turbo") << 7 << 1 << 1;
        QTest::newRow("petrol supercharged") << 0 << 2 << 2;
        QTest::newRow("petrol aspirated") << 1 << 0 << 0;
    }

    void engineClass()
    {
        QFETCH(int, fuel);
        QFETCH(int, boost);
        QFETCH(int, engineClass);
        QCOMPARE(Recalculation::engineTypeFromFuelAndBoost(fuel, boost), engineClass);
    }

    void stoppingFailures_data()
    {
        QTest::addColumn<bool>("noAmbient");
        QTest::addColumn<bool>("noLoadCells");
        QTest::addColumn<QString>("logText");
        QTest::newRow("no ambient") << true << false << QStringLiteral("no ambient frames in run data");
        QTest::newRow("no load cells") << false << true << QStringLiteral("no load cell data");
    }

    void stoppingFailures()
    {
        QFETCH(bool, noAmbient);
        QFETCH(bool, noLoadCells);
        QFETCH(QString, logText);
        RecalcTestSchema schema;
        RecalcRunSpec_t spec;
        spec.noAmbient = noAmbient;
        spec.noLoadCells = noLoadCells;
        auto run = load(spec);
        QVERIFY(run);
        QSignalSpy vectors(run.get(), &RunData::signal_vectorsChanged);
        QSignalSpy progress(run.get(), &RunData::signal_progress);
        MessageCapture boxes;
        LogCapture log;
        QCOMPARE(run->recalculate(false), -1);
        // The box text is the same for both rows, so the log line is what tells the two causes
        // apart.
        QVERIFY(log.contains({logText}));
        QCOMPARE(boxes.lastText(), failureText);
        QCOMPARE(vectors.count(), 0);
        QVERIFY(!run->areChannelsComputed());
        QCOMPARE(progress.last().at(0).toFloat(), 1.0f);
        // What was made before the failing stage stays.
        QVERIFY(run->getTimeChannel());
        // The ambient stage comes before the load cells, so its channels are there when only the
        // load cells are missing.
        QCOMPARE(bool(run->getVectorChannel(ChannelId::ambientTemperature, 0)), !noAmbient);
        // The frequency inputs follow both stages, so neither row gets as far as making them.
        QVERIFY(!run->getVectorChannel(ChannelId::freqInputFrequency, 0));
    }

    // An edit in the run's calibration editors recalculates at once, and again when the 300 ms timer fires.
    void calibrationEditRecalculates()
    {
        RecalcTestSchema schema;
        RecalcRunSpec_t spec;
        spec.loadCellV2 = QList<loadCellFrameV2_t>(1000, loadCellFrameV2_t{{10, 0, 0, 0}});
        spec.settings = {{"loadCell_0_a", 1.0}};
        auto run = load(spec);
        QVERIFY(run);
        QCOMPARE(run->recalculate(false), 0);
        // Declared after the run, so the page and its editors are destroyed before the run they
        // edit.
        QWidget page;
        auto* layout = new QFormLayout(&page);
        run->addDynoSettingsEditors(layout);
        SpinBoxWithUnit* gain = nullptr;
        // The editors share one class, so the one for the gain of load cell 0 is picked by its
        // setting id and instance properties.
        for (SpinBoxWithUnit* editor : page.findChildren<SpinBoxWithUnit*>())
            if (editor->property("settingId").toInt() == IdLoadCellA && editor->property("number").toInt() == 0)
                gain = editor;
        QVERIFY(gain);
        QSignalSpy vectors(run.get(), &RunData::signal_vectorsChanged);
        gain->slot_setValueSI(3.0);
        // The count is already 1 without any event loop in between, so the first pass runs inside
        // the setter call.
        QCOMPARE(vectors.count(), 1);
        // The gain of 3 times the recorded 10 gives 30; before the edit the gain was 1.
        VARNIX_FUZZY_COMPARE_D(at(*run, ChannelId::loadCellValue, 1.0), 30.0, 1e-6);
        QTRY_COMPARE_WITH_TIMEOUT(vectors.count(), 2, 2000);
        // The timer's pass starts again from the recorded 10, so the value stays 30 and the gain
        // is not applied twice.
        VARNIX_FUZZY_COMPARE_D(at(*run, ChannelId::loadCellValue, 1.0), 30.0, 1e-6);
    }

    // Runs known only by their information have nothing to compute from: no box.
    void runWithoutFramesIsNotRecalculated()
    {
        RecalcTestSchema schema;
        const QString path = m_dir.filePath(QStringLiteral("infoOnly.h5"));
        QVERIFY(RecalcRunWriter::write(path, {}));
        RunData run(path);
        QVERIFY(!run.openFile());
        // Only the run information is read, not the frames. The pass then returns -1 without a
        // word, unlike the failures above, which show a box.
        QVERIFY(!run.loadRunInfo());
        MessageCapture boxes;
        QCOMPARE(run.recalculate(false), -1);
        QCOMPARE(boxes.count(), 0);
        QVERIFY(run.getVectorChannels().isEmpty());
    }

    // A run written by an independent tool (h5py) recalculates to the expected channels.
    void independentWriterRun()
    {
        const QString script = qEnvironmentVariable("VARNIX_SOURCE_DIR") + "/tests/runs/make_h5py_runfile.py";
        if (!QFile::exists(script) || !QFile::exists(QStringLiteral("/usr/bin/python3")))
            VARNIX_MISSING_TOOL("fixture script or /usr/bin/python3 not available");
        const QString path = m_dir.filePath(QStringLiteral("h5py.h5"));
        QProcess py;
        py.start(QStringLiteral("/usr/bin/python3"), {script, QStringLiteral("--recalc"), path});
        QVERIFY(py.waitForFinished(60000));
        // The script uses exit code 3 to say that h5py is missing. Any other code but 0 is a real
        // failure, reported with its error output.
        if (py.exitCode() == 3)
            VARNIX_MISSING_TOOL("h5py is not installed");
        QVERIFY2(py.exitCode() == 0, py.readAllStandardError().constData());

        RecalcTestSchema schema;
        // That file stores the clock as a double.
        schema.add(0, QStringLiteral("freqInputClockFrequency"), 1, WidgetSpinBoxWithUnit);
        RunData run(path);
        QVERIFY(!run.openFile());
        QVERIFY(!run.loadAllRunData());
        setCorrectionStandard(3);
        MessageCapture boxes;
        QCOMPARE(run.recalculate(false), 0);
        QCOMPARE(boxes.count(), 0);
        // At the 100 Hz set by init() this corresponds to a run of 61.5 s.
        QCOMPARE(run.getSampleCount(), 6150);
        // Load cell 0: 2 * 10 + 1 on roller 1.
        VARNIX_FUZZY_COMPARE_D(at(run, ChannelId::loadCellValue, 30.0), 21.0, 1e-6);
        VARNIX_FUZZY_COMPARE_D(at(run, ChannelId::rollerBrakesTorque, 30.0), 21.0, 1e-6);
        QCOMPARE(at(run, ChannelId::ambientTemperature, 30.0), 298.15);
        QCOMPARE(at(run, ChannelId::ambientPressure, 30.0), 99000.0);
        QCOMPARE(at(run, ChannelId::ambientHumidity, 30.0), 0.4);
        VARNIX_FUZZY_COMPARE_D(at(run, ChannelId::ambientCorrectionFactor, 30.0),
                               powerCorrectionFactor(298.15, 99000.0, 0.4, 3, 0, 1.0, 1.0) - 1.0, 1e-12);
        QVERIFY(run.getVectorChannel(ChannelId::freqInputEngineSpeedRotationalSpeed, 0));
        QCOMPARE(run.getRunInfo(RunField_enginePowerCorrectionStandard).toInt(), 3);
    }

    // The pull the main road opens: roller and engine speeds and the brake torque come out as written.
    void rollerPull()
    {
        RecalcTestSchema schema;
        setSampleRate(500);
        auto run = load(RecalcRunWriter::rollerPull());
        QVERIFY(run);
        MessageCapture boxes;
        QCOMPARE(run->recalculate(false), 0);
        QCOMPARE(boxes.count(), 0);
        for (double t : {2.0, 10.0, 14.0, 18.0}) {
            const RecalcRunWriter::PullPoint_t p = RecalcRunWriter::rollerPullAt(t);
            // Road speed over the 0.25 m roller radius gives the angular speed: 10 m/s is 40
            // rad/s. The ramp check below divides by the same radius: 170 km/h is 47.2 m/s, over
            // 20 s 2.36 m/s², hence about 9.44 rad/s².
            const double omega = p.roadSpeed / 0.25;
            VARNIX_FUZZY_COMPARE_D(at(*run, ChannelId::freqInputRotationalSpeed, t), omega, 2e-3);
            VARNIX_FUZZY_COMPARE_D(at(*run, ChannelId::freqInputEngineSpeedRotationalSpeed, t), p.engineSpeed, 2e-3);
            // Torque is power over angular speed: 10 kW at 40 rad/s would be 250 Nm.
            VARNIX_FUZZY_COMPARE_D(at(*run, ChannelId::rollerBrakesTorque, t), p.wheelPower / omega, 1e-2);
            // The ramp's slope: 170 km/h over 20 s.
            VARNIX_FUZZY_COMPARE_D(at(*run, ChannelId::freqInputRotationalAcceleration, t), 170.0 / 3.6 / 20.0 / 0.25,
                                   1e-2);
        }
        // Standard 0 comes from init(); class 0 and an efficiency and weight of 1.0 are what a
        // pass assumes without engine fields.
        const double factor = powerCorrectionFactor(298.15, 99000.0, 0.4, 0, 0, 1.0, 1.0);
        VARNIX_FUZZY_COMPARE_D(at(*run, ChannelId::ambientCorrectionFactor, 10.0), factor - 1.0, 1e-12);
    }
};

VARNIX_TEST_MAIN(TestRecalculation)
#include "tst_recalc.moc"
