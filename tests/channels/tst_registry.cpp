/*
 * Tests the channel registry through the global channels object, which initTestCase() fills once
 * and the tests then share. They look channels up by id and index, by key and by quantity, and
 * check the setup values the registry forces, its initial values and its reset. Tests that need a
 * registry before initialisation make their own local Channels. Calls that end the process run in
 * a child process, and user channel tables are swapped in and put back afterwards.
 */
#include "TestMain.h"
#include "TestUtil.h"
#include "app/MySettings.h"
#include "channels/ChannelSetup.h"
#include "channels/ChannelSetupModel.h"
#include "channels/ChannelSetupTables.h"
#include "channels/Channels.h"
#include "channels/DeviceProfile.h"
#include "channels/RunChannel.h"
#include "lib/Units.h"

#include <QProcess>
#include <QTimer>
#include <QtTest>
#include <cmath>
#include <memory>
#include <utility>

namespace {

// The caller owns the channel, while the tables built from it keep raw pointers. The result must
// therefore live as long as a table that lists it is installed.
std::unique_ptr<RunChannel> userChannel(const QString& key, int quantity, bool hide)
{
    auto c = std::make_unique<RunChannel>(0, QString(), 0, QString(), QuantityUnitless);
    c->setup->key = key;
    c->setup->unitType = Quantity(quantity);
    c->setup->hide = hide;
    return c;
}

// A user channel table made of a plain list.
UserChannelTable_t tableOf(const QList<RunChannel*>& list)
{
    UserChannelTable_t t;
    // Each function holds its own copy of the list, so the table works after the argument is gone.
    // If a key occurs twice, the first channel in the list wins.
    t.channelByKey.set([list](const QString& key) -> RunChannel* {
        for (RunChannel* c : list)
            if (c->setup->key == key)
                return c;
        return nullptr;
    });
    t.allChannels.set([list] { return list; });
    // A negative quantity selects every channel, the same convention the registry uses.
    t.channelsOfType.set([list](int q) {
        QList<RunChannel*> out;
        for (RunChannel* c : list)
            if (q < 0 || int(c->setup->unitType) == q)
                out.append(c);
        return out;
    });
    return t;
}

QStringList keysOf(const QList<RunChannel*>& list)
{
    QStringList keys;
    for (RunChannel* c : list)
        keys.append(c->setup->key);
    return keys;
}

} // namespace

class TestRegistry : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void familyInstances_data();
    void familyInstances();
    void familyFlagsAndQuantities();
    void invalidIdentifierIsFatal_data();
    void invalidIdentifierIsFatal();
    // A slot only so that the child process can select it by name; in a normal run it skips
    // itself.
    void fatalChild();
    void vehicleParameters();
    void vehicleParameterBeforeInit();
    void channelIdByKey_data();
    void channelIdByKey();
    void forcedSetupValues();
    void initialValues();
    void alarmTimer();
    void secondInitKeepsChannels();
    void userTables();
    void noneChannelInLists();
    // QtTest calls the slots in the order they are declared, so the tests above see the channels
    // before this one resets their values.
    void resetRunChannels();

private:
    // Set up before anything else in initTestCase() and released last, so it outlives the settings
    // instance.
    std::unique_ptr<TestUtil::TemporaryHome> home;
};

void TestRegistry::initTestCase()
{
    home = std::make_unique<TestUtil::TemporaryHome>();
    Units::init();
    // Values a setup file could hold; the registry overrides them.
    liveSetupModel->getSetup("time")->filter = 0.5;
    liveSetupModel->getSetup("throttleTarget")->sampling = 1;
    liveSetupModel->getSetup("brakeControlMode")->labels = {{9, "old"}};
    // Has to come before initChannels(), which creates as many instances of a family as its count
    // gives for this profile. Code 1 means four rollers, six analog inputs and no bridges, and the
    // expected rows below depend on it.
    deviceProfile.setDeviceCode(1);
    channels.initChannels();
}

void TestRegistry::cleanupTestCase()
{
    // The settings go first, while the temporary home still exists.
    MySettings::destroyInstance();
    home.reset();
}

