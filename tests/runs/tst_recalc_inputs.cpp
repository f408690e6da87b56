/*
 * Checks how recalculating a run turns recorded user, CAN, UDS and misc input data into vector
 * channels. Each test sets up a schema and, except for the misc lines, substitute definition-list
 * loaders, then describes a run in a spec whose extra callback writes the raw records. The spec is
 * written to a temporary file, loaded and recalculated. Expected samples follow from the resample
 * rate, which init() sets to 2 Hz and canInputs raises to 100 Hz. Schema and loaders are declared
 * ahead of the run, so they outlast it.
 */
#include "TestMain.h"
#include "RecalcRunWriter.h"
#include "RecordedListDouble.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "channels/ChannelId.h"
#include "channels/ChannelSetup.h"
#include "channels/Channels.h"
#include "channels/DeviceProfile.h"
#include "lib/MessageCapture.h"
#include "lib/Units.h"
#include "runs/RunData.h"
#include "runs/RunDefinitionLists.h"
#include "runs/VectorChannel.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

namespace {

constexpr int InputsUserFamily = 102;
constexpr int InputsCanFamily = 100;
constexpr int InputsUdsFamily = 99;

// Probes instances from 0 until the first null, so the count is right only while a family is
// numbered without gaps.
qsizetype inputsCount(const RunData& run, int family)
{
    qsizetype n = 0;
    while (run.getVectorChannel(family, int(n)))
        ++n;
    return n;
}

channelFrame_t inputsRecord(double value, quint16 id, quint32 ms)
{
    return channelFrame_t{value, id, ms};
}

// Loaders handing out test lists for the element names, put back afterwards.
class InputsLoaders
{
public:
    void install(const QString& element, RecordedListDouble::Records records,
                 const QList<RecordedListDouble::Row_t>& rows)
    {
        // set() hands back the loader it replaces, which is kept with its element for the
        // destructor. The lambda copies records and rows because it can be called after install()
        // has returned.
        saved.append({element, RunDefinitionLists::loader(element).set([=](const QString&, RunData*) -> QObject* {
                          return new RecordedListDouble(records, rows);
                      })});
    }
    ~InputsLoaders()
    {
        for (const auto& s : saved)
            RunDefinitionLists::loader(s.first).set(s.second);
    }

private:
    QList<QPair<QString, RunDefinitionLists::Loader>> saved;
};

} // namespace

