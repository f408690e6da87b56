/*
 * Feeds a synthetic tone with short loud bursts through a run recalculation and checks the audio
 * level, knock level and knock count channels that come out. knockAudio makes the samples,
 * knockRun puts them into a run spec with the settings and recorded channels, and recalculated()
 * writes, loads and recalculates that run. A KnockTestSchema has to exist before this, since it
 * adds the knock settings that knockRun fills in. At the 100 Hz resample rate set in initTestCase,
 * one second of audio covers samples 0 to 99.
 */
#include "TestMain.h"
#include "RecalcRunWriter.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "channels/ChannelId.h"
#include "channels/Channels.h"
#include "channels/DeviceProfile.h"
#include "dyno/DynoSettingWidgetType.h"
#include "lib/Units.h"
#include "runs/RunData.h"
#include "runs/VectorChannel.h"

#include <QPointF>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>
#include <numbers>

namespace {

constexpr int KnockAudioRate = 48000;

class KnockTestSchema : public RecalcTestSchema
{
public:
    KnockTestSchema()
    {
        add(167, QStringLiteral("audio_%1_knock_frequency"), 2, WidgetSpinBoxWithUnit);
        add(168, QStringLiteral("audio_%1_knock_filterShape"), 2, WidgetDoubleSpinBox);
        add(169, QStringLiteral("audio_%1_knock_gain"), 2, WidgetDoubleSpinBox);
        add(170, QStringLiteral("audio_%1_knock_levelFilter"), 2, WidgetSpinBoxWithUnit);
        add(171, QStringLiteral("audio_%1_knock_engineNoise"), 2, WidgetPointVectorEditor);
    }
};

struct KnockBurst_t
{
    int startMs;
    int lengthMs;
};

// A 1 kHz tone at 5 % of full scale with louder bursts at 50 %.
QList<qint16> knockAudio(double seconds, const QList<KnockBurst_t>& bursts)
{
    QList<qint16> samples(qsizetype(seconds * KnockAudioRate));
    for (qsizetype i = 0; i < samples.size(); ++i) {
        const double t = double(i) / KnockAudioRate;
        double amplitude = 0.05;
        for (const KnockBurst_t& b : bursts) {
            // The window includes its start and excludes its end. A burst of 1 ms is 48 samples at
            // 48000 Hz, one full period of the tone, so it starts and ends at a zero crossing
            // without a jump. Overlapping bursts do not add up.
            if (t * 1000.0 >= b.startMs && t * 1000.0 < b.startMs + b.lengthMs)
                amplitude = 0.5;
        }
        samples[i] = qint16(std::lround(amplitude * 32767.0 * std::sin(2.0 * std::numbers::pi * 1000.0 * t)));
    }
    return samples;
}

// The recorded level, knock-level and knock-count channels of input 0 as the
// misc-channel stage makes them, and the audio stream.
RecalcRunSpec_t knockRun(const QList<qint16>& audio, double levelFilter, bool withLevelChannels = true)
{
    // A pull gives an engine speed over the whole run: the noise level is looked up by it.
    RecalcRunSpec_t spec = RecalcRunWriter::rollerPull(2.0);
    // The curve is flat, so a lookup between the two points gives 0.1 at whatever speed, which is
    // the 0.1 that knockCount subtracts from the level.
    const QVariant noise = QVariant::fromValue(QList<QPointF>{{0.0, 0.1}, {1000.0, 0.1}});
    spec.settings += {{"audio_0_knock_frequency", 1000.0},
                      {"audio_1_knock_frequency", 1000.0},
                      {"audio_0_knock_filterShape", 1.0},
                      {"audio_1_knock_filterShape", 1.0},
                      {"audio_0_knock_gain", 1.0},
                      {"audio_1_knock_gain", 1.0},
                      {"audio_0_knock_levelFilter", levelFilter},
                      {"audio_1_knock_levelFilter", levelFilter},
                      {"audio_0_knock_engineNoise", noise},
                      {"audio_1_knock_engineNoise", noise}};
    // The audio is captured by copy because the callback is stored in the returned spec and runs
    // after this function has ended.
    spec.extra = [audio, withLevelChannels](RunFileFixture& f) {
        f.writeFrames("audio_1", audio, 1, KnockAudioRate);
        if (!withLevelChannels)
            return;
        // The recorded 7, 8 and 9 lie far from the results knockCount accepts, such as a level
        // below 0.1 or a count of at most 2, so values left unreplaced would fail there.
        const QList<channelFrame_t> records
            = {{7.0, 1, 0}, {7.0, 1, 2500}, {8.0, 2, 0}, {8.0, 2, 2500}, {9.0, 3, 0}, {9.0, 3, 2500}};
        f.writeFrames("channel", records, 2, 0);
        f.writeText("/files", "miscChannelsDescriptor",
                    "1,audio_1_level\n2,audio_1_knockLevel\n3,audio_1_knockCount\n");
    };
    return spec;
}

// The last finite value of a list; NaN when none.
double knockLastFinite(const QList<double>& values)
{
    // The count reads NaN once the audio has ended, so walking back from the end finds the total
    // reached by then. A list with no finite value gives NaN, which fails the comparison with the
    // expected count.
    for (qsizetype j = values.size() - 1; j >= 0; --j) {
        if (std::isfinite(values.at(j)))
            return values.at(j);
    }
    return std::nan("");
}

} // namespace

