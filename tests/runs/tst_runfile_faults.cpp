/*
 * Feeds damaged, oversized and half-written HDF5 run files to RunData and checks what it reports,
 * what it still loads and what happens to the bytes on disk. Tests build a file in one shared
 * temporary directory, close it, then call openFile and loadAllRunData in that order; a true or
 * non-zero result from these means failure. Where a file must stay untouched, its hash is taken
 * before RunData opens it and compared after RunData has been destroyed. The kill test starts this
 * same executable again as a child process, which writes to a run file and then ends itself with
 * SIGKILL.
 */
#include "TestMain.h"
#include "TestUtil.h"
#include "LogCapture.h"
#include "RunFileFixture.h"

#include "runs/Hdf5Access.h"
#include "runs/Hdf5ChunkTestHooks.h"
#include "runs/RunData.h"
#include "runs/RunFile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// A short write counts as failure. The QFile destructor closes the file on return, so the caller
// can hash or open the path straight away.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Runs the independent writer; empty when it is not available (reason set) or failed.
QString writeWithH5py(const QString& path, const QStringList& options, QString* skipReason)
{
    const QString script = qEnvironmentVariable("VARNIX_SOURCE_DIR") + "/tests/runs/make_h5py_runfile.py";
    // Both paths are checked before the process starts, so a missing tool yields a reason while a
    // script that breaks later yields none. Callers tell the two apart by whether skipReason was
    // filled.
    if (!QFile::exists(script) || !QFile::exists(QStringLiteral("/usr/bin/python3"))) {
        *skipReason = QStringLiteral("fixture script or /usr/bin/python3 not available");
        return QString();
    }
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"), QStringList{script} + options + QStringList{path});
    // A timeout, a failed start and a crash end here with skipReason untouched, so the caller sees
    // an empty path without a reason and fails the test.
    if (!py.waitForFinished(60000) || py.exitStatus() != QProcess::NormalExit)
        return QString();
    // Exit code 3 is the script's agreed signal for a missing h5py module; other non-zero codes
    // are real failures, and their stderr is logged below.
    if (py.exitCode() == 3) {
        *skipReason = QStringLiteral("h5py is not installed");
        return QString();
    }
    if (py.exitCode() != 0) {
        qWarning() << py.readAllStandardError();
        return QString();
    }
    return path;
}

// What the killed writer writes in round `round`; the old values are makeRun's.
QString killedWriterComment(int round)
{
    // The length grows with the round: round 0 adds no exclamation marks and round 2 adds 14. The
    // text has 24 characters or more against the 16 of "recorded comment", so the new value is
    // longer than the one it replaces.
    return QStringLiteral("edited comment, round %1 ").arg(round) + QString(round * 7, QLatin1Char('!'));
}

QString killedWriterName(int round)
{
    // Gives "nm" in round 0 and "nmxxxx" in round 4, shorter than the 13 characters of "recorded
    // name". Together with the comment, the rounds cover replacing a value by a longer one and by
    // a shorter one.
    return QStringLiteral("nm") + QString(round, QLatin1Char('x'));
}

// Three entries against the two that makeRun stores, so a mix of old times and new keys cannot
// pass for either state.
const QList<double> killedWriterTimes = {1.0, 2.0, 3.5};
const QStringList killedWriterKeys = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};

} // namespace

// Run files that are damaged, or whose writer was killed: reading changes
// nothing, and what was written reads back whole.
class TestRunFileFaults : public QObject
{
    Q_OBJECT

private:
    // Holds the files of all tests; QTemporaryDir deletes the directory with its contents when the
    // test object is destroyed.
    QTemporaryDir m_dir;
    int m_counter = 0;

    // The counter is raised before use, giving fault1.h5, fault2.h5 and so on. No path is handed
    // out twice, so a test cannot meet the leftovers of an earlier one.
    QString newPath() { return m_dir.filePath(QStringLiteral("fault%1.h5").arg(++m_counter)); }