void TestRegistry::familyInstances_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("key"); // empty: no channel
    QTest::addColumn<QString>("name");
    // Indexes start at 0 but the numbers in keys and names at 1, so index 3 is roller_4_speed.
    // With four rollers, both 4 and -1 are out of range and give no channel.
    QTest::newRow("roller 0") << int(ChannelId::rollerSpeed) << 0 << "roller_1_speed"
                              << "Roller 1 road speed";
    QTest::newRow("roller 3") << int(ChannelId::rollerSpeed) << 3 << "roller_4_speed"
                              << "Roller 4 road speed";
    QTest::newRow("roller 4") << int(ChannelId::rollerSpeed) << 4 << QString() << QString();
    QTest::newRow("roller -1") << int(ChannelId::rollerSpeed) << -1 << QString() << QString();
    QTest::newRow("debug 0") << int(ChannelId::debugChannel) << 0 << "debugChannel_1"
                             << "Debug channel 1";
    QTest::newRow("debug 1") << int(ChannelId::debugChannel) << 1 << "debugChannel_2"
                             << "Debug channel 2";
    QTest::newRow("freq 3") << int(ChannelId::freqInputFrequency) << 3 << "freqInput_4_frequency"
                            << "Freq. in 4 frequency";
    QTest::newRow("freq 4") << int(ChannelId::freqInputFrequency) << 4 << QString() << QString();
    // A family whose pattern has no place for a number uses its key and name unchanged.
    QTest::newRow("no placeholder") << int(ChannelId::freqInputEngineSpeedFrequency) << 0
                                    << "freqInput_engineSpeed_frequency"
                                    << "Eng. speed in frequency";
    QTest::newRow("dyno speed") << int(ChannelId::dynoSpeed) << 0 << "dyno_speed"
                                << "Road speed";
    QTest::newRow("load cell 3") << int(ChannelId::loadCellValue) << 3 << "loadCell_4_value"
                                 << "Load cell 4 value";
    QTest::newRow("ain 5") << int(ChannelId::ain) << 5 << "ain_6"
                           << "AIN 6";
    QTest::newRow("ain 6") << int(ChannelId::ain) << 6 << QString() << QString();
    QTest::newRow("hpAin 7") << int(ChannelId::hpAin) << 7 << "hpAin_8"
                             << "hpAIN 8";
    QTest::newRow("switch 3") << int(ChannelId::switchState) << 3 << "switch_4_state"
                              << "Switch input 4 state";
    QTest::newRow("low side 3") << int(ChannelId::lowSideOutputState) << 3 << "lowSideOutput_4_state"
                                << "Low side output 4 state";
    QTest::newRow("relay 3") << int(ChannelId::relayOutputState) << 3 << "relayOutput_4_state"
                             << "Relay output 4 state";
    // Even index 0 is out of range here, because device code 1 has no bridges.
    QTest::newRow("bridge 0") << int(ChannelId::bridgeCurrent) << 0 << QString() << QString();
    QTest::newRow("actuator 3") << int(ChannelId::actuatorControllerState) << 3 << "actuatorController_4_state"
                                << "Actuator controller 4 state";
}

// Goes full circle: id and index give the channel, and its key must lead back to the same channel
// and id. An index out of range gives null, unlike an invalid id, which is fatal.
void TestRegistry::familyInstances()
{
    QFETCH(int, id);
    QFETCH(int, index);
    QFETCH(QString, key);
    QFETCH(QString, name);
    RunChannel* c = channels.getChannel(ChannelId(id), index);
    if (key.isEmpty()) {
        QVERIFY(!c);
        return;
    }
    QVERIFY(c);
    QCOMPARE(c->setup->key, key);
    QCOMPARE(c->setup->displayName, name);
    QCOMPARE(channels.getChannelByKey(key), c);
    QCOMPARE(int(channels.getChannelIdByKey(key)), id);
    QCOMPARE(c->getInstanceDisplayName(index), name);
}

