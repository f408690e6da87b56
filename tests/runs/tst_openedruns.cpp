/*
 * Checks how the shared openedRunsManager hands out, keeps and closes runs: one RunData per file
 * however its path is spelled, no entry for a file that fails to open, notice to holders before
 * deletion, a fresh read after closing, and progress passed on to a widget. The tests write their
 * own small HDF5 files into a temporary folder. The manager is global, so cleanup() closes all
 * runs after each test; otherwise the run counts would carry over.
 */
#include "TestMain.h"
#include "RunFileFixture.h"
#include "TestUtil.h"

#include "app/MySettings.h"
#include "lib/Units.h"
#include "runs/OpenedRunsManager.h"
#include "runs/RunData.h"
#include "runs/RunFile.h"
#include "widgets/statusbar/ProgressWidget.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class TestOpenedRuns : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestUtil::TemporaryHome> m_home;
    QTemporaryDir m_dir;

    // Writes a minimal run with the given comment and returns its path. The fixture is closed
    // first, so the file is complete when the manager opens it. A file of the same name from an
    // earlier data row is truncated.
    QString makeRun(const QString& name, const QByteArray& comment = "stored")
    {
        const QString path = m_dir.filePath(name);
        RunFileFixture f(path);
        f.writeMinimalRun();
        f.writeText("/runInfo", "comment", comment);
        f.close();
        return path;
    }

