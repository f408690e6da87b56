/*
 * Checks the table of OBD parameters in two ways. entries() takes sample PIDs and compares
 * quantity, channel key and display name, while coverage() walks the whole table and proves which
 * PIDs are present and which are not. Both rely on the PID being the table index, with null
 * entries for the gaps.
 */
#include "TestMain.h"
#include "channels/ObdParameter.h"
#include "lib/Units.h"

#include <QtTest>

class TestObdParameter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Units::init(); }
    void entries_data();
    void entries();
    void coverage();
};

void TestObdParameter::entries_data()
{
    QTest::addColumn<int>("pid");
    // Quantities are plain numbers here, so renumbering the enum makes these rows fail.
    QTest::addColumn<int>("quantity");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("displayName");

    // A key is "OBD_", the PID and a suffix that goes with the quantity: both rows with quantity
    // 19 end in λ, both with 10 in a slash. The display name is "OBD", the PID and the
    // description.
    QTest::newRow("engine speed") << 12 << 11 << QStringLiteral("OBD_12_ω") << QStringLiteral("OBD 12 Engine speed");
    QTest::newRow("engine load") << 4 << 10 << QStringLiteral("OBD_4_/")
                                 << QStringLiteral("OBD 4 Calculated engine load");
    QTest::newRow("freeze DTC") << 2 << 0 << QStringLiteral("OBD_2_-") << QStringLiteral("OBD 2 Freeze DTC");
    QTest::newRow("dosing") << 165 << 0 << QStringLiteral("OBD_165_-")
                            << QStringLiteral("OBD 165 Diesel Exhaust Fluid Dosing");
    QTest::newRow("timing") << 14 << 6 << QStringLiteral("OBD_14_θ°") << QStringLiteral("OBD 14 Timing advance");
    QTest::newRow("en dash") << 79 << 10 << QStringLiteral("OBD_79_/")
                             << QStringLiteral("OBD 79 Maximum value for Fuel\u2013Air ratio");
    QTest::newRow("first O2 series") << 36 << 19 << QStringLiteral("OBD_36_λ")
                                     << QStringLiteral("OBD 36 Oxygen Sensor 1 Air-Fuel Ratio");
    QTest::newRow("second O2 series") << 59 << 19 << QStringLiteral("OBD_59_λ")
                                      << QStringLiteral("OBD 59 Oxygen Sensor 8 Air-Fuel Ratio");
    QTest::newRow("bit field") << 1 << 28 << QStringLiteral("OBD_1_⑩")
                               << QStringLiteral("OBD 1 Monitor status since DTCs cleared");
    QTest::newRow("enumerated") << 81 << 29 << QStringLiteral("OBD_81_Ⓔ") << QStringLiteral("OBD 81 Fuel Type");
    QTest::newRow("integer") << 164 << 35 << QStringLiteral("OBD_164_Ⓩ")
                             << QStringLiteral("OBD 164 Transmission Actual Gear");
    // QString compares code units without normalizing, so a dotted letter must be composed here
    // the same way as in the table.
    QTest::newRow("volume flow") << 94 << 21 << QStringLiteral("OBD_94_V̇") << QStringLiteral("OBD 94 Engine fuel rate");
    QTest::newRow("mass flow") << 157 << 23 << QStringLiteral("OBD_157_ṁ")
                               << QStringLiteral("OBD 157 Engine Fuel Rate");
    QTest::newRow("last") << 166 << 15 << QStringLiteral("OBD_166_l") << QStringLiteral("OBD 166 Odometer");
}

// PIDs 36 to 43 are also compared with the PID 16 higher, so 36 is checked against 52. Among the
// data rows only 36 falls in that range.
void TestObdParameter::entries()
{
    QFETCH(int, pid);
    QFETCH(int, quantity);
    QFETCH(QString, key);
    QFETCH(QString, displayName);

    const ObdParameter* parameter = obdParameterForPid(pid);
    QVERIFY(parameter);
    QCOMPARE(int(parameter->pid), pid);
    QCOMPARE(int(parameter->quantity), quantity);
    QCOMPARE(getObdChannelKey(*parameter), key);
    QCOMPARE(getObdChannelDisplayName(*parameter), displayName);
    // The two oxygen-sensor series carry the same texts.
    if (pid >= 36 && pid <= 43)
        QCOMPARE(obdParameterForPid(pid + 16)->description, parameter->description);
}

void TestObdParameter::coverage()
{
    const QList<const ObdParameter*>& table = obdParameters();
    // Valid indexes are thus 0 to 254, which makes 255 the first PID past the end.
    QCOMPARE(table.size(), 255);

    QList<int> expected;
    for (int pid = 1; pid <= 100; ++pid) {
        if (pid != 32 && pid != 64 && pid != 96)
            expected.append(pid);
    }
    // 100 PIDs less the three left out above give 97, and these nine make 106.
    expected << 127 << 157 << 158 << 161 << 162 << 163 << 164 << 165 << 166;
    QCOMPARE(expected.size(), 106);

    QList<int> present;
    for (int pid = 0; pid < table.size(); ++pid) {
        if (table.at(pid)) {
            present.append(pid);
            // An entry placed at the wrong index would be found under a foreign PID.
            QCOMPARE(int(table.at(pid)->pid), pid);
            QVERIFY(!table.at(pid)->description.isEmpty());
        }
    }
    QCOMPARE(present, expected);

    // Covers the empty first entry, the gaps and both sides of the table; PIDs outside it must
    // give null instead of reading past the list.
    for (int pid : {0, 32, 64, 96, 101, 255, 256, -1})
        QVERIFY2(!obdParameterForPid(pid), qPrintable(QString::number(pid)));
}

VARNIX_TEST_MAIN(TestObdParameter)
#include "tst_obdparameter.moc"