void TestRegistry::familyFlagsAndQuantities()
{
    for (const ChannelFamily_t& f : ChannelIds::families()) {
        const int count = f.count(deviceProfile);
        for (int i = 0; i < count; ++i) {
            RunChannel* c = channels.getChannel(f.id, i);
            QVERIFY(c);
            QCOMPARE(c->setup->flags, f.flags);
            // A negative quantity means that the family sets none for all its instances. The
            // vehicle parameters need this, as they mix quantities such as mass flow and integer.
            if (f.quantity >= 0)
                QCOMPARE(int(c->setup->unitType), f.quantity);
            QCOMPARE(c->keyPattern, QString::fromLatin1(f.keyPattern));
        }
        // The count is also the first index without a channel.
        QVERIFY(!channels.getChannel(f.id, count));
    }
    QCOMPARE(int(ChannelIds::families().size()), 96);
    QCOMPARE(ChannelIds::creationOrder().size(), 96);
    // Ids are drawn in creation order: BME280 right after the debug channels.
    QCOMPARE(channels.getChannel(ChannelId::bme280Temperature, 0)->uniqueNumericId(),
             channels.getChannel(ChannelId::debugChannel, 1)->uniqueNumericId() + 1);
    // Numeric ids go up by one per created channel, so a difference of exactly 1 shows that
    // nothing was created between the two.
    QCOMPARE(channels.getChannel(ChannelId::loadCellValue, 0)->uniqueNumericId(),
             channels.getChannel(ChannelId::engineCorrectedTorque, 0)->uniqueNumericId() + 1);
}

void TestRegistry::invalidIdentifierIsFatal_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("shownId");
    // Ids end at 96, so 97 is the first one past the end.
    QTest::newRow("97") << "97"
                        << "97";
    QTest::newRow("negative") << "-1"
                              << "-1";
    // The id itself is valid here, ChannelId::time with the number 1; it is the registry without
    // initChannels() that makes the call fatal.
    QTest::newRow("before init") << "beforeInit"
                                 << "1";
}

// A fatal message ends the process, so this test starts its own executable again with fatalChild
// as the only function and names the case in an environment variable. The parent then judges the
// exit state and the output.
void TestRegistry::invalidIdentifierIsFatal()
{
    QFETCH(QString, which);
    QFETCH(QString, shownId);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VARNIX_FATAL_CHILD", which);
    child.setProcessEnvironment(env);
    // The message and the survival marker may go to stderr, so both streams are read as one.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"fatalChild"});
    QVERIFY(child.waitForFinished(60000));
    const QString out = QString::fromUtf8(child.readAll());
    // How an abort shows up depends on the platform: as a crash or as an ordinary exit with a
    // nonzero code. Either is accepted.
    QVERIFY2(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0, qPrintable(out));
    QVERIFY2(out.contains("RunChannel* Channels::getChannel(ChannelId, int) Invalid channel ID " + shownId),
             qPrintable(out));
    // The marker is printed right after the call, so its absence shows that getChannel() did not
    // return.
    QVERIFY2(!out.contains("child survived"), qPrintable(out));
}

void TestRegistry::fatalChild()
{
    const QString which = qEnvironmentVariable("VARNIX_FATAL_CHILD");
    if (which.isEmpty())
        QSKIP("runs only as the child of invalidIdentifierIsFatal");
    if (which == "beforeInit") {
        Channels fresh;
        fresh.getChannel(ChannelId::time, 0);
    } else {
        // QtTest runs initTestCase() in the child too, so the global registry is filled here and
        // only the id is wrong.
        channels.getChannel(ChannelId(which.toInt()), 0);
    }
    qInfo("child survived");
}

