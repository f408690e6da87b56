/*
 * Tests a page that edits an HTML template, fills in its ${...} commands from a run and shows the
 * result in a separate browser process. The setup builds one run file and a small shell script
 * that is registered as the browser; the tests share both. The script leaves its arguments and
 * process id in two files, which are removed before each test function, so a show test can wait
 * for them to appear. Modal dialogs are answered by handlers handed over before the call that
 * opens them, and messages are counted through a capture object created just before the step under
 * test.
 */
#include "../projects/ProjectDatabaseFixture.h"
#include "ModalAnswerer.h"
#include "ReportTestSource.h"
#include "RunFileFixture.h"
#include "TestMain.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "lib/MessageCapture.h"
#include "lib/ui/AppColors.h"
#include "reports/ResultScreenEditor.h"
#include "runs/RunData.h"

#include <QBuffer>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTextEdit>

#include <memory>

namespace {
// A file that cannot be opened gives a null QString, which compares equal to an empty one. Polling
// code can therefore call this before the file exists and simply try again.
QString readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

bool highlighted(const QPushButton* button)
{
    // Without a valid amberAccent the expected colour is 255, 191, 0, whose name() is "#ffbf00".
    // The colour may sit in the palette or in the style sheet text; either counts.
    const QColor highlight = AppColors::amberAccent.isValid() ? AppColors::amberAccent : QColor(255, 191, 0);
    return button->palette().color(QPalette::Button) == highlight || button->styleSheet().contains(highlight.name());
}

// Looks for the process's folder under /proc, so this needs Linux. An ended child keeps that
// folder until its parent has collected it. The test for a positive id rejects the 0 that
// toLongLong gives for an empty or unreadable id file.
bool processAlive(qint64 pid)
{
    return pid > 0 && QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
}

// Makes a handler that picks the given entry in a QInputDialog and accepts it; another kind of
// dialog is accepted as it stands.
ModalAnswerer::Handler choose(const QString& item)
{
    return [item](QWidget* dialog) {
        if (auto* input = qobject_cast<QInputDialog*>(dialog)) {
            dialog->setProperty("title", input->windowTitle());
            dialog->setProperty("items", input->comboBoxItems());
            input->setTextValue(item);
        }
        // Queued, so the dialog closes from its own event loop after the handler has returned. It
        // is called by name because the handler only has a QWidget, which has no accept().
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    };
}

ModalAnswerer::Handler cancel()
{
    return [](QWidget* dialog) { QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection); };
}
} // namespace

