/*
 * Checks the status bar's progress, memory and clock widgets one by one, and then the row that the
 * bar builds from two of them. Memory tests feed the widget a small text file in a temporary
 * directory, which they rewrite between updates to change the figures. Progress tests watch the
 * application-wide stack of override cursors, which is emptied after each test so that none is
 * left for the next. The periodic slots are called directly, so no test waits for a timer.
 */
#include "TestMain.h"
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "lib/ui/AppColors.h"
#include "widgets/statusbar/ClockWidget.h"
#include "widgets/statusbar/MemoryWidget.h"
#include "widgets/statusbar/ProgressWidget.h"
#include "widgets/statusbar/Statusbar.h"

namespace {
// Depth of the application's override-cursor stack (restored afterwards).
int overrideDepth()
{
    // Qt shows only the top cursor, so the stack is emptied to count it and then rebuilt.
    // Prepending keeps the bottom one first, ready to be pushed back in the old order. Only shapes
    // are kept, so a pixmap cursor would not survive this.
    QList<Qt::CursorShape> shapes;
    while (QApplication::overrideCursor()) {
        shapes.prepend(QApplication::overrideCursor()->shape());
        QApplication::restoreOverrideCursor();
    }
    for (Qt::CursorShape shape : shapes)
        QApplication::setOverrideCursor(shape);
    return int(shapes.size());
}

void clearOverrides()
{
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}
} // namespace

class TestStatusbar : public QObject
{
    Q_OBJECT
    QTemporaryDir tmp;