void TestRegistry::vehicleParameters()
{
    const QList<VehicleParameter>& params = channels.getVehicleParameters();
    QCOMPARE(params.size(), 23);
    RunChannel* maf = channels.getVehicleParameterChannel(2);
    QVERIFY(maf);
    QCOMPARE(maf->setup->key, QString("VP_MAF"));
    QCOMPARE(maf->setup->displayName, QString("Mass air flow"));
    QCOMPARE(int(maf->setup->unitType), int(QuantityMassFlow));
    QCOMPARE(channels.getChannel(ChannelId::vehicleParameter, 2), maf);
    QCOMPARE(channels.getVehicleParameterChannel(0)->setup->displayName, QString("VP Engine speed"));
    QCOMPARE(channels.getVehicleParameterChannel(22)->setup->key, QString("VP_knockRetard"));
    // Valid indexes are 0 to 22. Outside them this getter falls back to the none channel, while
    // getChannel() gives null for the same index.
    QCOMPARE(channels.getVehicleParameterChannel(23), channels.noneChannel);
    QCOMPARE(channels.getVehicleParameterChannel(-1), channels.noneChannel);
    QVERIFY(!channels.getChannel(ChannelId::vehicleParameter, 23));
    QCOMPARE(channels.noneChannel->setup->key, QString("none"));
    for (int i = 0; i < 23; ++i)
        QCOMPARE(channels.getVehicleParameterChannel(i)->setup->flags, quint32(0));
}

// Before initChannels() there is no none channel to fall back to, so even index 30 gives null. The
// parameter descriptions need no initialisation and are complete already.
void TestRegistry::vehicleParameterBeforeInit()
{
    Channels fresh;
    QVERIFY(!fresh.getVehicleParameterChannel(0));
    QVERIFY(!fresh.getVehicleParameterChannel(30));
    QVERIFY(!fresh.getChannelByKey("time"));
    QCOMPARE(fresh.getVehicleParameters().size(), 23);
}

void TestRegistry::channelIdByKey_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("id");
    QTest::newRow("VP_gear") << "VP_gear" << 96;
    QTest::newRow("dyno_speed") << "dyno_speed" << 25;
    // 0 is the answer for any key that is not a built-in channel, and also for the none channel
    // itself.
    QTest::newRow("none") << "none" << 0;
    QTest::newRow("user key") << "F_power" << 0;
    QTest::newRow("case differs") << "Dyno_speed" << 0;
    QTest::newRow("bridge absent") << "bridge_1_current" << 0;
    // Each instance key maps to the id of its family; the number in the key is not reported.
    QTest::newRow("actuator") << "actuatorController_2_deactivate" << 95;
}

void TestRegistry::channelIdByKey()
{
    QFETCH(QString, key);
    QFETCH(int, id);
    QCOMPARE(int(channels.getChannelIdByKey(key)), id);
}

// Undoes, in effect, what initTestCase() put into the setups: the filter of 0.5 and the sampling
// of 1 must both be 0 again.
void TestRegistry::forcedSetupValues()
{
    RunChannel* time = channels.getChannel(ChannelId::time, 0);
    QCOMPARE(time->setup->filter, 0.0);
    QVERIFY(time->setup->filterFixed);
    QVERIFY(channels.getChannel(ChannelId::clockTime, 0)->setup->filterFixed);
    QCOMPARE(channels.getChannel(ChannelId::throttleTarget, 0)->setup->sampling, 0);
    QCOMPARE(channels.getChannel(ChannelId::debugChannel, 1)->setup->sampling, 0);
    QCOMPARE(channels.getChannel(ChannelId::activeSetup, 0)->setup->sampling, 0);
    QVERIFY(channels.noneChannel->setup->hide);
    // The whole map is compared, so the old label under 9 must be gone and not merely joined by
    // the new ones.
    const QMap<qint32, QString> brake{{0, "off"}, {1, "torque"}, {2, "torque joined"}, {3, "speed"}, {4, "acc"}};
    QCOMPARE(channels.getChannel(ChannelId::brakeControlMode, 0)->setup->labels, brake);
    for (int i = 0; i < 4; ++i) {
        const auto& labels = channels.getChannel(ChannelId::actuatorControllerState, i)->setup->labels;
        QCOMPARE(labels.size(), 7);
        QCOMPARE(labels.value(5), QString("deactivation timeout"));
    }
    // The channels use the live table's setups.
    QCOMPARE(time->setup, liveSetupModel->getSetup("time"));

    // A value fed right away is reported at once despite the file's old filter.
    time->slot_setData(3.0, 1000);
    QCOMPARE(time->getValue(), 3.0);
}