class TestRecalculationInputs : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestUtil::TemporaryHome> m_home;
    QTemporaryDir m_dir;
    int m_counter = 0;

    // Gives null when the file does not load or recalculate() returns something other than
    // expected. QVERIFY expands to a bare return and does not fit a function with a result, so
    // callers check the pointer first. The counter gives each call its own file.
    std::unique_ptr<RunData> recalculated(const RecalcRunSpec_t& spec, int expected = 0)
    {
        const QString path = m_dir.filePath(QStringLiteral("inputs%1.h5").arg(++m_counter));
        auto run = RecalcRunWriter::writeAndLoad(path, spec);
        if (!run)
            return nullptr;
        MessageCapture boxes;
        if (run->recalculate(false) != expected)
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

    // Qt Test calls this before each test function, so the 100 that canInputs writes does not
    // carry over to the tests after it.
    void init()
    {
        MySettings::instance().setValue(QStringLiteral("UserSetting/spinBox_settings_resampleFrequency"), 2);
    }

    // Input channels hold their last value; a row without records takes no instance.
    void userInputChannels()
    {
        RecalcTestSchema schema;
        InputsLoaders loaders;
        loaders.install(QStringLiteral("inputChannelsSetup"), RecordedListDouble::ChannelRecords,
                        {{QStringLiteral("I_silent"), QuantityUnitless, 1, 5, -1},
                         {QStringLiteral("I_lever"), QuantityUnitless, 1, 7, -1}});
        RecalcRunSpec_t spec;
        // At 2 Hz, 2.5 s gives five samples, at 0, 0.5, 1, 1.5 and 2 s. The first record for id 7
        // comes at 500 ms, so sample 0 has nothing to hold and is NaN. Samples 1 to 3 hold 1.0, as
        // the next record is at 2000 ms.
        spec.runLength = 2.5;
        spec.extra = [](RunFileFixture& f) {
            const QList<channelFrame_t> records = {inputsRecord(1.0, 7, 500), inputsRecord(3.0, 7, 2000)};
            f.writeFrames("channel", records, 2, 0);
        };
        auto run = recalculated(spec);
        QVERIFY(run);
        QCOMPARE(inputsCount(*run, InputsUserFamily), 1);
        VectorChannel* channel = run->getVectorChannel(InputsUserFamily, 0);
        QVERIFY(channel->setup->key.startsWith(QLatin1String("I_lever_")));
        QCOMPARE(channel->setup->flags, 32u);
        const QList<double>& v = channel->getRawValues();
        QCOMPARE(v.size(), 5);
        QVERIFY(std::isnan(v.at(0)));
        QCOMPARE(v.mid(1, 3), (QList<double>{1.0, 1.0, 1.0}));
    }

    // CAN inputs: one decode per pass, channels for inputs with frames only, the key
    // map holding the later of two equal keys, and the engine speed override.
    void canInputs()
    {
        RecalcTestSchema schema;
        InputsLoaders loaders;
        // Two rows share the key C_rpm under different ids. Both get a channel, but the key map
        // keeps one, the later row at instance 1. No frame carries 0x999, so C_never gets no
        // channel.
        loaders.install(QStringLiteral("canParserSetup"), RecordedListDouble::CanRecords,
                        {{QStringLiteral("C_never"), QuantityUnitless, 1, 0x999, -1},
                         {QStringLiteral("C_rpm"), QuantityRotationalSpeed, 1, 0x100, -1},
                         {QStringLiteral("C_rpm"), QuantityRotationalSpeed, 1, 0x101, 0}});
        RecalcRunSpec_t spec = RecalcRunWriter::rollerPull(4.0);
        spec.settings.append({"engineSpeedSource", 3});
        spec.settings.append({"engineSpeedCANChannel", QStringLiteral("rpm")});
        spec.extra = [](RunFileFixture& f) {
            QList<canFrame_t> frames;
            // Id 0x100 carries a constant 100 and 0x101 a ramp of 200 + ms / 10, so a value shows
            // which input it came from. At 100 Hz, sample 100 is 1000 ms and the ramp reads 200 +
            // 100 = 300.
            for (quint32 ms = 0; ms <= 4000; ms += 10) {
                frames.append(canFrame_t{100, 0x100, ms});
                frames.append(canFrame_t{quint64(200 + ms / 10), 0x101, ms});
            }
            f.writeFrames("can", frames, 2, 0);
        };
        // Has to come before recalculated(), since the sample positions checked below are those of
        // a 100 Hz rate.
        MySettings::instance().setValue(QStringLiteral("UserSetting/spinBox_settings_resampleFrequency"), 100);
        auto run = recalculated(spec);
        QVERIFY(run);
        QCOMPARE(inputsCount(*run, InputsCanFamily), 2);
        QCOMPARE(run->getVectorChannel(InputsCanFamily, 0)->setup->flags, 16u);
        VectorChannel* later = run->getVectorChannel(InputsCanFamily, 1);
        QCOMPARE(run->canChannelsByKey().value(QStringLiteral("C_rpm")).data(), later);
        QVERIFY(!run->canChannelsByKey().contains(QStringLiteral("C_never")));
        QCOMPARE(RecalcRunWriter::rawValues(*run, InputsCanFamily, 0).at(100), 100.0);
        QCOMPARE(later->getRawValues().at(100), 300.0);
        // The override fills "VP_engineSpeed"; the engine speed is the CAN input's, filtered.
        VectorChannel* vp = run->getVehicleParameterChannel(0);
        QVERIFY(vp);
        QCOMPARE(vp->getRawValues().at(100), 300.0);
        const QList<double>& engine = RecalcRunWriter::rawValues(*run, int(ChannelId::engineSpeed));
        QVERIFY(!engine.isEmpty());
        QVERIFY(std::abs(engine.at(200) - 400.0) < 1.0);
    }

    // UDS channels hold each answer with sampling 0.
    void udsChannels()
    {
        RecalcTestSchema schema;
        InputsLoaders loaders;
        loaders.install(QStringLiteral("udsChannelSetup"), RecordedListDouble::UdsRecords,
                        {{QStringLiteral("UDS_gear"), QuantityUnitless, 0, 3, -1}});
        RecalcRunSpec_t spec;
        spec.runLength = 2.5;
        spec.extra = [](RunFileFixture& f) {
            const QList<channelFrame_t> records
                = {inputsRecord(1.0, 3, 0), inputsRecord(2.0, 3, 1200), inputsRecord(3.0, 3, 2400)};
            f.writeFrames("udsInputChannel", records, 2, 0);
        };
        auto run = recalculated(spec);
        QVERIFY(run);
        QCOMPARE(inputsCount(*run, InputsUdsFamily), 1);
        QCOMPARE(run->getVectorChannel(InputsUdsFamily, 0)->setup->flags, 128u);
        // At 2 Hz the answer at 1200 ms falls between sample 2 (1 s) and sample 3 (1.5 s), so the
        // fourth value is the first to read 2.0.
        QCOMPARE(RecalcRunWriter::rawValues(*run, InputsUdsFamily).mid(0, 4), (QList<double>{1.0, 1.0, 1.0, 2.0}));
    }

    // Misc lines: a built-in key with records joins its family; other lines are skipped.
    void miscChannels()
    {
        RecalcTestSchema schema;
        RecalcRunSpec_t spec;
        spec.runLength = 2.5;
        spec.extra = [](RunFileFixture& f) {
            // Id 0 has a record, so reading the unparsable id x as 0 would show up as a second
            // runActive instance. Id 9 has records too, which leaves the unknown key as the reason
            // its line is skipped.
            const QList<channelFrame_t> records
                = {inputsRecord(1.0, 4, 0), inputsRecord(0.0, 4, 1000), inputsRecord(1.0, 4, 2000),
                   inputsRecord(5.0, 0, 0), inputsRecord(6.0, 9, 0),    inputsRecord(6.0, 9, 1000)};
            f.writeFrames("channel", records, 2, 0);
            f.writeText("/files", "miscChannelsDescriptor", "4,runActive\nrunActive\nx,runActive\n9,noSuchChannel\n");
        };
        auto run = recalculated(spec);
        QVERIFY(run);
        const int family = int(ChannelId::runActive);
        QCOMPARE(inputsCount(*run, family), 1);
        VectorChannel* channel = run->getVectorChannel(family, 0);
        QCOMPARE(channel->setup->flags, 32u);
        QCOMPARE(channel->getRawValues().at(0), 1.0);
        QCOMPARE(channel->getRawValues().at(2), 0.0);
    }
};

VARNIX_TEST_MAIN(TestRecalculationInputs)
#include "tst_recalc_inputs.moc"
