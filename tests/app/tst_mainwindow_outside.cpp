// Files of the user's folder that would hold the window back, and a signal that
// must end the program although something cannot be saved on the way out.

#include "TestMain.h"
#include "app/MySettings.h"
#include "app/mainwindow/MainUI.h"
#include "app/mainwindow/UnixSignalWatcher.h"
#include "lib/MessageCapture.h"
#include "lib/Tools.h"

#include "LogCapture.h"
#include "TestUtil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <csignal>
#include <memory>

// Both tests prepare the .varnix folder of a temporary home first and create the settings and the
// window afterwards, because what is checked is how the program starts and ends with those files
// already in place.
class TstMainWindowOutside : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test, so that an unattended mode left on by one test cannot silence the
    // message boxes of the next.
    void cleanup() { setMessagesUnattended(false); }

    // A style sheet of 50 MB held the window back 17 s.
    void oversizedStartFileIsSaid_data()
    {
        QTest::addColumn<QString>("name");
        // Counted in MiB; the writing loop shifts it left by 20 to get bytes.
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("limit");
        QTest::newRow("style.css") << "style.css" << qint64(50) << "1 MiB";
        QTest::newRow("appName.txt") << "appName.txt" << qint64(1) << "64 KiB";
        QTest::newRow("icon.png") << "icon.png" << qint64(8) << "4 MiB";
    }

    void oversizedStartFileIsSaid()
    {
        QFETCH(QString, name);
        QFETCH(qint64, size);
        QFETCH(QString, limit);
        TestUtil::TemporaryHome home;
        const QDir data(home.path() + QStringLiteral("/.varnix"));
        QVERIFY(QDir().mkpath(data.path()));
        const QString path = data.filePath(name);
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // One block is 30 bytes times 32768, or 983040 bytes. Whole blocks are written until
            // the size is reached, so the 1 MiB row takes two blocks and ends at 1966080 bytes,
            // still well over its limit.
            const QByteArray block = QByteArray("QPushButton { padding: 3px; }\n").repeated(1 << 15);
            for (qint64 written = 0; written < (size << 20); written += block.size())
                QVERIFY(file.write(block) == block.size());
        }
        const qint64 written = QFileInfo(path).size();
        // Set up before the settings and the window exist, so that messages from either
        // constructor are collected.
        MessageCapture capture;
        QElapsedTimer timer;
        timer.start();
        {
            MySettings::instance();
            MainUI window;
            QVERIFY2(timer.elapsed() < TestUtil::hangBoundMs(20 * 100), qPrintable(QString::number(timer.elapsed())));
            // Searches by path, since other messages may have come before or after the one about
            // this file.
            const auto said = std::find_if(capture.messages().begin(), capture.messages().end(),
                                           [&](const auto& m) { return m.text.contains(path); });
            QVERIFY2(said != capture.messages().end(), qPrintable(capture.lastText()));
            QVERIFY2(said->text.contains(QStringLiteral("files of at most %1 are read").arg(limit)),
                     qPrintable(said->text));
            if (name == QLatin1String("appName.txt"))
                QVERIFY(window.windowTitle().startsWith(QStringLiteral("Varnix - ")));
        }
        // The window is gone by now and the settings follow, so the size comparison below also
        // covers anything written on the way out.
        MySettings::destroyInstance();
        QCOMPARE(QFileInfo(path).size(), written);
    }

    // With the settings file a dangling link its write fails at exit; a box
    // about it waited for a person and SIGTERM could not end the program.
    void signalEndsWithoutWaitingForAnAnswer()
    {
        TestUtil::TemporaryHome home;
        const QDir data(home.path() + QStringLiteral("/.varnix"));
        QVERIFY(QDir().mkpath(data.path()));
        const QString settingsPath = data.filePath(QStringLiteral("settings.ini"));
        // The folder "gone" is not created, so opening the link for writing has no place to put
        // the file.
        QVERIFY(QFile::link(home.path() + QStringLiteral("/gone/settings.ini"), settingsPath));
        MessageCapture capture;
        LogCapture log;
        {
            MySettings::instance();
            auto window = std::make_unique<MainUI>();
            UnixSignalWatcher watcher;
            connect(&watcher, &UnixSignalWatcher::signal_unixSignal, window.get(), &MainUI::slot_unixSignal);
            // Must succeed before the raise below, as the default action of SIGTERM would end the
            // test process itself.
            QVERIFY(watcher.watch({SIGTERM}));
            window->show();
            QSignalSpy closing(window.get(), &MainUI::signal_closeSignal);
            // Drops what the start reported, so that the check for no messages at the end is about
            // the ending alone.
            capture.clear();
            ::raise(SIGTERM);
            QTRY_COMPARE_WITH_TIMEOUT(closing.size(), 1, TestUtil::hangBoundMs(20 * 100));
            window.reset();
        }
        MySettings::destroyInstance();
        // Two halves of one rule: no box was put up, yet the failed write left its text in the
        // log.
        QVERIFY2(capture.messages().isEmpty(), qPrintable(capture.lastText()));
        QVERIFY2(log.contains({QStringLiteral("message box (not shown, ending)"),
                               QStringLiteral("Cannot write the settings file")}),
                 qPrintable(log.lines().join(QLatin1Char('\n'))));
    }
};

// The moc include below is needed because the Q_OBJECT class is defined in a .cpp file.
VARNIX_TEST_MAIN(TstMainWindowOutside)
#include "tst_mainwindow_outside.moc"