void TestRegistry::initialValues()
{
    const struct
    {
        ChannelId id;
        double value;
    } expected[]
        = {{ChannelId::voltage5MCU, 5}, {ChannelId::voltage5, 5},    {ChannelId::voltage12, 12},
           {ChannelId::voltage24, 24},  {ChannelId::engineSpeed, 0}, {ChannelId::engineRotationalAcceleration, 0},
           {ChannelId::enginePower, 0}};
    for (const auto& e : expected) {
        // Both start with values that fail the checks below, so a call that writes nothing cannot
        // pass.
        double v = -1;
        qint64 ts = 0;
        channels.getChannel(e.id, 0)->getTimestampedValue(v, ts);
        QCOMPARE(v, e.value);
        QVERIFY(ts > 0);
    }
    QVERIFY(std::isnan(channels.getChannel(ChannelId::voltage5MCU, 0)->getValue()) == false);
}

void TestRegistry::alarmTimer()
{
    QVERIFY(channels.alarmTimer);
    QCOMPARE(channels.alarmTimer->interval(), 500);
    // initChannels() only prepares the timer and does not start it. As a child of the registry it
    // is deleted along with it.
    QVERIFY(!channels.alarmTimer->isActive());
    QCOMPARE(channels.alarmTimer->parent(), &channels);
    QCOMPARE(Channels::activeAlarmTimer(), channels.alarmTimer);
}

// A second initChannels() must change nothing, since pointers to channels are held elsewhere.
// Pointers and counts are noted first and compared after the call.
void TestRegistry::secondInitKeepsChannels()
{
    RunChannel* speed = channels.getChannel(ChannelId::engineSpeed, 0);
    QTimer* timer = channels.alarmTimer;
    const int visible = int(channels.getVisibleChannels().size());
    // Catches objects created twice under the registry, such as a second timer, that the pointer
    // checks would miss.
    const int children = int(channels.children().size());

    // The test also fails if this warning does not appear.
    QTest::ignoreMessage(QtWarningMsg, "void Channels::initChannels() channels already created");
    channels.initChannels();

    QCOMPARE(channels.getChannel(ChannelId::engineSpeed, 0), speed);
    QCOMPARE(channels.getChannelByKey(speed->setup->key), speed);
    QCOMPARE(channels.alarmTimer, timer);
    QCOMPARE(int(channels.getVisibleChannels().size()), visible);
    QCOMPARE(int(channels.children().size()), children);
}

