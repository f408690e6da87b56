#include "TestMain.h"
#include "RecalcRunWriter.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "channels/ChannelSetup.h"
#include "channels/Channels.h"
#include "channels/DeviceProfile.h"
#include "dyno/DynoSettingId.h"
#include "dyno/DynoSettingWidgetType.h"
#include "lib/MessageCapture.h"
#include "lib/Units.h"
#include "lib/signal/ZeroPhaseLowPass.h"
#include "runs/RunData.h"
#include "runs/VectorChannel.h"
#include "runs/recalculation/RecalculationStages.h"
#include "runs/recalculation/SampleBuffers.h"
#include "runs/recalculation/SampleNumerics.h"

#include <QPointF>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtConcurrent>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

namespace {

// The recalculation settings plus the analog inputs' characteristics and filters.
class ThreadsTestSchema : public RecalcTestSchema
{
public:
    ThreadsTestSchema()
    {
        add(28, QStringLiteral("hpAin_%1_mode"), 8, WidgetComboBox);
        add(32, QStringLiteral("hpAin_%1_characteristic"), 8, WidgetPointVectorEditor);
        add(33, QStringLiteral("hpAin_%1_filter"), 8, WidgetSpinBoxWithUnit);
        add(39, QStringLiteral("ain_%1_characteristic"), 12, WidgetPointVectorEditor);
        add(40, QStringLiteral("ain_%1_filter"), 12, WidgetSpinBoxWithUnit);
    }
};

// Bytes that are no constant: every decoded field moves over the run.
QByteArray patternedRecords(const char* kind, hsize_t count)
{
    const size_t size = RunFileFixture::frameRecordSize(kind);
    QByteArray buffer(qsizetype(count * size), '\0');
    for (qsizetype b = 0; b < buffer.size(); ++b)
        buffer[b] = char(((b * 7) ^ (b / 97)) & 0x3f);
    return buffer;
}

// A four-roller dyno (device code 3) with every input it records: all six
// frequency inputs (pulse capture, one in cycle measure, one a sensor), four
// load cells, twelve general and eight precise analog inputs, the controllers'
// outputs and set points and the PID details, one roller riding on another.
RecalcRunSpec_t everyStageRun(double seconds)
{
    RecalcRunSpec_t spec = RecalcRunWriter::rollerPull(seconds, 150e3);
    spec.deviceCode = 3;
    for (int i : {1, 3, 4, 5}) {
        spec.keepFreqEmpty[i] = false;
        spec.freq[i] = {0};
        for (int j = 0; j < int(seconds * 1000); ++j)
            spec.freq[i].append(quint32(30000 + (j * (i + 3)) % 9000));
    }
    // Cycle measure on input 4: width in the low half, period in the high half.
    spec.freq[4].clear();
    for (int j = 0; j < int(seconds * 1000); ++j)
        spec.freq[4].append(quint32(200 + j % 50) | (quint32(1000 + j % 300) << 16));
    spec.loadCellV2.resize(qsizetype(seconds * 500));
    for (qsizetype j = 0; j < spec.loadCellV2.size(); ++j)
        for (int c = 0; c < 4; ++c)
            spec.loadCellV2[j].data[c] = float(100 + 50 * std::sin(j * 1e-2 + c));
    for (int j = 0; j < int(seconds * 500); ++j) {
        ainFrame_t a{};
        ainFrame_t b{};
        for (int k = 0; k < 6; ++k) {
            a.data[k] = quint16(1000 + (j * (k + 1)) % 3000);
            b.data[k] = quint16(2000 + (j * (k + 2)) % 2000);
        }
        spec.ain.append(a);
        spec.ain2.append(b);
    }
    for (int j = 0; j < int(seconds * 10); ++j) {
        hpAinFrame_t h{};
        for (int k = 0; k < 8; ++k)
            h.data[k] = qint16((j * 37 * (k + 1)) % 20000 - 10000);
        spec.hpAin.append(h);
    }
    const QVariant identity = QVariant::fromValue(QList<QPointF>{{-10.0, -10.0}, {10.0, 10.0}});
    for (int g = 0; g < 12; ++g)
        spec.settings += {{"ain_" + QByteArray::number(g) + "_characteristic", identity},
                          {"ain_" + QByteArray::number(g) + "_filter", 10.0 + g}};
    for (int h = 0; h < 8; ++h)
        spec.settings += {{"hpAin_" + QByteArray::number(h) + "_characteristic", identity},
                          {"hpAin_" + QByteArray::number(h) + "_filter", 2.0 + h},
                          {"hpAin_" + QByteArray::number(h) + "_mode", h == 7 ? 6 : h % 6}};
    for (int i : {1, 3, 4, 5})
        spec.settings += {{"freqInput_" + QByteArray::number(i) + "_signalsPerRotation", 30 + i},
                          {"freqInput_" + QByteArray::number(i) + "_filter", 15.0},
                          {"freqInput_" + QByteArray::number(i) + "_diffFilter", 4.0}};
    spec.settings
        += {{"freqInput_4_mode", 2},
            {"freqInput_5_sensor", 1},
            {"freqInput_5_sensorCharacteristic", QVariant::fromValue(QList<QPointF>{{0.0, 0.0}, {5000.0, 80.0}})},
            {"roller_1_supportRoller", 1},
            {"lossFromSlipFactor", 0.5}};
    for (int c = 0; c < 4; ++c)
        spec.settings += {{"loadCell_" + QByteArray::number(c) + "_a", 1.0 + 0.1 * c},
                          {"loadCell_" + QByteArray::number(c) + "_roller", c + 1},
                          {"loadCell_" + QByteArray::number(c) + "_filter", 20.0}};
    spec.extra = [seconds](RunFileFixture& f) {
        const QList<QPair<const char*, double>> rates
            = {{"accController", 200},      {"speedController", 200}, {"torqueController", 200},
               {"ainController", 200},      {"accControllerSP", 100}, {"speedControllerSP", 100},
               {"torqueControllerSP", 100}, {"ainControllerSP", 100}, {"pidDetailsV2", 500}};
        for (const auto& r : rates) {
            const hsize_t count = hsize_t(r.second * seconds);
            const QByteArray records = patternedRecords(r.first, count);
            f.writeFrames(r.first, records.constData(), count, 1, quint32(r.second));
        }
    };
    return spec;
}

// Rows of a table that change no dyno setting, or the analysis sample rate.
constexpr int NoSetting = -1;
constexpr int SampleRate = -2;

// A channel's key made unique by its slot among the run's channels.
QString slotKey(const VectorChannel* c, qsizetype slot)
{
    return (c->setup ? c->setup->key : QString()) + QLatin1Char('#') + QString::number(slot);
}

// Every channel's values by slot key.
QMap<QString, QList<double>> channelValues(const RunData& run)
{
    QMap<QString, QList<double>> out;
    const QList<VectorChannel*> list = run.getVectorChannels();
    for (int i = 0; i < list.size(); ++i)
        out.insert(slotKey(list.at(i), i), list.at(i)->getRawValues());
    return out;
}

// memcmp: NaN equals NaN of the same bits, -0 differs from 0.
bool sameBits(const QList<double>& x, const QList<double>& y)
{
    return x.size() == y.size()
        && (x.isEmpty() || std::memcmp(x.constData(), y.constData(), size_t(x.size()) * sizeof(double)) == 0);
}

// Channels of `a` whose values differ from `b`'s in any bit; the first few are named.
int differingChannels(const QMap<QString, QList<double>>& a, const QMap<QString, QList<double>>& b)
{
    int differing = 0;
    for (auto it = a.cbegin(); it != a.cend(); ++it) {
        const QList<double>& x = it.value();
        const QList<double>& y = b.value(it.key());
        if (!sameBits(x, y) && ++differing <= 5)
            qWarning().noquote() << "differs:" << it.key() << x.size() << y.size();
    }
    return differing;
}

} // namespace

