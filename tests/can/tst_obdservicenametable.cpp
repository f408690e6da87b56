/*
 * Checks the two lookup tables of ObdServiceNameTable, one for service names and one for response
 * codes. The data-driven tests look up single keys and pass "unknown" as the fallback, so a
 * missing key is told apart from a wrong name. The last test pins the number of entries and the
 * lowest and highest key of both maps, which catches rows added or lost between the sampled ones.
 */
#include "TestMain.h"

#include "can/ObdServiceNameTable.h"

#include <QtTest>

class TestObdServiceNameTable : public QObject
{
    Q_OBJECT

private slots:
    void services_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        // 0x01 and 0x87 are the lowest and highest keys of the table, so the rows cover both ends.
        QTest::newRow("01") << 0x01 << "Show current data";
        QTest::newRow("03") << 0x03 << "Show stored Diagnostic Trouble Codes";
        QTest::newRow("0A") << 0x0A << "Permanent Diagnostic Trouble Codes";
        QTest::newRow("10") << 0x10 << "Diagnostic Session Control";
        QTest::newRow("22") << 0x22 << "Read Data By Identifier";
        QTest::newRow("2F") << 0x2F << "Input Output Control By Identifier";
        QTest::newRow("3E") << 0x3E << "Tester Present";
        QTest::newRow("85") << 0x85 << "Control DTC Settings";
        QTest::newRow("87") << 0x87 << "Link Control";
        // Three ways to miss: 0x00 lies below the first key, 0x3F in the gap after 0x3E, and 0xFF
        // above the last key.
        QTest::newRow("00") << 0x00 << "unknown";
        QTest::newRow("3F") << 0x3F << "unknown";
        QTest::newRow("FF") << 0xFF << "unknown";
    }

    void services()
    {
        QFETCH(int, key);
        QFETCH(QString, text);
        QCOMPARE(ObdServiceNameTable::serviceName(key, QStringLiteral("unknown")), text);
    }

    void responses_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        // 0x04 is the lowest response key and 0x93 further down the highest.
        QTest::newRow("04") << 0x04 << "Negative Response";
        QTest::newRow("0A") << 0x0A << "Positive Response";
        QTest::newRow("10") << 0x10 << "Neg Response - General Reject";
        QTest::newRow("70") << 0x70 << "Neg Response - Upload Download NotAccepted";
        QTest::newRow("78") << 0x78 << "Neg Response - Response Pending";
        QTest::newRow("85") << 0x85 << "Neg Response - Engine RunTime TooLow";
        QTest::newRow("8F") << 0x8F
                            << "Neg Response - Brake Switch(es)NotClosed (Brake Pedal not pressed or not applied)";
        QTest::newRow("93") << 0x93 << "Neg Response - voltageTooLow";
        // 0x3F falls inside the range from 0x04 to 0x93, so it shows that gaps give the fallback
        // just as keys outside the range do.
        QTest::newRow("00") << 0x00 << "unknown";
        QTest::newRow("3F") << 0x3F << "unknown";
        QTest::newRow("FF") << 0xFF << "unknown";
    }

    void responses()
    {
        QFETCH(int, key);
        QFETCH(QString, text);
        QCOMPARE(ObdServiceNameTable::responseName(key, QStringLiteral("unknown")), text);
    }

    void sizes()
    {
        // Adding or removing a row means changing these counts too.
        QCOMPARE(ObdServiceNameTable::serviceNames().size(), 37);
        QCOMPARE(ObdServiceNameTable::responseNames().size(), 39);
        QCOMPARE(ObdServiceNameTable::serviceNames().firstKey(), 0x01);
        QCOMPARE(ObdServiceNameTable::serviceNames().lastKey(), 0x87);
        QCOMPARE(ObdServiceNameTable::responseNames().firstKey(), 0x04);
        QCOMPARE(ObdServiceNameTable::responseNames().lastKey(), 0x93);
        // 0x22 is a key in both tables with a different meaning in each, so this fails if the two
        // lookups are mixed up. The empty fallback must not replace a name that exists.
        QCOMPARE(ObdServiceNameTable::serviceName(0x22, QString()), QStringLiteral("Read Data By Identifier"));
        QCOMPARE(ObdServiceNameTable::responseName(0x22, QString()),
                 QStringLiteral("Neg Response - Conditions Not Correct"));
    }
};

VARNIX_TEST_MAIN(TestObdServiceNameTable)
#include "tst_obdservicenametable.moc"
