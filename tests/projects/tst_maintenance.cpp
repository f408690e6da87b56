/*
 * Exercises the maintenance slots of the run list against a temporary project database and a
 * folder of run files: removing entries without files, removing files without entries, repacking
 * the files and recalculating the runs. Each test puts files in the folder and records in the
 * runs2 table, arms an answer for the question box, calls the slot and then checks the files, the
 * table, the captured messages and the progress steps. The answer has to be armed before the slot
 * is called, because the slot does not return while its question is open.
 */
#include "TestMain.h"
#include "TestUtil.h"

#include "LogCapture.h"
#include "ProjectDatabaseFixture.h"

#include "app/MySettings.h"
#include "lib/Globals.h"
#include "lib/MessageCapture.h"
#include "projects/RunListModel.h"
#include "runs/RunData.h"
#include "runs/RunFile.h"
#include "widgets/statusbar/ProgressWidget.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

// Answers the next question box with `button` and keeps its text.
void answerNextQuestion(QMessageBox::StandardButton button, QString* text = nullptr)
{
    // The timer and the counter live on the heap because this function returns before the first
    // timeout. The lambda frees both once it has found a box or given up.
    auto* timer = new QTimer;
    timer->setInterval(10);
    auto* tries = new int(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, button, text] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // At one try every 10 ms the 500th empty try gives up, after about five seconds, so a
        // question that never comes does not leave the timer running into later tests.
        if (!box && ++*tries < 500)
            return;
        // Stopped before the counter is deleted and before the click, so that no further timeout
        // can use the freed counter or answer a second box.
        timer->stop();
        timer->deleteLater();
        delete tries;
        if (!box)
            return;
        // The text is copied before the click, which closes the box. The string passed in must
        // still exist when the timer fires.
        if (text)
            *text = box->text();
        // The box has to offer this button: QMessageBox::button returns null for one it does not
        // have.
        box->button(button)->click();
    });
    timer->start();
}

// Adds a record of a run file stored under the path.
bool addRunRecord(const QString& path, int projectId = 1)
{
    // The record is written by SQL past the run list, so the path need not lead to a file. The
    // connection is used as the fixture left it: false means that it is not opened here.
    QSqlQuery query(QSqlDatabase::database(ProjectDatabaseFixture::connectionName(), false));
    query.prepare(QStringLiteral("INSERT INTO runs2 (projectId, filename) VALUES (?, ?)"));
    query.addBindValue(projectId);
    query.addBindValue(path);
    return query.exec();
}

QStringList storedRunPaths()
{
    QSqlQuery query(QSqlDatabase::database(ProjectDatabaseFixture::connectionName(), false));
    QStringList paths;
    // A failed query gives an empty list, the same as an empty table. The order by id makes the
    // result comparable with a fixed list.
    if (query.exec(QStringLiteral("SELECT filename FROM runs2 ORDER BY id")))
        while (query.next())
            paths.append(query.value(0).toString());
    return paths;
}

} // namespace

class TestMaintenance : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ProjectDatabaseFixture> fixture;
    std::unique_ptr<QMainWindow> window;
    // Owned by the window as its child, so it is valid only from init to cleanup.
    ProgressWidget* progress = nullptr;
    // Values the main progress bar has taken since init, in order.
    QList<int> progressSteps;

    QString runPath(const QString& name) const { return fixture->runsFolder() + QLatin1Char('/') + name; }

