/*
 * Checks how recalculation turns recorded load cell, controller and PID frames into channels. A
 * test describes a run in a RecalcRunSpec_t, recalculated() writes it to a file of its own, loads
 * and recalculates it, and the test then reads the channels through middleOf() and
 * instanceCount(). The records of a run repeat one constant frame, so filtering and resampling
 * leave the expected number in the middle of a channel. initTestCase() has to run first, because
 * it sets the resampling rate, the device code and the channels that the runs rely on.
 */
#include "TestMain.h"
#include "LogCapture.h"
#include "RecalcRunWriter.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "channels/ChannelId.h"
#include "channels/Channels.h"
#include "channels/DeviceProfile.h"
#include "lib/MessageCapture.h"
#include "lib/Units.h"
#include "runs/RunData.h"
#include "runs/VectorChannel.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

// The middle sample: clear of the filters' warm-up at both ends.
double middleOf(const RunData& run, ChannelId id, int instance = 0)
{
    // A missing or empty channel gives NaN, which equals no expected number, so a channel that was
    // not computed fails the comparison instead of crashing the test.
    VectorChannel* channel = run.getVectorChannel(id, instance);
    if (!channel || channel->sampleCount() == 0)
        return std::numeric_limits<double>::quiet_NaN();
    return channel->getRawValues().at(channel->sampleCount() / 2);
}

// Counts from instance 0 up to the first one that is missing, so a gap in the numbering would end
// the count early.
int instanceCount(const RunData& run, ChannelId id)
{
    int n = 0;
    while (run.getVectorChannel(id, n))
        ++n;
    return n;
}

// Gives the four load cells a gain of 1, so that a cell's channel value equals its raw value, and
// the same filter setting of 5. Roller and direction are left out here; the brake torque rows add
// them where they need them.
QList<QPair<QByteArray, QVariant>> unitCells()
{
    QList<QPair<QByteArray, QVariant>> s;
    for (int c = 0; c < 4; ++c) {
        s.append({"loadCell_" + QByteArray::number(c) + "_a", 1.0});
        s.append({"loadCell_" + QByteArray::number(c) + "_filter", 5.0});
    }
    return s;
}

} // namespace

// Qt Test calls the private slots as tests, initTestCase() before the rest. recalculated() stands
// outside the slots section and so stays a plain helper. One object serves the whole program run,
// so its tests share the directory and the counter.
class TestRecalculationFrames : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestUtil::TemporaryHome> m_home;
    QTemporaryDir m_dir;
    int m_counter = 0;

    // Writes, opens, loads and recalculates the run in that order and stops at the first step that
    // fails. The caller then gets null, which is why the tests check the pointer before they use
    // it. Note the two conventions: openFile() and loadAllRunData() signal failure with a true
    // result, recalculate() signals success with 0.
    std::unique_ptr<RunData> recalculated(const RecalcRunSpec_t& spec)
    {
        // Counting up gives each call a new name (frames1.h5, frames2.h5), so a data row does not
        // meet the file of an earlier row.
        const QString path = m_dir.filePath(QStringLiteral("frames%1.h5").arg(++m_counter));
        if (!RecalcRunWriter::write(path, spec))
            return nullptr;
        auto run = std::make_unique<RunData>(path);
        if (run->openFile() || run->loadAllRunData() || run->recalculate(false) != 0)
            return nullptr;
        return run;
    }

