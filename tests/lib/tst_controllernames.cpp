/*
 * Checks the names that controller modes and registers get when streamed to QDebug, along with the
 * size of both name tables. The expected texts carry the quotes and the trailing space that QDebug
 * adds to a string.
 */
#include "TestMain.h"

#include "lib/ControllerMode.h"
#include "lib/ControllerRegister.h"

#include <QDebug>
#include <QtTest>

namespace {

// Returns what QDebug writes for a value. The temporary QDebug is destroyed at the end of its
// statement, so the text is complete when it is returned.
template<typename T> QString streamed(T value)
{
    QString text;
    QDebug(&text) << value;
    return text;
}

} // namespace

class TestControllerNames : public QObject
{
    Q_OBJECT

private slots:
    // The table covers 0 to 4; numbers on either side, here 5 and -1, must give the fallback text
    // instead of reading outside it.
    void modes_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "\"idle\" ";
        QTest::newRow("2") << 2 << "\"remoteTorque\" ";
        QTest::newRow("4") << 4 << "\"lockAcc\" ";
        QTest::newRow("5") << 5 << "\"unknown mode name\" ";
        QTest::newRow("-1") << -1 << "\"unknown mode name\" ";
    }

    void modes()
    {
        QFETCH(int, number);
        QFETCH(QString, text);
        QCOMPARE(streamed(ControllerMode(number)), text);
    }

    void modeTableHasFiveEntries() { QCOMPARE(controllerModeNames().size(), 5); }

    // The numbering has gaps: 14 and 43 lie between known registers and have no name. 163 is named
    // and 164 is not, and 255 is the largest value the quint8 key can hold.
    void registers_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("name");
        QTest::newRow("13") << 13 << "flag_spiInputBufferFull";
        QTest::newRow("55") << 55 << "freq1_data";
        QTest::newRow("59") << 59 << "freq5_data";
        QTest::newRow("72") << 72 << "ainlcV2_4";
        QTest::newRow("95") << 95 << "ainPID_6_SP";
        QTest::newRow("108") << 108 << "pwmArgument1";
        QTest::newRow("111") << 111 << "pwmArgument4";
        QTest::newRow("129") << 129 << "ainPID_SP6";
        QTest::newRow("148") << 148 << "bcRotAccTarget4";
        QTest::newRow("163") << 163 << "writeEnd";
        QTest::newRow("14") << 14 << "unknown register name";
        QTest::newRow("43") << 43 << "unknown register name";
        QTest::newRow("164") << 164 << "unknown register name";
        QTest::newRow("255") << 255 << "unknown register name";
    }

    void registers()
    {
        QFETCH(int, number);
        QFETCH(QString, name);
        QCOMPARE(streamed(ControllerRegister(number)), QLatin1Char('"') + name + QStringLiteral("\" "));
    }

    void registerTable()
    {
        // Bound by reference, not copied, so that the address comparison below looks at the
        // returned map itself.
        const QMap<quint8, QString>& names = controllerRegisterNames();
        QCOMPARE(names.size(), 108);
        QVERIFY(!names.values().contains(QStringLiteral("writeFirst")));
        // The map is one object, built once.
        QCOMPARE(&controllerRegisterNames(), &names);
    }
};

VARNIX_TEST_MAIN(TestControllerNames)
#include "tst_controllernames.moc"
