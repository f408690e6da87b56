/*
 * Tests the log window for serial traffic from the bytes handed to slot_newData to the lines in
 * the view and in the log file. A received line is listed at once, while a sent line is held back
 * until a reply, another sent line or a timeout releases it. The view catches up with the list a
 * little later, so tests wait for the view but read the list directly. Time stamps come from a
 * replaced clock shared by all tests, whereas the timeouts run in real time.
 */
#include "TestMain.h"
#include "TestUtil.h"

#include "devices/SerialCommLog.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QtTest>
#include <memory>

class TestSerialCommLog : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestUtil::TemporaryHome> home;
    // The log reads its time stamps from here through the clock set in initTestCase; init() puts
    // it back to noon before each test.
    QTime now{12, 0, 0, 0};

private slots:
    void initTestCase()
    {
        home = std::make_unique<TestUtil::TemporaryHome>();
        SerialCommLog::setClock([this] { return now; });
    }
    // The clock function captures this object, so it is taken out before the object goes.
    void cleanupTestCase() { SerialCommLog::setClock({}); }
    void init() { now = QTime(12, 0, 0, 0); }

    void lineTexts_data()
    {
        QTest::addColumn<int>("direction");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("wait");
        QTest::addColumn<QString>("line");
        QTest::newRow("command") << 0 << QByteArray("VAL\r") << qint64(0)
                                 << QStringLiteral("12:00:00.000 \u2190 (4)") + QString(10, QLatin1Char(' '))
                + QStringLiteral("VAL\u240D");
        QTest::newRow("reply") << 1 << QByteArray("12.5\r\n") << qint64(100)
                               << QStringLiteral("12:00:00.000 \u2192 (6;100ms)") + QString(4, QLatin1Char(' '))
                + QStringLiteral("12.5\u240D\u240A");
        // This prefix has 34 characters, more than the column is wide. It stays whole and one
        // blank separates it from the text.
        QTest::newRow("long prefix is not cut")
            << 1 << QByteArray(100000, 'x').left(12345) << qint64(123456789)
            << QStringLiteral("12:00:00.000 \u2192 (12345;123456789ms) ") + QString(12345, QLatin1Char('x'));
        // The byte 0xff cannot occur in UTF-8 and becomes the replacement character; the A after
        // it survives.
        QTest::newRow("bad UTF-8") << 1 << QByteArray("\xff\x41") << qint64(1)
                                   << QStringLiteral("12:00:00.000 \u2192 (2;1ms)") + QString(6, QLatin1Char(' '))
                + QStringLiteral("\uFFFDA");
    }

    void lineTexts()
    {
        QFETCH(int, direction);
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, wait);
        QFETCH(QString, line);
        SerialCommLog log;
        log.slot_newData(SerialCommDir(direction), bytes, wait);
        // A sent line is formatted at once but only held, so it has to be looked for outside the
        // shown lines.
        if (direction == SerialCommSent) {
            QCOMPARE(log.heldTxLine(), line);
            QVERIFY(log.shownLines().isEmpty());
        } else {
            QCOMPARE(log.shownLines(), QStringList{line});
        }
    }

    // A sent line waits for its reply, at most one second.
    void sentLinesWaitForTheirReply()
    {
        SerialCommLog log;
        log.slot_newData(SerialCommSent, "A\r", 0);
        now = now.addMSecs(300);
        // A second command without a reply in between pushes the first one out, so one line at
        // most is held.
        log.slot_newData(SerialCommSent, "B\r", 0);
        QCOMPARE(log.shownLines().size(), 1);
        QVERIFY(log.shownLines().at(0).endsWith(QStringLiteral("A\u240D")));
        QVERIFY(log.heldTxLine().endsWith(QStringLiteral("B\u240D")));
        // After 400 ms B must still be held. The replaced clock stands still here, so the release
        // that follows depends on real time alone.
        QTest::qWait(400);
        QCOMPARE(log.shownLines().size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(log.shownLines().size(), 2, 1500);
        QVERIFY(log.heldTxLine().isNull());

        log.slot_newData(SerialCommSent, "C\r", 0);
        // The reply releases the held command first, so C stands before 7 although both are listed
        // by this one call.
        log.slot_newData(SerialCommReceived, "7\r", 100);
        QCOMPARE(log.shownLines().size(), 4);
        QVERIFY(log.shownLines().at(2).endsWith(QStringLiteral("C\u240D")));
        QVERIFY(log.shownLines().at(3).endsWith(QStringLiteral("7\u240D")));
        // The view follows within 100 ms.
        QTRY_COMPARE_WITH_TIMEOUT(log.toPlainText(), log.shownLines().join(QLatin1Char('\n')), 500);
    }

    void keepsTheLatestThousandLines()
    {
        SerialCommLog log;
        for (int i = 0; i < 1001; ++i)
            log.slot_newData(SerialCommReceived, QByteArray::number(i), 0);
        QCOMPARE(log.shownLines().size(), 1000);
        QVERIFY(log.shownLines().first().endsWith(QLatin1String(" 1")));
        QVERIFY(log.shownLines().last().endsWith(QLatin1String(" 1000")));
    }

    void clearEmptiesTheViewButKeepsTheHeldLine()
    {
        SerialCommLog log;
        log.slot_newData(SerialCommReceived, "1", 0);
        QTRY_VERIFY_WITH_TIMEOUT(!log.toPlainText().isEmpty(), 500);
        log.slot_newData(SerialCommSent, "HELD", 0);
        QCOMPARE(log.actions().size(), 1);
        QCOMPARE(log.actions().at(0)->text(), QStringLiteral("Clear"));
        log.actions().at(0)->trigger();
        // The limit of 150 ms lies well below the second for which HELD is kept back, so the empty
        // view is seen before that line arrives.
        QTRY_VERIFY_WITH_TIMEOUT(log.toPlainText().isEmpty(), 150);
        QTRY_VERIFY_WITH_TIMEOUT(log.toPlainText().endsWith(QLatin1String("HELD")), 1500);
    }

    // The view follows new lines only while it stands at its lower end.
    void viewScrolledUpStaysWhereItIs()
    {
        SerialCommLog log;
        log.resize(300, 200);
        log.show();
        for (int i = 0; i < 200; ++i)
            log.slot_newData(SerialCommReceived, QByteArray::number(i), 0);
        QTRY_VERIFY_WITH_TIMEOUT(log.verticalScrollBar()->maximum() > 0, 500);
        QCOMPARE(log.verticalScrollBar()->value(), log.verticalScrollBar()->maximum());
        log.verticalScrollBar()->setValue(5);
        log.slot_newData(SerialCommReceived, "more", 0);
        // Longer than the view needs to catch up, so the new line is in when the position is
        // checked.
        QTest::qWait(200);
        QCOMPARE(log.verticalScrollBar()->value(), 5);
        log.verticalScrollBar()->setValue(log.verticalScrollBar()->maximum());
        // Kept to tell when the new lines have arrived: until the range grows, value and maximum
        // would be equal anyway.
        const int before = log.verticalScrollBar()->maximum();
        for (int i = 0; i < 20; ++i)
            log.slot_newData(SerialCommReceived, "tail", 0);
        QTRY_VERIFY_WITH_TIMEOUT(log.verticalScrollBar()->maximum() > before, 500);
        QCOMPARE(log.verticalScrollBar()->value(), log.verticalScrollBar()->maximum());
    }

    void fileLogGetsEveryLineInOrder()
    {
        SerialCommLog log;
        // Slash and colon in the name become underscores, so a name with ../ still gives a file
        // inside the log folder.
        QVERIFY(log.startFileLog(QStringLiteral("../dev/ice:1")));
        const QString path = log.logFilePath();
        const QString folder = QDir::home().filePath(QStringLiteral(".varnix/log"));
        QCOMPARE(QFileInfo(path).absolutePath(), QDir(folder).absolutePath());
        QVERIFY(QFileInfo(path).fileName().startsWith(QLatin1String(".._dev_ice_1_")));
        log.slot_newData(SerialCommSent, "A\r", 0);
        log.slot_newData(SerialCommReceived, "1\r", 100);
        // Read while the log is still open and without returning to the event loop, so both lines
        // have to be in the file when slot_newData returns.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList fileLines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(fileLines.size(), 3);
        QVERIFY(fileLines.at(0).startsWith(QLatin1String("../dev/ice:1 log start ")));
        QVERIFY(fileLines.at(1).endsWith(QStringLiteral("A\u240D")));
        QVERIFY(fileLines.at(2).endsWith(QStringLiteral("1\u240D")));
    }
};

VARNIX_TEST_MAIN(TestSerialCommLog)

#include "tst_serialcommlog.moc"
