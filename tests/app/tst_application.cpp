/*
 * Checks the program's start, logging, command line, key signals and single-instance rule, partly
 * inside this process and partly by starting the same executable again. suiteMain() chooses
 * between the two roles by an environment variable: with it set, the process makes one plain
 * program start and leaves; without it, it builds the application object and runs the test class.
 * In-process tests call the log handler directly and read the log file back. Child tests go
 * through runChild() and judge exit status, standard output, standard error and files under a
 * temporary home. The tests share the static log and mode flags, so cleanup() resets these after
 * each one.
 */
#include "TestMain.h"
#include "app/DebugLog.h"
#include "app/DynoApplication.h"
#include "app/MySettings.h"
#include "lib/Tools.h"

#include "TestUtil.h"

#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QSharedMemory>
#include <QThread>
#include <QVBoxLayout>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

namespace {

// Matches the time stamp at the start of a log line, such as "12:03:04.005 ". It serves both to
// check that a line has one and to strip it before texts are compared.
const QRegularExpression lineStart(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3} "));

// Gives the lines of a UTF-8 file without the line ends. A file that can't be opened gives the
// same empty list as an empty file, so callers that must tell the two apart need another check.
QStringList readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    // Text that ends in a line break splits into one extra empty piece: "a\nb\n" gives "a", "b"
    // and "". Only that last piece is dropped, so blank lines in the middle still count in size
    // checks.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Joins label, process id and milliseconds, so that test runs going on side by side don't meet in
// the same shared memory segment. Two calls in one millisecond differ only by their label.
QString uniqueKey(const char* what)
{
    return QStringLiteral("tst_application-%1-%2-%3")
        .arg(what)
        .arg(QCoreApplication::applicationPid())
        .arg(QDateTime::currentMSecsSinceEpoch());
}

// Built before main, so destroyed after the log: logging from here must be harmless.
struct LateLogger
{
    // The child process has this object too. startsOfOneDayAppend() searches the child's log for
    // this text and fails if it finds it.
    ~LateLogger() { qDebug() << "logged after the log closed"; }
} lateLogger;

struct ChildResult
{
    // Stays -1 when the child did not start or did not finish in time, and becomes -2 when it
    // crashed. Neither can be mistaken for the 0 or 1 the tests expect.
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs this executable as a plain program start with the given arguments.
ChildResult runChild(const QString& home, const QStringList& arguments, const QString& key, bool checkInstance = false)
{
    QProcess process;
    // Starts from the full environment of this process, so library paths and the like still reach
    // the child; only the entries below are replaced or added.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    // The child builds a GUI application, and this platform plugin lets it run without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // Sends the child into the first branch of suiteMain(). Without it the child would run this
    // whole suite again and start children of its own.
    env.insert("TST_APPLICATION_CHILD", "1");
    env.insert("TST_APPLICATION_KEY", key);
    if (checkInstance)
        env.insert("TST_APPLICATION_CHECK", "1");
    process.setProcessEnvironment(env);
    process.start(QCoreApplication::applicationFilePath(), arguments);
    ChildResult result;
    // False both after 30 seconds and when the child could not be started. The result then keeps
    // exit code -1 and empty output.
    if (!process.waitForFinished(30000))
        return result;
    // An exit code has no meaning after a crash, so the exit status is looked at first.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

} // namespace

class TstApplication : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls this after each test function and each data row. Tests point the log at files in
    // temporary folders that vanish with them, and some close it, so the day's log is opened again
    // for the next test.
    void cleanup()
    {
        DynoApplication::devMode = false;
        DebugLog::open(DebugLog::dayFilePath());
    }

