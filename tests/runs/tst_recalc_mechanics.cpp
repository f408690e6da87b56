/*
 * Checks the roller channels of a recalculated run against formulas worked out in the test. Each
 * test creates a RecalcTestSchema, takes the writer's roller pull, appends settings to it and
 * passes it to recalculated(), which has it written, loaded and recalculated. Expected values are
 * then built from other channels of the same run, so a wrong input speed or brake torque would
 * move both sides and not show here. Units, settings, the device profile and the channels are
 * shared by the whole process: initTestCase() sets them up once, and init() puts two user settings
 * back before each test.
 */
#include "TestMain.h"
#include "RecalcRunWriter.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "channels/ChannelId.h"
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
#include <limits>
#include <memory>

namespace {

// Times inside the pull, away from the filters' edges.
const QList<double> mechTimes = {2.0, 10.0, 14.0, 18.0};

// Adds at the end without looking for an earlier entry of the same key, so the list keeps the
// order of the calls.
void mechSetting(RecalcRunSpec_t& spec, const QByteArray& key, const QVariant& value)
{
    spec.settings.append({key, value});
}

} // namespace

// The temporary home and directory are members, so they outlive each run that a test loads.
class TestRecalculationMechanics : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestUtil::TemporaryHome> m_home;
    QTemporaryDir m_dir;
    // Incremented before use, giving mech1.h5, mech2.h5 and so on: no two data rows write to the
    // same file.
    int m_counter = 0;

    // Null stands for a failed load, a non-zero result or a message raised during the pass, so
    // callers check the pointer before dereferencing it. QVERIFY would not compile here, because
    // it expands to a return without a value.
    std::unique_ptr<RunData> recalculated(const RecalcRunSpec_t& spec)
    {
        const QString path = m_dir.filePath(QStringLiteral("mech%1.h5").arg(++m_counter));
        auto run = RecalcRunWriter::writeAndLoad(path, spec);
        if (!run)
            return nullptr;
        // Created after the load, so it covers the recalculation alone.
        MessageCapture boxes;
        if (run->recalculate(false) != 0 || boxes.count() != 0)
            return nullptr;
        return run;
    }