void TestRegistry::userTables()
{
    // X_dup exists both as a function and as an input channel to show which table is searched
    // first. Quantity 3 is the power that is asked for below, while C_rpm has 11 and must not turn
    // up there.
    auto fnDup = userChannel("X_dup", 3, false);
    auto fnHidden = userChannel("F_hidden", 3, true);
    auto inDup = userChannel("X_dup", 3, false);
    auto can = userChannel("C_rpm", 11, false);
    auto serialHidden = userChannel("S_probe", 9, true);
    auto modbusHidden = userChannel("M_flow", 9, true);
    auto udsHidden = userChannel("UDS_lambda", 0, true);

    // std::exchange installs the test table and returns the old one. The order of the entries
    // matters, since the restoring loop pairs them with kinds by index.
    const UserChannelTable_t saved[] = {
        std::exchange(Channels::userChannelTable(UserChannelKind::Functions), tableOf({fnDup.get(), fnHidden.get()})),
        std::exchange(Channels::userChannelTable(UserChannelKind::InputChannels), tableOf({inDup.get()})),
        std::exchange(Channels::userChannelTable(UserChannelKind::CanInputs), tableOf({can.get()})),
        std::exchange(Channels::userChannelTable(UserChannelKind::SerialDevices), tableOf({serialHidden.get()})),
        std::exchange(Channels::userChannelTable(UserChannelKind::ModbusInterfaces), tableOf({modbusHidden.get()})),
        std::exchange(Channels::userChannelTable(UserChannelKind::UdsChannels), tableOf({udsHidden.get()})),
    };

    // Functions are searched before input channels.
    QCOMPARE(channels.getChannelByKey("X_dup"), fnDup.get());
    QCOMPARE(channels.getChannelByKey("M_flow"), modbusHidden.get());
    QCOMPARE(channels.getChannelByKey("UDS_lambda"), udsHidden.get());
    QVERIFY(!channels.getChannelByKey("nothing"));
    QCOMPARE(int(channels.getChannelIdByKey("C_rpm")), 0);

    const QStringList visible = keysOf(channels.getVisibleChannels());
    // The user channels follow the built-in ones, so the first X_dup marks where they begin.
    const int builtIns = visible.indexOf("X_dup");
    QVERIFY(builtIns > 0);
    // The order is functions, CAN inputs, input channels, serial, Modbus. The hide flag removes
    // F_hidden and UDS_lambda, but S_probe and M_flow are listed although they are hidden too.
    QCOMPARE(visible.mid(builtIns), QStringList({"X_dup", "C_rpm", "X_dup", "S_probe", "M_flow"}));
    QVERIFY(!visible.contains("F_hidden"));
    QVERIFY(!visible.contains("UDS_lambda"));

    const QStringList powers = keysOf(channels.getChannelsOfQuantity(QuantityPower));
    QVERIFY(powers.contains("roller_1_power"));
    // Lists by quantity ignore the hide flag, so F_hidden is included.
    QCOMPARE(powers.mid(powers.indexOf("X_dup")), QStringList({"X_dup", "F_hidden", "X_dup"}));

    const QStringList all = keysOf(channels.getChannelsOfQuantity(-1));
    // Here the CAN inputs come before the functions, unlike in the visible list, and the hidden
    // UDS channel appears at the end.
    QCOMPARE(all.mid(all.indexOf("C_rpm")),
             QStringList({"C_rpm", "X_dup", "F_hidden", "X_dup", "S_probe", "M_flow", "UDS_lambda"}));

    const UserChannelKind kinds[]
        = {UserChannelKind::Functions,     UserChannelKind::InputChannels,    UserChannelKind::CanInputs,
           UserChannelKind::SerialDevices, UserChannelKind::ModbusInterfaces, UserChannelKind::UdsChannels};
    for (int i = 0; i < 6; ++i)
        Channels::userChannelTable(kinds[i]) = saved[i];
    QVERIFY(!channels.getChannelByKey("X_dup"));
}

// The none channel counts as unitless, quantity 0, so lists by quantity contain it, while its hide
// flag keeps it out of the visible list.
void TestRegistry::noneChannelInLists()
{
    QVERIFY(channels.getChannelsOfQuantity(0).contains(channels.noneChannel));
    QVERIFY(channels.getChannelsOfQuantity(-1).contains(channels.noneChannel));
    QVERIFY(!channels.getVisibleChannels().contains(channels.noneChannel));

    const QList<RunChannel*> all = channels.getBuiltInChannelsOfQuantity(-1);
    // Built-in channels start with the none channel and end with the last vehicle parameter; the
    // order of the integer channels below follows the same list.
    QCOMPARE(all.first(), channels.noneChannel);
    QCOMPARE(all.last(), channels.getVehicleParameterChannel(22));
    const QList<RunChannel*> gears = channels.getBuiltInChannelsOfQuantity(QuantityInteger);
    QCOMPARE(keysOf(gears), QStringList({"gearTarget", "audio_1_knockCount", "audio_2_knockCount", "VP_gear"}));
}

// Reset does not give every channel the same value: the knock count goes back to 0, while the
// speed maximum becomes NaN, which means no value yet.
void TestRegistry::resetRunChannels()
{
    RunChannel* knock = channels.getChannel(ChannelId::audioKnockCount, 1);
    knock->setValue(7, 1000);
    RunChannel* peak = channels.getChannel(ChannelId::dynoSpeedMax, 0);
    // Without a filter the 40 is taken over at once, so the reset has a real value to clear.
    peak->setup->filter = 0;
    peak->setValue(40, 1000);
    channels.resetRunChannels();
    QCOMPARE(knock->getValue(), 0.0);
    QVERIFY(std::isnan(peak->getValue()));
    QCOMPARE(channels.getChannel(ChannelId::ambientCorrectionFactor, 0)->getValue(), 0.0);
}

VARNIX_TEST_MAIN(TestRegistry)
#include "tst_registry.moc"