    // Relies on the application object built in suiteMain(), which has opened the log under the
    // temporary home. Only the first line is checked, so later lines in the same file don't
    // matter.
    void startLineOpensLog()
    {
        const QStringList lines = readLines(DebugLog::dayFilePath());
        QVERIFY(!lines.isEmpty());
        QVERIFY2(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3} Debug: Debug log start "
                                    "\"\\d\\d-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\"$")
                     .match(lines.first())
                     .hasMatch(),
                 qPrintable(lines.first()));
        QCOMPARE(dynoApplication, qobject_cast<DynoApplication*>(qApp));
        QVERIFY(networkAccessManager);
    }

    void formatLine_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("expected");
        QTest::newRow("debug") << int(QtDebugMsg) << "12:03:04.005 Debug: a \"b\"\n";
        QTest::newRow("info") << int(QtInfoMsg) << "12:03:04.005 Info: a \"b\"\n";
        QTest::newRow("warning") << int(QtWarningMsg) << "12:03:04.005 Warning: a \"b\"\n";
        QTest::newRow("critical") << int(QtCriticalMsg) << "12:03:04.005 Critical: a \"b\"\n";
        QTest::newRow("fatal") << int(QtFatalMsg) << "12:03:04.005 Fatal: a \"b\"\n";
        // 17 is no value of QtMsgType. Such a line keeps its time and line end but loses both the
        // type word and the message.
        QTest::newRow("other type") << 17 << "12:03:04.005 \n";
    }
    void formatLine()
    {
        QFETCH(int, type);
        QFETCH(QString, expected);
        // The time is passed in, which makes the result fixed. Its parts are padded with zeros: 3
        // minutes become "03" and 5 milliseconds "005".
        QCOMPARE(DebugLog::formatLine(QtMsgType(type), "a \"b\"", QTime(12, 3, 4, 5)), expected);
    }

    void placeholdersInMessageStayLiteral()
    {
        // A message put into a pattern by one arg() call would have its own %1 replaced by the
        // next call. The text must come out unchanged.
        QCOMPARE(DebugLog::formatLine(QtDebugMsg, "50%1 %2", QTime(0, 0)),
                 QStringLiteral("00:00:00.000 Debug: 50%1 %2\n"));
    }

    void handlerAppendsToFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("day.txt");
        QVERIFY(DebugLog::open(path));
        // The handler is called directly because QTest has its own message handler installed while
        // tests run, so a qDebug() here would not show what this one does.
        logMessageHandler(QtDebugMsg, QMessageLogContext(), "first");
        // Opening the same path again must add to the file. If it were cut to zero length, "first"
        // would be gone and the count below would be 1.
        QVERIFY(DebugLog::open(path)); // a second start the same day
        logMessageHandler(QtWarningMsg, QMessageLogContext(), "second");
        // The log is still open here, so the lines must have reached the file without waiting for
        // a close.
        const QStringList lines = readLines(path);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.at(0).endsWith(" Debug: first"));
        QVERIFY(lines.at(1).endsWith(" Warning: second"));
    }

    void writeAfterCloseIsDropped()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("day.txt");
        QVERIFY(DebugLog::open(path));
        DebugLog::close();
        QVERIFY(!DebugLog::isOpen());
        logMessageHandler(QtDebugMsg, QMessageLogContext(), "late");
        // Holds whether the file is empty or absent, since readLines() returns an empty list for
        // both.
        QCOMPARE(readLines(path), QStringList());
    }

    void unopenableLogLosesLinesQuietly()
    {
        // The parent folder doesn't exist, so opening fails and says so by its result. The handler
        // call after it has no result to check; it only has to return without a crash.
        QVERIFY(!DebugLog::open("/nonexistent-folder-for-test/log.txt"));
        logMessageHandler(QtDebugMsg, QMessageLogContext(), "lost");
    }

    void linesFromThreadsDoNotInterleave()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("day.txt");
        QVERIFY(DebugLog::open(path));
        // Gives 8 * 400 = 3200 lines. The pattern below takes a single digit for the thread, so
        // more than ten threads would need a wider pattern.
        const int threads = 8, perThread = 400;
        QList<QThread*> workers;
        for (int t = 0; t < threads; ++t) {
            workers << QThread::create([t] {
                for (int i = 0; i < perThread; ++i)
                    logMessageHandler(QtDebugMsg, QMessageLogContext(),
                                      QStringLiteral("thread %1 line %2 ").arg(t).arg(i) + QString(40, 'x'));
            });
            workers.last()->start();
        }
        for (QThread* w : workers) {
            // All workers must be done before the file is read, or the count would depend on
            // timing.
            QVERIFY(w->wait(30000));
            delete w;
        }
        const QStringList lines = readLines(path);
        // The count finds lost or split lines; the pattern below finds lines whose parts were
        // mixed. The 40 letters at the end make a line cut short visible.
        QCOMPARE(lines.size(), threads * perThread);
        const QRegularExpression whole("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3} Debug: thread \\d line \\d+ x{40}$");
        for (const QString& line : lines)
            QVERIFY2(whole.match(line).hasMatch(), qPrintable(line));
    }

    void devModeEchoesToStdout()
    {
        QTemporaryDir dir;
        const QString outPath = dir.filePath("out.txt");
        // Empties the buffer first, so that text printed earlier goes to the real output and not
        // into the file opened below.
        std::fflush(stdout);
        // Keeps a second descriptor for the real output, because freopen() closes the one stdout
        // uses.
        const int saved = dup(fileno(stdout));
        QVERIFY(std::freopen(qPrintable(outPath), "w", stdout));
        DynoApplication::devMode = true;
        logMessageHandler(QtInfoMsg, QMessageLogContext(), "echo me");
        DynoApplication::devMode = false;
        logMessageHandler(QtInfoMsg, QMessageLogContext(), "not me");
        // Must come before dup2(): text still in the buffer would otherwise go to the real output
        // and be missing from the file.
        std::fflush(stdout);
        // Points the descriptor behind stdout back at the real output. The stream object stays the
        // same, so later printf() calls work as before.
        dup2(saved, fileno(stdout));
        close(saved);
        const QStringList out = readLines(outPath);
        // One line means that the first message was echoed and the second, sent with the mode off,
        // was not.
        QCOMPARE(out.size(), 1);
        QVERIFY(out.first().endsWith(" Info: echo me"));
        QVERIFY(lineStart.match(out.first()).hasMatch());
    }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QList<bool>>("modes"); // dev, test, nofan, midi
        QTest::newRow("none") << QStringList{} << true << QList<bool>{false, false, false, false};
        QTest::newRow("dev midi") << QStringList{"--dev", "--midi"} << true << QList<bool>{true, false, false, true};
        QTest::newRow("test nofan") << QStringList{"--test", "--nofan"} << true
                                    << QList<bool>{false, true, true, false};
        QTest::newRow("plain word ignored")
            << QStringList{"file.txt", "--dev"} << true << QList<bool>{true, false, false, false};
        // The rows that must fail carry an empty mode list, as the test compares modes only after
        // a successful parse.
        QTest::newRow("one dash") << QStringList{"-dev"} << false << QList<bool>{};
        QTest::newRow("unknown") << QStringList{"--fast"} << false << QList<bool>{};
        QTest::newRow("help is not an option") << QStringList{"--help"} << false << QList<bool>{};
    }
    void commandLine()
    {
        QFETCH(QStringList, words);
        QFETCH(bool, ok);
        QFETCH(QList<bool>, modes);
        DynoApplication::Options options;
        QString error;
        // The first word stands in the place of the program name and must not be judged as an
        // option; "varnix" itself would otherwise be a plain word.
        QCOMPARE(DynoApplication::parseCommandLine(QStringList{"varnix"} + words, &options, &error), ok);
        // The error text is empty exactly when parsing succeeds, so a caller may rely on either
        // one.
        QCOMPARE(error.isEmpty(), ok);
        if (ok)
            QCOMPARE((QList<bool>{options.dev, options.test, options.noFan, options.midi}), modes);
    }

    void modeLinesLogged_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("dev midi") << QStringList{
            "--dev", "--midi"} << QStringList{"Debug: Developer mode enabled. Debug printed to out in release build"};
        // The words are given in reverse, yet the expected lines come in the order developer,
        // test, fan. The log order therefore follows the code and not the command line.
        QTest::newRow("all") << QStringList{"--nofan", "--test", "--dev"}
                             << QStringList{"Debug: Developer mode enabled. Debug printed to out in release build",
                                            "Debug: Test mode enabled. Auto firmware update + auto test",
                                            "Debug: Fan control disabled"};
        // This mode writes no line of its own, so the file stays empty; the flag is checked
        // separately at the end of the test.
        QTest::newRow("midi only") << QStringList{"--midi"} << QStringList{};
    }
    void modeLinesLogged()
    {
        QFETCH(QStringList, words);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath("day.txt");
        QVERIFY(DebugLog::open(path));
        DynoApplication::Options options;
        QVERIFY(DynoApplication::parseCommandLine(QStringList{"varnix"} + words, &options, nullptr));
        std::fflush(stdout);
        // Lets messages written through Qt's logging reach the file during applyOptions(). The
        // earlier handler is put back at once, so messages from the later reset don't join the
        // lines under test.
        const QtMessageHandler previous = qInstallMessageHandler(logMessageHandler);
        DynoApplication::applyOptions(options);
        qInstallMessageHandler(previous);
        // Read before applyOptions({}) below, which applies the default options to the same static
        // flags.
        const bool midi = DynoApplication::midiPlayerMode;
        DynoApplication::applyOptions({});
        QStringList got = readLines(path);
        for (QString& line : got)
            line.remove(lineStart);
        QCOMPARE(got, expected);
        QCOMPARE(midi, options.midi);
    }

    void keySignalsOncePerEvent()
    {
        // The dialog is never shown. Events go straight to the line edit, and Qt passes a key
        // event that a widget ignores on to its parent, so one event is delivered twice.
        QDialog dialog;
        auto* edit = new QLineEdit(&dialog);
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(edit);
        QSignalSpy presses(dynoApplication, &DynoApplication::signal_globalKeyPress);
        QSignalSpy releases(dynoApplication, &DynoApplication::signal_globalKeyRelease);

        // F5 is ignored by the line edit and the dialog, so it visits all of them.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
        // The time stamp is set by hand because events built in code don't get one from the window
        // system. It stays the same while the event travels from the edit to the dialog.
        press.setTimestamp(1000);
        QApplication::sendEvent(edit, &press);
        QCOMPARE(presses.size(), 1);

        QKeyEvent release(QEvent::KeyRelease, Qt::Key_F5, Qt::NoModifier);
        release.setTimestamp(1010);
        QApplication::sendEvent(edit, &release);
        QCOMPARE(releases.size(), 1);

        // The same key with a later time stamp is a new key press and must be counted.
        QKeyEvent again(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
        again.setTimestamp(2000);
        QApplication::sendEvent(edit, &again);
        QCOMPARE(presses.size(), 2);

        // Key and time stamp equal those of the previous press and only the modifier differs. It
        // still counts, so key and time stamp alone are not enough to call two events the same.
        QKeyEvent shifted(QEvent::KeyPress, Qt::Key_F5, Qt::ShiftModifier);
        shifted.setTimestamp(2000);
        QApplication::sendEvent(edit, &shifted);
        QCOMPARE(presses.size(), 3);
    }

    void singleInstanceInProcess()
    {
        // This process's application object uses the key given in main().
        QSharedMemory other(qApp->property("tst_key").toString());
        // Takes the segment under the application's own key, which makes this process look like
        // another running program. create() fails if the segment already exists.
        QVERIFY(other.create(1));
        QCOMPARE(dynoApplication->checkSingleInstance(), DynoApplication::InstanceCheck::OtherInstanceRunning);
        QVERIFY(!dynoApplication->isOnlyInstance());
        // Lets go of the segment so that the application can take it in the next call.
        other.detach();
        QCOMPARE(dynoApplication->checkSingleInstance(), DynoApplication::InstanceCheck::OnlyInstance);
        // The second call finds the segment that the application itself holds and must not report
        // it as another instance.
        QCOMPARE(dynoApplication->checkSingleInstance(), DynoApplication::InstanceCheck::OnlyInstance);
        QVERIFY(dynoApplication->singleInstanceError().isEmpty());
        // Attaching works only if the segment exists. As this object had let go of it, the
        // application must be the one holding it.
        QVERIFY(other.attach(QSharedMemory::ReadOnly)); // held now
        other.detach();
    }

    void singleInstanceAcrossProcesses()
    {
        TestUtil::TemporaryHome childHome;
        const QString key = uniqueKey("cross");
        {
            // Holds the key for the length of this block. Its destructor lets go, so the second
            // child finds the key free.
            QSharedMemory holder(key);
            QVERIFY(holder.create(1));
            const ChildResult second = runChild(childHome.path(), {}, key, true);
            // The child reports the instance by a printed number only; another running instance
            // doesn't change its exit status here.
            QCOMPARE(second.exitCode, 0);
            QVERIFY2(second.out.contains(
                         QStringLiteral("instance %1").arg(int(DynoApplication::InstanceCheck::OtherInstanceRunning))),
                     qPrintable(second.out + second.err));
        }
        const ChildResult alone = runChild(childHome.path(), {}, key, true);
        QVERIFY2(
            alone.out.contains(QStringLiteral("instance %1").arg(int(DynoApplication::InstanceCheck::OnlyInstance))),
            qPrintable(alone.out + alone.err));
    }

    void startsOfOneDayAppend()
    {
        TestUtil::TemporaryHome childHome;
        const QString key = uniqueKey("append");
        // Both starts use the same home and so write to the same log file, the first without
        // options and the second with two.
        QCOMPARE(runChild(childHome.path(), {}, key).exitCode, 0);
        const ChildResult dev = runChild(childHome.path(), {"--dev", "--midi"}, key);
        QCOMPARE(dev.exitCode, 0);
        QVERIFY(QFileInfo(childHome.path() + "/.varnix/runs").isDir());

        const QString logPath
            = childHome.path() + "/.varnix/log/" + QDate::currentDate().toString("yyyy-MM-dd") + ".txt";
        const QStringList lines = readLines(logPath);
        int starts = 0, modeLines = 0;
        for (const QString& line : lines) {
            QVERIFY2(lineStart.match(line).hasMatch(), qPrintable(line));
            // A bool adds 0 or 1, so this counts the lines that contain the text.
            starts += line.contains("Debug: Debug log start \"");
            modeLines += line.contains("mode enabled") || line.contains("Fan control disabled");
        }
        QCOMPARE(starts, 2);
        // Only --dev writes a mode line; --midi adds none, and the first start had no options.
        QCOMPARE(modeLines, 1);
        QVERIFY(!lines.join('\n').contains("logged after the log closed"));
        QVERIFY(lines.first().contains("Debug log start"));
        QVERIFY2(dev.out.contains("Debug: Developer mode enabled."), qPrintable(dev.out));
    }

    // Without a usable data folder the start ends with a reason, not a crash.
    void startWithoutUsableDataFolder_data()
    {
        QTest::addColumn<QString>("homeSuffix");
        QTest::addColumn<bool>("runsAsFile");
        QTest::addColumn<QString>("reason");
        // HOME points at a folder that was never made. The other row keeps a good home but puts a
        // file where the "runs" folder belongs.
        QTest::newRow("missing home") << "/missing" << false << "does not exist";
        QTest::newRow("runs is a file") << "" << true << "is not a folder";
    }
    void startWithoutUsableDataFolder()
    {
        QFETCH(QString, homeSuffix);
        QFETCH(bool, runsAsFile);
        QFETCH(QString, reason);
        TestUtil::TemporaryHome childHome;
        const QString home = childHome.path() + homeSuffix;
        if (runsAsFile) {
            QVERIFY(QDir().mkpath(home + "/.varnix"));
            QFile file(home + "/.varnix/runs");
            // Opening for writing creates the empty file, which is closed at the end of the block,
            // before the child starts.
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const ChildResult result = runChild(home, {}, uniqueKey("datafolder"));
        QCOMPARE(result.exitCode, 1); // -2 would be a crash
        QVERIFY2(result.err.contains("cannot start") && result.err.contains(reason), qPrintable(result.err));
        // The reason is shown in one box only, and it must also appear on standard error, where a
        // start from a terminal shows it.
        QCOMPARE(result.out.count("box: "), 1);
        QVERIFY2(result.out.contains("box: The program cannot start: ") && result.out.contains(reason),
                 qPrintable(result.out));
    }

    // The box about an unreadable settings file is shown once and written to the day's log.
    void unreadableSettingsFileReachesLog()
    {
        TestUtil::TemporaryHome childHome;
        QVERIFY(QDir().mkpath(childHome.path() + "/.varnix"));
        {
            QFile file(childHome.path() + "/.varnix/settings.ini");
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The text stops inside a line that has no "=", as if writing had been cut off. The
            // start must report the file and still go on to exit status 0.
            file.write("[General]\nappVersion=6.47.1\n\n[UISettings]\ntabM");
        }
        const ChildResult result = runChild(childHome.path(), {}, uniqueKey("unreadable"));
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.out.count("box: "), 1);
        QVERIFY2(result.out.contains("cannot be read"), qPrintable(result.out));
        const QString logPath
            = childHome.path() + "/.varnix/log/" + QDate::currentDate().toString("yyyy-MM-dd") + ".txt";
        const QStringList lines = readLines(logPath);
        // The start line comes first even though the settings file is bad, so the message about it
        // lands in a log that is already open.
        QVERIFY(!lines.isEmpty() && lines.first().contains("Debug log start"));
        QCOMPARE(lines.filter("cannot be read").size(), 1);
    }

    void unopenableLogIsTold()
    {
        TestUtil::TemporaryHome childHome;
        QVERIFY(QDir().mkpath(childHome.path() + "/.varnix"));
        QFile file(childHome.path() + "/.varnix/log"); // a file where the log folder belongs
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const ChildResult result = runChild(childHome.path(), {}, uniqueKey("nolog"));
        // Unlike a missing data folder, a log that can't be opened doesn't end the start; the user
        // is told by one box and on standard error.
        QCOMPARE(result.exitCode, 0);
        QVERIFY2(result.err.contains("cannot be opened"), qPrintable(result.err));
        QCOMPARE(result.out.count("box: "), 1);
        QVERIFY2(result.out.contains("box: The log file"), qPrintable(result.out));
    }

    void unknownWordEndsWithStatusOne_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<int>("status");
        QTest::newRow("unknown") << QStringList{"--bogus"} << 1;
        QTest::newRow("one dash") << QStringList{"-dev"} << 1;
        // A word without a dash is ignored, so the start succeeds. The test looks for the error
        // text only in rows with a status other than 0.
        QTest::newRow("plain word") << QStringList{"run.h5"} << 0;
    }
    void unknownWordEndsWithStatusOne()
    {
        QFETCH(QStringList, words);
        QFETCH(int, status);
        TestUtil::TemporaryHome childHome;
        const ChildResult result = runChild(childHome.path(), words, uniqueKey("words"));
        QCOMPARE(result.exitCode, status);
        if (status != 0)
            QVERIFY2(result.err.contains("Unknown option"), qPrintable(result.err));
    }
};