private slots:
    // Qt Test calls this before each test function and each of its data rows, so no test sees the
    // records, files or progress steps of another.
    void init()
    {
        fixture = std::make_unique<ProjectDatabaseFixture>();
        fixture->buildModels();
        window = std::make_unique<QMainWindow>();
        progress = new ProgressWidget(window.get());
        progressSteps.clear();
        connect(progress->mainBar, &QProgressBar::valueChanged, this, [this](int v) { progressSteps.append(v); });
        // The global is set last, when the window already has its progress widget.
        mainWindow = window.get();
    }
    void cleanup()
    {
        // The global is cleared before the window goes, so it never points to a destroyed window.
        mainWindow = nullptr;
        window.reset();
        fixture.reset();
    }

    void nothingToRemove()
    {
        // No answer is armed here: with nothing to remove, both slots have to give a plain message
        // instead of a question.
        MessageCapture messages;
        runListModel->slot_removeEntriesWithoutFiles();
        runListModel->slot_removeFilesWithoutEntries();
        QCOMPARE(messages.count(), 2);
        QCOMPARE(messages.messages().at(0).text, QStringLiteral("There are no run entries with missing files."));
        QCOMPARE(messages.messages().at(1).text, QStringLiteral("There are no files without project entries."));
    }

    void referencedFiles_data()
    {
        // Each row makes one file in the runs folder and one record with the stored path, where
        // %runs% stands for that folder. The last column says whether the record counts as a
        // reference to the file.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("referenced");
        QTest::newRow("same folder") << "run.h5"
                                     << "%runs%/run.h5" << true;
        // The folder of the record does not matter, only the end of its path. A file whose record
        // was made under another folder is therefore kept.
        QTest::newRow("another folder") << "run.h5"
                                        << "/media/usb/old/run.h5" << true;
        // The comparison does not stop at a path separator: testrun.h5 ends with run.h5, so run.h5
        // counts as referenced and is not offered for deletion.
        QTest::newRow("end of a longer name") << "run.h5"
                                              << "/elsewhere/testrun.h5" << true;
        // In an SQL LIKE pattern an underscore matches any one character, so a_b.h5 would match
        // axb.h5 unless the name is taken literally.
        QTest::newRow("underscore is no wildcard") << "a_b.h5"
                                                   << "%runs%/axb.h5" << false;
        // A percent sign in such a pattern matches any number of characters, here XYZ.
        QTest::newRow("percent is no wildcard") << "a%b.h5"
                                                << "%runs%/aXYZb.h5" << false;
        QTest::newRow("not referenced") << "orphan.h5"
                                        << "%runs%/other.h5" << false;
    }
    void referencedFiles()
    {
        QFETCH(QString, file);
        QFETCH(QString, stored);
        QFETCH(bool, referenced);
        fixture->makeRun(file);
        QVERIFY(addRunRecord(stored.replace(QStringLiteral("%runs%"), fixture->runsFolder())));
        QCOMPARE(runListModel->filesWithoutEntries().contains(file), !referenced);
    }

    void orphanFiles()
    {
        QStringList names;
        // The numbers are padded to two digits, orphan00 to orphan24, so that the order by name is
        // also the order of creation.
        for (int i = 0; i < 25; ++i) {
            names.append(QStringLiteral("orphan%1.h5").arg(i, 2, 10, QLatin1Char('0')));
            QFile f(runPath(names.last()));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        const QString kept = fixture->makeRun(QStringLiteral("kept.h5"));
        QVERIFY(addRunRecord(kept));

        QString question;
        answerNextQuestion(QMessageBox::No, &question);
        runListModel->slot_removeFilesWithoutEntries();
        // The question names the first 21 files, orphan00 to orphan20, and gives the total of 25
        // instead of the other four.
        QStringList expected = names.mid(0, 21);
        QCOMPARE(question,
                 QStringLiteral("Do you want to delete following files without project entries?\n\n")
                     + expected.join(QLatin1Char('\n')) + QStringLiteral("\n and more... Total: 25"));
        // The last file is not named in the question, and it has to be still there after No.
        QVERIFY(QFile::exists(runPath(names.last())));

        MessageCapture messages;
        answerNextQuestion(QMessageBox::Yes);
        runListModel->slot_removeFilesWithoutEntries();
        for (const QString& name : std::as_const(names))
            QVERIFY2(!QFile::exists(runPath(name)), qPrintable(name));
        // The file with a record survives the deletion of the 25 others. The answered question is
        // not counted among the captured messages.
        QVERIFY(QFile::exists(kept));
        QCOMPARE(messages.count(), 0);
    }

    void orphanThatCannotBeRemovedIsReported()
    {
        QFile f(runPath(QStringLiteral("stuck.h5")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // A folder without write permission keeps its files.
        QFile::setPermissions(fixture->runsFolder(), QFile::ReadOwner | QFile::ExeOwner);
        MessageCapture messages;
        answerNextQuestion(QMessageBox::Yes);
        runListModel->slot_removeFilesWithoutEntries();
        // The write permission comes back before the first check, because a failing check leaves
        // the function at once and the folder would stay locked for the cleanup of the fixture.
        QFile::setPermissions(fixture->runsFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Whether the file is still there tells if the permissions had any effect. A user who may
        // ignore them deletes the file, and then there is no error to check.
        if (QFile::exists(runPath(QStringLiteral("stuck.h5")))) {
            QCOMPARE(messages.errorCount(), 1);
            QVERIFY(messages.lastText().contains(QStringLiteral("stuck.h5")));
        } else {
            QSKIP("running with rights that ignore folder permissions");
        }
    }

    void entriesWithoutFiles()
    {
        const QString present = fixture->makeRun(QStringLiteral("present.h5"));
        QVERIFY(addRunRecord(present, 1));
        QVERIFY(addRunRecord(runPath(QStringLiteral("gone1.h5")), 2));
        QVERIFY(addRunRecord(runPath(QStringLiteral("gone2.h5")), 2));
        // The list is asked for project -1 while the records belong to projects 1 and 2, so the
        // slot has to find missing files whatever project is on show.
        runListModel->showProjectRuns(-1);

        QString question;
        answerNextQuestion(QMessageBox::No, &question);
        runListModel->slot_removeEntriesWithoutFiles();
        // Both missing paths are named in full, in the order of their records, and the present
        // file is not mentioned.
        QCOMPARE(question,
                 QStringLiteral("Do you want to delete run entries with missing files?\n\n") + runPath("gone1.h5")
                     + QLatin1Char('\n') + runPath("gone2.h5"));
        QCOMPARE(storedRunPaths().size(), 3);

        answerNextQuestion(QMessageBox::Yes);
        runListModel->slot_removeEntriesWithoutFiles();
        QCOMPARE(storedRunPaths(), QStringList{present});
    }

    void repack()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("h5repack")).isEmpty())
            VARNIX_MISSING_TOOL("h5repack (Debian hdf5-tools) is not installed");
        QStringList records;
        for (const char* name : {"r1.h5", "r2.h5", "r3.h5"}) {
            records.append(fixture->makeRun(QString::fromLatin1(name)));
            QVERIFY(addRunRecord(records.last()));
        }
        // These two have no record. The count of five below shows that the slot works through the
        // files in the folder and not just the recorded ones.
        fixture->makeRun(QStringLiteral("free1.h5"));
        fixture->makeRun(QStringLiteral("free2.h5"));
        // A run file opened before the repack is closed by it.
        QVERIFY(openedRunsManager.openRun(records.first()));

        MessageCapture messages;
        LogCapture log;
        answerNextQuestion(QMessageBox::Yes);
        runListModel->slot_repackRunDataFiles();
        QCOMPARE(openedRunsManager.runCount(), 0);
        QCOMPARE(log.count(QStringLiteral("repacking")), 5);
        // Five files make steps of 100 / 5 = 20, after the 0 at the start.
        QCOMPARE(progressSteps, (QList<int>{0, 20, 40, 60, 80, 100}));
        QCOMPARE(messages.lastText(), QStringLiteral("Repacked 5 files\n"));
        // The repacked copy is written beside the run file under its name with a tilde, and must
        // not be left over.
        QVERIFY(!QFile::exists(records.first() + QLatin1Char('~')));

        // A repacked file still takes writes of its information and preview.
        RunData* run = openedRunsManager.openRun(records.first());
        QVERIFY(run);
        QVERIFY(!run->loadRunInfo());
        QCOMPARE(run->getRunInfo(RunField_comment).toString(), QStringLiteral("stored"));
        QCOMPARE(run->setRunInfo(RunField_comment, QStringLiteral("after repack")), 0);
        const QList<double> curve(100, 1.5);
        QCOMPARE(run->getRunFile()->writePreviewData(curve, curve, curve, 0), 0);
        // Closing the run and opening it again makes the comment come from the file and not from
        // the run object that was just written to.
        openedRunsManager.closeAllRuns();
        run = openedRunsManager.openRun(records.first());
        QVERIFY(run && !run->loadRunInfo());
        QCOMPARE(run->getRunInfo(RunField_comment).toString(), QStringLiteral("after repack"));
        openedRunsManager.closeAllRuns();
    }

    void repackArgumentsAreSeparate()
    {
        // A stand-in tool first on the PATH records its arguments and copies the input.
        QTemporaryDir bin;
        QVERIFY(bin.isValid());
        const QString argsFile = bin.filePath(QStringLiteral("args.txt"));
        QFile script(bin.filePath(QStringLiteral("h5repack")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script writes each argument on a line of its own, then copies its second argument to
        // its fourth. With -i input -o output in front these are the two file names, so the slot
        // finds an output file as after a real repack.
        script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + argsFile.toUtf8()
                     + "'; done\ncp \"$2\" \"$4\"\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray oldPath = qgetenv("PATH");
        // The old PATH stays behind the new folder, because the script itself needs cp.
        qputenv("PATH", bin.path().toUtf8() + ':' + oldPath);
        // A shell would break this name at the spaces and the semicolon and would run the part in
        // brackets. Passed as an argument of its own it arrives unchanged.
        const QString path = fixture->makeRun(QStringLiteral("with space; and $(semicolon).h5"));
        QVERIFY(addRunRecord(path));
        MessageCapture messages;
        answerNextQuestion(QMessageBox::Yes);
        runListModel->slot_repackRunDataFiles();
        // Restored before the checks, since a failing check returns at once and later tests would
        // look for the tool in a deleted folder.
        qputenv("PATH", oldPath);
        QFile args(argsFile);
        QVERIFY(args.open(QIODevice::ReadOnly));
        // The last line break would give an empty entry at the end, which is skipped. Six entries
        // remain, each path being a single one.
        QCOMPARE(QString::fromUtf8(args.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                 (QStringList{QStringLiteral("-i"), path, QStringLiteral("-o"), path + QLatin1Char('~'),
                              QStringLiteral("-l"), QStringLiteral("CONTI")}));
        QCOMPARE(messages.lastText(), QStringLiteral("Repacked 1 files\n"));
        QVERIFY(QFile::exists(path));
        QVERIFY(!QFile::exists(path + QLatin1Char('~')));
    }

    void repackToolMissing()
    {
        const QByteArray oldPath = qgetenv("PATH");
        QTemporaryDir empty;
        // With an empty folder as the whole PATH the tool cannot be found. No answer is armed, so
        // the slot has to refuse before it asks anything.
        qputenv("PATH", empty.path().toUtf8());
        const QString path = fixture->makeRun(QStringLiteral("kept.h5"));
        QVERIFY(openedRunsManager.openRun(path));
        MessageCapture messages;
        runListModel->slot_repackRunDataFiles();
        qputenv("PATH", oldPath);
        QCOMPARE(messages.errorCount(), 1);
        QVERIFY(messages.lastText().contains(QStringLiteral("hdf5-tools")));
        // Stopped before anything was closed.
        QCOMPARE(openedRunsManager.runCount(), 1);
    }

    void repackFailureKeepsTheFile()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("h5repack")).isEmpty())
            VARNIX_MISSING_TOOL("h5repack (Debian hdf5-tools) is not installed");
        const QString good = fixture->makeRun(QStringLiteral("good.h5"));
        QVERIFY(addRunRecord(good));
        const QString damaged = runPath(QStringLiteral("damaged.h5"));
        QFile f(damaged);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 4096 bytes of x are no HDF5 file, so the tool fails on this one while good.h5 is
        // repacked.
        f.write(QByteArray(4096, 'x'));
        f.close();
        QVERIFY(addRunRecord(damaged));

        MessageCapture messages;
        answerNextQuestion(QMessageBox::Yes);
        runListModel->slot_repackRunDataFiles();
        // One failure does not stop the pass: the message counts both results and lists the failed
        // path.
        QCOMPARE(messages.lastText(),
                 QStringLiteral("Repacked 1 files\nError repacking 1 files\nList of failed "
                                "files:\n\n")
                     + damaged + QLatin1Char('\n'));
        QVERIFY(QFile::exists(damaged));
        // The unchanged size shows that the failed output did not take the place of the file.
        QCOMPARE(QFileInfo(damaged).size(), 4096);
        QVERIFY(!QFile::exists(damaged + QLatin1Char('~')));
        QVERIFY(QFile::exists(good));
    }

    void answeringNoChangesNothing_data()
    {
        QTest::addColumn<QString>("slot");
        QTest::newRow("repack") << "slot_repackRunDataFiles";
        QTest::newRow("recalculate") << "slot_recalculateAllRunsData";
        QTest::newRow("usage profile") << "slot_calculateUsageProfile";
    }
    void answeringNoChangesNothing()
    {
        QFETCH(QString, slot);
        // Only the repack row depends on the tool, the other two rows run without it.
        if (slot.contains(QLatin1String("repack"))
            && QStandardPaths::findExecutable(QStringLiteral("h5repack")).isEmpty())
            VARNIX_MISSING_TOOL("h5repack (Debian hdf5-tools) is not installed");
        const QString path = fixture->makeRun(QStringLiteral("open.h5"));
        QVERIFY(addRunRecord(path));
        QVERIFY(openedRunsManager.openRun(path));
        // Read after the run was opened, so that anything opening it may write is not taken for a
        // change made by the slot.
        const QByteArray before = [&] {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        answerNextQuestion(QMessageBox::No);
        // Called by name because the slot comes from the data row. The call fails if there is no
        // such slot, and within one thread it runs to its end before returning.
        QVERIFY(QMetaObject::invokeMethod(runListModel, slot.toLatin1().constData()));
        QCOMPARE(openedRunsManager.runCount(), 1);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }

    void recalculateRestoresLossModelSwitch_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("on") << QVariant(int(Qt::Checked));
        QTest::newRow("off") << QVariant(int(Qt::Unchecked));
        // An invalid variant stands for a key that is not in the settings at all, which is a
        // different state from a stored 0.
        QTest::newRow("never stored") << QVariant();
    }
    void recalculateRestoresLossModelSwitch()
    {
        QFETCH(QVariant, stored);
        const QString key = QStringLiteral("UserSetting/checkBox_calculateLossModelOnRunLoad");
        MySettings& store = MySettings::instance();
        if (stored.isValid())
            store.setValue(key, stored);
        else
            store.remove(key);
        // What the pass of each run reads, taken as each run is done.
        QList<int> duringLoop;
        // Steps above 0 come when a run is done, so the 0 at the start is left out. The default of
        // -1 tells a missing key from a switch stored as off.
        connect(progress->mainBar, &QProgressBar::valueChanged, this, [&](int done) {
            if (done > 0)
                duringLoop.append(store.value(key, -1).toInt());
        });
        QVERIFY(addRunRecord(fixture->makeRun(QStringLiteral("one.h5"))));
        // A record without a file is part of the pass, which still has to finish, restore the
        // setting and bring the progress to its end.
        QVERIFY(addRunRecord(runPath(QStringLiteral("missing.h5"))));

        MessageCapture messages;
        answerNextQuestion(QMessageBox::Yes);
        runListModel->slot_recalculateAllRunsData();
        // Off during the loop, whatever it was.
        QVERIFY(!duringLoop.isEmpty());
        // Compared with as many zeros as there were steps, so a single step with the switch on
        // fails.
        QCOMPARE(duringLoop, QList<int>(duringLoop.size(), 0));
        // A key that was absent must be absent again. Writing 0 back would pass the comparison of
        // the numbers but not this one.
        QCOMPARE(store.value(key).isValid(), stored.isValid());
        QCOMPARE(store.value(key).toInt(), stored.toInt());
        QCOMPARE(messages.lastText(), QStringLiteral("Recalculating runs finished"));
        QCOMPARE(openedRunsManager.runCount(), 0);
        QCOMPARE(progress->progress, 1.0f);
    }
};

VARNIX_TEST_MAIN(TestMaintenance)
#include "tst_maintenance.moc"