// One run recalculated on one pool thread and on eight: every channel the same, bit for bit.
class TestRecalculationThreads : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestUtil::TemporaryHome> m_home;
    QTemporaryDir m_dir;
    int m_threads = 0;

private slots:
    void initTestCase()
    {
        m_home = std::make_unique<TestUtil::TemporaryHome>();
        QVERIFY(m_dir.isValid());
        Units::init();
        MySettings::instance().setValue(QStringLiteral("UserSetting/spinBox_settings_resampleFrequency"), 500);
        deviceProfile.setDeviceCode(3);
        channels.initChannels();
        m_threads = QThreadPool::globalInstance()->maxThreadCount();
    }

    void cleanupTestCase() { QThreadPool::globalInstance()->setMaxThreadCount(m_threads); }

    void oneAndEightThreads()
    {
        ThreadsTestSchema schema;
        // The whole pass: no channel released and computed again.
        RunData::setReleasingChannels(false);
        const auto releaseAgain = qScopeGuard([] { RunData::setReleasingChannels(true); });
        auto run = RecalcRunWriter::writeAndLoad(m_dir.filePath(QStringLiteral("threads.h5")), everyStageRun(30.0));
        QVERIFY(run);

        QThreadPool::globalInstance()->setMaxThreadCount(1);
        QCOMPARE(run->recalculate(false), 0);
        const QMap<QString, QList<double>> single = channelValues(*run);
        QThreadPool::globalInstance()->setMaxThreadCount(8);
        QCOMPARE(run->recalculate(false), 0);
        const QMap<QString, QList<double>> parallel = channelValues(*run);

        // The run made channels of every family that has inputs.
        for (ChannelId id : {ChannelId::freqInputPulseWidth, ChannelId::freqInputSensorValue, ChannelId::hpAin,
                             ChannelId::ain, ChannelId::pidDetailsDFast, ChannelId::torqueControllerSP,
                             ChannelId::rollerSlipLoss, ChannelId::engineCorrectedTorque}) {
            bool made = false;
            for (int instance = 0; instance < 8; ++instance)
                made = made || run->getVectorChannel(id, instance);
            QVERIFY2(made, qPrintable(QString::number(int(id))));
        }
        QVERIFY(single.size() > 100);
        QCOMPARE(parallel.keys(), single.keys());
        QCOMPARE(differingChannels(single, parallel), 0);
    }

    // After a pass only what the statistics, the time base and the shown widgets
    // read keeps its values. The rest comes back when read, one channel at a
    // time in a shuffled order with everything unread released before each
    // read: bit for bit the whole pass, also for a reader on another thread and
    // under a user setting changed since the pass. Written channels and lists a
    // reader holds a copy of are not released.
    void releasedChannelsComeBackAsThePassMadeThem()
    {
        ThreadsTestSchema schema;
        QThreadPool::globalInstance()->setMaxThreadCount(8);
        auto run = RecalcRunWriter::writeAndLoad(m_dir.filePath(QStringLiteral("released.h5")), everyStageRun(30.0));
        QVERIFY(run);
        RunData::setReleasingChannels(false);
        QCOMPARE(run->recalculate(false), 0);
        const QMap<QString, QList<double>> whole = channelValues(*run);
        const auto rawSeries = [&run] {
            QMap<QString, QList<double>> out;
            for (int i = 0; i < 6; ++i) {
                const RunRawSeries_t& series = run->getFreqInputRawSeries(i);
                out.insert(QStringLiteral("times %1").arg(i), series.times);
                out.insert(QStringLiteral("values %1").arg(i), series.values);
            }
            return out;
        };
        const QMap<QString, QList<double>> wholeRaw = rawSeries();
        QVERIFY(!wholeRaw.value(QStringLiteral("values 1")).isEmpty());
        RunData::setReleasingChannels(true);
        QCOMPARE(run->recalculate(false), 0);
        // A pass that releases keeps no raw series: the first read brings them back.
        QVERIFY(run->areRawSeriesReleased());

        const QList<VectorChannel*> channels = run->getVectorChannels();
        const auto keyOf = [&channels](int i) { return slotKey(channels.at(i), i); };
        const auto released = [&channels] {
            return int(std::count_if(channels.cbegin(), channels.cend(),
                                     [](const VectorChannel* c) { return c->areValuesReleased(); }));
        };
        const auto channel = [&run](ChannelId id) { return run->getVectorChannel(id, 0); };
        QCOMPARE(channels.size(), whole.size());
        QVERIFY2(released() > channels.size() / 3, qPrintable(QString::number(released())));
        // What no stage reads was never computed: no list until someone reads it.
        for (ChannelId id : {ChannelId::accControllerOutput, ChannelId::torqueControllerSP, ChannelId::pidDetailsDFast,
                             ChannelId::pidDetailsOUT})
            QVERIFY2(channel(id)->areValuesPending() && channel(id)->storedValues().isEmpty(),
                     qPrintable(QString::number(int(id))));
        for (ChannelId kept : {ChannelId::time, ChannelId::selectedTime, ChannelId::engineCorrectedPower,
                               ChannelId::engineSpeed, ChannelId::dynoSpeed})
            QVERIFY2(!channel(kept)->areValuesReleased(), qPrintable(QString::number(int(kept))));
        QVERIFY(channel(ChannelId::dynoTractiveForce)->areValuesReleased());

        QList<int> order(channels.size());
        std::iota(order.begin(), order.end(), 0);
        const quint32 seed = QRandomGenerator::global()->generate();
        std::shuffle(order.begin(), order.end(), std::mt19937(seed));
        int broughtBack = 0;
        QMap<QString, QList<double>> oneByOne;
        for (int i : std::as_const(order)) {
            run->releaseUnreadChannels();
            broughtBack += channels.at(i)->areValuesReleased() || channels.at(i)->areValuesPending() ? 1 : 0;
            oneByOne.insert(keyOf(i), channels.at(i)->getRawValues());
        }
        QVERIFY2(broughtBack > channels.size() / 4, qPrintable(QString::number(broughtBack)));
        if (differingChannels(oneByOne, whole) != 0)
            QFAIL(qPrintable(QStringLiteral("shuffled with seed %1").arg(seed)));
        // Copies held by a reader keep their lists: these go.
        oneByOne.clear();

        // Every value counts as unread again and goes, as after a pass nobody read.
        const auto releaseEverything = [&run] {
            run->markChannelsUnread();
            run->releaseUnreadChannels();
        };

        // Released again, then read on a pool thread: it waits for this thread to compute them.
        releaseEverything();
        VectorChannel* force = channel(ChannelId::dynoTractiveForce);
        QVERIFY(force->areValuesReleased());
        QFuture<QList<double>> fromPool = QtConcurrent::run([force] { return force->getRawValues(); });
        QTRY_VERIFY(fromPool.isFinished());
        const int forceIndex = int(channels.indexOf(force));
        QCOMPARE(differingChannels({{keyOf(forceIndex), fromPool.result()}}, whole), 0);

        // The pass's power correction holds for what comes back, whatever the setting says now.
        const QString correctionKey = QStringLiteral("UserSetting/comboBox_settings_powerCorrection");
        const QVariant correction = MySettings::instance().value(correctionKey, 0);
        releaseEverything();
        VectorChannel* factor = channel(ChannelId::ambientCorrectionFactor);
        QVERIFY(factor->areValuesReleased());
        MySettings::instance().setValue(correctionKey, correction.toInt() == 2 ? 1 : 2);
        const QList<double> factorValues = factor->getRawValues();
        MySettings::instance().setValue(correctionKey, correction);
        QCOMPARE(differingChannels({{keyOf(int(channels.indexOf(factor))), factorValues}}, whole), 0);

        // A written channel is never released: the values written stay.
        releaseEverything();
        force->getRawValuesForWrite()[0] = 12345.0;
        releaseEverything();
        QCOMPARE(force->getRawValues().at(0), 12345.0);

        // A list a reader holds a copy of stays: releasing it would free nothing.
        VectorChannel* loss = channel(ChannelId::dynoLossPowerFromSpeed);
        QList<double> held = loss->getRawValues();
        QCOMPARE(held.size(), qsizetype(run->getSampleCount()));
        releaseEverything();
        QVERIFY(!loss->areValuesReleased());
        held = QList<double>();
        releaseEverything();
        QVERIFY(loss->areValuesReleased());

        // The frequency inputs' raw series, never kept by the pass, come
        // back as they were, through only the stages they need: released
        // channels stay released, and a channel brought back leaves them released.
        QVERIFY(run->areRawSeriesReleased());
        QCOMPARE(differingChannels(rawSeries(), wholeRaw), 0);
        QVERIFY(loss->areValuesReleased());
        run->releaseUnreadChannels();
        QVERIFY(run->areRawSeriesReleased() && loss->areValuesReleased());
        QVERIFY(!loss->getRawValues().isEmpty());
        QVERIFY(run->areRawSeriesReleased());
        QCOMPARE(differingChannels(rawSeries(), wholeRaw), 0);
        // Raw series a reader holds stay, as they are, while a channel is brought back.
        const RunRawSeries_t heldRaw = run->getFreqInputRawSeries(1);
        releaseEverything();
        QVERIFY(!run->areRawSeriesReleased() && loss->areValuesReleased());
        QVERIFY(!loss->getRawValues().isEmpty());
        QVERIFY(!run->areRawSeriesReleased());
        QCOMPARE(differingChannels(rawSeries(), wholeRaw), 0);

        // Channels of one frame kind read first on pool threads at once: one
        // computes them, the others wait for it; a third channel of the kind
        // is computed with them.
        QCOMPARE(run->recalculate(false), 0);
        const QList<VectorChannel*> next = run->getVectorChannels();
        QList<VectorChannel*> outputs;
        for (int k = 0; k < 3; ++k)
            outputs.append(run->getVectorChannel(ChannelId::speedControllerOutput, k));
        QVERIFY(outputs.at(0) && outputs.at(1) && outputs.at(2));
        QVERIFY(outputs.at(2)->areValuesPending());
        QList<QFuture<QList<double>>> readers;
        for (int k = 0; k < 2; ++k)
            readers.append(QtConcurrent::run([c = outputs.at(k)] { return c->getRawValues(); }));
        QTRY_VERIFY(readers.at(0).isFinished() && readers.at(1).isFinished());
        QVERIFY(!outputs.at(2)->areValuesPending());
        QMap<QString, QList<double>> fromPools;
        for (int k = 0; k < 3; ++k) {
            const VectorChannel* c = outputs.at(k);
            fromPools.insert(slotKey(c, next.indexOf(c)), k < 2 ? readers.at(k).result() : c->storedValues());
        }
        QCOMPARE(differingChannels(fromPools, whole), 0);
    }

    // Channels no later stage reads (the rollers' inertial torque and internal
    // loss, the road's acceleration, tractive force and losses, the speed
    // ratio, the engine's inertial and uncorrected torque) get no list in a pass unless it needs them:
    // read during the pass, shown, or a pass that fails. Then they hold the
    // whole pass's bits.
    void channelsNoStageReadsAreComputedOnlyWhereNeeded()
    {
        ThreadsTestSchema schema;
        QThreadPool::globalInstance()->setMaxThreadCount(8);
        const QList<QPair<ChannelId, int>> unreadByStages = {{ChannelId::rollerInertialTorque, 0},
                                                             {ChannelId::rollerInertialTorque, 1},
                                                             {ChannelId::rollerInternalLoss, 0},
                                                             {ChannelId::rollerInternalLoss, 3},
                                                             {ChannelId::dynoAcceleration, 0},
                                                             {ChannelId::dynoTractiveForce, 0},
                                                             {ChannelId::engineRollerSpeedRatio, 0},
                                                             {ChannelId::engineTorque, 0},
                                                             {ChannelId::dynoLossPowerFromSpeed, 0},
                                                             {ChannelId::dynoLossPowerFromLoad, 0},
                                                             {ChannelId::dynoLossPowerFromSpeedInternal, 0},
                                                             {ChannelId::engineInertialTorque, 0}};
        const auto nameOf
            = [](const QPair<ChannelId, int>& c) { return QStringLiteral("%1/%2").arg(int(c.first)).arg(c.second); };
        // The stored lists, none brought back.
        const auto stored = [&](RunData& run) {
            QMap<QString, QList<double>> out;
            for (const auto& c : unreadByStages)
                if (VectorChannel* channel = run.getVectorChannel(c.first, c.second))
                    out.insert(nameOf(c), channel->storedValues());
            return out;
        };
        const auto wholePass = [&](RunData& run, int expected) {
            RunData::setReleasingChannels(false);
            const int result = run.recalculate(false);
            RunData::setReleasingChannels(true);
            return result == expected ? stored(run) : QMap<QString, QList<double>>();
        };
        auto run = RecalcRunWriter::writeAndLoad(m_dir.filePath(QStringLiteral("unread.h5")), everyStageRun(30.0));
        QVERIFY(run);
        const QMap<QString, QList<double>> whole = wholePass(*run, 0);
        QCOMPARE(whole.size(), unreadByStages.size());
        for (const QList<double>& values : whole)
            QCOMPARE(values.size(), qsizetype(run->getSampleCount()));

        // Nothing needs them: released without ever being computed.
        QCOMPARE(run->recalculate(false), 0);
        for (const auto& c : unreadByStages) {
            const VectorChannel* channel = run->getVectorChannel(c.first, c.second);
            QVERIFY2(channel->areValuesReleased() && channel->storedValues().isEmpty(), qPrintable(nameOf(c)));
        }

        // Shown: computed in the pass, and kept.
        const QString torqueKey = run->getVectorChannel(ChannelId::engineTorque, 0)->setup->key;
        auto shownBefore = RunData::displayedChannelKeysHook().set([torqueKey] { return QStringList{torqueKey}; });
        QCOMPARE(run->recalculate(false), 0);
        RunData::displayedChannelKeysHook().set(std::move(shownBefore));
        const QString torqueName = nameOf({ChannelId::engineTorque, 0});
        QCOMPARE(differingChannels({{torqueName, stored(*run).value(torqueName)}}, whole), 0);
        QVERIFY(run->getVectorChannel(ChannelId::dynoLossPowerFromLoad, 0)->areValuesReleased());

        // Read during the pass (as a user function reads): computed there.
        QList<double> readInPass;
        auto functionsBefore = Recalculation::userFunctionsHook().set([&readInPass](RunData& r) {
            readInPass = r.getVectorChannel(ChannelId::rollerInertialTorque, 1)->getRawValues();
            return 0;
        });
        QCOMPARE(run->recalculate(false), 0);
        Recalculation::userFunctionsHook().set(std::move(functionsBefore));
        const QString readName = nameOf({ChannelId::rollerInertialTorque, 1});
        QCOMPARE(differingChannels({{readName, readInPass}}, whole), 0);
        QVERIFY(!run->getVectorChannel(ChannelId::rollerInertialTorque, 1)->areValuesReleased());
        QVERIFY(run->getVectorChannel(ChannelId::rollerInertialTorque, 0)->areValuesReleased());

        // A pass that fails (no OBD data for the engine speed) leaves what its
        // steps reached, as the whole pass does: computed, never released.
        RecalcRunSpec_t failing = everyStageRun(30.0);
        failing.settings.append({"engineSpeedSource", 2});
        auto failed = RecalcRunWriter::writeAndLoad(m_dir.filePath(QStringLiteral("failing.h5")), failing);
        QVERIFY(failed);
        MessageCapture boxes;
        const QMap<QString, QList<double>> wholeFailed = wholePass(*failed, -1);
        QVERIFY2(wholeFailed.size() >= 6, qPrintable(QString::number(wholeFailed.size())));
        QCOMPARE(failed->recalculate(false), -1);
        const QMap<QString, QList<double>> failedNow = stored(*failed);
        QCOMPARE(failedNow.keys(), wholeFailed.keys());
        QCOMPARE(differingChannels(failedNow, wholeFailed), 0);
        for (const QList<double>& values : failedNow)
            QCOMPARE(values.size(), qsizetype(failed->getSampleCount()));
        QVERIFY(boxes.count() >= 2);
    }

    // Channels that hold zeros by construction share one list of the run's
    // length; those that are zeros only by their data keep their own, and a
    // write into a shared one changes no other channel.
    void constantChannelsShareOneList()
    {
        ThreadsTestSchema schema;
        QThreadPool::globalInstance()->setMaxThreadCount(8);
        RecalcRunSpec_t spec = everyStageRun(30.0);
        // Cells on the first two rollers only: rollers 3 and 4 measure no torque.
        for (auto& setting : spec.settings)
            if (setting.first.startsWith("loadCell_") && setting.first.endsWith("_roller"))
                setting.second = setting.first.at(9) < '2' ? 1 : 2;
        auto run = RecalcRunWriter::writeAndLoad(m_dir.filePath(QStringLiteral("zeros.h5")), spec);
        QVERIFY(run);
        QCOMPARE(run->recalculate(false), 0);
        const auto values = [&run](ChannelId id, int instance) -> QList<double> {
            VectorChannel* c = run->getVectorChannel(id, instance);
            return c ? c->getRawValues() : QList<double>();
        };
        // Roller 2 rides on roller 1: its slip is computed; roller 1 has no support roller.
        const QList<double> shared = values(ChannelId::rollerSlip, 0);
        QCOMPARE(shared.size(), qsizetype(run->getSampleCount()));
        QVERIFY(std::all_of(shared.cbegin(), shared.cend(), [](double v) { return v == 0.0 && !std::signbit(v); }));
        for (const auto& [id, instance] :
             {std::pair{ChannelId::rollerSlipLoss, 0}, std::pair{ChannelId::rollerSlip, 2},
              std::pair{ChannelId::rollerBrakesTorque, 2}, std::pair{ChannelId::rollerBrakesTorque, 3},
              std::pair{ChannelId::dynoAdditionalInertiaPower, 0},
              std::pair{ChannelId::dynoLossPowerFromLoadInternal, 0}})
            QVERIFY2(values(id, instance).constData() == shared.constData(),
                     qPrintable(QStringLiteral("%1/%2").arg(int(id)).arg(instance)));
        for (const auto& [id, instance] :
             {std::pair{ChannelId::rollerSlip, 1}, std::pair{ChannelId::rollerBrakesTorque, 0},
              std::pair{ChannelId::ambientCorrectionFactor, 0}})
            QVERIFY2(values(id, instance).constData() != shared.constData(),
                     qPrintable(QStringLiteral("%1/%2").arg(int(id)).arg(instance)));

        run->getVectorChannel(ChannelId::rollerSlipLoss, 0)->getRawValuesForWrite()[0] = 1.0;
        QCOMPARE(values(ChannelId::rollerSlipLoss, 0).at(0), 1.0);
        QCOMPARE(values(ChannelId::rollerSlip, 0).at(0), 0.0);
        QCOMPARE(values(ChannelId::rollerBrakesTorque, 3).at(0), 0.0);
    }

    // An input without records is NaN by construction: its lists and its
    // roller's speeds share one list, with the bits that filtering and
    // resampling NaN give, and the roller's power (no part in the road, no
    // slip) waits for a read. Read back, every channel is the whole pass's.
    void inputsWithoutRecordsShareOneNaNList()
    {
        ThreadsTestSchema schema;
        QThreadPool::globalInstance()->setMaxThreadCount(8);
        RecalcRunSpec_t spec = everyStageRun(30.0);
        // Input 3 turns roller 3 (pulse capture); input 4 is in cycle measure.
        spec.freq[3].clear();
        spec.freq[4].clear();
        auto run = RecalcRunWriter::writeAndLoad(m_dir.filePath(QStringLiteral("empty.h5")), spec);
        QVERIFY(run);
        RunData::setReleasingChannels(false);
        QCOMPARE(run->recalculate(false), 0);
        RunData::setReleasingChannels(true);
        const QMap<QString, QList<double>> whole = channelValues(*run);

        const int n = run->getSampleCount();
        const double rate = run->sampleRate();
        QList<double> frequency;
        Recalculation::resampleInto({0.0, (n - 1) / rate}, {qQNaN(), qQNaN()}, &frequency, rate, n, 1);
        zeroPhaseLowPass4InPlace(frequency, rate, 15.0);
        QList<double> acceleration;
        Recalculation::centralDifference(frequency, acceleration, rate);
        zeroPhaseLowPass4InPlace(acceleration, rate, 4.0);
        const QList<double>& shared = run->getVectorChannel(ChannelId::freqInputFrequency, 2)->getRawValues();
        QVERIFY(sameBits(shared, frequency) && sameBits(shared, acceleration));
        for (const auto& [id, instance] :
             {std::pair{ChannelId::freqInputRotationalSpeed, 2},
              std::pair{ChannelId::freqInputRotationalAcceleration, 2}, std::pair{ChannelId::freqInputFrequency, 3},
              std::pair{ChannelId::freqInputPulseWidth, 3}, std::pair{ChannelId::freqInputDutyCycle, 3},
              std::pair{ChannelId::rollerRotationalSpeed, 2}, std::pair{ChannelId::rollerSpeed, 2}})
            QVERIFY2(run->getVectorChannel(id, instance)->getRawValues().constData() == shared.constData(),
                     qPrintable(QStringLiteral("%1/%2").arg(int(id)).arg(instance)));
        // Roller 2 has its input: its own lists.
        QVERIFY(run->getVectorChannel(ChannelId::rollerSpeed, 1)->getRawValues().constData() != shared.constData());

        // Still waiting when the last stage runs: nothing read it.
        QList<bool> pendingAtEnd;
        auto functionsBefore = Recalculation::userFunctionsHook().set([&pendingAtEnd](RunData& r) {
            for (int roller : {0, 2})
                pendingAtEnd.append(r.getVectorChannel(ChannelId::rollerPower, roller)->areValuesPending());
            return 0;
        });
        QCOMPARE(run->recalculate(false), 0);
        Recalculation::userFunctionsHook().set(std::move(functionsBefore));
        QCOMPARE(pendingAtEnd, QList<bool>({false, true}));
        VectorChannel* power = run->getVectorChannel(ChannelId::rollerPower, 2);
        QVERIFY(power->areValuesReleased() && power->storedValues().isEmpty());
        QMap<QString, QList<double>> readBack;
        const QList<VectorChannel*> channels = run->getVectorChannels();
        for (int i = 0; i < channels.size(); ++i) {
            run->releaseUnreadChannels();
            readBack.insert(slotKey(channels.at(i), i), channels.at(i)->getRawValues());
        }
        QCOMPARE(readBack.keys(), whole.keys());
        QCOMPARE(differingChannels(readBack, whole), 0);
    }

    // Runs of one rate and length share one time base; a write into one run's
    // time leaves the other's alone, and a run of another length has its own.
    void runsOfOneLengthShareTheirTimeBase()
    {
        ThreadsTestSchema schema;
        std::vector<std::unique_ptr<RunData>> runs;
        for (double seconds : {30.0, 30.0, 31.0}) {
            runs.push_back(RecalcRunWriter::writeAndLoad(m_dir.filePath(QStringLiteral("time%1.h5").arg(runs.size())),
                                                         RecalcRunWriter::rollerPull(seconds, 1e5)));
            QVERIFY(runs.back());
            QCOMPARE(runs.back()->recalculate(false), 0);
        }
        const auto timeOf = [&runs](int i) { return runs.at(i)->getTimeChannel()->getRawValues(); };
        QCOMPARE(timeOf(0).constData(), timeOf(1).constData());
        QVERIFY(timeOf(2).constData() != timeOf(0).constData());
        const double dt = 1.0 / runs.at(0)->sampleRate();
        QCOMPARE(timeOf(0).size(), qsizetype(runs.at(0)->getSampleCount()));
        QCOMPARE(timeOf(0).at(1234), 1234 * dt);
        runs.at(1)->getTimeChannel()->getRawValuesForWrite()[0] = 5.0;
        QCOMPARE(timeOf(1).at(0), 5.0);
        QCOMPARE(timeOf(0).at(0), 0.0);
    }

    // A second pass writes into the storage of the lists it replaces: none of
    // their old values may survive into the new channels.
    void recycledListsKeepNoOldValues()
    {
        ThreadsTestSchema schema;
        QThreadPool::globalInstance()->setMaxThreadCount(8);
        // Long enough for lists the pass recycles (1 MiB and more at 500 Hz).
        auto run = RecalcRunWriter::writeAndLoad(m_dir.filePath(QStringLiteral("recycled.h5")), everyStageRun(270.0));
        QVERIFY(run);
        QCOMPARE(run->recalculate(false), 0);
        QMap<QString, QList<double>> first;
        QSet<const double*> poisoned;
        const QList<VectorChannel*> channels = run->getVectorChannels();
        for (int i = 0; i < channels.size(); ++i) {
            VectorChannel* c = channels.at(i);
            const QList<double>& values = c->getRawValues();
            first.insert(slotKey(c, i), QList<double>(values.cbegin(), values.cend())); // a copy of its own
            QList<double>& storage = c->getRawValuesForWrite();
            std::fill(storage.begin(), storage.end(), std::numeric_limits<double>::quiet_NaN());
            poisoned.insert(storage.constData());
        }
        QCOMPARE(run->recalculate(false), 0);
        const QMap<QString, QList<double>> second = channelValues(*run);
        int reused = 0;
        for (const QList<double>& values : second)
            reused += poisoned.contains(values.constData()) ? 1 : 0;
        QVERIFY2(reused > 10, qPrintable(QString::number(reused))); // else this test shows nothing
        QCOMPARE(second.keys(), first.keys());
        QCOMPARE(differingChannels(first, second), 0);
    }

    // The frequency inputs' decoding and the load cells' values begin while the
    // frames are read. The pass takes them only where they are its own: with a
    // setting changed between the read and the pass it gives what a pass of
    // its own gives, bit for bit, the raw series included; and the change reaches the channels.
    void workBegunInTheReadIsThePassOwn_data()
    {
        QTest::addColumn<int>("setting");
        QTest::addColumn<int>("instance");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("releasingRead");
        QTest::newRow("as read") << NoSetting << 0 << QVariant() << false;
        QTest::newRow("load cell factor") << int(IdLoadCellA) << 1 << QVariant(2.5) << false;
        QTest::newRow("load cell offset") << int(IdLoadCellB) << 2 << QVariant(40.0) << false;
        QTest::newRow("load cell filter") << int(IdLoadCellFilter) << 0 << QVariant(5.0) << false;
        QTest::newRow("clock frequency") << int(IdFreqInputClockFrequency) << 0 << QVariant(16000000) << false;
        QTest::newRow("input mode") << int(IdFreqInputMode) << 1 << QVariant(1) << false;
        QTest::newRow("input off") << int(IdFreqInputEnabled) << 3 << QVariant(false) << false;
        QTest::newRow("input filter") << int(IdFreqInputFilter) << 1 << QVariant(7.0) << false;
        QTest::newRow("signals per rotation") << int(IdFreqInputSignalsPerRotation) << 3 << QVariant(45) << false;
        QTest::newRow("speed multiplier") << int(IdFreqInputMultiplier) << 1 << QVariant(2.0) << false;
        QTest::newRow("acceleration filter") << int(IdFreqInputDiffFilter) << 3 << QVariant(2.0) << false;
        QTest::newRow("input now a sensor") << int(IdFreqInputSensor) << 1 << QVariant(1) << false;
        QTest::newRow("sample rate") << SampleRate << 0 << QVariant(250) << false;
        QTest::newRow("raw series after a releasing read") << NoSetting << 0 << QVariant() << true;
    }

    void workBegunInTheReadIsThePassOwn()
    {
        QFETCH(int, setting);
        QFETCH(int, instance);
        QFETCH(QVariant, value);
        QFETCH(bool, releasingRead);
        ThreadsTestSchema schema;
        QThreadPool::globalInstance()->setMaxThreadCount(8);
        const QString rateKey = QStringLiteral("UserSetting/spinBox_settings_resampleFrequency");
        const auto restore = qScopeGuard([&rateKey] {
            RunData::setReleasingChannels(true);
            MySettings::instance().setValue(rateKey, 500);
        });
        RunData::setReleasingChannels(false);
        const RecalcRunSpec_t spec = everyStageRun(10.0);
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
        auto asWritten = RecalcRunWriter::writeAndLoad(m_dir.filePath(tag + QStringLiteral("_written.h5")), spec);
        QVERIFY(asWritten);
        QCOMPARE(asWritten->recalculate(false), 0);
        const QMap<QString, QList<double>> written = channelValues(*asWritten);

        RunData::setReleasingChannels(releasingRead);
        auto run = RecalcRunWriter::writeAndLoad(m_dir.filePath(tag + QStringLiteral(".h5")), spec);
        QVERIFY(run);
        RunData::setReleasingChannels(false);
        if (setting == SampleRate)
            MySettings::instance().setValue(rateKey, value);
        else if (setting != NoSetting)
            QCOMPARE(run->setDynoSetting(DynoSettingId(setting), value, instance), 0);
        const auto rawSeries = [&run] {
            QList<QList<double>> lists;
            for (int i = 0; i < 6; ++i)
                lists += {run->getFreqInputRawSeries(i).times, run->getFreqInputRawSeries(i).values};
            return lists;
        };
        QCOMPARE(run->recalculate(false), 0);
        const QMap<QString, QList<double>> first = channelValues(*run);
        const QList<QList<double>> firstRaw = rawSeries();
        QCOMPARE(run->recalculate(false), 0);
        const QMap<QString, QList<double>> own = channelValues(*run);
        const QList<QList<double>> ownRaw = rawSeries();

        QVERIFY(first.size() > 100);
        QCOMPARE(first.keys(), own.keys());
        QCOMPARE(differingChannels(first, own), 0);
        for (qsizetype i = 0; i < ownRaw.size(); ++i)
            QVERIFY2(sameBits(firstRaw.at(i), ownRaw.at(i)), qPrintable(QString::number(i)));
        QVERIFY(std::any_of(ownRaw.cbegin(), ownRaw.cend(), [](const QList<double>& l) { return !l.isEmpty(); }));
        const bool changed = std::any_of(first.keyValueBegin(), first.keyValueEnd(), [&written](const auto& entry) {
            return !sameBits(entry.second, written.value(entry.first));
        });
        QCOMPARE(changed, setting != NoSetting);
    }

    // A run closed, or unloaded and read again, while what its read began
    // still runs on the pool: that work keeps what it reads (the sanitizers' case).
    void runClosedWhileItsReadAheadRuns()
    {
        ThreadsTestSchema schema;
        QThreadPool::globalInstance()->setMaxThreadCount(2);
        const QString path = m_dir.filePath(QStringLiteral("closed.h5"));
        QVERIFY(RecalcRunWriter::write(path, everyStageRun(30.0)));
        for (const bool again : {false, true}) {
            auto run = std::make_unique<RunData>(path);
            QVERIFY(!run->openFile() && !run->loadAllRunData());
            if (again) {
                run->unloadData();
                QVERIFY(!run->loadAllRunData());
                QCOMPARE(run->recalculate(false), 0);
            }
        }
        QThreadPool::globalInstance()->waitForDone();
    }

    // Freed memory goes back to the system soon after it is asked for, on the
    // pool: also when asked twice at once, and again in later rounds.
    void freedMemoryGoesBackToTheSystem()
    {
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
        QSKIP("the allocator's trim is glibc's (a sanitizer's allocator keeps freed blocks in quarantine)");
#endif
        QThreadPool::globalInstance()->setMaxThreadCount(8);
        constexpr size_t blockBytes = 96 * 1024;
        for (int round = 0; round < 3; ++round) {
            // No trim asked for before (a run deleted) may run meanwhile.
            QThreadPool::globalInstance()->waitForDone();
            // Every other block freed: holes between blocks that stay, which the
            // allocator keeps (only the trim gives their pages back).
            std::vector<void*> blocks;
            for (int i = 0; i < 1024; ++i) {
                blocks.push_back(std::malloc(blockBytes));
                std::memset(blocks.back(), 1, blockBytes);
            }
            const qint64 held = TestUtil::procStatusKb("VmRSS");
            for (size_t i = 1; i < blocks.size(); i += 2)
                std::free(blocks.at(i));
            QVERIFY(TestUtil::procStatusKb("VmRSS") > held - 8 * 1024);
            Recalculation::returnFreedSamples();
            Recalculation::returnFreedSamples();
            QTRY_VERIFY2(TestUtil::procStatusKb("VmRSS") < held - 32 * 1024, qPrintable(QString::number(round)));
            for (size_t i = 0; i < blocks.size(); i += 2)
                std::free(blocks.at(i));
        }
    }
};

VARNIX_TEST_MAIN(TestRecalculationThreads)
#include "tst_recalc_threads.moc"