    // The path is the same on each call, so a widget that was given it reads the new figures at
    // its next update. Truncating removes the rest of a longer earlier text, and the file is
    // closed on return, which flushes it before anyone reads it.
    QString writeMeminfo(const QByteArray& content)
    {
        const QString path = tmp.filePath(QStringLiteral("meminfo"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write fixture");
        f.write(content);
        return path;
    }

    // MemFree is a fixed figure unlike the available memory passed in, so reading the wrong line
    // gives a wrong result.
    static QByteArray meminfo(qint64 totalKb, qint64 availableKb)
    {
        return "MemTotal:       " + QByteArray::number(totalKb)
            + " kB\n"
              "MemFree:         123456 kB\n"
              "MemAvailable:   "
            + QByteArray::number(availableKb)
            + " kB\n"
              "Buffers:          1000 kB\n";
    }

private slots:
    void initTestCase()
    {
        QVERIFY(tmp.isValid());
        // The memory tests compare against these colours, so they are set up before the first
        // test.
        AppColors::init(false);
    }
    void cleanup() { clearOverrides(); }

    void progressBars_data()
    {
        QTest::addColumn<bool>("sub");
        QTest::addColumn<float>("value");
        QTest::addColumn<int>("mainBar");
        QTest::addColumn<int>("subBar");
        QTest::newRow("half") << false << 0.5f << 50 << 0;
        // 99.9 percent must show as 99, so that a bar reads 100 only when the work is done.
        QTest::newRow("truncated") << false << 0.999f << 99 << 0;
        QTest::newRow("start") << false << 0.0f << 0 << 0;
        // Main progress sets the sub bar to 0 until it is done, then fills both. Sub progress
        // leaves the main bar alone, which therefore stays at its initial 100 in the rows below.
        QTest::newRow("done") << false << 1.0f << 100 << 100;
        QTest::newRow("sub quarter") << true << 0.25f << 100 << 25;
        QTest::newRow("sub truncated") << true << 0.999f << 100 << 99;
    }
    void progressBars()
    {
        QFETCH(bool, sub);
        QFETCH(float, value);
        ProgressWidget w;
        QCOMPARE(w.mainBar->value(), 100);
        QCOMPARE(w.subBar->value(), 100);
        QVERIFY(!w.mainBar->isTextVisible());
        if (sub)
            w.slot_setSubProgress(value);
        else
            w.slot_setProgress(value);
        QTEST(w.mainBar->value(), "mainBar");
        QTEST(w.subBar->value(), "subBar");
    }

    // Each step: level ('m' main, 's' sub) and value; expected busy depth after it.
    // A foreign cursor is pushed first, so a stray pop shows as a missing level.
    void busyCursor_data()
    {
        // A 0 opens a level, a 1 closes it and values between change nothing. Each level holds at
        // most one cursor, so repeated zeros do not stack up and a close without an open takes
        // nothing away.
        QTest::addColumn<QString>("levels");
        QTest::addColumn<QList<float>>("values");
        QTest::addColumn<QList<int>>("depths");
        QTest::newRow("open, step, close, close again")
            << "mmmm" << QList<float>{0, 0.3f, 1, 1} << QList<int>{1, 1, 0, 0};
        QTest::newRow("sub close right after construction") << "s" << QList<float>{1} << QList<int>{0};
        QTest::newRow("close without open") << "mm" << QList<float>{0.5f, 1} << QList<int>{0, 0};
        QTest::newRow("sub close without open") << "ss" << QList<float>{0.5f, 1} << QList<int>{0, 0};
        QTest::newRow("second open after a step") << "mmmm" << QList<float>{0, 0.3f, 0, 1} << QList<int>{1, 1, 1, 0};
        // The two levels are counted apart: main opens (1), sub opens (2), sub closes (1), main
        // closes (0).
        QTest::newRow("both levels nested") << "mssm" << QList<float>{0, 0, 1, 1} << QList<int>{1, 2, 1, 0};
        QTest::newRow("repeated sub zeros") << "sss" << QList<float>{0, 0, 1} << QList<int>{1, 1, 0};
        // Ends with the sub level still open, so the widget is destroyed while busy.
        QTest::newRow("main close leaves sub busy") << "msm" << QList<float>{0, 0, 1} << QList<int>{1, 2, 1};
    }
    void busyCursor()
    {
        QFETCH(QString, levels);
        QFETCH(QList<float>, values);
        QFETCH(QList<int>, depths);
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        {
            ProgressWidget w;
            for (int i = 0; i < levels.size(); ++i) {
                if (levels[i] == QLatin1Char('m'))
                    w.slot_setProgress(values[i]);
                else
                    w.slot_setSubProgress(values[i]);
                // The extra 1 is the foreign arrow cursor at the bottom. The step number is the
                // message, since one row runs several steps.
                QVERIFY2(overrideDepth() == depths[i] + 1, qPrintable(QString::number(i)));
            }
        }
        // Destroying the widget while busy gives the cursor back.
        QCOMPARE(overrideDepth(), 1);
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::ArrowCursor);
    }

    void readMeminfo_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("key");
        QTest::addColumn<quint32>("expected");
        // The file counts in kB and the result is in MiB: 8192000 / 1024 = 8000.
        QTest::newRow("total") << meminfo(8192000, 2048000) << "MemTotal" << quint32(8000);
        QTest::newRow("available") << meminfo(8192000, 2048000) << "MemAvailable" << quint32(2000);
        QTest::newRow("kB rounded down") << QByteArray("MemTotal: 2047 kB\n") << "MemTotal" << quint32(1);
        QTest::newRow("missing key") << meminfo(8192000, 2048000) << "SwapTotal" << quint32(0);
        QTest::newRow("no number") << QByteArray("MemTotal: 4096 kB\nMemAvailable\n") << "MemAvailable" << quint32(0);
        QTest::newRow("not a number") << QByteArray("MemTotal: lots kB\n") << "MemTotal" << quint32(0);
        QTest::newRow("beyond 32 bits") << QByteArray("MemTotal: 4294967296 kB\n") << "MemTotal" << quint32(0);
        // The last value that fits: 4294967295 / 1024 is just under 4194304 and is rounded down.
        // One kB more, as in the row above, counts as unreadable and gives 0.
        QTest::newRow("largest 32 bits") << QByteArray("MemTotal: 4294967295 kB\n") << "MemTotal" << quint32(4194303);
        QTest::newRow("case sensitive") << QByteArray("memtotal: 4096 kB\n") << "MemTotal" << quint32(0);
        QTest::newRow("search ends at empty line")
            << QByteArray("MemFree: 1 kB\n\nMemTotal: 4096 kB\n") << "MemTotal" << quint32(0);
    }
    void readMeminfo()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, key);
        MemoryWidget w(nullptr, writeMeminfo(content));
        QTEST(w.readMeminfo(key), "expected");
    }

    void memoryMissingFile()
    {
        MemoryWidget w(nullptr, tmp.filePath(QStringLiteral("does-not-exist")));
        QCOMPARE(w.totalMiB, quint32(0));
        QCOMPARE(w.maximum(), 0);
        QCOMPARE(w.value(), -1); // unset until the first tick
        w.slot_updateRam();
        // With total and available both 0 the update must still work, showing 0 in the normal
        // colour.
        QCOMPARE(w.value(), 0);
        QCOMPARE(w.palette().color(QPalette::Highlight), QApplication::palette().color(QPalette::Highlight));
    }

    // colour: 0 normal, 1 amber, 2 red
    void memoryUsage_data()
    {
        // Used is total minus available, so 2000 MiB available out of 8000 gives 6000. The limits
        // are 6000 (75%) and 6800 (85%), and a value exactly on a limit keeps the lower colour.
        QTest::addColumn<qint64>("availableKb");
        QTest::addColumn<int>("used");
        QTest::addColumn<int>("colour");
        // total 8000 MiB
        QTest::newRow("exactly 75%") << qint64(2000 * 1024) << 6000 << 0;
        QTest::newRow("above 75%") << qint64(1999 * 1024) << 6001 << 1;
        QTest::newRow("exactly 85%") << qint64(1200 * 1024) << 6800 << 1;
        QTest::newRow("above 85%") << qint64(1199 * 1024) << 6801 << 2;
        QTest::newRow("low") << qint64(7000 * 1024) << 1000 << 0;
        // 8000 - 9000 would be below zero; the result has to stop at 0 and not wrap round to a
        // huge number.
        QTest::newRow("more available than total") << qint64(9000 * 1024) << 0 << 0;
    }
    void memoryUsage()
    {
        QFETCH(qint64, availableKb);
        QFETCH(int, used);
        QFETCH(int, colour);
        // The file must exist before the widget is made, because the total is read on construction
        // and becomes the bar's maximum.
        const QString path = writeMeminfo(meminfo(8000 * 1024, availableKb));
        MemoryWidget w(nullptr, path);
        QCOMPARE(w.maximum(), 8000);
        QCOMPARE(w.minimum(), 0);
        // Start from the red state so that the normal case has to reset it.
        writeMeminfo(meminfo(8000 * 1024, 0));
        w.slot_updateRam();
        // Nothing available means 8000 of 8000 MiB used, well above the 85% limit.
        QCOMPARE(w.palette().color(QPalette::Highlight), AppColors::redBackground);
        writeMeminfo(meminfo(8000 * 1024, availableKb));
        w.slot_updateRam();
        QCOMPARE(w.value(), used);
        const QColor expected = colour == 2 ? AppColors::redBackground
            : colour == 1                   ? AppColors::amberForeground
                                            : QApplication::palette().color(QPalette::Highlight);
        QCOMPARE(w.palette().color(QPalette::Highlight), expected);
        QCOMPARE(w.toolTip(), QStringLiteral("Memory usage: %1MiB / 8000MiB").arg(used));
    }

    void clockFormat()
    {
        ClockWidget clock;
        QVERIFY(clock.text().isEmpty());
        QCOMPARE(clock.textFormat(), Qt::PlainText);
        const QDateTime before = QDateTime::currentDateTime();
        clock.slot_updateClock();
        QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                    .match(clock.text())
                    .hasMatch());
        QDateTime shown = QDateTime::fromString(clock.text(), QStringLiteral("yy-MM-dd hh:mm:ss"));
        // A year of two digits may be read as the wrong century. Adding 50 before dividing rounds
        // to the nearest one: 1925 against 2025 gives (100 + 50) / 100 = 1, so 100 years are
        // added, while 2025 gives 0 and stays.
        shown = shown.addYears(100 * ((before.date().year() - shown.date().year() + 50) / 100));
        // Two seconds allow for the dropped milliseconds and the time between the two readings.
        QVERIFY(qAbs(shown.secsTo(before)) <= 2);
    }

    void statusbarRow()
    {
        Statusbar bar;
        QVERIFY(bar.progressWidget);
        auto* row = qobject_cast<QHBoxLayout*>(bar.layout());
        QVERIFY(row);
        // Exactly two items, the clock first and the progress widget second.
        QCOMPARE(row->count(), 2);
        QVERIFY(qobject_cast<ClockWidget*>(row->itemAt(0)->widget()));
        QCOMPARE(row->itemAt(1)->widget(), bar.progressWidget);
        QCOMPARE(bar.progressWidget->maximumWidth(), 80);
    }
};

VARNIX_TEST_MAIN(TestStatusbar)
#include "tst_statusbar.moc"
