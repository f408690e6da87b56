/*
 * Fills the runs folder with small made-up files and the runs2 table with matching records, then
 * checks what the cleanup dialog finds and deletes. slot_scan() gives each option its own list of
 * files, and ticking an option adds its list to the final one, on which the summary text and the
 * clean button depend. slot_clean() asks a modal question before it deletes files and records, so
 * a test has to arrange the answer before calling it.
 */
#include "TestMain.h"

#include "ProjectDatabaseFixture.h"

#include "lib/Globals.h"
#include "projects/DiskCleanupOption.h"
#include "projects/DiskCleanupTool.h"
#include "widgets/numbers/SpinBoxWithUnit.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <cmath>
#include <memory>

namespace {

// Must be called before the question opens, because the message box then blocks the test. The
// timer keeps firing in the box's own event loop and looks for it every 10 ms.
void answerCleanupQuestion(QMessageBox::StandardButton button)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    // On the heap because the lambda outlives this function. It is deleted together with the
    // timer, once the box is found or the tries are used up.
    auto* tries = new int(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, button] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Gives up at the 500th try, about 5 seconds after the start, so the timer does not go on
        // polling into later tests.
        if (!box && ++*tries < 500)
            return;
        timer->stop();
        // Deleted later and not at once, since the timer's own signal is still being delivered.
        timer->deleteLater();
        delete tries;
        if (box)
            box->button(button)->click();
    });
    timer->start();
}

// A file of the given size in the runs folder and its record; null values stay NULL.
bool addCleanupRun(const QString& name, qint64 bytes, const QVariant& length, const QVariant& roadSpeed,
                   const QVariant& engineSpeed, const QVariant& selectionStart, bool homeBasedPath = false)
{
    // resize() gives the file its size without writing any content, which is enough for the counts
    // and megabytes in the dialog.
    const QDir& runsDir = MySettings::instance().runsDir;
    QFile file(runsDir.absoluteFilePath(name));
    if (!file.open(QIODevice::WriteOnly) || !file.resize(bytes))
        return false;
    file.close();
    // Uses the fixture's existing connection; the false keeps Qt from trying to open it here.
    QSqlQuery query(QSqlDatabase::database(ProjectDatabaseFixture::connectionName(), false));
    query.prepare(QStringLiteral("INSERT INTO runs2 (projectId, filename, runLength, peakRoadSpeed, peakEngineSpeed, "
                                 "selectionStart, selectionEnd) VALUES (1, ?, ?, ?, ?, ?, ?)"));
    // The path can also be spelled from the home folder instead of from runsDir. The scan has to
    // match such a record with its file too.
    query.addBindValue(homeBasedPath ? QDir::homePath() + QStringLiteral("/.varnix/runs/") + name
                                     : runsDir.absoluteFilePath(name));
    query.addBindValue(length);
    query.addBindValue(roadSpeed);
    query.addBindValue(engineSpeed);
    query.addBindValue(selectionStart);
    // The same value goes into selectionEnd, so a null leaves both ends of the selection NULL,
    // which marks a run as never analysed.
    query.addBindValue(selectionStart);
    return query.exec();
}

// What an option's label shows before a scan, and again once its result is no longer valid.
const QString notScanned = QStringLiteral("File count: ?? ( ?? MB )");

} // namespace

class TestDiskCleanup : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ProjectDatabaseFixture> fixture;

