/*
 * Checks the hardware counts a DeviceProfile takes on from a device code, and the channel family
 * counts that follow from them. The known codes 0 to 4 are compared field by field, and the
 * frequency input mask is checked against the two counts that belong to it. Codes outside that
 * range must leave the counts as they were. The family tests then pass a profile to each family's
 * count function.
 */
#include "TestMain.h"
#include "channels/ChannelId.h"
#include "channels/DeviceProfile.h"

#include <QtTest>

class TestDeviceProfile : public QObject
{
    Q_OBJECT
private slots:
    void countsPerCode_data();
    void countsPerCode();
    void unknownCodeKeepsCounts();
    void familyCounts_data();
    void familyCounts();
};

void TestDeviceProfile::countsPerCode_data()
{
    // The order of the numbers in each row is the order in which countsPerCode() fills its list,
    // so both have to change together.
    QTest::addColumn<int>("code");
    QTest::addColumn<QList<int>>("expected");
    // gen, reduced, loadCells, ain, ainCtrl, pwm, lowSide, relay, can, aout, hpAin,
    // freqIn, freqInCh, rollers, switches, bridges, mask
    QTest::newRow("0") << 0 << QList<int>{1, 0, 4, 6, 6, 4, 4, 4, 2, 2, 8, 3, 2, 2, 4, 0, 0x07};
    QTest::newRow("1") << 1 << QList<int>{1, 0, 4, 6, 6, 4, 4, 4, 2, 2, 8, 5, 4, 4, 4, 0, 0x1F};
    QTest::newRow("2") << 2 << QList<int>{1, 1, 2, 2, 2, 2, 1, 1, 1, 1, 4, 3, 1, 1, 2, 0, 0x05};
    QTest::newRow("3") << 3 << QList<int>{2, 0, 4, 12, 6, 4, 4, 4, 2, 4, 8, 6, 5, 4, 4, 4, 0x3F};
    QTest::newRow("4") << 4 << QList<int>{2, 1, 1, 1, 1, 2, 1, 1, 1, 1, 4, 3, 1, 1, 1, 0, 0x05};
}

void TestDeviceProfile::countsPerCode()
{
    QFETCH(int, code);
    QFETCH(QList<int>, expected);
    DeviceProfile p;
    p.setDeviceCode(quint8(code));
    // One flat list compares all counts at once; on a mismatch the reported index points to the
    // column in the data rows.
    const QList<int> actual{p.controllerGeneration,   int(p.reducedModel), p.loadCells,      p.analogInputs,
                            p.analogInControllers,    p.pwmOutputs,        p.lowSideOutputs, p.relayOutputs,
                            p.canInterfaces,          p.analogOutputs,     p.hpAnalogInputs, p.frequencyInputs,
                            p.frequencyInputChannels, p.rollers,           p.switchInputs,   p.pwmBridges,
                            int(p.frequencyInputMask)};
    QCOMPARE(int(p.deviceCode), code);
    QCOMPARE(actual, expected);

    // The mask and the two frequency-input counts must agree.
    int highest = -1;
    int general = 0;
    // Bit 2 raises the highest input number but is left out of the channel count. For code 1, 0x1F
    // has bits 0 to 4 set: 5 inputs, 4 channels. For code 2, 0x05 has bits 0 and 2: 3 inputs, 1
    // channel.
    for (int n = 0; n < 8; ++n) {
        if (p.frequencyInputMask & (1 << n)) {
            highest = n;
            if (n != 2)
                ++general;
        }
    }
    QCOMPARE(p.frequencyInputs, highest + 1);
    QCOMPARE(p.frequencyInputChannels, general);
}

// An unknown code is still stored, but the counts stay untouched: zero in a fresh profile, and the
// values of code 3 in one that had been set to 3 before.
void TestDeviceProfile::unknownCodeKeepsCounts()
{
    DeviceProfile fresh;
    fresh.setDeviceCode(7);
    QCOMPARE(int(fresh.deviceCode), 7);
    QCOMPARE(fresh.rollers, 0);
    QCOMPARE(fresh.frequencyInputChannels, 0);
    QCOMPARE(fresh.loadCells, 0);
    QCOMPARE(int(fresh.frequencyInputMask), 0);

    DeviceProfile used;
    used.setDeviceCode(3);
    used.setDeviceCode(200);
    QCOMPARE(int(used.deviceCode), 200);
    QCOMPARE(used.rollers, 4);
    QCOMPARE(used.pwmBridges, 4);
}

void TestDeviceProfile::familyCounts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("count");
    QTest::newRow("code 1 rollers") << 1 << int(ChannelId::rollerSpeed) << 4;
    QTest::newRow("code 1 freq inputs") << 1 << int(ChannelId::freqInputFrequency) << 4;
    QTest::newRow("code 2 rollers") << 2 << int(ChannelId::rollerSpeed) << 1;
    QTest::newRow("code 2 freq inputs") << 2 << int(ChannelId::freqInputSensorValue) << 1;
    QTest::newRow("code 3 bridges") << 3 << int(ChannelId::bridgeCurrent) << 4;
    QTest::newRow("code 1 bridges") << 1 << int(ChannelId::bridgeCurrent) << 0;
    QTest::newRow("code 4 torque controllers") << 4 << int(ChannelId::torqueControllerSP) << 1;
    QTest::newRow("code 1 hp inputs") << 1 << int(ChannelId::hpAin) << 8;
    QTest::newRow("code 7 rollers") << 7 << int(ChannelId::rollerSpeed) << 0;
    // Code 7 fills in no counts, yet two debug channels are expected, so this family's count does
    // not come from the profile.
    QTest::newRow("fixed debug") << 7 << int(ChannelId::debugChannel) << 2;
    QTest::newRow("fixed actuators") << 0 << int(ChannelId::actuatorControllerState) << 4;
}

void TestDeviceProfile::familyCounts()
{
    QFETCH(int, code);
    QFETCH(int, id);
    QFETCH(int, count);
    DeviceProfile p;
    p.setDeviceCode(quint8(code));
    const ChannelFamily_t* f = ChannelIds::family(ChannelId(id));
    QVERIFY(f);
    // Guards against a lookup that returns a neighboring family, whose count could match by
    // chance.
    QCOMPARE(int(f->id), id);
    QCOMPARE(f->count(p), count);
}

VARNIX_TEST_MAIN(TestDeviceProfile)
#include "tst_deviceprofile.moc"