private slots:
    void initTestCase()
    {
        // Has to stay ahead of the first MySettings::instance() call, so that the temporary home
        // is in place when the settings object is made.
        m_home = std::make_unique<TestUtil::TemporaryHome>();
        QVERIFY(m_dir.isValid());
        Units::init();
        MySettings::instance();
        deviceProfile.setDeviceCode(1);
        channels.initChannels();
    }

    // Qt Test calls this before every data row too, so a row never inherits a rate or correction
    // from the one before.
    void init()
    {
        MySettings::instance().setValue(QStringLiteral("UserSetting/spinBox_settings_resampleFrequency"), 200);
        MySettings::instance().setValue(QStringLiteral("UserSetting/comboBox_settings_powerCorrection"), 0);
    }

    // Received power and internal loss of roller 1 from its speed, acceleration and brake torque.
    void rollerPower_data()
    {
        QTest::addColumn<QList<double>>("model");
        QTest::addColumn<double>("loadFactor");
        QTest::addColumn<double>("inertia");

        QTest::newRow("no model") << QList<double>{} << 0.0 << 0.0;
        // Below three coefficients the whole model is dropped, so even the constant 50 must not
        // appear as a loss.
        QTest::newRow("two coefficients add nothing") << QList<double>{50.0, 3.0} << 0.0 << 0.0;
        QTest::newRow("three coefficients") << QList<double>{50.0, 2.0, 0.1} << 0.0 << 0.0;
        QTest::newRow("four coefficients") << QList<double>{50.0, 2.0, 0.1, 0.001} << 0.0 << 0.0;
        // Counting 7.0 and 9.0 would add terms in the fifth and sixth power of the speed, far
        // outside the tolerance.
        QTest::newRow("entries after the fifth ignored")
            << QList<double>{50.0, 2.0, 0.1, 0.001, 1e-5, 7.0, 9.0} << 0.0 << 0.0;
        QTest::newRow("load factor") << QList<double>{} << 0.1 << 0.0;
        QTest::newRow("inertia") << QList<double>{} << 0.0 << 2.5;
        QTest::newRow("all together") << QList<double>{50.0, 2.0, 0.1} << 0.05 << 2.5;
    }

    void rollerPower()
    {
        QFETCH(QList<double>, model);
        QFETCH(double, loadFactor);
        QFETCH(double, inertia);
        RecalcTestSchema schema;
        RecalcRunSpec_t spec = RecalcRunWriter::rollerPull();
        // Setting keys count rollers from 0, so roller_0 is the roller called 1 in the comments.
        mechSetting(spec, "roller_0_internalLossFromLoadFactor", loadFactor);
        mechSetting(spec, "inertia_0", inertia);
        for (int r = 0; r < 4; ++r)
            mechSetting(spec, "roller_" + QByteArray::number(r) + "_internalLossModel", QVariant::fromValue(model));
        auto run = recalculated(spec);
        QVERIFY(run);
        for (double t : mechTimes) {
            const double omega = RecalcRunWriter::rawValueAt(*run, ChannelId::freqInputRotationalSpeed, t);
            const double alpha = RecalcRunWriter::rawValueAt(*run, ChannelId::freqInputRotationalAcceleration, t);
            const double brake = RecalcRunWriter::rawValueAt(*run, ChannelId::rollerBrakesTorque, t);
            // The loss is a polynomial in the rotational speed with at most five terms. For {50,
            // 2, 0.1} at omega 10 it is 50 + 20 + 10 = 80; with fewer than three entries the loop
            // never starts and it stays 0.
            double loss = 0.0;
            for (int k = 0; k < qMin<qsizetype>(model.size(), 5) && model.size() >= 3; ++k)
                loss += model.at(k) * std::pow(omega, k);
            const double shaft = omega * (inertia * alpha + brake);
            // The load factor applies to the shaft power and the model's loss together. With shaft
            // 1000, loss 80 and factor 0.05 the power is 1080 * 1.05 = 1134, which leaves 134 as
            // internal loss.
            const double power = (shaft + loss) * (1.0 + loadFactor);
            QCOMPARE(RecalcRunWriter::rawValueAt(*run, ChannelId::rollerRotationalSpeed, t), omega);
            QCOMPARE(RecalcRunWriter::rawValueAt(*run, ChannelId::rollerRotationalAcceleration, t), alpha);
            // Surface speed is rotational speed times radius, here 0.25.
            VARNIX_FUZZY_COMPARE_D(RecalcRunWriter::rawValueAt(*run, ChannelId::rollerSpeed, t), 0.25 * omega, 1e-12);
            VARNIX_FUZZY_COMPARE_D(RecalcRunWriter::rawValueAt(*run, ChannelId::rollerInertialTorque, t),
                                   inertia * alpha, 1e-12);
            VARNIX_FUZZY_COMPARE_D(RecalcRunWriter::rawValueAt(*run, ChannelId::rollerPower, t), power, 1e-9);
            // Against an expected 0.0 QCOMPARE accepts nothing but zero. In the other branch the
            // expected value is a difference of two close numbers and loses digits, so its
            // tolerance is wider than the power's.
            if (power - shaft == 0.0)
                QCOMPARE(RecalcRunWriter::rawValueAt(*run, ChannelId::rollerInternalLoss, t), 0.0);
            else
                VARNIX_FUZZY_COMPARE_D(RecalcRunWriter::rawValueAt(*run, ChannelId::rollerInternalLoss, t),
                                       power - shaft, 1e-6);
        }
        // Every roller of the profile has its channels, on the brake torque's length.
        for (ChannelId id : {ChannelId::rollerRotationalSpeed, ChannelId::rollerSpeed, ChannelId::rollerPower,
                             ChannelId::rollerInternalLoss, ChannelId::rollerSlip, ChannelId::rollerSlipLoss})
            for (int r = 0; r < 4; ++r)
                QCOMPARE(RecalcRunWriter::rawValues(*run, id, r).size(),
                         RecalcRunWriter::rawValues(*run, ChannelId::rollerBrakesTorque, r).size());
    }

    // Road speed on a hub dyno comes from the project's wheel, not the roller diameter.
    void hubDyno()
    {
        RecalcTestSchema schema;
        RecalcRunSpec_t spec = RecalcRunWriter::rollerPull();
        mechSetting(spec, "dynoType", 2);
        // The diameter goes into the project's fields, not the dyno settings. Half of 0.6 gives
        // the factor 0.3 below, which the 0.25 of the roller itself could not satisfy.
        spec.projectFields.append({"wheelDiameter", 0.6});
        auto run = recalculated(spec);
        QVERIFY(run);
        for (double t : mechTimes)
            VARNIX_FUZZY_COMPARE_D(RecalcRunWriter::rawValueAt(*run, ChannelId::rollerSpeed, t),
                                   0.3 * RecalcRunWriter::rawValueAt(*run, ChannelId::rollerRotationalSpeed, t), 1e-12);
    }

    // A roller without a speed source: zeros as long as its brake torque.
    void noSpeedSource_data()
    {
        // Each row changes one setting of an otherwise working pull, so the zeros can only come
        // from that setting.
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<int>("value");
        QTest::newRow("frequency input disabled") << QByteArray("freqInput_0_enabled") << 0;
        QTest::newRow("unknown source") << QByteArray("roller_0_speedSource") << 7;
        QTest::newRow("vehicle parameter absent") << QByteArray("roller_0_speedSource") << 2;
    }

    void noSpeedSource()
    {
        QFETCH(QByteArray, key);
        QFETCH(int, value);
        RecalcTestSchema schema;
        RecalcRunSpec_t spec = RecalcRunWriter::rollerPull();
        mechSetting(spec, key, value);
        auto run = recalculated(spec);
        QVERIFY(run);
        const qsizetype n = RecalcRunWriter::rawValues(*run, ChannelId::rollerBrakesTorque).size();
        // With empty lists the size and count comparisons below would hold without showing
        // anything.
        QVERIFY(n > 0);
        for (ChannelId id : {ChannelId::rollerRotationalSpeed, ChannelId::rollerRotationalAcceleration,
                             ChannelId::rollerSpeed, ChannelId::rollerPower, ChannelId::rollerInertialTorque,
                             ChannelId::rollerInternalLoss, ChannelId::rollerSlip, ChannelId::rollerSlipLoss}) {
            const QList<double>& v = RecalcRunWriter::rawValues(*run, id);
            QCOMPARE(v.size(), n);
            // NaN equals nothing, so a single unknown sample makes the count fall short of n.
            QCOMPARE(v.count(0.0), n);
        }
    }

    // Roller 1 rides on the engine input's speed as its support roller: the slip
    // per sample from the two road speeds, the slip loss by the signs of slip and power.
    void slip()
    {
        RecalcTestSchema schema;
        RecalcRunSpec_t spec = RecalcRunWriter::rollerPull();
        mechSetting(spec, "roller_1_speedSource", 1);
        mechSetting(spec, "roller_1_diameter", 0.1);
        // Support rollers are numbered from 1 while the keys count from 0: the value 2 means
        // roller_1, and the 3 on the next line makes roller_2 its own support.
        mechSetting(spec, "roller_0_supportRoller", 2);
        mechSetting(spec, "roller_2_supportRoller", 3);
        mechSetting(spec, "lossFromSlipFactor", 0.5);
        auto run = recalculated(spec);
        QVERIFY(run);
        const QList<double>& v0 = RecalcRunWriter::rawValues(*run, ChannelId::rollerSpeed, 0);
        const QList<double>& v1 = RecalcRunWriter::rawValues(*run, ChannelId::rollerSpeed, 1);
        const QList<double>& p0 = RecalcRunWriter::rawValues(*run, ChannelId::rollerPower, 0);
        const QList<double>& slip = RecalcRunWriter::rawValues(*run, ChannelId::rollerSlip, 0);
        const QList<double>& slipLoss = RecalcRunWriter::rawValues(*run, ChannelId::rollerSlipLoss, 0);
        QCOMPARE(slip.size(), p0.size());
        int positive = 0;
        // Samples every 37th value and leaves out both ends of the run.
        for (qsizetype j = 1; j + 1 < slip.size(); j += 37) {
            const double d = v1.at(j) - v0.at(j);
            // Above a speed of 1.0 slip is relative, below it the plain difference, which avoids
            // dividing by almost nothing. Speeds 20 and 21 give 0.05; 0.5 and 0.8 give 0.3. A NaN
            // speed fails the comparison and reaches the result through d.
            const double expected = v0.at(j) > 1.0 ? d / v0.at(j) : d;
            if (std::isnan(expected)) {
                QVERIFY(std::isnan(slip.at(j)));
                continue;
            }
            VARNIX_FUZZY_COMPARE_D(slip.at(j), expected, 1e-12);
            // Loss arises only where slip and power have the same sign, and it takes that sign.
            // Slip 0.05 at power 1000 gives 25, slip -0.05 at -1000 gives -25, and mixed signs
            // give 0.
            double loss = 0.0;
            if (p0.at(j) > 0 && expected > 0)
                loss = expected * p0.at(j) * 0.5;
            else if (p0.at(j) < 0 && expected < 0)
                loss = 0.5 * expected * -p0.at(j);
            positive += loss > 0;
            if (loss == 0.0)
                QCOMPARE(slipLoss.at(j), 0.0);
            else
                VARNIX_FUZZY_COMPARE_D(slipLoss.at(j), loss, 1e-9);
        }
        // Makes sure the loss formula was exercised, since a pull without positive slip under
        // power would pass on zeros alone.
        QVERIFY(positive > 0);
        // Roller 2 is its own support roller, roller 1 has none: no slip.
        for (int r : {1, 2})
            QCOMPARE(RecalcRunWriter::rawValues(*run, ChannelId::rollerSlip, r).count(0.0),
                     RecalcRunWriter::rawValues(*run, ChannelId::rollerSlip, r).size());
    }

    // Old files: roller 2's inertia is instance 3, its diameter instance 2.
    void oldRollerNumbering()
    {
        RecalcTestSchema schema;
        RecalcRunSpec_t spec = RecalcRunWriter::rollerPull();
        // Roller 2 on the engine input, so it has a speed whatever the input numbering.
        mechSetting(spec, "roller_2_speedSource", 1);
        mechSetting(spec, "roller_2_diameter", 0.2);
        // A decoy: if instance 2 were used for this roller, the inertial torque would come out 25
        // times too large.
        mechSetting(spec, "inertia_2", 100.0);
        mechSetting(spec, "inertia_3", 4.0);
        // This version is what makes the run count as old; the numbering is confirmed below before
        // any value is compared.
        spec.softwareVersion = "4.8.9";
        auto run = recalculated(spec);
        QVERIFY(run);
        QVERIFY(run->isOldRollerNumbering());
        for (double t : mechTimes) {
            const double omega = RecalcRunWriter::rawValueAt(*run, ChannelId::freqInputEngineSpeedRotationalSpeed, t);
            const double alpha
                = RecalcRunWriter::rawValueAt(*run, ChannelId::freqInputEngineSpeedRotationalAcceleration, t, 0);
            // The radius is half of the 0.2 set above, so the diameter is still looked up under
            // the roller's own index while the inertia is not.
            VARNIX_FUZZY_COMPARE_D(RecalcRunWriter::rawValueAt(*run, ChannelId::rollerSpeed, t, 2), 0.1 * omega, 1e-12);
            VARNIX_FUZZY_COMPARE_D(RecalcRunWriter::rawValueAt(*run, ChannelId::rollerInertialTorque, t, 2),
                                   4.0 * alpha, 1e-12);
        }
    }
};

// The class has Q_OBJECT in a source file, so its generated moc code must be included after it.
VARNIX_TEST_MAIN(TestRecalculationMechanics)
#include "tst_recalc_mechanics.moc"