namespace {
// Serves as the main function of both roles. The order of the local objects matters, because they
// are destroyed in reverse.
int suiteMain(int argc, char* argv[])
{
    if (qEnvironmentVariableIsSet("TST_APPLICATION_CHILD")) {
        // A plain program start, driven by runChild(); message boxes go to standard output.
        setMessagePresenter([](MessageKind, const QString&, const QString& text, QWidget*) {
            std::printf("box: %s\n", text.toUtf8().constData());
            std::fflush(stdout);
        });
        DynoApplication app(argc, argv, qEnvironmentVariable("TST_APPLICATION_KEY"));
        if (qEnvironmentVariableIsSet("TST_APPLICATION_CHECK"))
            std::printf("instance %d\n", int(app.checkSingleInstance()));
        std::fflush(stdout);
        // No event loop runs; the application object is destroyed on return. Status 1 in the tests
        // must therefore come from a start that ended before this line.
        return 0;
    }

    // Declared first, so it outlives the application object and its log, which write below this
    // home.
    TestUtil::TemporaryHome home; // before the settings store
    // The application sees only the program name. Test options such as a function name or "-v2" go
    // to qExec() alone; the program's own parser refuses words with one dash. Qt needs these
    // variables to live as long as the application object, which they do.
    int appArgc = 1;
    char* appArgv[] = {argv[0], nullptr};
    const QString key = uniqueKey("main");
    DynoApplication app(appArgc, appArgv, key);
    // Lets singleInstanceInProcess() find the key, which is made anew for each run.
    app.setProperty("tst_key", key);
    TstApplication test;
    const int rc = QTest::qExec(&test, argc, argv);
    // The settings go while the application object and the temporary home still exist.
    MySettings::destroyInstance();
    return rc;
}
} // namespace

VARNIX_TEST_CUSTOM_MAIN(suiteMain)

#include "tst_application.moc"
