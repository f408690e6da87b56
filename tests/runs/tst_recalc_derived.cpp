/*
 * Checks the channels computed on the way from road speed and roller power to engine speed, power
 * and torque, along with the loss-model calculator and the automatic display range. A test starts
 * from a synthetic roller pull, appends settings, has the file written and loaded, and
 * recalculates. Most expected values are then worked out again from other channels of the same
 * run. loaded() stops before the pass, for tests that install a hook or expect message boxes,
 * while recalculated() also runs it and demands silence. User settings and the calculator hook are
 * global, so init() restores them before each test.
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
#include "runs/recalculation/EngineSpeedAndDerived.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// Seconds into the pull, spread over its length and clear of both ends, where the filters leave
// NaN samples.
const QList<double> derivedTimes = {2.0, 6.0, 10.0, 14.0, 18.0};

// Appends without looking for an earlier entry with the same key. Where a key has to be absent,
// its entry must be taken out of spec.settings, as lossModelCalculator() does.
void derivedSetting(RecalcRunSpec_t& spec, const QByteArray& key, const QVariant& value)
{
    spec.settings.append({key, value});
}

// Writes into the one global settings object, so a value outlives the test that set it. A test
// that changes a further setting here needs a matching line in init().
void derivedUserSetting(const QString& name, const QVariant& value)
{
    MySettings::instance().setValue(QStringLiteral("UserSetting/") + name, value);
}

// The loss-model calculator as the tools subsystem installs it, recording its calls.
struct LossModelCalls_t
{
    // The acceptance flag of each call in order. Comparing the whole list with the expected one
    // also checks the number of calls.
    QList<bool> automatic;
    // What isRecalculating() answered during each call, to prove that the calculator runs inside
    // the pass.
    QList<bool> recalculating;
    QList<double> store;
};

} // namespace

// Qt Test calls initTestCase() once, then init() and cleanup() around each test function and each
// of its data rows. The members last for the whole series, so the file counter keeps rising across
// rows.
class TestRecalculationDerived : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestUtil::TemporaryHome> m_home;
    QTemporaryDir m_dir;
    int m_counter = 0;

    // Writes and loads a run without recalculating it; null when that fails. The number in the
    // file name keeps the runs of different tests and rows apart.
    std::unique_ptr<RunData> loaded(const RecalcRunSpec_t& spec)
    {
        const QString path = m_dir.filePath(QStringLiteral("derived%1.h5").arg(++m_counter));
        auto run = RecalcRunWriter::writeAndLoad(path, spec);
        if (!run)
            return nullptr;
        return run;
    }

    // Gives null when loading fails, when the pass returns anything but 0, or when it shows a
    // message box. A test that expects a box has to use loaded() and capture the messages itself.
    std::unique_ptr<RunData> recalculated(const RecalcRunSpec_t& spec)
    {
        auto run = loaded(spec);
        // Created after loading, so only messages from the pass itself are counted.
        MessageCapture boxes;
        if (!run || run->recalculate(false) != 0 || boxes.count() != 0)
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

    // Sets each user setting that a test here may change, so that neither the order of the tests
    // nor an early return from a failed one affects the next.
    void init()
    {
        // At 200 Hz a sample index divided by 200 is the time in seconds, which the peak check in
        // fullLoadPull() uses.
        derivedUserSetting(QStringLiteral("spinBox_settings_resampleFrequency"), 200);
        derivedUserSetting(QStringLiteral("comboBox_settings_powerCorrection"), 0);
        derivedUserSetting(QStringLiteral("comboBox_settings_defaultDisplayRangeSelectionMode"), 0);
        derivedUserSetting(QStringLiteral("checkBox_calculateLossModelOnRunLoad"), 2);
        derivedUserSetting(QStringLiteral("checkBox_automaticallyAcceptLossModel"), 2);
        Recalculation::lossModelCalculatorHook().reset();
    }

    // The hook set in lossModelCalculator() refers to local variables of that test, so it must be
    // gone once the test returns. Qt Test calls this after a failed check too.
    void cleanup() { Recalculation::lossModelCalculatorHook().reset(); }

    // The full-load pull: road speed, power on wheels, engine speed, power and
    // torque as written, a power curve with its peak at 70 % of the run, and
    // corrected power following the correction standard.
    void fullLoadPull()
    {
        // Declared before the run, so the schema exists while the file is written and loaded, and
        // is destroyed after the run.
        RecalcTestSchema schema;
        auto run = recalculated(RecalcRunWriter::rollerPull());
        QVERIFY(run);
        // Comparisons with the written pull get wide tolerances, because the values have passed
        // through sampling, filtering and resampling. Comparisons between channels of one run get
        // 1e-12, because they repeat a formula on the same samples.
        for (double t : derivedTimes) {
            const RecalcRunWriter::PullPoint_t p = RecalcRunWriter::rollerPullAt(t);
            VARNIX_FUZZY_COMPARE_D(RecalcRunWriter::rawValueAt(*run, ChannelId::dynoSpeed, t), p.roadSpeed, 2e-3);
            VARNIX_FUZZY_COMPARE_D(RecalcRunWriter::rawValueAt(*run, ChannelId::dynoOnWheelsPower, t), p.wheelPower,
                                   1e-2);
            VARNIX_FUZZY_COMPARE_D(RecalcRunWriter::rawValueAt(*run, ChannelId::engineSpeed, t), p.engineSpeed, 2e-3);
            const double power = RecalcRunWriter::rawValueAt(*run, ChannelId::enginePower, t);
            const double omega = RecalcRunWriter::rawValueAt(*run, ChannelId::engineSpeed, t);
            // No losses, inertia or slip in this run: engine power is the wheel power.
            VARNIX_FUZZY_COMPARE_D(power, RecalcRunWriter::rawValueAt(*run, ChannelId::dynoOnWheelsPower, t), 1e-12);
            VARNIX_FUZZY_COMPARE_D(RecalcRunWriter::rawValueAt(*run, ChannelId::engineTorque, t), power / omega, 1e-12);
            // The channel holds the deviation from 1, not the whole factor: a value of 0.02 means
            // 1.02 times the power.
            const double c = RecalcRunWriter::rawValueAt(*run, ChannelId::ambientCorrectionFactor, t);
            VARNIX_FUZZY_COMPARE_D(RecalcRunWriter::rawValueAt(*run, ChannelId::engineCorrectedPower, t),
                                   (1.0 + c) * power, 1e-12);
            VARNIX_FUZZY_COMPARE_D(RecalcRunWriter::rawValueAt(*run, ChannelId::engineCorrectedTorque, t),
                                   (1.0 + c) * power / omega, 1e-12);
            // Dividing by 0.25 turns road speed into the angular speed of the roller: 20 m/s gives
            // 80 rad/s.
            VARNIX_FUZZY_COMPARE_D(RecalcRunWriter::rawValueAt(*run, ChannelId::engineRollerSpeedRatio, t),
                                   p.engineSpeed / (p.roadSpeed / 0.25), 5e-3);
        }
        // Rise to one peak, then a fall.
        const QList<double>& wheel = RecalcRunWriter::rawValues(*run, ChannelId::dynoOnWheelsPower);
        // The filters' edge samples are NaN.
        qsizetype peak = -1;
        // NaN samples must be skipped: once chosen as the peak, a NaN would stay, since no value
        // compares greater than it.
        for (qsizetype i = 0; i < wheel.size(); ++i)
            if (!std::isnan(wheel.at(i)) && (peak < 0 || wheel.at(i) > wheel.at(peak)))
                peak = i;
        QVERIFY(peak >= 0);
        // The peak must lie between 13.5 s and 14.5 s, that is between samples 2700 and 2900.
        QVERIFY2(std::abs(peak / 200.0 - 14.0) < 0.5, qPrintable(QString::number(peak / 200.0)));
        // A flat or steadily rising curve could also have its maximum near 14 s by chance of
        // rounding, so the power must be clearly lower on both sides: under 80 % of the peak at 4
        // s and under 95 % at 19.5 s.
        QVERIFY(RecalcRunWriter::rawValueAt(*run, ChannelId::dynoOnWheelsPower, 4.0) < 0.8 * wheel.at(peak));
        QVERIFY(RecalcRunWriter::rawValueAt(*run, ChannelId::dynoOnWheelsPower, 19.5) < 0.95 * wheel.at(peak));
        QCOMPARE(run->getRunInfo(RunField_engineSpeedSource).toInt(), 1);
        // The keys the ANALYZE tab and the reports look the results up by.
        const QList<QPair<ChannelId, QString>> keys
            = {{ChannelId::dynoOnWheelsPower, QStringLiteral("dyno_onWheelsPower_P")},
               {ChannelId::enginePower, QStringLiteral("engine_power_P")},
               {ChannelId::engineCorrectedPower, QStringLiteral("engine_correctedPower_P")},
               {ChannelId::engineTorque, QString::fromUtf8("engine_torque_\u03c4")},
               {ChannelId::dynoSpeed, QStringLiteral("dyno_speed_v")},
               {ChannelId::engineSpeed, QString::fromUtf8("engine_speed_\u03c9")}};
        for (const auto& k : keys)
            QCOMPARE(run->getVectorChannel(k.first, 0)->setup->key, k.second);

        // Another standard, another corrected power; the uncorrected power stays.
        const double corrected0 = RecalcRunWriter::rawValueAt(*run, ChannelId::engineCorrectedPower, 14.0);
        // Taken as plain numbers before the second pass, which works on the same run object and
        // recomputes its channels.
        const double power0 = RecalcRunWriter::rawValueAt(*run, ChannelId::enginePower, 14.0);
        derivedUserSetting(QStringLiteral("comboBox_settings_powerCorrection"), 1);
        QCOMPARE(run->recalculate(false), 0);
        const double corrected1 = RecalcRunWriter::rawValueAt(*run, ChannelId::engineCorrectedPower, 14.0);
        // Requires a change of more than 0.1 %, so rounding differences between two passes cannot
        // satisfy the check.
        QVERIFY(std::abs(corrected1 - corrected0) > 1e-3 * corrected0);
        QCOMPARE(RecalcRunWriter::rawValueAt(*run, ChannelId::enginePower, 14.0), power0);
    }

    // Engine speed from the rollers with the ratio and the estimated slip.
    void calculatedEngineSpeed()
    {
        RecalcTestSchema schema;
        RecalcRunSpec_t spec = RecalcRunWriter::rollerPull();
        // Source 0 derives engine speed from the roller speed; the ratio and the slip coefficient
        // below only matter to the speed because of it.
        derivedSetting(spec, "engineSpeedSource", 0);
        derivedSetting(spec, "engineSpeedRatio", 3.0);
        derivedSetting(spec, "slipEstimationCoefficient", 0.5);
        derivedSetting(spec, "lossFromSlipFactor", 0.2);
        spec.projectFields = {{"mass", 1500.0}, {"driveWheels", 0}};
        auto run = recalculated(spec);
        QVERIFY(run);
        QCOMPARE(run->getRunInfo(RunField_engineSpeedSource).toInt(), 0);
        QCOMPARE(run->getRunInfo(RunField_engineSpeedRatio).toDouble(), 3.0);
        // With driveWheels 0, half of the mass of 1500 counts as load on the driven wheels: 750 *
        // 9.81 = 7357.5 N. The coefficient 0.5 then gives about 6.80e-5 slip per newton, so 3000 N
        // mean a slip of about 0.204.
        const double slipPerForce = 0.5 / (750.0 * 9.81);
        for (double t : derivedTimes) {
            const double v = RecalcRunWriter::rawValueAt(*run, ChannelId::dynoSpeed, t);
            const double wheel = RecalcRunWriter::rawValueAt(*run, ChannelId::dynoOnWheelsPower, t);
            // The slip divides by a speed of at least 1, which keeps it bounded near standstill.
            // The tractive force below is compared with the plain quotient.
            const double sigma = wheel / qMax(v, 1.0) * slipPerForce;
            VARNIX_FUZZY_COMPARE_D(RecalcRunWriter::rawValueAt(*run, ChannelId::dynoTractiveForce, t), wheel / v,
                                   1e-12);
            VARNIX_FUZZY_COMPARE_D(RecalcRunWriter::rawValueAt(*run, ChannelId::dynoEstimatedSlip, t), sigma, 1e-12);
            VARNIX_FUZZY_COMPARE_D(RecalcRunWriter::rawValueAt(*run, ChannelId::dynoEstimatedSlipLoss, t),
                                   sigma * wheel * 0.2, 1e-12);
            // Slip makes the engine turn faster than the roller alone suggests. At 20 m/s with a
            // slip of 0.204 this is 3 * 1.204 * 80, about 289 rad/s.
            VARNIX_FUZZY_COMPARE_D(RecalcRunWriter::rawValueAt(*run, ChannelId::engineSpeed, t),
                                   3.0 * (1.0 + sigma) * v / 0.25, 1e-12);
            // The slip loss counts into the engine power.
            VARNIX_FUZZY_COMPARE_D(RecalcRunWriter::rawValueAt(*run, ChannelId::enginePower, t),
                                   wheel + sigma * wheel * 0.2, 1e-12);
        }
    }

    // Losses, inertias and load factors on the way from the wheels to the engine.
    void enginePowerTerms()
    {
        RecalcTestSchema schema;
        RecalcRunSpec_t spec = RecalcRunWriter::rollerPull();
        const QList<double> internal = {10.0, 5.0, 0.5};
        const QList<double> loss = {0.0, 20.0, 1.0, 0.01};
        // Only setup 1 gets non-zero values in the loop below, so reading another setup than the
        // active one would lose the internal loss, its load share and the additional inertia.
        derivedSetting(spec, "activeSetup", 1);
        for (int s = 0; s < 5; ++s) {
            const QByteArray p = "setup_" + QByteArray::number(s) + "_";
            derivedSetting(spec, p + "internalLossModel", QVariant::fromValue(s == 1 ? internal : QList<double>{}));
            derivedSetting(spec, p + "internalLossFromLoadFactor", s == 1 ? 0.02 : 0.0);
            derivedSetting(spec, p + "additionalInertia", s == 1 ? 3.0 : 0.0);
        }
        derivedSetting(spec, "lossModel", QVariant::fromValue(loss));
        derivedSetting(spec, "lossFromLoadFactor", 0.03);
        spec.projectFields = {{"drivetrainInertia", 1.5}, {"engineInertia", 0.2}, {"lossFromLoadFactor", 0.04}};
        auto run = recalculated(spec);
        QVERIFY(run);
        for (double t : derivedTimes) {
            const double v = RecalcRunWriter::rawValueAt(*run, ChannelId::dynoSpeed, t);
            const double a = RecalcRunWriter::rawValueAt(*run, ChannelId::dynoAcceleration, t);
            const double omegaEq = v / 0.25;
            const double alphaEq = a / 0.25;
            const double roller = RecalcRunWriter::rawValueAt(*run, ChannelId::rollerPower, t);
            // Coefficients are in ascending powers of speed: at 20 m/s this is 10 + 100 + 200 =
            // 310 W.
            const double internalLoss = 10.0 + 5.0 * v + 0.5 * v * v;
            const double additional = 3.0 * alphaEq * omegaEq;
            // The internal load factor applies to the sum of roller power, internal loss and
            // inertia power. With 40000 W at the roller, 310 W loss and 1920 W inertia power the
            // sum is 42230 W, and 2 % more gives 43074.6 W on the wheels.
            const double beforeLoad = internalLoss + additional + roller;
            const double wheel = 1.02 * beforeLoad;
            VARNIX_FUZZY_COMPARE_D(RecalcRunWriter::rawValueAt(*run, ChannelId::dynoLossPowerFromSpeedInternal, t),
                                   internalLoss, 1e-12);
            VARNIX_FUZZY_COMPARE_D(RecalcRunWriter::rawValueAt(*run, ChannelId::dynoAdditionalInertiaPower, t),
                                   additional, 1e-9);
            VARNIX_FUZZY_COMPARE_D(RecalcRunWriter::rawValueAt(*run, ChannelId::dynoLossPowerFromLoadInternal, t),
                                   0.02 * beforeLoad, 1e-9);
            VARNIX_FUZZY_COMPARE_D(RecalcRunWriter::rawValueAt(*run, ChannelId::dynoOnWheelsPower, t), wheel, 1e-12);
            // Inertia times angular acceleration times angular speed, both seen at the roller: 1.5
            // * 8 * 80 = 960 W for 2 m/s² at 20 m/s.
            const double drivetrain = alphaEq * 1.5 * omegaEq;
            VARNIX_FUZZY_COMPARE_D(RecalcRunWriter::rawValueAt(*run, ChannelId::drivetrainInertialPower, t), drivetrain,
                                   1e-9);
            const double omegaE = RecalcRunWriter::rawValueAt(*run, ChannelId::engineSpeed, t);
            const double alphaE = RecalcRunWriter::rawValueAt(*run, ChannelId::engineRotationalAcceleration, t);
            const double engineInertial = 0.2 * alphaE * omegaE;
            VARNIX_FUZZY_COMPARE_D(RecalcRunWriter::rawValueAt(*run, ChannelId::engineInertialTorque, t), 0.2 * alphaE,
                                   1e-12);
            VARNIX_FUZZY_COMPARE_D(RecalcRunWriter::rawValueAt(*run, ChannelId::engineInertialPower, t), engineInertial,
                                   1e-12);
            // The constant term of the model is 0; at 20 m/s the rest is 400 + 400 + 80 = 880 W.
            const double speedLoss = 20.0 * v + v * v + 0.01 * v * v * v;
            VARNIX_FUZZY_COMPARE_D(RecalcRunWriter::rawValueAt(*run, ChannelId::dynoLossPowerFromSpeed, t), speedLoss,
                                   1e-12);
            // The order of the factors matters. The dyno setting's 3 % covers speed loss and wheel
            // power, the project's 4 % also covers the drivetrain inertia, and the engine inertia
            // is added last without a factor. With the numbers above: (960 + (880 + 43074.6) *
            // 1.03) * 1.04 is about 48082.6 W before engine inertia.
            const double engine = engineInertial + (drivetrain + (speedLoss + wheel) * 1.03) * 1.04;
            VARNIX_FUZZY_COMPARE_D(RecalcRunWriter::rawValueAt(*run, ChannelId::enginePower, t), engine, 1e-12);
            VARNIX_FUZZY_COMPARE_D(RecalcRunWriter::rawValueAt(*run, ChannelId::dynoLossPower, t), engine - wheel,
                                   1e-9);
            // The loss from load is what remains after all other terms, about 3168 W in that
            // example. It is a small difference of large numbers, so rounding weighs more and the
            // tolerance is wider.
            VARNIX_FUZZY_COMPARE_D(RecalcRunWriter::rawValueAt(*run, ChannelId::dynoLossPowerFromLoad, t),
                                   engine - wheel - drivetrain - speedLoss - engineInertial, 1e-6);
        }
    }

    // Sources without data: a box and the end of the pass, or NaN and a quiet pass.
    void engineSpeedSources_data()
    {
        // A filled box text means the pass must stop with that message; an empty one means it must
        // finish quietly with NaN as engine speed.
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("canChannel");
        QTest::addColumn<bool>("engineInputEnabled");
        QTest::addColumn<QString>("box");

        QTest::newRow("OBD without data") << 2 << QString() << true << QStringLiteral("No OBD data for Engine Speed");
        // This row and the next expect the same text: the prefix C_ is added to a bare name and
        // not doubled on one that has it.
        QTest::newRow("CAN bare name") << 3 << QStringLiteral("rpm") << true
                                       << QStringLiteral("No Engine Speed data in CAN channel: C_rpm");
        QTest::newRow("CAN prefixed") << 3 << QStringLiteral("C_rpm") << true
                                      << QStringLiteral("No Engine Speed data in CAN channel: C_rpm");
        // Source 1 takes the speed from frequency input 2, which the test switches off for this
        // row.
        QTest::newRow("input disabled") << 1 << QString() << false << QString();
        QTest::newRow("vehicle parameter absent") << 4 << QString() << true << QString();
        QTest::newRow("unknown source") << 9 << QString() << true << QString();
    }

    void engineSpeedSources()
    {
        QFETCH(int, source);
        QFETCH(QString, canChannel);
        QFETCH(bool, engineInputEnabled);
        QFETCH(QString, box);
        RecalcTestSchema schema;
        RecalcRunSpec_t spec = RecalcRunWriter::rollerPull();
        derivedSetting(spec, "engineSpeedSource", source);
        derivedSetting(spec, "engineSpeedCANChannel", canChannel);
        if (!engineInputEnabled)
            derivedSetting(spec, "freqInput_2_enabled", 0);
        // Not recalculated(), which would turn the expected box or the -1 into a null pointer.
        auto run = loaded(spec);
        QVERIFY(run);
        MessageCapture boxes;
        const int result = run->recalculate(false);
        // Checked before the two outcomes part, since the source has to be recorded in the run
        // info even when the pass stops early.
        QCOMPARE(run->getRunInfo(RunField_engineSpeedSource).toInt(), source);
        if (!box.isEmpty()) {
            QCOMPARE(result, -1);
            QVERIFY(boxes.count() >= 1);
            // Only the first message is compared; further boxes are allowed. The wheel power
            // checked next is computed before the engine speed, so it survives the stop.
            QCOMPARE(boxes.messages().first().text, box);
            // The channels made so far stay.
            QVERIFY(!RecalcRunWriter::rawValues(*run, ChannelId::dynoOnWheelsPower).isEmpty());
            return;
        }
        QCOMPARE(result, 0);
        QCOMPARE(boxes.count(), 0);
        const QList<double>& omega = RecalcRunWriter::rawValues(*run, ChannelId::engineSpeed);
        // The size check gives the next line its weight, because all_of is true for an empty list
        // as well.
        QCOMPARE(omega.size(), RecalcRunWriter::rawValues(*run, ChannelId::dynoSpeed).size());
        QVERIFY(std::all_of(omega.begin(), omega.end(), [](double x) { return std::isnan(x); }));
        // No speed, no torque: zeros, not NaN.
        const QList<double>& torque = RecalcRunWriter::rawValues(*run, ChannelId::engineTorque);
        // NaN never equals 0.0, so a single NaN in the torque would make the count fall short of
        // the size.
        QCOMPARE(torque.count(0.0), torque.size());
    }

    // The loss-model calculator: asked on request (no automatic acceptance), or
    // on load when the run has no model, with the SETTINGS flags; always inside the pass.
    void lossModelCalculator_data()
    {
        // calls lists the acceptance flag expected for each call of the calculator; an empty list
        // means it must not be called.
        QTest::addColumn<bool>("request");
        QTest::addColumn<bool>("hasModel");
        QTest::addColumn<int>("onLoad");
        QTest::addColumn<int>("automatic");
        QTest::addColumn<QList<bool>>("calls");

        // A request goes through although loading would not trigger it and the run has a model,
        // and it passes false although automatic acceptance is switched on.
        QTest::newRow("requested") << true << true << 0 << 2 << QList<bool>{false};
        QTest::newRow("on load, automatic") << false << false << 2 << 2 << QList<bool>{true};
        // The settings hold 2 for checked and 0 for unchecked, so automatic = 0 must reach the
        // calculator as false.
        QTest::newRow("on load, with dialog") << false << false << 2 << 0 << QList<bool>{false};
        QTest::newRow("on load switched off") << false << false << 0 << 2 << QList<bool>{};
        QTest::newRow("run has a model") << false << true << 2 << 2 << QList<bool>{};
    }

    void lossModelCalculator()
    {
        QFETCH(bool, request);
        QFETCH(bool, hasModel);
        QFETCH(int, onLoad);
        QFETCH(int, automatic);
        QFETCH(QList<bool>, calls);
        RecalcTestSchema schema;
        RecalcRunSpec_t spec = RecalcRunWriter::rollerPull(4.0);
        // Takes out a model already among the pull's settings, so that rows without hasModel
        // really start with none.
        spec.settings.removeIf([](const QPair<QByteArray, QVariant>& s) { return s.first == "lossModel"; });
        if (hasModel)
            derivedSetting(spec, "lossModel", QVariant::fromValue(QList<double>{0.0, 1.0, 0.0}));
        derivedUserSetting(QStringLiteral("checkBox_calculateLossModelOnRunLoad"), onLoad);
        derivedUserSetting(QStringLiteral("checkBox_automaticallyAcceptLossModel"), automatic);
        auto run = loaded(spec);
        QVERIFY(run);
        LossModelCalls_t seen;
        const QList<double> fitted = {0.0, 100.0, 0.0};
        // Stands in for the calculator and stores a model in the run during the pass. It captures
        // seen and fitted by reference, so both must outlive recalculate().
        Recalculation::lossModelCalculatorHook().set([&](RunData& r, bool automaticallyAccept) {
            seen.automatic << automaticallyAccept;
            seen.recalculating << r.isRecalculating();
            r.setDynoSetting(IdLossModel, QVariant::fromValue(fitted), 0);
        });
        MessageCapture boxes;
        // The argument is the request for a loss model; the other tests pass false.
        QCOMPARE(run->recalculate(request), 0);
        QCOMPARE(seen.automatic, calls);
        // As many true values as there are expected calls, which is an empty list for the rows
        // without one.
        QCOMPARE(seen.recalculating, QList<bool>(calls.size(), true));
        // The model read after the calculator is the one used.
        const double v = RecalcRunWriter::rawValueAt(*run, ChannelId::dynoSpeed, 2.0);
        // The linear coefficient tells which model was used: 100 from the calculator, 1 from the
        // stored one, 0 for none. At 20 m/s the loss would be 2000 W, 20 W or 0 W.
        const double perSpeed = calls.isEmpty() ? (hasModel ? 1.0 : 0.0) : 100.0;
        // The added 1.0 keeps both sides away from zero, which the row without a model would
        // otherwise compare.
        VARNIX_FUZZY_COMPARE_D(RecalcRunWriter::rawValueAt(*run, ChannelId::dynoLossPowerFromSpeed, 2.0) + 1.0,
                               perSpeed * v + 1.0, 1e-12);
    }

    // The automatic range fills an empty stored selection, never a stored one.
    void automaticRange_data()
    {
        // A start and end of 0.0 count as an empty selection; the test treats a selection as
        // stored when its end lies after its start.
        QTest::addColumn<int>("mode");
        QTest::addColumn<double>("storedStart");
        QTest::addColumn<double>("storedEnd");

        QTest::newRow("backward, empty selection") << 0 << 0.0 << 0.0;
        QTest::newRow("whole run, empty selection") << 2 << 0.0 << 0.0;
        QTest::newRow("stored selection kept") << 0 << 3.0 << 5.0;
    }

    void automaticRange()
    {
        QFETCH(int, mode);
        QFETCH(double, storedStart);
        QFETCH(double, storedEnd);
        RecalcTestSchema schema;
        derivedUserSetting(QStringLiteral("comboBox_settings_defaultDisplayRangeSelectionMode"), mode);
        // Engine speed from the roller: one rise to the end of the pull.
        RecalcRunSpec_t spec = RecalcRunWriter::rollerPull();
        // With ratio 1.0 and no change of source in between, the engine speed simply follows the
        // roller speed.
        derivedSetting(spec, "engineSpeedSource", 0);
        derivedSetting(spec, "engineSpeedRatio", 1.0);
        // The writer calls this with the file fixture, which puts the selection into the file
        // before loading. The values are captured by copy, so the function does not depend on the
        // locals of this test.
        spec.extra = [=](RunFileFixture& f) {
            f.writeDouble("/runInfo", "selectionStart", storedStart);
            f.writeDouble("/runInfo", "selectionEnd", storedEnd);
        };
        auto run = recalculated(spec);
        QVERIFY(run);
        const double lastTime = RecalcRunWriter::rawValues(*run, ChannelId::time).last();
        const QPair<double, double> range = run->getAutomaticDisplayRange();
        if (mode == 2) {
            QCOMPARE(range, qMakePair(0.0, lastTime));
        } else {
            // From the last local minimum below 80 % of the peak (the filters'
            // start-up dip) to the peak near the end of the rise.
            const double peak = RecalcRunWriter::rawValueAt(*run, ChannelId::engineSpeed, range.second);
            // The pull lasts about 20 s and the speed rises to its end, so the range has to end
            // after 19 s and start within the first second.
            QVERIFY(range.second > 19.0);
            QVERIFY(range.first >= 0.0 && range.first < 1.0);
            QVERIFY(RecalcRunWriter::rawValueAt(*run, ChannelId::engineSpeed, range.first) < 0.8 * peak);
        }
        // getAutomaticDisplayRange() gives a range in either case; only the run info shows whether
        // it was adopted. The stored 3.0 to 5.0 must come back unchanged.
        if (storedEnd > storedStart) {
            QCOMPARE(run->getRunInfo(RunField_selectionStart).toDouble(), storedStart);
            QCOMPARE(run->getRunInfo(RunField_selectionEnd).toDouble(), storedEnd);
        } else {
            QCOMPARE(run->getRunInfo(RunField_selectionStart).toDouble(), range.first);
            QCOMPARE(run->getRunInfo(RunField_selectionEnd).toDouble(), range.second);
        }
        // The selected time follows the selection start.
        const double start = run->getRunInfo(RunField_selectionStart).toDouble();
        // Time is counted from the selection start: with a stored start of 3.0 the sample at 10 s
        // reads 7.0.
        VARNIX_FUZZY_COMPARE_D(RecalcRunWriter::rawValueAt(*run, ChannelId::selectedTime, 10.0) + 100.0,
                               10.0 - start + 100.0, 1e-12);
    }
};

VARNIX_TEST_MAIN(TestRecalculationDerived)
#include "tst_recalc_derived.moc"