// Lets QList<KnockBurst_t> serve as a test data column. It stands outside the unnamed namespace
// because the macro specialises a Qt template, which has to be done at global scope.
Q_DECLARE_METATYPE(KnockBurst_t)

class TestRecalculationKnock : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestUtil::TemporaryHome> m_home;
    QTemporaryDir m_dir;
    int m_counter = 0;

    std::unique_ptr<RunData> recalculated(const RecalcRunSpec_t& spec)
    {
        const QString path = m_dir.filePath(QStringLiteral("knock%1.h5").arg(++m_counter));
        auto run = RecalcRunWriter::writeAndLoad(path, spec);
        if (!run || run->recalculate(false) != 0)
            return nullptr;
        return run;
    }

private slots:
    void initTestCase()
    {
        m_home = std::make_unique<TestUtil::TemporaryHome>();
        QVERIFY(m_dir.isValid());
        Units::init();
        MySettings::instance().setValue(QStringLiteral("UserSetting/spinBox_settings_resampleFrequency"), 100);
        deviceProfile.setDeviceCode(1);
        channels.initChannels();
    }

    void knockCount_data()
    {
        QTest::addColumn<double>("levelFilter");
        QTest::addColumn<QList<KnockBurst_t>>("bursts");
        QTest::addColumn<double>("expected");
        QTest::newRow("quiet") << 5000.0 << QList<KnockBurst_t>{} << 0.0;
        QTest::newRow("two bursts") << 5000.0 << QList<KnockBurst_t>{{300, 1}, {600, 1}} << 2.0;
        // 3 ms apart: inside the dead time of the first.
        QTest::newRow("within dead time") << 5000.0 << QList<KnockBurst_t>{{300, 1}, {303, 1}} << 1.0;
        // The burst is ten times as long as those above and still counts nothing. The count has to
        // be a finite 0 here, while level and knock level are NaN over the whole stream.
        QTest::newRow("filter cut-off 0") << 0.0 << QList<KnockBurst_t>{{300, 10}} << 0.0;
    }

    void knockCount()
    {
        QFETCH(double, levelFilter);
        QFETCH(QList<KnockBurst_t>, bursts);
        QFETCH(double, expected);
        KnockTestSchema schema;
        // One second of audio in a two-second run.
        auto run = recalculated(knockRun(knockAudio(1.0, bursts), levelFilter));
        QVERIFY(run);
        const QList<double>& level = RecalcRunWriter::rawValues(*run, ChannelId::audioLevel);
        const QList<double>& knockLevel = RecalcRunWriter::rawValues(*run, ChannelId::audioKnockLevel);
        const QList<double>& count = RecalcRunWriter::rawValues(*run, ChannelId::audioKnockCount);
        QCOMPARE(level.size(), qsizetype(run->getSampleCount()));
        QCOMPARE(knockLastFinite(count), expected);
        // Past the stream every channel reads NaN.
        for (qsizetype j = 100; j < level.size(); ++j)
            QVERIFY(std::isnan(level.at(j)) && std::isnan(knockLevel.at(j)) && std::isnan(count.at(j)));
        if (levelFilter == 0.0) {
            for (qsizetype j = 0; j < 100; ++j)
                QVERIFY(std::isnan(level.at(j)) && std::isnan(knockLevel.at(j)));
        } else {
            // A quiet stretch reads its level and its distance to the noise level.
            QVERIFY(level.at(50) > 0.0 && level.at(50) < 0.1);
            // Sample 50 is at 0.5 s, a quiet moment in every row, between the bursts at 300 and
            // 600 ms. With the level below 0.1, the knock level is negative here.
            QVERIFY(std::abs(knockLevel.at(50) - (level.at(50) - 0.1)) < 1e-6);
        }
    }

    // The level filter's warm-up (4 time constants, 64 ms at 10 Hz) covers the
    // first six analysis samples.
    void warmUp()
    {
        KnockTestSchema schema;
        auto run = recalculated(knockRun(knockAudio(1.0, {}), 10.0));
        QVERIFY(run);
        const QList<double>& level = RecalcRunWriter::rawValues(*run, ChannelId::audioLevel);
        QVERIFY(level.size() > 10);
        // One time constant is 1 / (2 pi * 10 Hz), about 15.9 ms, so four take about 63.7 ms.
        // Samples 0 to 5 lie at 0 to 50 ms and must be NaN, and sample 7 at 70 ms is past the
        // warm-up. Sample 6, at 60 ms, is close to the edge and is not checked.
        for (int j = 0; j < 6; ++j)
            QVERIFY2(std::isnan(level.at(j)), qPrintable(QString::number(j)));
        QVERIFY(std::isfinite(level.at(7)));
    }

    // Audio without the recorded channels makes none.
    void noLevelChannels()
    {
        KnockTestSchema schema;
        // The audio holds a burst that would count with the channels present, and the
        // recalculation must still return 0 without them.
        auto run = recalculated(knockRun(knockAudio(1.0, {{300, 1}}), 5000.0, false));
        QVERIFY(run);
        QVERIFY(!run->getVectorChannel(ChannelId::audioLevel, 0));
        QVERIFY(!run->getVectorChannel(ChannelId::audioKnockCount, 0));
    }
};

VARNIX_TEST_MAIN(TestRecalculationKnock)
#include "tst_recalc_knock.moc"