class TestResultScreenEditor : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ProjectDatabaseFixture> database;
    // Holds the run file, the browser script and the "args" and "pid" files the script writes.
    QTemporaryDir dir;
    RunData* run = nullptr;
    QString browserScript;

    // Writes a small run file and loads it back. Returns null when a loading step fails, which
    // initTestCase turns into a failed setup.
    RunData* makeRun()
    {
        const QString path = dir.filePath(QStringLiteral("run.h5"));
        {
            // The inner scope ends the fixture's hold on the file before RunData opens it.
            RunFileFixture f(path);
            f.writeMinimalRun();
            f.writeText("/runInfo", "name", "Run one");
            f.writeInt32("/runInfo", "favourite", 1);
            f.writeDouble("/runInfo", "measuredEnginePower", 73549.9); // 100 PS
            // Brand and model hold characters that mean something in HTML, so the expansion test
            // can tell escaped values from raw ones.
            f.writeText("/projectInfo", "brand", "<b>");
            f.writeText("/projectInfo", "model", "Model & \"X\"");
            f.close();
        }
        auto* data = new RunData(path, this);
        // These calls report failure by returning true, and the first failure skips the rest.
        if (data->openFile() || data->loadRunInfo() || data->loadProjectInfo())
            return nullptr;
        return data;
    }

    // Puts the text into the editor and expands it from there into memory, so no page file is
    // involved. After an error the result is what was written before the expansion stopped.
    QString expand(ResultScreenEditor& page, const QString& text)
    {
        page.findChild<QTextEdit*>()->setPlainText(text);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        page.expandTemplate(&buffer);
        return QString::fromUtf8(buffer.data());
    }

    // Finds a button by its exact visible text and gives null if there is none, so callers check
    // the result before using it.
    QPushButton* button(ResultScreenEditor& page, const QString& text)
    {
        for (QPushButton* b : page.findChildren<QPushButton*>())
            if (b->text() == text)
                return b;
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        database = std::make_unique<ProjectDatabaseFixture>();
        database->buildModels();
        QVERIFY(dir.isValid());
        run = makeRun();
        QVERIFY(run);
        // A stand-in kiosk browser: records its arguments and id, then waits.
        browserScript = dir.filePath(QStringLiteral("kiosk.sh"));
        QFile script(browserScript);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // printf puts each argument on a line of its own. The arguments are written before the id,
        // so once "pid" exists "args" is complete. exec turns the shell itself into sleep, so the
        // recorded id is that of the waiting process and ending it leaves no child.
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\necho $$ > '%2'\nexec sleep 600\n")
                         .arg(dir.filePath(QStringLiteral("args")), dir.filePath(QStringLiteral("pid")))
                         .toUtf8());
        script.close();
        // Without the execute permission the script could not be started as a program.
        QVERIFY(QFile::setPermissions(browserScript, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        MySettings::instance().setValue(ResultScreenEditor::browserSettingKey(), browserScript);
    }

    void cleanupTestCase() { database.reset(); }

    // Qt Test calls this before each test function and each data row. A "pid" file left by an
    // earlier show would satisfy the next wait at once, with the id of the wrong process.
    void init()
    {
        QFile::remove(dir.filePath(QStringLiteral("args")));
        QFile::remove(dir.filePath(QStringLiteral("pid")));
    }

    void templateFileCopiedOnceAndKept()
    {
        const QString path = MySettings::instance().settingsDir.filePath(QStringLiteral("resultScreen.html"));
        // With no file there, the first page has to create it from the default template.
        QFile::remove(path);
        {
            ResultScreenEditor page;
            QCOMPARE(page.templateFilePath(), path);
            QCOMPARE(readFile(path), readFile(ResultScreenEditor::defaultTemplateResource()));
            // QFile::copy from a Qt resource yields a read-only file, and slot_save has to be able
            // to overwrite this one.
            QVERIFY(QFileInfo(path).permissions() & QFile::WriteOwner);
            QCOMPARE(page.findChild<QTextEdit*>()->toPlainText(), readFile(path));
        }
        QFile file(path);
        // The text differs from the default, so a second page that copied the default again would
        // be noticed.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("mine ${run_info name}");
        file.close();
        ResultScreenEditor page;
        QCOMPARE(readFile(path), QStringLiteral("mine ${run_info name}"));
        QCOMPARE(page.findChild<QTextEdit*>()->toPlainText(), QStringLiteral("mine ${run_info name}"));

        // Load default highlights Save and writes nothing; Save writes and clears it.
        QPushButton* save = button(page, QStringLiteral("Save"));
        QVERIFY(save);
        QVERIFY(!highlighted(save));
        page.slot_loadDefault();
        QVERIFY(page.hasUnsavedChanges());
        QVERIFY(highlighted(save));
        QCOMPARE(readFile(path), QStringLiteral("mine ${run_info name}"));
        page.slot_save();
        QVERIFY(!page.hasUnsavedChanges());
        QVERIFY(!highlighted(save));
        QCOMPARE(readFile(path), readFile(ResultScreenEditor::defaultTemplateResource()));
    }

    void controlRow()
    {
        ResultScreenEditor page;
        // Positions mean something only once the layout has run, so the page is given room, shown
        // and waited for.
        page.resize(1200, 400);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto* enable = page.findChild<QCheckBox*>(QStringLiteral("checkBox_settings_afterRunResultScreen"));
        auto* duration = page.findChild<QSpinBox*>(QStringLiteral("spinBox_settings_afterRunResultScreenDuration"));
        QVERIFY(enable && duration);
        QCOMPARE(duration->minimum(), 1);
        QCOMPARE(duration->maximum(), 600);
        QCOMPARE(duration->suffix(), QStringLiteral("s"));
        // Left to right in the row: the two settings, then the four buttons.
        QList<QWidget*> row{enable, duration};
        for (const char* text : {"Save", "Load default", "Insert item", "Preview"})
            row << button(page, QString::fromLatin1(text));
        // Starts at 1 because the first widget was checked above; each later one is checked for
        // null before its geometry is read. The positions are relative to the parent, so the
        // comparison relies on the six widgets sharing one.
        for (int i = 1; i < row.size(); ++i) {
            QVERIFY(row.at(i));
            QVERIFY(row.at(i - 1)->geometry().right() < row.at(i)->geometry().left());
        }
        duration->setValue(17);
        // The value is stored as soon as it changes, under the key prefix plus the spin box's
        // object name. Renaming the widget would therefore change the setting's key.
        QCOMPARE(MySettings::instance().value(MySettings::instance().keyPrefix + duration->objectName()).toInt(), 17);
    }

    void expansion_data()
    {
        QTest::addColumn<bool>("withRun");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("error");
        // Without a run each command yields a placeholder made of RI or PI and the key. The key is
        // not looked up, so the unknown one in the next row raises no message.
        QTest::newRow("no run") << false << "${run_info measuredEnginePower} / ${project_info brand}"
                                << "RI(measuredEnginePower) / PI(brand)" << QString();
        QTest::newRow("no run, unknown key") << false << "${run_info nosuch}"
                                             << "RI(nosuch)" << QString();
        // Text before the faulty command has already been written, so "a" stays, while "b" after
        // it is never reached.
        QTest::newRow("too few words") << true << "a${run_info}b"
                                       << "a"
                                       << "3 run_info syntax error. Usage: ${run_info keyName}";
        QTest::newRow("unterminated") << true << "a ${run_info x"
                                      << "a "
                                      << "2 Error parsing file";
        // An unknown key ends the expansion: neither "y" nor the valid command after it appears.
        // An unknown command, in the next row, is passed over silently and the rest is still
        // written.
        QTest::newRow("unknown key stops") << true << "x${project_info nosuch}y${run_info name}"
                                           << "x"
                                           << "3 project_info key not found nosuch";
        QTest::newRow("unknown command writes nothing") << true << "a${report_date}b"
                                                        << "ab" << QString();
        QTest::newRow("flag") << true << "${run_info favourite}"
                              << "⚑" << QString();
        // makeRun sets the favourite flag for the run but not for the project, hence the empty
        // flag here.
        QTest::newRow("unset flag") << true << "${project_info favourite}"
                                    << "⚐" << QString();
        QTest::newRow("unset timestamp") << true << "${project_info creationTimestamp}"
                                         << "0" << QString();
        // Only inserted values are escaped; the template's own b tags pass through. A key in
        // double quotes is read like a bare one.
        QTest::newRow("values escaped, template not")
            << true << "<b>${project_info brand}</b> ${project_info \"model\"}"
            << "<b>&lt;b&gt;</b> Model &amp; &quot;X&quot;" << QString();
    }

    void expansion()
    {
        QFETCH(bool, withRun);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QFETCH(QString, error);
        ReportTestSource source;
        if (withRun)
            source.addRun(run);
        ResultScreenEditor page;
        page.setReportSource(&source);
        // Created after the page, so only messages from the expansion itself are counted.
        MessageCapture capture;
        QCOMPARE(expand(page, text), expected);
        QCOMPARE(capture.count(), error.isEmpty() ? 0 : 1);
        if (!error.isEmpty())
            QCOMPARE(capture.lastText(), error);
    }

    void unitAfterTheKey()
    {
        ReportTestSource source;
        source.addRun(run);
        ResultScreenEditor page;
        page.setReportSource(&source);
        MessageCapture capture;
        // A third word names the unit, which follows the number after a space.
        const QString kw = expand(page, QStringLiteral("${run_info measuredEnginePower kW}"));
        // The field's decimals come from the project database's field table.
        QVERIFY2(kw.endsWith(QStringLiteral(" kW"))
                     && qAbs(kw.section(QLatin1Char(' '), 0, 0).toDouble() - 73.55) < 0.6,
                 qPrintable(kw));
        const QString ps = expand(page, QStringLiteral("${run_info measuredEnginePower PS}"));
        QVERIFY2(ps.endsWith(QStringLiteral(" PS"))
                     && qAbs(ps.section(QLatin1Char(' '), 0, 0).toDouble() - 100.0) < 0.6,
                 qPrintable(ps));
        QCOMPARE(capture.count(), 0);
    }

    void defaultTemplateWithoutRun()
    {
        ResultScreenEditor page;
        page.slot_loadDefault();
        MessageCapture capture;
        QString text = expand(page, page.findChild<QTextEdit*>()->toPlainText());
        QCOMPARE(capture.count(), 0);
        // Tags are dropped so that fields wrapped in markup can be compared as one run of text.
        text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
        QVERIFY2(text.contains(QStringLiteral("RI(measuredEnginePower) / RI(measuredEnginePowerRPM)")),
                 qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("RI(measuredEngineTorque) / RI(measuredEngineTorqueRPM)")));
        QVERIFY(text.contains(QStringLiteral("PI(brand) PI(model) PI(series)")));
    }

    void insertItem_data()
    {
        // An empty answer cancels that choice.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("inserted");
        QTest::newRow("run property") << "run_info"
                                      << "name"
                                      << "${run_info name}";
        QTest::newRow("project property") << "project_info"
                                          << "brand"
                                          << "${project_info brand}";
        QTest::newRow("first choice cancelled") << ""
                                                << ""
                                                << "";
        QTest::newRow("second choice cancelled") << "run_info"
                                                 << ""
                                                 << "";
    }

    void insertItem()
    {
        QFETCH(QString, command);
        QFETCH(QString, key);
        QFETCH(QString, inserted);
        ResultScreenEditor page;
        auto* editor = page.findChild<QTextEdit*>();
        // The cursor is placed between the brackets, so the result shows both what was inserted
        // and where. A cancelled choice must leave "[]".
        editor->setPlainText(QStringLiteral("[]"));
        QTextCursor cursor = editor->textCursor();
        cursor.setPosition(1);
        editor->setTextCursor(cursor);
        QString secondTitle;
        QStringList keys;
        QList<ModalAnswerer::Handler> answers{command.isEmpty() ? cancel() : choose(command)};
        // A cancelled first choice gets no second answer, since no second dialog may open then.
        if (!command.isEmpty())
            answers << [&](QWidget* dialog) {
                // Title and entries are read while the dialog is open, as it need not exist once
                // slot_insertItem returns.
                secondTitle = dialog->windowTitle();
                keys = qobject_cast<QInputDialog*>(dialog)->comboBoxItems();
                (key.isEmpty() ? cancel() : choose(key))(dialog);
            };
        const int count = int(answers.size());
        ModalAnswerer answerer(answers);
        page.slot_insertItem();
        // No answer left over and the expected number of dialogs seen: one after a cancelled first
        // choice, otherwise two.
        QCOMPARE(answerer.pending(), 0);
        QCOMPARE(answerer.seen.size(), count);
        QCOMPARE(editor->toPlainText(), QStringLiteral("[%1]").arg(inserted));
        if (command == QLatin1String("run_info")) {
            QCOMPARE(secondTitle, QStringLiteral("Select run property"));
            // Field order, not sorted.
            QVERIFY(keys.indexOf(QStringLiteral("runLength")) >= 0);
            QVERIFY(keys.indexOf(QStringLiteral("ambientTemperature")) > keys.indexOf(QStringLiteral("runLength")));
        } else if (command == QLatin1String("project_info")) {
            QCOMPARE(secondTitle, QStringLiteral("Select project property"));
            QVERIFY(keys.contains(QStringLiteral("brand")));
        }
    }

    void showAndEndBrowser()
    {
        ResultScreenEditor page;
        // One second is the spin box's minimum and keeps the test short.
        page.findChild<QSpinBox*>(QStringLiteral("spinBox_settings_afterRunResultScreenDuration"))->setValue(1);
        page.findChild<QTextEdit*>()->setPlainText(QStringLiteral("<p>${run_info name}</p>"));
        ReportTestSource source;
        source.addRun(run);
        page.setReportSource(&source);

        // Someone else's process with the page's path in its command line.
        QProcess decoy;
        // One process, so ending it by its id leaves no child behind.
        decoy.start(QStringLiteral("python3"),
                    {QStringLiteral("-c"), QStringLiteral("import time; time.sleep(600)"), page.pageFilePath()});
        // The decoy must be running before the show, so that ending the browser by searching
        // command lines for the page's path would hit it too.
        QVERIFY(decoy.waitForStarted());

        QElapsedTimer clock;
        // Started before the show, so the measured time is never shorter than the browser's
        // display time. The bounds below use 900 and not 1000 because a coarse QTimer may fire 5 %
        // early, at 950 ms.
        clock.start();
        page.showResultScreen();
        QCOMPARE(readFile(page.pageFilePath()), QStringLiteral("<p>Run one</p>"));
        // The mask keeps only the group and other bits; none may be set, so the page is readable
        // by its owner alone.
        QCOMPARE(QFileInfo(page.pageFilePath()).permissions()
                     & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
        QVERIFY(page.isShowing());
        // The browser ends when the page's one timer, set to the duration, runs out.
        const QList<QTimer*> timers = page.findChildren<QTimer*>();
        QCOMPARE(timers.size(), 1);
        QVERIFY(timers.first()->isActive() && timers.first()->isSingleShot());
        QCOMPARE(timers.first()->interval(), 1000);
        // The browser starts in its own time, so its files are waited for rather than read at
        // once.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(dir.filePath(QStringLiteral("pid"))),
                                 int(TestUtil::hangBoundMs(10000)));
        QTRY_COMPARE_WITH_TIMEOUT(readFile(dir.filePath(QStringLiteral("args"))),
                                  QStringLiteral("--kiosk\n%1\n").arg(page.pageFilePath()),
                                  int(TestUtil::hangBoundMs(10000)));
        const qint64 pid = readFile(dir.filePath(QStringLiteral("pid"))).trimmed().toLongLong();
        QVERIFY(processAlive(pid));
        VARNIX_COMPARE_BEFORE(clock, 900, processAlive(pid), true);
        // Only ends a hang: alone on two cores the browser is gone 1.1 s after the show.
        QTRY_VERIFY_WITH_TIMEOUT(!processAlive(pid), int(TestUtil::hangBoundMs(25000)));
        // Not before the duration: a busy machine only makes this later.
        QVERIFY(clock.elapsed() >= 900);
        QVERIFY(!timers.first()->isActive());
        QVERIFY(!page.isShowing());
        // The decoy, whose command line also holds the page's path, must have survived the end of
        // the browser.
        QCOMPARE(decoy.state(), QProcess::Running);
        decoy.kill();
        QVERIFY(decoy.waitForFinished());
    }

    void newShowEndsRunningBrowser()
    {
        ResultScreenEditor page;
        // At 600 s the timer cannot run out during the test, so only the second show can end the
        // first browser.
        page.findChild<QSpinBox*>(QStringLiteral("spinBox_settings_afterRunResultScreenDuration"))->setValue(600);
        page.showResultScreen();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(dir.filePath(QStringLiteral("pid"))),
                                 int(TestUtil::hangBoundMs(10000)));
        const qint64 first = readFile(dir.filePath(QStringLiteral("pid"))).trimmed().toLongLong();
        // Removed before the second show, so that the file found afterwards comes from the second
        // browser.
        QFile::remove(dir.filePath(QStringLiteral("pid")));
        page.showResultScreen();
        QTRY_VERIFY_WITH_TIMEOUT(!processAlive(first), int(TestUtil::hangBoundMs(10000)));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(dir.filePath(QStringLiteral("pid"))),
                                 int(TestUtil::hangBoundMs(10000)));
        // The shell creates the file before echo fills it, so its existence is not enough: an
        // empty file would be read as id 0.
        QTRY_VERIFY_WITH_TIMEOUT(!readFile(dir.filePath(QStringLiteral("pid"))).trimmed().isEmpty(),
                                 int(TestUtil::hangBoundMs(10000)));
        const qint64 second = readFile(dir.filePath(QStringLiteral("pid"))).trimmed().toLongLong();
        QVERIFY(second != first);
        QVERIFY(processAlive(second));
        QVERIFY(page.isShowing());
    }

    void afterRunOnlyWhenEnabled()
    {
        ResultScreenEditor page;
        auto* enable = page.findChild<QCheckBox*>(QStringLiteral("checkBox_settings_afterRunResultScreen"));
        // An earlier test may have left the page file, and its absence below has to prove that
        // nothing was written.
        QFile::remove(page.pageFilePath());
        enable->setChecked(false);
        page.showAfterRunResultScreen();
        QVERIFY(!page.isShowing());
        QVERIFY(!QFileInfo::exists(page.pageFilePath()));
        enable->setChecked(true);
        page.showAfterRunResultScreen();
        QVERIFY(page.isShowing());
        QVERIFY(QFileInfo::exists(page.pageFilePath()));
    }

    void browserThatCannotStart()
    {
        MySettings::instance().setValue(ResultScreenEditor::browserSettingKey(), dir.filePath(QStringLiteral("none")));
        ResultScreenEditor page;
        MessageCapture capture;
        page.showResultScreen();
        // The start failure may be reported only after showResultScreen has returned, so the
        // single error is waited for.
        QTRY_COMPARE_WITH_TIMEOUT(capture.errorCount(), 1, int(TestUtil::hangBoundMs(10000)));
        QVERIFY(capture.lastText().contains(dir.filePath(QStringLiteral("none"))));
        QVERIFY(!page.isShowing());
        // Puts the working script back for the tests that run after this one.
        MySettings::instance().setValue(ResultScreenEditor::browserSettingKey(), browserScript);
    }

    void failedWrites()
    {
        ResultScreenEditor page;
        QPushButton* save = button(page, QStringLiteral("Save"));
        QDir data = MySettings::instance().settingsDir;
        // A folder where the files belong: neither can be written.
        QFile::remove(page.templateFilePath());
        QFile::remove(page.pageFilePath());
        QVERIFY(data.mkdir(QStringLiteral("resultScreen.html")));
        QVERIFY(data.mkdir(QStringLiteral("Varnix_resultScreen.html")));
        page.findChild<QTextEdit*>()->setPlainText(QStringLiteral("edited"));
        MessageCapture capture;
        page.slot_save();
        QCOMPARE(capture.errorCount(), 1);
        QVERIFY(capture.lastText().contains(page.templateFilePath()));
        // A failed save must keep the edit marked as unsaved and the button highlighted, so the
        // user can try again.
        QVERIFY(page.hasUnsavedChanges());
        QVERIFY(highlighted(save));
        // Starts the count afresh, so the next error is counted on its own.
        capture.clear();
        page.showResultScreen();
        QCOMPARE(capture.errorCount(), 1);
        QVERIFY(capture.lastText().contains(page.pageFilePath()));
        QVERIFY(!page.isShowing());
        // init removed the file, so its absence shows that no browser was started for a page that
        // could not be written.
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("pid"))));
        // Frees the two names again. rmdir succeeds only on an empty folder, so this also shows
        // that nothing was put inside.
        QVERIFY(data.rmdir(QStringLiteral("resultScreen.html")));
        QVERIFY(data.rmdir(QStringLiteral("Varnix_resultScreen.html")));
    }
};

VARNIX_TEST_MAIN(TestResultScreenEditor)
#include "tst_resultscreeneditor.moc"
