/*
 * Checks which channels a recalculation makes from recorded OBD answers and how it spreads sparse
 * answers over the run's samples. Each row replaces the frames in the written file with two
 * answers per PID, recalculates at 2 Hz and compares the keys of the channels made. When there are
 * any, the first one's values are checked by hand-worked interpolation.
 */
#include "TestMain.h"
#include "RecalcRunWriter.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "channels/ChannelSetup.h"
#include "channels/Channels.h"
#include "channels/DeviceProfile.h"
#include "lib/MessageCapture.h"
#include "lib/Units.h"
#include "runs/RunData.h"
#include "runs/VectorChannel.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

// Instances of this family are numbered from 0 without gaps, which the loop collecting the keys
// relies on.
constexpr int ObdTestFamily = 98;

// Two answers per PID: value 1 at 0.5 s and 3 at 2.0 s.
QList<obdFrame_t> obdTestRecords(const QList<int>& pids)
{
    QList<obdFrame_t> records;
    // Answers are grouped by PID, so the times jump back from 2000 to 500 ms at each new PID.
    for (int pid : pids) {
        records.append(obdFrame_t{1.0, quint8(pid), 500});
        records.append(obdFrame_t{3.0, quint8(pid), 2000});
    }
    return records;
}

} // namespace

class TestRecalculationObd : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestUtil::TemporaryHome> m_home;
    QTemporaryDir m_dir;
    int m_counter = 0;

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

    void obdChannels_data()
    {
        QTest::addColumn<QList<int>>("pids");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<bool>("engineSpeed");

        // PIDs without an entry (32, 101, 255) make no channel; the others come in PID order.
        QTest::newRow("with engine speed")
            << QList<int>{101, 12, 32, 4, 255} << QStringList{"OBD_4_/", "OBD_12_ω"} << true;
        // PID 0 has no entry either, so only 165 makes a channel.
        QTest::newRow("without engine speed") << QList<int>{165, 0} << QStringList{"OBD_165_-"} << false;
        QTest::newRow("no entries") << QList<int>{64, 96} << QStringList{} << false;
    }

    void obdChannels()
    {
        QFETCH(QList<int>, pids);
        QFETCH(QStringList, keys);
        QFETCH(bool, engineSpeed);

        // One sample every 0.5 s puts sample 1 exactly on the first answer.
        MySettings::instance().setValue(QStringLiteral("UserSetting/spinBox_settings_resampleFrequency"), 2);
        RecalcTestSchema schema;
        RecalcRunSpec_t spec;
        spec.runLength = 2.5;
        const QList<obdFrame_t> records = obdTestRecords(pids);
        // Holds its own copy of the records, as the writer calls it later. The existing dataset
        // must go first, because HDF5 refuses a second link of the same name in a group.
        spec.extra = [records](RunFileFixture& f) {
            H5Ldelete(f.group("/frames"), "obd", H5P_DEFAULT);
            f.writeFrames("obd", records, 2, 0);
        };
        const QString path = m_dir.filePath(QStringLiteral("obd%1.h5").arg(++m_counter));
        auto run = RecalcRunWriter::writeAndLoad(path, spec);
        QVERIFY(run);
        MessageCapture boxes;
        QCOMPARE(run->recalculate(false), 0);

        QStringList made;
        for (int i = 0; run->getVectorChannel(ObdTestFamily, i); ++i)
            made.append(run->getVectorChannel(ObdTestFamily, i)->setup->key);
        QCOMPARE(made, keys);
        QCOMPARE(run->getObdEngineSpeedChannel() != nullptr, engineSpeed);
        // Without channels there is nothing left to inspect, and instance 0 would be null.
        if (keys.isEmpty())
            return;

        VectorChannel* first = run->getVectorChannel(ObdTestFamily, 0);
        if (engineSpeed) {
            VectorChannel* speed = run->getObdEngineSpeedChannel();
            // Instance 1, because PID 4 sorts ahead of PID 12 although it was recorded after it.
            QCOMPARE(speed, run->getVectorChannel(ObdTestFamily, 1));
            QCOMPARE(speed->setup->getDisplayName(), QStringLiteral("OBD 12 Engine speed"));
            QCOMPARE(int(speed->setup->unitType), int(QuantityRotationalSpeed));
        }
        // Linear interpolation between the answers, NaN before the first one.
        const QList<double>& v = first->getRawValues();
        QCOMPARE(v.size(), run->getSampleCount());
        // Guards the fixed indexes up to 3 below.
        QVERIFY(v.size() >= 4);
        QVERIFY(std::isnan(v.at(0)));
        QCOMPARE(v.at(1), 1.0);
        // Sample 2 lies at 1.0 s, a third of the way from 0.5 to 2.0 s: 1 + 2/3 = 5/3. Sample 3 at
        // 1.5 s is two thirds along: 7/3.
        QVERIFY(qAbs(v.at(2) - 5.0 / 3.0) < 1e-3);
        QVERIFY(qAbs(v.at(3) - 7.0 / 3.0) < 1e-3);
    }
};

VARNIX_TEST_MAIN(TestRecalculationObd)
#include "tst_recalc_obd.moc"