    // A small run with information, markers, preview, an attached list and a
    // few kilobytes of frames.
    QString makeRun()
    {
        const QString path = newPath();
        RunFileFixture fx(path);
        fx.writeMinimalRun();
        fx.writeText("/runInfo", "comment", "recorded comment");
        fx.writeText("/runInfo", "name", "recorded name");
        fx.writeDouble("/projectInfo", "mass", 1325.0);
        fx.writeDoubles("/markers", "times", {1.0, 2.0});
        fx.writeText("/markers", "channels", "roller_0_speed;engineSpeed");
        fx.writeDoubles("/previewData", "power", QList<double>(50, 1.0));
        fx.writeDoubles("/previewData", "torque", QList<double>(50, 2.0));
        fx.writeDoubles("/previewData", "master", QList<double>(50, 3.0));
        fx.writeInt32("/previewData", "masterChannelId", 1);
        fx.writeText("/files", "functionsSetup", "<functions/>");
        const size_t recordSize = RunFileFixture::frameRecordSize("loadCellV2");
        QByteArray records(qsizetype(recordSize) * 400, '\0');
        // Fills the records with a repeating pattern of 251 values instead of zeros; byte 9, for
        // instance, is 279 % 251 = 28. The frame contents are arbitrary here, since these bytes
        // are not compared after reading.
        for (qsizetype i = 0; i < records.size(); ++i)
            records[i] = char(i * 31 % 251);
        fx.writeFrames("loadCellV2", records.constData(), 400, 1, 500);
        // The fixture's state is read before it is closed, and the file is closed before its path
        // is returned, so the caller can open it. If a fixture step failed the result is an empty
        // string, which callers must check.
        const bool valid = fx.isValid();
        fx.close();
        return valid ? path : QString();
    }

private slots:
    // QtTest runs this first and skips the test functions if it fails, so they can rely on the
    // directory being there.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // Cut and flipped copies of a good file: whether or not a copy reads, it
    // keeps its bytes, and one that does not read refuses writes.
    void damagedFilesKeepTheirBytes()
    {
        const QString base = makeRun();
        QVERIFY(!base.isEmpty());
        QFile baseFile(base);
        QVERIFY(baseFile.open(QIODevice::ReadOnly));
        const QByteArray good = baseFile.readAll();
        baseFile.close();
        const qsizetype size = good.size();
        // Guarantees that the cut to 2048 bytes below really removes data and that the superblock
        // offsets 40 to 42 lie inside the file.
        QVERIFY(size > 4096);

        QList<QPair<QString, QByteArray>> copies;
        copies.append({QStringLiteral("unchanged"), good});
        // Bytes past the end the superblock records: a read-write close cuts them off.
        copies.append({QStringLiteral("4 KiB appended"), good + QByteArray(4096, '\0')});
        // For a file of 10000 bytes these cuts leave 2048, 5000, 9000 and 9999 bytes, from losing
        // most of the contents to losing a single byte.
        for (qsizetype cut : {qsizetype(2048), size / 2, size * 9 / 10, size - 1})
            copies.append({QStringLiteral("cut to %1").arg(cut), good.left(cut)});
        // The superblock's end-of-file address (bytes 40 to 47) made smaller and
        // larger, then single bits flipped all over the file.
        QList<QPair<qsizetype, quint8>> flips = {{40, 0x40}, {41, 0x01}, {40, 0x80}, {42, 0x01}};
        // The stride scatters the positions and the modulo keeps them inside the file, while the
        // mask walks through the eight bits. For k = 10 the offset is 79203 % size and the mask is
        // 0x04. The positions are fixed for a given size, so a failure can be repeated.
        for (int k = 0; k < 80; ++k)
            flips.append({(qsizetype(k) * 7919 + 13) % size, quint8(1u << (k % 8))});
        for (const auto& [at, mask] : std::as_const(flips)) {
            QByteArray flipped = good;
            // The byte goes through quint8 so that the exclusive or works on 0 to 255 whether or
            // not char is signed. The offset and mask also go into the copy's name, which the
            // failure messages print.
            flipped[at] = char(quint8(flipped.at(at)) ^ mask);
            copies.append({QStringLiteral("byte %1 ^ 0x%2").arg(at).arg(mask, 2, 16, QLatin1Char('0')), flipped});
        }

        int readFine = 0;
        int readFailed = 0;
        for (const auto& copy : std::as_const(copies)) {
            const QString path = newPath();
            QVERIFY(writeBytes(path, copy.second));
            const QByteArray before = TestUtil::fileHash(path);
            {
                // RunData lives in this inner scope so that it is destroyed, and its file closed,
                // before the hash below is taken. A change made only while closing would otherwise
                // be missed.
                LogCapture log;
                RunData run(path);
                // Three outcomes are possible: the open fails, the load fails, or both succeed.
                // The write attempts are made only after a failed load, because a write to a copy
                // that read well would be allowed and would change its bytes.
                if (run.openFile()) {
                    ++readFailed;
                } else if (run.loadAllRunData()) {
                    ++readFailed;
                    QVERIFY2(!run.getRunFile()->isOpenForWriting(), qPrintable(copy.first));
                    QVERIFY2(run.setRunInfo(RunField_comment, QStringLiteral("edited")) != 0, qPrintable(copy.first));
                    // Asks the RunFile directly as well, since the refusal must hold in the file
                    // object itself and not just on the path through setRunInfo.
                    QVERIFY2(run.getRunFile()->openForWriting() < 0, qPrintable(copy.first));
                } else {
                    ++readFine;
                    QVERIFY2(!run.getRunFile()->isOpenForWriting(), qPrintable(copy.first));
                }
            }
            QVERIFY2(TestUtil::fileHash(path) == before, qPrintable(copy.first + QStringLiteral(": bytes changed")));
        }
        // Both kinds of outcome were met, or the copies test less than they claim.
        QVERIFY(readFine > 1);
        // The unchanged copy accounts for one good read, so a count above 1 for readFine means
        // that at least one altered copy was read too.
        QVERIFY(readFailed > 1);
    }