private slots:
    // The temporary home is in place before MySettings is touched, and the device code is set
    // before the channels are initialised. Keep that order when adding steps.
    void initTestCase()
    {
        m_home = std::make_unique<TestUtil::TemporaryHome>();
        QVERIFY(m_dir.isValid());
        Units::init();
        MySettings::instance().setValue(QStringLiteral("UserSetting/spinBox_settings_resampleFrequency"), 100);
        deviceProfile.setDeviceCode(1);
        channels.initChannels();
    }

    // A row expects a * raw + b. Unsigned, the first row gives 0.01 * 40000 - 200 = 200; read as
    // signed it would give 0.01 * -25536 - 200 = -455.36. The second layout gives 2 * 12.5 + 1 =
    // 26. With both datasets present 26 also tells which one was read, since the first layout
    // would give 80001.
    void loadCellValues_data()
    {
        QTest::addColumn<bool>("withV1");
        QTest::addColumn<bool>("withV2");
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<double>("expected");
        // V1 raw 40000 (unsigned, not -25536); V2 12.5.
        QTest::newRow("first layout unsigned") << true << false << 0.01 << -200.0 << 200.0;
        QTest::newRow("second layout") << false << true << 2.0 << 1.0 << 26.0;
        QTest::newRow("second layout preferred") << true << true << 2.0 << 1.0 << 26.0;
    }

    // Only cell 0 gets a gain, an offset and a nonzero raw value, so roller 1 carries the
    // magnitude of cell 0 alone and cell 1 adds nothing.
    void loadCellValues()
    {
        QFETCH(bool, withV1);
        QFETCH(bool, withV2);
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(double, expected);
        RecalcTestSchema schema;
        RecalcRunSpec_t spec;
        if (withV1)
            spec.loadCell = QList<loadCellFrame_t>(1000, loadCellFrame_t{{40000, 0, 0, 0}});
        if (withV2)
            spec.loadCellV2 = QList<loadCellFrameV2_t>(1000, loadCellFrameV2_t{{12.5f, 0, 0, 0}});
        spec.settings = {{"loadCell_0_a", a}, {"loadCell_0_b", b}, {"loadCell_0_filter", 5.0}};
        auto run = recalculated(spec);
        QVERIFY(run);
        QCOMPARE(instanceCount(*run, ChannelId::loadCellValue), 4);
        VARNIX_FUZZY_COMPARE_D(middleOf(*run, ChannelId::loadCellValue), expected, 1e-6);
        // Load cells 0 and 1 measure roller 1 by default, "auto" adds magnitudes.
        VARNIX_FUZZY_COMPARE_D(middleOf(*run, ChannelId::rollerBrakesTorque), std::abs(expected), 1e-6);
    }

    // Roller numbers start at 1, and 0 assigns a cell to no roller. Direction 0 is auto, 1 is
    // forward and 2 is reverse. By default cells 0 and 1 go to roller 1, cells 2 and 3 to roller
    // 2, as magnitudes: 1, 2, 3, -4 give 1 + 2 = 3 and 3 + 4 = 7.
    void brakeTorque_data()
    {
        QTest::addColumn<QList<double>>("cells");
        QTest::addColumn<QList<int>>("rollers");    // -1: default
        QTest::addColumn<QList<int>>("directions"); // -1: default
        QTest::addColumn<double>("roller1");
        QTest::addColumn<double>("roller2");

        QTest::newRow("defaults") << QList<double>{1, 2, 3, -4} << QList<int>{-1, -1, -1, -1}
                                  << QList<int>{-1, -1, -1, -1} << 3.0 << 7.0;
        // Forward adds the signed value and reverse subtracts it: 50 - 50 = 0.
        QTest::newRow("forward and reverse cancel")
            << QList<double>{50, 50, 0, 0} << QList<int>{-1, -1, -1, -1} << QList<int>{1, 2, -1, -1} << 0.0 << 0.0;
        QTest::newRow("forward keeps the sign")
            << QList<double>{-30, 20, 0, 0} << QList<int>{-1, -1, -1, -1} << QList<int>{1, 1, -1, -1} << -10.0 << 0.0;
        // The same cells as in the row before, but summed as magnitudes: 30 + 20 = 50 instead of
        // -30 + 20 = -10.
        QTest::newRow("auto adds the magnitude")
            << QList<double>{-30, 20, 0, 0} << QList<int>{-1, -1, -1, -1} << QList<int>{0, 0, -1, -1} << 50.0 << 0.0;
        QTest::newRow("no roller") << QList<double>{40, 5, 0, 0} << QList<int>{0, -1, -1, -1}
                                   << QList<int>{-1, -1, -1, -1} << 5.0 << 0.0;
        // Cell 1 is reversed and the others stay on auto, so roller 2 gets 1 - 2 + 3 + 4 = 6 and
        // roller 1 is left without a cell.
        QTest::newRow("all on roller 2") << QList<double>{1, 2, 3, 4} << QList<int>{2, 2, 2, 2}
                                         << QList<int>{-1, 2, -1, -1} << 0.0 << 6.0;
        // The device has four rollers, so the 9 of the cell assigned to roller 7 enters no sum and
        // roller 1 gets only the 1 of cell 1.
        QTest::newRow("roller beyond the dyno")
            << QList<double>{9, 1, 0, 0} << QList<int>{7, -1, -1, -1} << QList<int>{-1, -1, -1, -1} << 1.0 << 0.0;
    }

    void brakeTorque()
    {
        QFETCH(QList<double>, cells);
        QFETCH(QList<int>, rollers);
        QFETCH(QList<int>, directions);
        QFETCH(double, roller1);
        QFETCH(double, roller2);
        RecalcTestSchema schema;
        RecalcRunSpec_t spec;
        loadCellFrameV2_t record;
        for (int c = 0; c < 4; ++c)
            record.data[c] = float(cells.at(c));
        spec.loadCellV2 = QList<loadCellFrameV2_t>(1000, record);
        spec.settings = unitCells();
        // A -1 writes no setting, so the row exercises what recalculation assumes for an absent
        // key.
        for (int c = 0; c < 4; ++c) {
            if (rollers.at(c) >= 0)
                spec.settings.append({"loadCell_" + QByteArray::number(c) + "_roller", rollers.at(c)});
            if (directions.at(c) >= 0)
                spec.settings.append({"loadCell_" + QByteArray::number(c) + "_direction", directions.at(c)});
        }
        auto run = recalculated(spec);
        QVERIFY(run);
        // Device code 1: four rollers.
        QCOMPARE(instanceCount(*run, ChannelId::rollerBrakesTorque), 4);
        // Roller and direction act on the torque sums only; the channels of the cells keep their
        // value and sign.
        for (int c = 0; c < 4; ++c)
            VARNIX_FUZZY_COMPARE_D(middleOf(*run, ChannelId::loadCellValue, c), cells.at(c), 1e-6);
        VARNIX_FUZZY_COMPARE_D(middleOf(*run, ChannelId::rollerBrakesTorque, 0), roller1, 1e-6);
        VARNIX_FUZZY_COMPARE_D(middleOf(*run, ChannelId::rollerBrakesTorque, 1), roller2, 1e-6);
        // No row assigns a cell to the fourth roller, yet its channel exists and holds exactly 0,
        // not NaN.
        QCOMPARE(middleOf(*run, ChannelId::rollerBrakesTorque, 3), 0.0);
    }

    void controllerFrames_data()
    {
        QTest::addColumn<int>("deviceCode");
        QTest::addColumn<QByteArray>("dataset");
        QTest::addColumn<int>("family");
        QTest::addColumn<int>("instances");
        QTest::addColumn<QList<double>>("values");

        // An output is stored as one byte and scaled by 1/255, so a byte of 128 reads as about
        // 0.502. The rows cut this list to the number of instances the device code yields.
        const QList<double> bytes = {1.0, 0.0, 128 / 255.0, 7 / 255.0, 1 / 255.0, 2 / 255.0};
        QTest::newRow("torque outputs, four load cells")
            << 1 << QByteArray("torqueController") << int(ChannelId::torqueControllerOutput) << 4 << bytes.mid(0, 4);
        QTest::newRow("torque outputs, two load cells")
            << 2 << QByteArray("torqueController") << int(ChannelId::torqueControllerOutput) << 2 << bytes.mid(0, 2);
        QTest::newRow("acceleration outputs, rollers")
            << 1 << QByteArray("accController") << int(ChannelId::accControllerOutput) << 4 << bytes.mid(0, 4);
        QTest::newRow("speed outputs, one roller")
            << 4 << QByteArray("speedController") << int(ChannelId::speedControllerOutput) << 1 << bytes.mid(0, 1);
        // Twelve analog inputs, six controllers: never more than a record holds.
        QTest::newRow("analog-in outputs")
            << 3 << QByteArray("ainController") << int(ChannelId::ainControllerOutput) << 6 << bytes;
        // These numbers are exact in a 32-bit float, so storing them adds no rounding that the
        // tolerance of 1e-12 would reject.
        const QList<double> floats = {1.5, -2.25, 100.0, 0.125, 7.0, 8.0};
        QTest::newRow("torque set points")
            << 1 << QByteArray("torqueControllerSP") << int(ChannelId::torqueControllerSP) << 4 << floats.mid(0, 4);
        QTest::newRow("speed set points")
            << 1 << QByteArray("speedControllerSP") << int(ChannelId::speedControllerSP) << 4 << floats.mid(0, 4);
        QTest::newRow("analog-in set points")
            << 3 << QByteArray("ainControllerSP") << int(ChannelId::ainControllerSP) << 6 << floats;
    }

    void controllerFrames()
    {
        QFETCH(int, deviceCode);
        QFETCH(QByteArray, dataset);
        QFETCH(int, family);
        QFETCH(int, instances);
        QFETCH(QList<double>, values);
        RecalcTestSchema schema;
        RecalcRunSpec_t spec;
        spec.deviceCode = deviceCode;
        // The lambda refers to the row's locals, so it may only be called while this function is
        // still running, as it is inside recalculated().
        spec.extra = [&](RunFileFixture& f) {
            const size_t size = RunFileFixture::frameRecordSize(dataset.constData());
            const bool floats = dataset.endsWith("SP");
            // Two seconds of records at the nominal rate of the dataset, plus one.
            const int count = 2 * int(RunFileFixture::nominalFrequency(dataset.constData())) + 1;
            QByteArray records(int(size) * count, '\0');
            // Slots beyond the expected values get fillers, 99.0 for floats and lround(0.5 * 255)
            // = 128 for bytes, so the record is filled to its full size whatever the number of
            // instances.
            for (int j = 0; j < count; ++j)
                for (int k = 0; k < int(floats ? size / 4 : size); ++k) {
                    if (floats) {
                        const float v = float(values.value(k, 99.0));
                        std::memcpy(records.data() + j * size + 4 * k, &v, 4);
                    } else {
                        // Rounding undoes the division by 255 in the expected values. A product
                        // that falls just under 7 would become 6 with a plain cast.
                        const quint8 v = quint8(std::lround(values.value(k, 0.5) * 255.0));
                        records[int(j * size) + k] = char(v);
                    }
                }
            f.writeFrames(dataset.constData(), records.constData(), hsize_t(count), 1,
                          RunFileFixture::nominalFrequency(dataset.constData()));
        };
        auto run = recalculated(spec);
        QVERIFY(run);
        QCOMPARE(instanceCount(*run, ChannelId(family)), instances);
        for (int k = 0; k < instances; ++k)
            VARNIX_FUZZY_COMPARE_D(middleOf(*run, ChannelId(family), k), values.at(k), 1e-12);
    }

    // With both datasets present the first layout wins here, the other way round from the load
    // cells.
    void pidDetails_data()
    {
        QTest::addColumn<bool>("withV1");
        QTest::addColumn<bool>("withV2");
        QTest::newRow("first layout") << true << false;
        QTest::newRow("second layout") << false << true;
        QTest::newRow("first layout preferred") << true << true;
        QTest::newRow("none") << false << false;
    }

    void pidDetails()
    {
        QFETCH(bool, withV1);
        QFETCH(bool, withV2);
        RecalcTestSchema schema;
        RecalcRunSpec_t spec;
        // The two frames hold different values, so a result tells which one was read. The leading
        // float is taken as it is, while the integers checked below are divided by 32767: 16383
        // becomes about 0.49998 and -32767 becomes -1.
        const pidDetailsFrame_t v1{0.75f, 100, 200, 300, 16383, 500, -32767};
        const pidDetailsFrameV2_t v2{-1.5f, 1, 2, 3, 4, 5, 6, 7, {0, 0}};
        spec.extra = [&](RunFileFixture& f) {
            if (withV1)
                f.writeFrames("pidDetails", QList<pidDetailsFrame_t>(1000, v1), 1, 500);
            if (withV2)
                f.writeFrames("pidDetailsV2", QList<pidDetailsFrameV2_t>(1000, v2), 1, 500);
        };
        auto run = recalculated(spec);
        QVERIFY(run);
        // Without a dataset the channel is absent rather than filled with NaN, so there is no
        // middle value to read.
        if (!withV1 && !withV2) {
            QVERIFY(!run->getVectorChannel(ChannelId::pidDetailsE, 0));
            return;
        }
        const double s = 32767.0;
        if (withV1) {
            VARNIX_FUZZY_COMPARE_D(middleOf(*run, ChannelId::pidDetailsE), 0.75, 1e-12);
            VARNIX_FUZZY_COMPARE_D(middleOf(*run, ChannelId::pidDetailsFF), 100 / s, 1e-12);
            VARNIX_FUZZY_COMPARE_D(middleOf(*run, ChannelId::pidDetailsI), 300 / s, 1e-12);
            VARNIX_FUZZY_COMPARE_D(middleOf(*run, ChannelId::pidDetailsDSlow), 16383 / s, 1e-12);
            VARNIX_FUZZY_COMPARE_D(middleOf(*run, ChannelId::pidDetailsOUT), -1.0, 1e-12);
            // The first layout brings no DFast channel, even when the same file also holds
            // second-layout frames that have this value.
            QVERIFY(!run->getVectorChannel(ChannelId::pidDetailsDFast, 0));
        } else {
            // In the second layout OUT stands before DFast in the record, hence 6 for OUT and 7
            // for DFast.
            VARNIX_FUZZY_COMPARE_D(middleOf(*run, ChannelId::pidDetailsE), -1.5, 1e-12);
            VARNIX_FUZZY_COMPARE_D(middleOf(*run, ChannelId::pidDetailsDSlow), 4 / s, 1e-12);
            VARNIX_FUZZY_COMPARE_D(middleOf(*run, ChannelId::pidDetailsDFast), 7 / s, 1e-12);
            VARNIX_FUZZY_COMPARE_D(middleOf(*run, ChannelId::pidDetailsOUT), 6 / s, 1e-12);
        }
    }
};

// The moc output is included after the class because Q_OBJECT is used in a source file, and the
// generated code needs the full class definition.
VARNIX_TEST_MAIN(TestRecalculationFrames)
#include "tst_recalc_frames.moc"