private slots:
    void initTestCase()
    {
        m_home = std::make_unique<TestUtil::TemporaryHome>();
        QVERIFY(m_dir.isValid());
        Units::init();
        MySettings::instance();
    }

    // QtTest calls this after each data row too, so every row starts with an empty manager.
    void cleanup() { openedRunsManager.closeAllRuns(); }

    void sameFileGivesSameRun_data()
    {
        QTest::addColumn<QString>("secondSpelling");
        QTest::newRow("same name") << QStringLiteral("%1/same.h5");
        QTest::newRow("dot segment") << QStringLiteral("%1/./same.h5");
        QTest::newRow("parent segment") << QStringLiteral("%1/sub/../same.h5");
        QTest::newRow("symbolic link") << QStringLiteral("%1/link.h5");
    }

    void sameFileGivesSameRun()
    {
        QFETCH(QString, secondSpelling);
        const QString path = makeRun(QStringLiteral("same.h5"));
        // The "sub/.." spelling resolves on disk only if the folder exists.
        QDir(m_dir.path()).mkpath(QStringLiteral("sub"));
        // QFile::link() does not replace an existing file, so the link left by the previous row
        // has to go first.
        QFile::remove(m_dir.filePath(QStringLiteral("link.h5")));
        QVERIFY(QFile::link(path, m_dir.filePath(QStringLiteral("link.h5"))));

        int connected = 0;
        auto previous = openedRunsManager.runConnector().set([&connected](RunData*) { ++connected; });
        RunData* first = openedRunsManager.openRun(path);
        QVERIFY(first);
        RunData* second = openedRunsManager.openRun(secondSpelling.arg(m_dir.path()));
        QCOMPARE(second, first);
        QCOMPARE(openedRunsManager.runCount(), 1);
        // Connected once, when the run was created.
        QCOMPARE(connected, 1);
        // The run keeps the name it was opened with.
        QCOMPARE(first->getFileName(), path);
        // Nothing is read until asked.
        QVERIFY(!first->isRunInfoLoaded());
        QVERIFY(first->getRunInfo(RunField_comment).isNull());
        // The counting lambda refers to a local variable, so the connector that set() returned is
        // put back before the test ends.
        openedRunsManager.runConnector().set(previous);
    }

    void missingOrBrokenFileLeavesRegistryUnchanged_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing") << QStringLiteral("missing.h5");
        QTest::newRow("not HDF5") << QStringLiteral("text.h5");
        QTest::newRow("folder") << QStringLiteral("folder.h5");
        QTest::newRow("empty name") << QString();
    }

    void missingOrBrokenFileLeavesRegistryUnchanged()
    {
        QFETCH(QString, name);
        {
            // The block's end closes the file, so its text is on disk before the manager tries to
            // read it.
            QFile text(m_dir.filePath(QStringLiteral("text.h5")));
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write("not a run");
        }
        QDir(m_dir.path()).mkpath(QStringLiteral("folder.h5"));
        const QString existing = makeRun(QStringLiteral("existing.h5"));
        // With one run already open, the checks below show that a failed open neither adds an
        // entry nor disturbs the existing one.
        RunData* run = openedRunsManager.openRun(existing);
        QVERIFY(run);
        // The empty name is passed as it is, because m_dir.filePath() would turn it into the path
        // of the folder.
        QCOMPARE(openedRunsManager.openRun(name.isEmpty() ? name : m_dir.filePath(name)), nullptr);
        QCOMPARE(openedRunsManager.runCount(), 1);
        QCOMPARE(openedRunsManager.getRuns(), QList<RunData*>{run});
    }

    void knownNameFindsItsRunWhenFileIsGone()
    {
        const QString path = makeRun(QStringLiteral("moved.h5"));
        RunData* run = openedRunsManager.openRun(path);
        QVERIFY(run);
        QVERIFY(QFile::rename(path, m_dir.filePath(QStringLiteral("moved2.h5"))));
        QCOMPARE(openedRunsManager.openRun(path), run);
        QCOMPARE(openedRunsManager.findRun(path), run);
        // The exact name above is still known, but this new spelling can't be matched through a
        // file that is gone, and there is nothing to open, so the result is null.
        QCOMPARE(openedRunsManager.openRun(m_dir.filePath(QStringLiteral("./moved.h5"))), nullptr);
        QCOMPARE(openedRunsManager.runCount(), 1);
    }

    void holdersAreToldAndPointersCleared()
    {
        const QString a = makeRun(QStringLiteral("a.h5"));
        const QString b = makeRun(QStringLiteral("b.h5"));
        // A QPointer turns null when its object is deleted, which makes the deletion visible after
        // closeAllRuns().
        QPointer<RunData> runA = openedRunsManager.openRun(a);
        QPointer<RunData> runB = openedRunsManager.openRun(b);
        QVERIFY(runA && runB);

        QSignalSpy all(&openedRunsManager, &OpenedRunsManager::signal_aboutToCloseAllRuns);
        QSignalSpy toldA(runA.data(), &RunData::signal_aboutToClose);
        // A holder that still sees its run while being told.
        bool aliveWhenTold = false;
        // Runs synchronously inside the emission, so it sees whether the run is still usable at
        // that moment and whether the signal names the right file.
        connect(runB.data(), &RunData::signal_aboutToClose, this,
                [&](const QString& file) { aliveWhenTold = !runB.isNull() && file == b && runB->getFileName() == b; });
        openedRunsManager.closeAllRuns();
        QCOMPARE(all.count(), 1);
        QCOMPARE(toldA.count(), 1);
        QCOMPARE(toldA.at(0).at(0).toString(), a);
        QVERIFY(aliveWhenTold);
        QVERIFY(runA.isNull());
        QVERIFY(runB.isNull());
        QCOMPARE(openedRunsManager.runCount(), 0);
    }

    void reopenAfterCloseReadsFileAfresh()
    {
        const QString path = makeRun(QStringLiteral("fresh.h5"), "before");
        RunData* run = openedRunsManager.openRun(path);
        QVERIFY(run);
        QVERIFY(!run->loadRunInfo());
        QCOMPARE(run->getRunInfo(RunField_comment).toString(), QStringLiteral("before"));
        openedRunsManager.closeAllRuns();
        {
            // Changed behind the program's back while closed.
            const hid_t f = H5Fopen(path.toUtf8().constData(), H5F_ACC_RDWR, H5P_DEFAULT);
            QVERIFY(f >= 0);
            const hid_t g = H5Gopen2(f, "runInfo", H5P_DEFAULT);
            // HDF5 refuses to create a dataset under a name in use, so the old link is removed
            // first. The new text is also shorter, 5 bytes instead of 6.
            H5Ldelete(g, "comment", H5P_DEFAULT);
            const QByteArray text = "after";
            // Text is stored as a rank-2 column of bytes: "after" becomes 5 x 1.
            const hsize_t dims[2] = {hsize_t(text.size()), 1};
            const hid_t space = H5Screate_simple(2, dims, nullptr);
            const hid_t ds = H5Dcreate2(g, "comment", H5T_NATIVE_UCHAR, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
            H5Dwrite(ds, H5T_NATIVE_UCHAR, H5S_ALL, H5S_ALL, H5P_DEFAULT, text.constData());
            // HDF5 keeps a file open while handles to its objects remain, so all of them are
            // closed before the manager opens the file again.
            H5Dclose(ds);
            H5Sclose(space);
            H5Gclose(g);
            H5Fclose(f);
        }
        RunData* again = openedRunsManager.openRun(path);
        QVERIFY(again);
        QVERIFY(!again->loadRunInfo());
        QCOMPARE(again->getRunInfo(RunField_comment).toString(), QStringLiteral("after"));
    }

    void progressReachesStatusBar()
    {
        ProgressWidget progress;
        openedRunsManager.setProgressWidget(&progress);
        RunData* run = openedRunsManager.openRun(makeRun(QStringLiteral("progress.h5")));
        QVERIFY(run);
        emit run->signal_progress(0.5f);
        QCOMPARE(progress.subProgress, 0.5f);
        emit run->signal_progress(1.0f);
        // Detaches the widget, which is a local, before it is destroyed. The 0.25 sent afterwards
        // must not arrive, so the widget stays at 1.0.
        openedRunsManager.setProgressWidget(nullptr);
        emit run->signal_progress(0.25f);
        QCOMPARE(progress.subProgress, 1.0f);
    }
};

VARNIX_TEST_MAIN(TestOpenedRuns)
#include "tst_openedruns.moc"