    void unreadableFramesLeaveTheRest_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("contentsKept");
        QTest::newRow("frames of another type") << QStringLiteral("type") << true;
        QTest::newRow("frames the file cannot back") << QStringLiteral("space") << true;
        QTest::newRow("incompatible file") << QStringLiteral("version") << false;
    }

    // When the frames cannot be read, the run still gets its markers and
    // attached lists, and reports the failure; an incompatible file gets nothing.
    void unreadableFramesLeaveTheRest()
    {
        QFETCH(QString, fault);
        // False for the incompatible file, where nothing may be loaded; true for the h5py files,
        // where only the frames are broken.
        QFETCH(bool, contentsKept);
        QString path = newPath();
        if (fault == QLatin1String("version")) {
            RunFileFixture fx(path);
            fx.writeMinimalRun("other");
            fx.writeDoubles("/markers", "times", {1.0, 2.0});
            fx.writeText("/markers", "channels", "roller_0_speed;F_x%3By");
            fx.writeText("/files", "functionsSetup", "<functions/>");
            fx.close();
        } else {
            QString skip;
            path = writeWithH5py(path, {QStringLiteral("--broken-frames=") + fault}, &skip);
            if (!skip.isEmpty())
                VARNIX_MISSING_TOOL(qPrintable(skip));
            // An empty path without a skip reason means that the writer itself failed, which must
            // not be taken for a missing tool.
            QVERIFY(!path.isEmpty());
        }
        const QByteArray before = TestUtil::fileHash(path);
        {
            RunData run(path);
            LogCapture log;
            // Opening succeeds even for the faulty files; the fault comes to light in
            // loadAllRunData.
            QVERIFY(!run.openFile());
            QVERIFY(run.loadAllRunData()); // reported
            QVERIFY(log.contains({"Error loading all run data", path}));
            QVERIFY(!run.isAllDataLoaded());
            if (contentsKept) {
                QVERIFY(log.contains({"Error reading data frames", "ain"}));
                QCOMPARE(run.getMarkerTimes(), QList<double>({1.0, 2.0}));
                // The second channel name contains a semicolon, which is also the separator of the
                // stored list. It is kept in the file as %3B, so the list has to be split first
                // and decoded afterwards; the other order would give three names.
                QCOMPARE(run.getMarkerChannels(),
                         QStringList({QStringLiteral("roller_0_speed"), QStringLiteral("F_x;y")}));
                QCOMPARE(run.getDefinitionText(QStringLiteral("functionsSetup")), QStringLiteral("<functions/>"));
                QCOMPARE(run.getRunInfo(RunField_comment), QVariant(QStringLiteral("h5py Überlauf")));
                QCOMPARE(run.getProjectInfo(ProjectField_mass).toDouble(), 1325.0);
                QCOMPARE(run.getFrames().freq[0].size(), 100); // kinds before the broken one
            } else {
                QVERIFY(log.contains({"Not compatible log file", "other"}));
                QVERIFY(run.getMarkerTimes().isEmpty());
                QVERIFY(run.getDefinitionText(QStringLiteral("functionsSetup")).isEmpty());
            }
            // A second try reads again and reports again.
            QVERIFY(run.loadAllRunData());
            // Exactly two markers after the second load shows that the lists are replaced and not
            // appended to.
            QCOMPARE(run.getMarkerTimes().size(), contentsKept ? 2 : 0);
            // A run whose load failed stays closed to edits even if its markers and information
            // could be read.
            QVERIFY(run.setRunInfo(RunField_comment, QStringLiteral("edited")) != 0);
        }
        QVERIFY(TestUtil::fileHash(path) == before);
    }

    // Frames compressed close to deflate's limit expanded to gigabytes for
    // many seconds: past the memory cap they are refused before any is read,
    // and the cause says how much they would take.
    void framesPastTheMemoryCapAreRefused()
    {
        const QString path = newPath();
        const char* name = "loadCellV2";
        const size_t recordSize = RunFileFixture::frameRecordSize(name);
        QVERIFY(recordSize > 0);
        // Whole records that fit in 1 MiB, rounded down. A 24-byte record, for example, would give
        // 43690 records and chunks of 1048560 bytes.
        const hsize_t chunkRecords = (hsize_t(1) << 20) / recordSize;
        const qint64 chunkBytes = qint64(chunkRecords * recordSize);
        // The division rounds down and one chunk is added, so the declared size passes the cap by
        // at most one chunk. If the cap were 100.5 chunks, 101 would be written.
        const hsize_t chunkCount = hsize_t(Hdf5Access::datasetMemoryCap() / chunkBytes) + 1;
        const hsize_t count = chunkRecords * chunkCount;
        {
            RunFileFixture fx(path);
            fx.writeMinimalRun();
            const hid_t type = RunFileFixture::frameType(name);
            const hsize_t dims[1] = {count};
            const hid_t space = H5Screate_simple(1, dims, nullptr);
            const hid_t dcpl = H5Pcreate(H5P_DATASET_CREATE);
            const hsize_t chunkDims[1] = {chunkRecords};
            H5Pset_chunk(dcpl, 1, chunkDims);
            H5Pset_deflate(dcpl, 9);
            const hid_t ds = H5Dcreate2(fx.group("/frames"), name, type, space, H5P_DEFAULT, dcpl, H5P_DEFAULT);
            QVERIFY(ds >= 0);
            // One chunk of zeros compressed once (qCompress puts its own 4-byte length first),
            // written as every chunk: a file of a few MB.
            const QByteArray packed = qCompress(QByteArray(chunkBytes, '\0'), 9).mid(4);
            // The result is kept in a flag and checked after the handles are closed, because
            // QVERIFY returns from the function at once and would leave them open.
            bool written = true;
            for (hsize_t c = 0; c < chunkCount && written; ++c) {
                // HDF5 wants the offset in elements, on a chunk boundary, so chunk 2 starts at
                // record 2 * chunkRecords. The filter mask 0 in the call below says that no filter
                // was skipped, which makes a reader inflate the stored bytes.
                const hsize_t offset[1] = {c * chunkRecords};
                written = H5Dwrite_chunk(ds, H5P_DEFAULT, 0, offset, size_t(packed.size()), packed.constData()) >= 0;
            }
            H5Dclose(ds);
            H5Pclose(dcpl);
            H5Sclose(space);
            H5Tclose(type);
            QVERIFY(written);
            QVERIFY(fx.isValid());
            fx.close();
        }
        // Proves that the fixture really is an extreme case: deflate reaches roughly 1000 to 1 on
        // zeros, and the file must be less than a 500th of what its frames expand to.
        QVERIFY2(QFileInfo(path).size() < qint64(count * recordSize) / 500,
                 qPrintable(QStringLiteral("%1 bytes for %2").arg(QFileInfo(path).size()).arg(count * recordSize)));
        QElapsedTimer clock;
        clock.start();
        RunData run(path);
        LogCapture log;
        QVERIFY(!run.openFile());
        // Reset after openFile, so the counts below cover loadAllRunData alone.
        Hdf5ChunkTestHooks::resetWork();
        QVERIFY(run.loadAllRunData());
        // Only a hang guard (the refusal takes well under 0.5 s alone); that
        // nothing of the chunks was read is told by the counts.
        QVERIFY2(clock.elapsed() < TestUtil::hangBoundMs(10000), qPrintable(QString::number(clock.elapsed())));
        const Hdf5ChunkTestHooks::Work_t work = Hdf5ChunkTestHooks::work();
        QVERIFY2(work.lookups == 0 && work.listingSteps == 0 && work.walkedNodes == 0 && work.checkedNodes == 0,
                 qPrintable(QStringLiteral("%1 lookups, %2 listing steps, %3 nodes")
                                .arg(work.lookups)
                                .arg(work.listingSteps)
                                .arg(work.walkedNodes + work.checkedNodes)));
        QVERIFY(!run.isAllDataLoaded());
        const QString cause = run.getRunFile()->errorText();
        // The shift by 20 gives whole MiB rounded down, and the message has to round the same way.
        QVERIFY2(cause.contains(QStringLiteral("its recorded frames \"loadCellV2\" would take %1 MiB of memory")
                                    .arg(qint64(count * recordSize) >> 20)),
                 qPrintable(cause));
    }

    void runPastTheFileMemoryCapIsRefused_data()
    {
        QTest::addColumn<int>("kinds");
        QTest::addColumn<bool>("listTipsIt");
        // Each kind within the cap of one dataset; 13 of them read 5.5 GB in 20 s.
        QTest::newRow("13 frame kinds past it together") << 13 << false;
        QTest::newRow("frames within it, an attached list past it") << 2 << true;
    }

    // Frames and lists, each within the cap of one dataset, that together would
    // take more than one run file may: the file is refused before anything of it
    // is read, and the cause gives what it would take and what is allowed.
    void runPastTheFileMemoryCapIsRefused()
    {
        QFETCH(int, kinds);
        QFETCH(bool, listTipsIt);
        // This cap applies to the sum over one file. The datasets written below each stay under
        // datasetMemoryCap, so the limit on a single dataset cannot be what refuses the run.
        const qint64 cap = Hdf5Access::fileMemoryCap();
        constexpr qint64 mebibyte = qint64(1) << 20;
        const QString path = newPath();
        qint64 declared = 0;
        {
            RunFileFixture fx(path);
            fx.writeMinimalRun();
            // These small values are written so that their absence after the load shows that the
            // refusal came before any reading.
            fx.writeText("/runInfo", "comment", "recorded comment");
            fx.writeDouble("/projectInfo", "mass", 1325.0);
            fx.writeDouble("/setup", "freqInputClockFrequency", 16e6);
            fx.writeDoubles("/markers", "times", {1.0, 2.0});
            fx.writeText("/markers", "channels", "roller_0_speed;engineSpeed");
            fx.writeText("/files", "functionsSetup", "<functions/>");
            // Kinds the minimal run lacks, sharing the frames' part: just past the
            // cap, or (with the list) just within it.
            QList<const char*> names;
            for (const char* name : RunFileFixture::frameNames())
                if (names.size() < kinds
                    && !QList<QByteArray>({"freq_1", "freq_2", "freq_3", "ain", "hpAin", "ambient", "obd"})
                            .contains(name))
                    names.append(name);
            QCOMPARE(names.size(), kinds);
            // Without the list the frames alone must exceed the cap, hence the extra byte. With it
            // they stop 16 MiB short, so that the list decides the outcome.
            qint64 remaining = listTipsIt ? cap - 16 * mebibyte : cap + 1;
            for (qsizetype i = 0; i < names.size(); ++i) {
                const qint64 recordSize = qint64(RunFileFixture::frameRecordSize(names.at(i)));
                const hsize_t chunkRecords = hsize_t(8 * mebibyte / recordSize);
                const qint64 chunkBytes = qint64(chunkRecords) * recordSize;
                // What is left is divided again for each kind, so rounding to whole chunks does
                // not add up. With 100 units, 3 kinds and chunks of 8, rounding up writes 40, 32
                // and 32, in total 104; rounding down writes 32, 32 and 32, in total 96. The total
                // therefore lands on the intended side of the target.
                const qint64 share = remaining / (names.size() - i);
                const hsize_t chunks = hsize_t(listTipsIt ? share / chunkBytes : (share + chunkBytes - 1) / chunkBytes);
                QVERIFY(qint64(chunks) * chunkBytes < Hdf5Access::datasetMemoryCap());
                const hid_t type = RunFileFixture::frameType(names.at(i));
                fx.writeInflating("/frames", names.at(i), type, chunkRecords, chunks);
                H5Tclose(type);
                declared += qint64(chunks) * chunkBytes;
                remaining -= qint64(chunks) * chunkBytes;
            }
            if (listTipsIt) {
                QVERIFY(declared < cap - mebibyte);
                // The gap in MiB is rounded down and 2 is added, which overshoots by more than 1
                // and at most 2 MiB. A gap of 16.3 MiB gives a list of 18 MiB.
                const hsize_t chunks = hsize_t((cap - declared) / mebibyte + 2);
                fx.writeInflating("/files", "canParserSetup", H5T_NATIVE_UCHAR, hsize_t(mebibyte), chunks);
                declared += qint64(chunks) * mebibyte;
            }
            QVERIFY(fx.isValid());
            fx.close();
        }
        QVERIFY(declared > cap);
        QVERIFY2(QFileInfo(path).size() < declared / 500,
                 qPrintable(QStringLiteral("%1 bytes for %2").arg(QFileInfo(path).size()).arg(declared)));
        const QByteArray before = TestUtil::fileHash(path);
        {
            RunData run(path);
            LogCapture log;
            QVERIFY(!run.openFile());
            // Starts after openFile, so the growth measured belongs to the load. Holding the
            // declared data even for a moment would show in the peak, although it might be freed
            // again before the check.
            const TestUtil::PeakMemory peak;
            QElapsedTimer clock;
            clock.start();
            QVERIFY(run.loadAllRunData());
            QVERIFY2(clock.elapsed() < TestUtil::hangBoundMs(2000), qPrintable(QString::number(clock.elapsed())));
            const qint64 growthKb = peak.growthKb();
            QVERIFY2(growthKb < 200 * 1024, qPrintable(QStringLiteral("%1 kB").arg(growthKb)));
            QVERIFY(log.contains({"Error loading all run data", path}));

            const QString cause = run.getRunFile()->errorText();
            static const QRegularExpression sizes(QStringLiteral(
                "^its data would take (\\d+) MiB of memory; at most (\\d+) MiB are read of one run file$"));
            const QRegularExpressionMatch match = sizes.match(cause);
            QVERIFY2(match.hasMatch(), qPrintable(cause));
            // Rounded up; the few small values of the run may add one more.
            const qint64 shownTotal = match.captured(1).toLongLong();
            // A total of 4096.2 MiB, for example, must be shown as 4097 or 4098.
            QVERIFY2(shownTotal >= (declared + mebibyte - 1) / mebibyte
                         && shownTotal <= (declared + mebibyte - 1) / mebibyte + 1,
                     qPrintable(cause));
            QCOMPARE(match.captured(2).toLongLong(), cap / mebibyte);

            // Nothing of it was read.
            QVERIFY(!run.isAllDataLoaded());
            QVERIFY(!run.getRunFile()->contentsRead());
            QVERIFY(run.getDynoSettings().isEmpty());
            QVERIFY(run.getRunInfo(RunField_comment).isNull());
            QVERIFY(run.getProjectInfo(ProjectField_mass).isNull());
            QVERIFY(run.getMarkerTimes().isEmpty());
            QVERIFY(run.getDefinitionText(QStringLiteral("functionsSetup")).isEmpty());
            QVERIFY(run.getFrames().freq[0].isEmpty());
            QCOMPARE(run.getFrames().totalBytes(), qint64(0));

            // A second try is refused again, and the file is not written.
            QVERIFY(run.loadAllRunData());
            // The cause must be the same text as before, so a failed try leaves nothing behind
            // that adds to the next total.
            QCOMPARE(run.getRunFile()->errorText(), cause);
            QVERIFY(run.setRunInfo(RunField_comment, QStringLiteral("edited")) != 0);
        }
        QVERIFY(TestUtil::fileHash(path) == before);
    }

    // A writer killed before the delayed flush: every field reads as it was or as
    // it was written, markers and preview as a whole.
    void killedWritesLeaveOldOrNew()
    {
        const QList<double> oldTimes = {1.0, 2.0};
        const QStringList oldKeys = {QStringLiteral("roller_0_speed"), QStringLiteral("engineSpeed")};
        for (int round = 0; round < 5; ++round) {
            const QString path = makeRun();
            QVERIFY(!path.isEmpty());
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // The child gets its round and path through the environment, since its command line is
            // already used to name the test function it should run.
            env.insert(QStringLiteral("VARNIX_KILLED_WRITER"), QStringLiteral("%1|%2").arg(round).arg(path));
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("killedWriterChild")});
            QVERIFY(child.waitForFinished(60000));
            const QString out = QString::fromUtf8(child.readAll());
            // Checked before the exit status: without this line the child stopped at a failed
            // check or a skip, and its merged output is shown as the reason.
            QVERIFY2(out.contains(QLatin1String("writes done")), qPrintable(out));
            // QProcess reports a process ended by a signal as CrashExit, which confirms that the
            // child was killed and did not close its file normally.
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);

            RunData run(path);
            QVERIFY(!run.openFile());
            QVERIFY(!run.loadAllRunData());
            const QString comment = run.getRunInfo(RunField_comment).toString();
            QVERIFY2(comment == QLatin1String("recorded comment") || comment == killedWriterComment(round),
                     qPrintable(QStringLiteral("round %1, comment '%2'").arg(round).arg(comment)));
            const QString name = run.getRunInfo(RunField_name).toString();
            QVERIFY2(name == QLatin1String("recorded name") || name == killedWriterName(round),
                     qPrintable(QStringLiteral("round %1, name '%2'").arg(round).arg(name)));
            // The times decide which state the markers are in, and the channel names must then
            // belong to the same one. New times beside old names would be a torn write.
            const bool newMarkers = run.getMarkerTimes() == killedWriterTimes;
            QVERIFY2(newMarkers || run.getMarkerTimes() == oldTimes, qPrintable(QString::number(round)));
            QCOMPARE(run.getMarkerChannels(), newMarkers ? killedWriterKeys : oldKeys);
            QList<double> power, torque, master;
            int id = -1;
            QVERIFY(!run.getRunFile()->readPreviewData(power, torque, master, id));
            // The master channel id is 1 in makeRun's preview and 2 in the child's, so it tells
            // which of the two was read. The three arrays must match it in both length (50 or 40)
            // and value.
            const bool newPreview = id == 2;
            QVERIFY2(newPreview || id == 1, qPrintable(QString::number(id)));
            QCOMPARE(power, QList<double>(newPreview ? 40 : 50, newPreview ? 10.0 : 1.0));
            QCOMPARE(torque, QList<double>(newPreview ? 40 : 50, newPreview ? 20.0 : 2.0));
            QCOMPARE(master, QList<double>(newPreview ? 40 : 50, newPreview ? 30.0 : 3.0));
        }
    }

    void killedWriterChild()
    {
        const QString spec = qEnvironmentVariable("VARNIX_KILLED_WRITER");
        // In an ordinary run of the test program the variable is not set and this function is
        // skipped, so it does not kill the whole test process.
        if (spec.isEmpty())
            QSKIP("runs only as the child of killedWritesLeaveOldOrNew");
        const int round = spec.section(QLatin1Char('|'), 0, 0).toInt();
        // Takes everything after the first bar, so a path containing a bar stays whole:
        // "3|/tmp/a|b.h5" gives round 3 and /tmp/a|b.h5.
        const QString path = spec.section(QLatin1Char('|'), 1);
        RunData run(path);
        QVERIFY(!run.openFile());
        QVERIFY(!run.loadAllRunData());
        QCOMPARE(run.setRunInfo(RunField_comment, killedWriterComment(round)), 0);
        QCOMPARE(run.setRunInfo(RunField_name, killedWriterName(round)), 0);
        QCOMPARE(run.getRunFile()->writeMarkers(killedWriterTimes, killedWriterKeys), 0);
        QCOMPARE(run.getRunFile()->writePreviewData(QList<double>(40, 10.0), QList<double>(40, 20.0),
                                                    QList<double>(40, 30.0), 2),
                 0);
        // Killed long before the 2 s flush timer could fire (no event loop ran).
        std::fputs("writes done\n", stdout);
        // SIGKILL discards unflushed stdio buffers, so without this call the parent would miss the
        // line. The signal also keeps destructors and exit handlers from running, so neither
        // RunData nor the HDF5 library gets to close the file in an orderly way.
        std::fflush(stdout);
        ::kill(::getpid(), SIGKILL);
    }

    // A good file is reopened for its first write and keeps the value.
    void firstWriteReopens()
    {
        const QString path = makeRun();
        QVERIFY(!path.isEmpty());
        {
            RunData run(path);
            QVERIFY(!run.openFile());
            QVERIFY(!run.loadAllRunData());
            RunFile* rf = run.getRunFile();
            // Loading alone must not open the file for writing; the change to write access comes
            // with the first setRunInfo.
            QVERIFY(!rf->isOpenForWriting());
            QCOMPARE(run.setRunInfo(RunField_comment, QStringLiteral("edited")), 0);
            QVERIFY(rf->isOpenForWriting());
            QVERIFY(!rf->isReadOnly());
        }
        // The first RunData is gone by now, so the value read here comes from the disk and not
        // from the memory of the object that wrote it.
        RunData again(path);
        QVERIFY(!again.openFile());
        QVERIFY(!again.loadRunInfo());
        QCOMPARE(again.getRunInfo(RunField_comment), QVariant(QStringLiteral("edited")));
    }
};

VARNIX_TEST_MAIN(TestRunFileFaults)
#include "tst_runfile_faults.moc"
