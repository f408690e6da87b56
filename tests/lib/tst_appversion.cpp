/*
 * Checks how a version text is split into major, minor and bugfix numbers and how two versions
 * compare. Parsing works from left to right and leaves -1 in the first bad part and in those after
 * it, with one debug message naming the problem. Ordering builds on these numbers, so an invalid
 * version sorts below 0.0.0.
 */
#include "TestMain.h"
#include "lib/AppVersion.h"

#include <QtTest>

class TestAppVersion : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void parse_fromCharPointer();
    void ordering_data();
    void ordering();
};

// The rows fix where parsing stops: "6.x.1" keeps major 6 but leaves minor and bugfix at -1,
// although the last part is a valid number. Fewer than three parts are refused as a whole, so
// "6.47" gives no major either.
void TestAppVersion::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<int>("bugfix");
    QTest::addColumn<QString>("message"); // expected debug message, empty for none

    const QString tooShort = QStringLiteral("App version string too short. Bugfix number missing?");
    QTest::newRow("full") << "6.47.1" << 6 << 47 << 1 << "";
    QTest::newRow("zero") << "0.0.0" << 0 << 0 << 0 << "";
    QTest::newRow("extra parts ignored") << "6.47.1.0" << 6 << 47 << 1 << "";
    QTest::newRow("too short") << "6.47" << -1 << -1 << -1 << tooShort;
    QTest::newRow("empty") << "" << -1 << -1 << -1 << tooShort;
    QTest::newRow("bad minor") << "6.x.1" << 6 << -1 << -1 << QStringLiteral("Invalid minor app version number");
    QTest::newRow("empty minor") << "1..2" << 1 << -1 << -1 << QStringLiteral("Invalid minor app version number");
    QTest::newRow("bad major") << "v6.1.2" << -1 << -1 << -1 << QStringLiteral("Invalid major app version number");
    QTest::newRow("empty bugfix") << "6.2." << 6 << 2 << -1 << QStringLiteral("Invalid bugfix app version number");
    // 3000000000 exceeds the largest 32-bit int, 2147483647, and counts as invalid instead of
    // wrapping round.
    QTest::newRow("major beyond int") << "3000000000.1.1" << -1 << -1 << -1
                                      << QStringLiteral("Invalid major app version number");
    QTest::newRow("large parts") << "2.1000.1234" << 2 << 1000 << 1234 << "";
}

void TestAppVersion::parse()
{
    QFETCH(QString, text);
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(int, bugfix);
    QFETCH(QString, message);
    // Must be registered before the object is built, since the constructor logs. The input follows
    // the message in quotes, as in: Invalid minor app version number "6.x.1". The test fails if
    // the message never comes.
    if (!message.isEmpty())
        QTest::ignoreMessage(QtDebugMsg, qPrintable(message + QStringLiteral(" \"%1\"").arg(text)));
    const AppVersion v(text);
    QCOMPARE(v.majorVersion(), major);
    QCOMPARE(v.minorVersion(), minor);
    QCOMPARE(v.bugfixVersion(), bugfix);
    QCOMPARE(v.text(), text);

    const AppVersion copy = v; // a plain value
    QCOMPARE(copy.text(), text);
    QCOMPARE(copy.bugfixVersion(), bugfix);
}

// A null pointer is treated like an empty text: it logs the "too short" message with empty quotes.
void TestAppVersion::parse_fromCharPointer()
{
    const AppVersion v("6.2.0");
    QCOMPARE(v.majorVersion(), 6);
    QCOMPARE(v.minorVersion(), 2);
    QCOMPARE(v.bugfixVersion(), 0);

    QTest::ignoreMessage(QtDebugMsg, "App version string too short. Bugfix number missing? \"\"");
    const AppVersion null(static_cast<const char*>(nullptr));
    QCOMPARE(null.majorVersion(), -1);
    QVERIFY(null.text().isEmpty());

    const AppVersion none; // default: nothing parsed, nothing logged
    QCOMPARE(none.majorVersion(), -1);
    QCOMPARE(none.minorVersion(), -1);
    QCOMPARE(none.bugfixVersion(), -1);
}

void TestAppVersion::ordering_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("less");
    QTest::newRow("minor") << "5.14.0"
                           << "6.2.0" << true;
    QTest::newRow("numeric, not text") << "6.2.0"
                                       << "6.43.0" << true;
    QTest::newRow("equal") << "6.2.0"
                           << "6.2.0" << false;
    QTest::newRow("greater") << "6.43.0"
                             << "6.2.0" << false;
    // Compared as text, "10" would sort before "4"; this row needs a numeric comparison.
    QTest::newRow("bugfix") << "4.0.4"
                            << "4.0.10" << true;
    QTest::newRow("zero below valid") << "0.0.0"
                                      << "0.0.1" << true;
    QTest::newRow("invalid below zero") << "garbage"
                                        << "0.0.0" << true;
    QTest::newRow("zero not below invalid") << "0.0.0"
                                            << "garbage" << false;
    // Consistent with a weight of 1000 per part: 1 * 1000000 + 1000 * 1000 = 2000000, the same as
    // 2.0.0, so neither is less.
    QTest::newRow("minor 1000 spills over") << "1.1000.0"
                                            << "2.0.0" << false;
    QTest::newRow("bugfix 1000 equals next minor") << "1.0.1000"
                                                   << "1.1.0" << false;
    QTest::newRow("run-file threshold") << "4.8.99"
                                        << "4.9.0" << true;
}

void TestAppVersion::ordering()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, less);
    // "garbage" logs a debug message here that is not registered; unexpected debug output alone
    // does not fail a test.
    const AppVersion va(a), vb(b);
    QCOMPARE(va < vb, less);
}

VARNIX_TEST_MAIN(TestAppVersion)
#include "tst_appversion.moc"