private slots:
    void init()
    {
        fixture = std::make_unique<ProjectDatabaseFixture>();
        fixture->buildModels();
    }
    void cleanup() { fixture.reset(); }

    // A freshly opened dialog has not scanned anything: no counts, no boxes ticked, no summary,
    // and nothing to clean.
    void openedState()
    {
        DiskCleanupTool tool(nullptr, false);
        const QList<DiskCleanupOption*> options = tool.options();
        QCOMPARE(options.size(), 6);
        for (DiskCleanupOption* option : options) {
            QCOMPARE(option->getCountLabel()->text(), notScanned);
            QVERIFY(!option->getCheckBox()->isChecked());
        }
        QCOMPARE(tool.getSummaryLabel()->text(), QString());
        QVERIFY(!tool.getCleanButton()->isEnabled());
        // Thresholds are given in SI units whatever the editor shows: 3 s, 300 s, 10 km/h as 2.78
        // m/s, and 50 times pi, about 157.1 rad/s, which is 1500 rpm.
        QCOMPARE(options.at(0)->thresholdSI(), 3.0);
        QCOMPARE(options.at(1)->thresholdSI(), 300.0);
        QCOMPARE(options.at(2)->thresholdSI(), 10 / 3.6);
        QCOMPARE(options.at(3)->thresholdSI(), 50 * M_PI);
        // The last two options, never analysed and unreferenced, have no threshold and report NaN.
        QVERIFY(std::isnan(options.at(4)->thresholdSI()));
        QVERIFY(std::isnan(options.at(5)->thresholdSI()));
    }

    // Each row is one run record and the indices of the options that must find it. The values that
    // are not under test are chosen to lie clearly on the unsuspicious side.
    void criteria_data()
    {
        QTest::addColumn<QVariant>("length");
        QTest::addColumn<QVariant>("roadSpeed");
        QTest::addColumn<QVariant>("engineSpeed");
        QTest::addColumn<QVariant>("selection");
        QTest::addColumn<bool>("homeBased");
        QTest::addColumn<QList<int>>("found"); // option indices
        const QVariant none;
        const QVariant fine = 100.0;
        QTest::newRow("short") << QVariant(2.9) << fine << QVariant(400.0) << QVariant(1.0) << false << QList<int>{0};
        // The limit itself is not short: 2.9 s is found in the row above, 3.0 s is not.
        QTest::newRow("exactly 3 s") << QVariant(3.0) << fine << QVariant(400.0) << QVariant(1.0) << false
                                     << QList<int>{};
        QTest::newRow("long") << QVariant(300.5) << fine << QVariant(400.0) << QVariant(1.0) << false << QList<int>{1};
        // 2.7 m/s lies just under the threshold of 10 / 3.6, about 2.78 m/s.
        QTest::newRow("slow road") << QVariant(60.0) << QVariant(2.7) << QVariant(400.0) << QVariant(1.0) << false
                                   << QList<int>{2};
        // 150 rad/s lies under the threshold of about 157.1 rad/s.
        QTest::newRow("slow engine") << QVariant(60.0) << fine << QVariant(150.0) << QVariant(1.0) << false
                                     << QList<int>{3};
        QTest::newRow("never analysed") << QVariant(60.0) << fine << QVariant(400.0) << none << false << QList<int>{4};
        // One run may be found by several options at once, here by length and by the missing
        // selection, and also when its path starts at the home folder.
        QTest::newRow("short and never analysed, home-based path")
            << QVariant(1.0) << fine << QVariant(400.0) << none << true << QList<int>{0, 4};
        // Missing values satisfy no threshold: an unknown length is neither short nor long. The
        // selection is set so that the never-analysed option stays out of it as well.
        QTest::newRow("nothing stored") << none << none << none << QVariant(1.0) << false << QList<int>{};
    }
    void criteria()
    {
        QFETCH(QVariant, length);
        QFETCH(QVariant, roadSpeed);
        QFETCH(QVariant, engineSpeed);
        QFETCH(QVariant, selection);
        QFETCH(bool, homeBased);
        QFETCH(QList<int>, found);
        QVERIFY(addCleanupRun(QStringLiteral("run.h5"), 1024, length, roadSpeed, engineSpeed, selection, homeBased));
        // An unreferenced file is found by the last criterion only.
        QFile orphan(MySettings::instance().runsDir.absoluteFilePath(QStringLiteral("orphan.h5")));
        QVERIFY(orphan.open(QIODevice::WriteOnly));
        orphan.close();

        DiskCleanupTool tool(nullptr, false);
        tool.slot_scan();
        const QList<DiskCleanupOption*> options = tool.options();
        // The options list bare file names and not paths. An option that is not in the expected
        // list must be empty.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(options.at(i)->getFiles(),
                     found.contains(i) ? QStringList{QStringLiteral("run.h5")} : QStringList());
        QCOMPARE(options.at(5)->getFiles(), QStringList{QStringLiteral("orphan.h5")});
        // Nothing checked: nothing to remove.
        QVERIFY(tool.getSummaryLabel()->text().endsWith(QStringLiteral("Files to remove: 0 ( 0 MB )")));
        QVERIFY(!tool.getCleanButton()->isEnabled());
    }

    void unionCountedOnceAndTruncated()
    {
        // Short and never analysed: 1.5 MB, counted once.
        QVERIFY(addCleanupRun(QStringLiteral("both.h5"), 1572864, 1.0, 100.0, 400.0, QVariant()));
        // Fits none of the criteria, so its 2 MB count towards the run files but not towards the
        // files to remove.
        QVERIFY(addCleanupRun(QStringLiteral("kept.h5"), 2097152, 60.0, 100.0, 400.0, 1.0));
        DiskCleanupTool tool(nullptr, false);
        tool.slot_scan();
        QCOMPARE(tool.options().at(0)->getCountLabel()->text(), QStringLiteral("File count: 1 ( 1 MB )"));
        // One ticked option that has files is enough to enable the button.
        tool.options().at(0)->getCheckBox()->setChecked(true);
        QVERIFY(tool.getCleanButton()->isEnabled());
        // Adds the same file a second time; the final list must still hold it once.
        tool.options().at(4)->getCheckBox()->setChecked(true);
        QCOMPARE(tool.getFinalFileList(), QStringList{QStringLiteral("both.h5")});
        const QStringList lines = tool.getSummaryLabel()->text().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 3);
        // The free space depends on the machine, so only the start of this line is compared.
        QVERIFY(lines.at(0).startsWith(QStringLiteral("Free disk space: ")));
        // Sizes are added up in bytes and cut off at the end: 1.5 and 2 MB make 3.5, shown as 3,
        // and the 1.5 MB to remove are shown as 1.
        QCOMPARE(lines.at(1), QStringLiteral("Run file count: 2 ( 3 MB )"));
        QCOMPARE(lines.at(2), QStringLiteral("Files to remove: 1 ( 1 MB )"));
    }

    void thresholdChangeResetsOnlyItsOption()
    {
        // Short, slow on the road and slow in engine speed at the same time, so unticking or
        // resetting one option can leave the file held by another.
        QVERIFY(addCleanupRun(QStringLiteral("slow.h5"), 10, 1.0, 1.0, 100.0, 1.0));
        DiskCleanupTool tool(nullptr, false);
        tool.slot_scan();
        const QList<DiskCleanupOption*> options = tool.options();
        options.at(0)->getCheckBox()->setChecked(true);
        options.at(2)->getCheckBox()->setChecked(true);
        QCOMPARE(tool.getFinalFileList().size(), 1);
        // A new threshold makes the earlier result of this option out of date. It drops its files
        // and its count until the next scan, while the other options keep theirs.
        options.at(2)->getValueEditor()->slot_setValueSI(20.0);
        QCOMPARE(options.at(2)->getCountLabel()->text(), notScanned);
        QCOMPARE(options.at(0)->getCountLabel()->text(), QStringLiteral("File count: 1 ( 0 MB )"));
        QVERIFY(options.at(2)->getFiles().isEmpty());
        // The short-run criterion still holds the file.
        QCOMPARE(tool.getFinalFileList(), QStringList{QStringLiteral("slow.h5")});
        // With the short-run option unticked, the reset option has no files left to contribute, so
        // the list becomes empty and the button is disabled.
        options.at(0)->getCheckBox()->setChecked(false);
        QVERIFY(tool.getFinalFileList().isEmpty());
        QVERIFY(!tool.getCleanButton()->isEnabled());
    }

    void clean()
    {
        QVERIFY(addCleanupRun(QStringLiteral("short.h5"), 10, 1.0, 100.0, 400.0, 1.0));
        QVERIFY(addCleanupRun(QStringLiteral("good.h5"), 10, 60.0, 100.0, 400.0, 1.0));
        const QString shortPath = MySettings::instance().runsDir.absoluteFilePath(QStringLiteral("short.h5"));
        DiskCleanupTool tool(nullptr, false);
        tool.slot_scan();
        tool.options().at(0)->getCheckBox()->setChecked(true);
        // Kept to show that answering No leaves the dialog exactly as it was.
        const QString summary = tool.getSummaryLabel()->text();

        // After No the file, the list and the summary are unchanged, so the user can start the
        // cleanup again without a new scan.
        answerCleanupQuestion(QMessageBox::No);
        tool.slot_clean();
        QVERIFY(QFile::exists(shortPath));
        QCOMPARE(tool.getFinalFileList(), QStringList{QStringLiteral("short.h5")});
        QCOMPARE(tool.getSummaryLabel()->text(), summary);

        // Each call answers a single question, so the second cleanup needs its own.
        answerCleanupQuestion(QMessageBox::Yes);
        tool.slot_clean();
        QVERIFY(!QFile::exists(shortPath));
        // The record goes together with its file, and the good run keeps its own. The query output
        // ends each row with a line break, hence the one appended here.
        QCOMPARE(fixture->sqlite3(QStringLiteral("SELECT filename FROM runs2")),
                 MySettings::instance().runsDir.absoluteFilePath(QStringLiteral("good.h5")) + QLatin1Char('\n'));
        // The deletion makes the scan results of all options invalid, including those that were
        // not ticked, so a new scan is needed before cleaning again.
        for (DiskCleanupOption* option : tool.options())
            QCOMPARE(option->getCountLabel()->text(), notScanned);
        QVERIFY(tool.getFinalFileList().isEmpty());
        QVERIFY(!tool.getCleanButton()->isEnabled());
    }

    void openedModallyByTheHook()
    {
        // The start-up disk-space check reaches the dialog through the settings store's hook.
        bool shown = false;
        // The call to the hook returns only after the dialog is closed. The timer therefore has to
        // be set before it, fires inside the dialog's event loop and closes it with reject().
        QTimer::singleShot(50, [&shown] {
            if (auto* tool = qobject_cast<DiskCleanupTool*>(QApplication::activeModalWidget())) {
                shown = tool->windowTitle() == QStringLiteral("Disk Cleanup Tool");
                tool->reject();
            }
        });
        MySettings::diskCleanupTool()(nullptr);
        // Set only if the active modal window was the cleanup dialog with the expected title.
        QVERIFY(shown);
    }
};

VARNIX_TEST_MAIN(TestDiskCleanup)
#include "tst_diskcleanup.moc"
