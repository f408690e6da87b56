#include "TestMain.h"
#include "TestUtil.h"
#include "ChunkTreeNodes.h"
#include "LogCapture.h"
#include "OneRecordChunks.h"
#include "RunFileFixture.h"

#include "runs/Hdf5ChunkTestHooks.h"
#include "runs/RunData.h"
#include "runs/RunFile.h"
#include "runs/RunFrameRecords.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include <cstring>

// A run file whose chunk index is damaged, as a logger that crashed or a bad
// disk leaves it, is read within what its index and the library agree on or
// refused with words naming the dataset, never read past a buffer, never
// handed to the library's own walks of the tree before it was checked, and
// left as it was. Every read runs in a child process under limits, as the
// faults it guards took the process (a heap overflow, a recursion to the end
// of the stack, a walk round a loop of sibling links).

namespace {

using ChunkTreeNodes::Node_t;

const char* const childVariable = "VARNIX_INDEX_CHILD";
// The records of freq_1 in the damaged files, and its chunk.
constexpr hsize_t chunkRecords = 100;

// The limits of a child reading a damaged file: the address space a machine
// has, less than a read past its buffers by a key of 4 GiB takes, and a CPU
// bound that only ends a hang (each read takes well under 0.5 s alone).
TestUtil::ChildLimits_t childLimits()
{
    TestUtil::ChildLimits_t limits;
#if !defined(__SANITIZE_ADDRESS__)
    // ASan's shadow needs more.
    limits.addressSpaceBytes = qint64(4) << 30;
#endif
    limits.cpuSeconds = int(TestUtil::hangBoundMs(10000) / 1000);
    return limits;
}

// Which damage a row makes.
enum class Damage {
    // A leaf key's size of the chunk of records 200 to 299, to `value` bytes.
    KeySize,
    // The layout's chunk, to `value` records.
    LayoutChunk,
    // The first child of the root, to the root.
    ChildToRoot,
    // The first child of a node of level 1, to that node.
    ChildToItself,
    // The right sibling of the second leaf, to that leaf.
    RightToItself,
    // The right sibling of the last leaf, to the first.
    LastRightToFirst,
    // The right sibling of the root, to the root.
    RootRightToItself
};

// A minimal run whose freq_1 holds `records` records (record k holds k + 1)
// in unfiltered chunks of `chunk` records: in the older format, or (`v18`)
// in that of 1.8 (`treeK`: half the entries of a node of its index, 0 for
// the library's 32), whose object headers keep attributes in a heap of their
// own past a few but whose chunks a version 1 B-tree still indexes.
bool writeRun(const QString& path, hsize_t records, hsize_t chunk, bool v18, unsigned treeK = 0)
{
    RunFileFixture fx(path, treeK);
    fx.writeMinimalRun();
    if (v18) {
        const hid_t file = H5Iget_file_id(fx.group("/"));
        const bool set = H5Fset_libver_bounds(file, H5F_LIBVER_V18, H5F_LIBVER_V18) >= 0;
        H5Fclose(file);
        if (!set)
            return false;
    }
    if (H5Lexists(fx.group("/frames"), "freq_1", H5P_DEFAULT) > 0)
        H5Ldelete(fx.group("/frames"), "freq_1", H5P_DEFAULT);
    QList<freqFrame_t> values = QList<freqFrame_t>(qsizetype(records));
    for (qsizetype k = 0; k < values.size(); ++k)
        values[k].data[0] = quint32(k + 1);
    fx.writeFrames("freq_1", values.constData(), records, 1, 1000, chunk);
    const bool valid = fx.isValid();
    fx.close();
    return valid;
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The bytes of freq_1 as the library's own read gives them; empty when it fails.
QByteArray libraryFrames(const QString& path)
{
    QByteArray bytes;
    H5E_BEGIN_TRY
    {
        const hid_t file = H5Fopen(path.toUtf8().constData(), H5F_ACC_RDONLY, H5P_DEFAULT);
        const hid_t ds = file >= 0 ? H5Dopen2(file, "/frames/freq_1", H5P_DEFAULT) : -1;
        const hid_t space = ds >= 0 ? H5Dget_space(ds) : -1;
        const hssize_t n = space >= 0 ? H5Sget_simple_extent_npoints(space) : -1;
        if (n > 0) {
            bytes.resize(qsizetype(n) * qsizetype(sizeof(freqFrame_t)));
            const hid_t type = RunFileFixture::frameType("freq_1");
            if (H5Dread(ds, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, bytes.data()) < 0)
                bytes.clear();
            H5Tclose(type);
        }
        if (space >= 0)
            H5Sclose(space);
        if (ds >= 0)
            H5Dclose(ds);
        if (file >= 0)
            H5Fclose(file);
    }
    H5E_END_TRY;
    return bytes;
}

// One read of a run as the analysis makes it: "refused: <words>", or
// "values: library" when the frames of freq_1 are the library's own, else
// "values: <how they differ>".
QString loadRun(const QString& path)
{
    RunData run(path);
    LogCapture log;
    if (run.openFile())
        return QStringLiteral("refused: ") + run.getRunFile()->errorText();
    if (run.loadAllRunData())
        return QStringLiteral("refused: ") + run.getRunFile()->errorText();
    const QList<freqFrame_t>& read = run.getFrames().freq[0];
    const QByteArray ours(reinterpret_cast<const char*>(read.constData()),
                          read.size() * qsizetype(sizeof(freqFrame_t)));
    // Only now: a tree the read did not refuse is one the library's walks end in.
    const QByteArray library = libraryFrames(path);
    if (ours == library)
        return QStringLiteral("values: library");
    if (library.isEmpty())
        return QStringLiteral("values: %1 records where the library fails").arg(read.size());
    for (qsizetype i = 0; i < std::min(ours.size(), library.size()); i += 4)
        if (std::memcmp(ours.constData() + i, library.constData() + i, 4) != 0)
            return QStringLiteral("values: record %1 differs from the library's").arg(i / 4);
    return QStringLiteral("values: %1 bytes, the library %2").arg(ours.size()).arg(library.size());
}

// The damage of a row made in the file's bytes; false when the tree has not
// the shape it needs.
bool damage(QByteArray& bytes, Damage kind, qint64 value)
{
    const QList<Node_t> nodes = ChunkTreeNodes::find(bytes, 1);
    const Node_t root = ChunkTreeNodes::root(nodes);
    const QList<Node_t> leaves = ChunkTreeNodes::level(nodes, 0);
    const qint64 key = ChunkTreeNodes::keyBytes(1);
    if (root.level < 0 || leaves.isEmpty())
        return false;
    switch (kind) {
    case Damage::KeySize:
        for (const Node_t& leaf : leaves)
            for (int i = 0; i < leaf.entries; ++i)
                if (leaf.offsets.at(i) == 200) {
                    ChunkTreeNodes::write(bytes, leaf.keyAt.at(i), 4, quint64(value));
                    return true;
                }
        return false;
    case Damage::LayoutChunk: {
        // The layout message of version 3: its class, rank, the tree's address, the chunk.
        QByteArray message("\x03\x02\x02", 3);
        for (int i = 0; i < 8; ++i)
            message.append(char((quint64(root.address) >> (8 * i)) & 0xff));
        const qsizetype at = bytes.indexOf(message);
        if (at < 0 || bytes.indexOf(message, at + 1) >= 0
            || ChunkTreeNodes::read(bytes, at + message.size(), 4) != chunkRecords)
            return false;
        ChunkTreeNodes::write(bytes, at + message.size(), 4, quint64(value));
        return true;
    }
    case Damage::ChildToRoot:
        if (root.level < 1)
            return false;
        ChunkTreeNodes::write(bytes, root.keyAt.at(0) + key, 8, quint64(root.address));
        return true;
    case Damage::ChildToItself: {
        const QList<Node_t> row = ChunkTreeNodes::level(nodes, 1);
        if (root.level < 2 || row.isEmpty())
            return false;
        ChunkTreeNodes::write(bytes, row.at(0).keyAt.at(0) + key, 8, quint64(row.at(0).address));
        return true;
    }
    case Damage::RightToItself:
        if (leaves.size() < 3)
            return false;
        ChunkTreeNodes::write(bytes, leaves.at(1).address + 16, 8, quint64(leaves.at(1).address));
        return true;
    case Damage::LastRightToFirst:
        if (leaves.size() < 2)
            return false;
        ChunkTreeNodes::write(bytes, leaves.last().address + 16, 8, quint64(leaves.first().address));
        return true;
    case Damage::RootRightToItself:
        ChunkTreeNodes::write(bytes, root.address + 16, 8, quint64(root.address));
        return true;
    }
    return false;
}

// What one mutation of the sweep changes: a byte of a node, by XOR or set.
struct Mutation_t
{
    qint64 at;
    int level;
    // XOR mask, or -1: set to 0.
    int mask;
};

// The sweep's mutations of `bytes`: each byte of the prefix and the first
// three keys (with the two children between) of one node of every level,
// XOR 0x01, 0x80, 0xff and set to 0, those that change nothing left out.
QList<Mutation_t> sweepMutations(const QByteArray& bytes)
{
    const QList<Node_t> nodes = ChunkTreeNodes::find(bytes, 1);
    const Node_t root = ChunkTreeNodes::root(nodes);
    QList<Mutation_t> mutations;
    const qint64 span = ChunkTreeNodes::prefixBytes + 3 * ChunkTreeNodes::keyBytes(1) + 2 * 8;
    for (int level = 0; level <= root.level; ++level) {
        const QList<Node_t> row = ChunkTreeNodes::level(nodes, level);
        // One with neighbours on both sides where the level has them.
        const Node_t node = row.at(row.size() / 2);
        for (qint64 at = node.address; at < node.address + span; ++at)
            for (const int mask : {0x01, 0x80, 0xff, -1})
                if (mask > 0 || bytes.at(qsizetype(at)) != 0)
                    mutations.append({at, level, mask});
    }
    return mutations;
}

} // namespace

Q_DECLARE_METATYPE(Damage)

class TestRunFileIndex : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void damagedIndexesAreRefused_data()
    {
        QTest::addColumn<Damage>("kind");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<qint64>("records");
        QTest::addColumn<bool>("v18");
        QTest::addColumn<QString>("cause");
        const QString damaged = QStringLiteral("refused: its \"/frames/freq_1\" is damaged: ");
        const QString size
            = damaged + QStringLiteral("its chunk index says the chunk at \\(200\\) is stored in %1 bytes");
        // A heap overflow: SIGSEGV in 0.04 s.
        QTest::newRow("a key of 800 bytes") << Damage::KeySize << qint64(800) << qint64(1000) << false << size.arg(800);
        QTest::newRow("a key of 600 000 bytes")
            << Damage::KeySize << qint64(600000) << qint64(200000) << false << size.arg(600000);
        // Records 225 to 299 held those of the chunk read before, told as read.
        QTest::newRow("a key of 100 bytes") << Damage::KeySize << qint64(100) << qint64(1000) << false << size.arg(100);
        QTest::newRow("a key of 0 bytes") << Damage::KeySize << qint64(0) << qint64(1000) << false << size.arg(0);
        // "free(): corrupted unsorted chunks".
        QTest::newRow("a layout chunk of 50 records") << Damage::LayoutChunk << qint64(50) << qint64(1000) << false
                                                      << damaged
                + QStringLiteral("its chunk index says the chunk at \\(0\\) is stored in 400 bytes, the library "
                                 "says 200");
        // The library's count of the chunks recursed to the end of the stack.
        QTest::newRow("a child that is the root")
            << Damage::ChildToRoot << qint64(0) << qint64(20000) << false
            << damaged + QStringLiteral("its chunk index reaches one of its nodes twice");
        QTest::newRow("a child that is its node")
            << Damage::ChildToItself << qint64(0) << qint64(400000) << false
            << damaged + QStringLiteral("its chunk index reaches one of its nodes twice");
        // The library's size of the index went round the loop for good.
        QTest::newRow("a right sibling that is its node")
            << Damage::RightToItself << qint64(0) << qint64(20000) << false
            << damaged + QStringLiteral("its chunk index links a node to a neighbour out of their order");
        QTest::newRow("the last leaf's right sibling the first")
            << Damage::LastRightToFirst << qint64(0) << qint64(20000) << false
            << damaged + QStringLiteral("its chunk index links a node to a neighbour out of their order");
        QTest::newRow("the root's right sibling itself, 1.8 format")
            << Damage::RootRightToItself << qint64(0) << qint64(20000) << true
            << damaged + QStringLiteral("its chunk index links a node to a neighbour out of their order");
        QTest::newRow("the last leaf's right sibling the first, 1.8 format")
            << Damage::LastRightToFirst << qint64(0) << qint64(20000) << true
            << damaged + QStringLiteral("its chunk index links a node to a neighbour out of their order");
    }

    // Each damaged file, read in a child under limits, is refused with words
    // naming the dataset and saying what of its index does not hold, and is
    // left as it was.
    void damagedIndexesAreRefused()
    {
        QFETCH(Damage, kind);
        QFETCH(qint64, value);
        QFETCH(qint64, records);
        QFETCH(bool, v18);
        QFETCH(QString, cause);
        const QString path
            = m_dir.filePath(QStringLiteral("index_%1.h5").arg(QTest::currentDataTag()).replace(' ', '_'));
        QVERIFY(writeRun(path, hsize_t(records), chunkRecords, v18));
        QByteArray bytes = fileBytes(path);
        QVERIFY(damage(bytes, kind, value));
        QVERIFY(writeBytes(path, bytes));
        const QByteArray before = TestUtil::fileHash(path);

        const TestUtil::ChildRun_t run = TestUtil::runLimitedChild(childVariable, QStringLiteral("load|") + path,
                                                                   QStringLiteral("indexChild"), childLimits());
        QVERIFY2(run.failure().isEmpty(), qPrintable(run.failure()));
        QVERIFY2(run.output.contains(QLatin1String("child done")), qPrintable(run.output));
        QVERIFY2(QRegularExpression(QStringLiteral("^") + cause, QRegularExpression::MultilineOption)
                     .match(run.output)
                     .hasMatch(),
                 qPrintable(run.output));
        // No node was read twice, by the walk or the library: at most one
        // check and one walk of each.
        const QRegularExpressionMatch work = QRegularExpression(QStringLiteral("work: (\\d+) nodes")).match(run.output);
        QVERIFY2(work.hasMatch(), qPrintable(run.output));
        const qsizetype nodes = ChunkTreeNodes::find(bytes, 1).size();
        QVERIFY2(work.captured(1).toLongLong() <= 2 * nodes, qPrintable(run.output));
        QVERIFY(TestUtil::fileHash(path) == before);
        qInfo("child CPU %lld ms, %s", run.cpuMs, qPrintable(work.captured(0)));
    }

    // A file of the newer format whose chunks an array indexes, 4 000 of 12
    // million written, is refused before its lookups however long its file
    // reads: a hole after its end (a file lengthened to 2 GiB, no disk taken,
    // nothing the library reads) raised the bound to 12 million lookups and
    // 10 s of CPU.
    void sparseChunksBehindAHoleAreRefused()
    {
        const QString path = m_dir.filePath(QStringLiteral("sparseHole.h5"));
        constexpr qint64 chunks = 12000000;
        {
            RunFileFixture fx(path);
            fx.writeMinimalRun();
            const hid_t file = H5Iget_file_id(fx.group("/"));
            QVERIFY(H5Fset_libver_bounds(file, H5F_LIBVER_LATEST, H5F_LIBVER_LATEST) >= 0);
            H5Fclose(file);
            if (H5Lexists(fx.group("/frames"), "freq_1", H5P_DEFAULT) > 0)
                H5Ldelete(fx.group("/frames"), "freq_1", H5P_DEFAULT);
            QVERIFY(OneRecordChunks::writeKind(fx, "freq_1", chunks, 4000, false, [](qint64 k, char* out) {
                const quint32 value = quint32(k + 1);
                std::memcpy(out, &value, sizeof(value));
            }));
            QVERIFY(fx.isValid());
            fx.close();
        }
        // What the file holds, and that the hole stays one (a hash of all
        // 2 GiB would take half a minute).
        const QByteArray before = TestUtil::fileHash(path);
        const qint64 held = QFileInfo(path).size();
        QFile file(path);
        QVERIFY(file.resize(qint64(2) << 30));
        file.close();
        const auto onDisk = [&path] {
            struct stat status
            {
            };
            return ::stat(QFile::encodeName(path).constData(), &status) == 0
                ? QStringLiteral("%1 bytes, %2 blocks, %3")
                      .arg(status.st_size)
                      .arg(status.st_blocks)
                      .arg(status.st_mtim.tv_nsec + status.st_mtim.tv_sec * 1000000000LL)
                : QString();
        };
        const QString disk = onDisk();
        const TestUtil::ChildRun_t run = TestUtil::runLimitedChild(childVariable, QStringLiteral("load|") + path,
                                                                   QStringLiteral("indexChild"), childLimits());
        QVERIFY2(run.failure().isEmpty(), qPrintable(run.failure()));
        QVERIFY2(run.output.contains(QStringLiteral("refused: its \"/frames/freq_1\" is stored in %1 chunks; finding "
                                                    "the ones written would look at each of them")
                                         .arg(chunks)),
                 qPrintable(run.output));
        QVERIFY2(run.output.contains(QLatin1String("work: 0 nodes, 0 lookups, 0 listing steps")),
                 qPrintable(run.output));
        QCOMPARE(onDisk(), disk);
        QVERIFY(file.resize(held));
        QVERIFY(TestUtil::fileHash(path) == before);
    }

    // Every byte of the prefix and first three keys of one node at each
    // level of a tree of three, mutated by XOR 0x01, 0x80 and 0xff and set
    // to 0: each file, read in a child, gives the library's values or is
    // refused; none crashes or hangs. Children take the mutations in batches.
    void mutatedNodesGiveTheLibrarysValuesOrAreRefused()
    {
        const QString path = m_dir.filePath(QStringLiteral("sweep.h5"));
        // Nodes of at most 8 entries: a tree of three levels of a hundred chunks.
        QVERIFY(writeRun(path, 10000, chunkRecords, true, 4));
        const QByteArray bytes = fileBytes(path);
        QCOMPARE(ChunkTreeNodes::root(ChunkTreeNodes::find(bytes, 1)).level, 2);
        const qsizetype count = sweepMutations(bytes).size();
        QVERIFY(count > 1000);
        constexpr qsizetype batch = 100;
        QElapsedTimer clock;
        clock.start();
        qint64 refused = 0;
        qint64 same = 0;
        for (qsizetype from = 0; from < count; from += batch) {
            const TestUtil::ChildRun_t run = TestUtil::runLimitedChild(
                childVariable, QStringLiteral("sweep|%1|%2|%3").arg(from).arg(std::min(count, from + batch)).arg(path),
                QStringLiteral("indexChild"), childLimits());
            QVERIFY2(run.failure().isEmpty(), qPrintable(run.failure()));
            QVERIFY2(run.output.contains(QLatin1String("child done")), qPrintable(run.output));
            const QStringList lines = run.output.split(QLatin1Char('\n'));
            for (const QString& line : lines) {
                if (!line.startsWith(QLatin1String("case ")))
                    continue;
                if (line.contains(QLatin1String(": refused: ")))
                    ++refused;
                else if (line.endsWith(QLatin1String(": values: library")))
                    ++same;
                else
                    QFAIL(qPrintable(line));
            }
        }
        QCOMPARE(refused + same, qint64(count));
        qInfo("%lld mutations: %lld refused, %lld read as the library reads them, in %lld ms", qint64(count), refused,
              same, clock.elapsed());
    }

    void indexChild()
    {
        const QString spec = qEnvironmentVariable(childVariable);
        if (spec.isEmpty())
            QSKIP("runs only as the child of the damaged-index tests");
        const QString mode = spec.section(QLatin1Char('|'), 0, 0);
        if (mode == QLatin1String("load")) {
            const QString path = spec.section(QLatin1Char('|'), 1);
            Hdf5ChunkTestHooks::resetWork();
            std::printf("%s\n", qPrintable(loadRun(path)));
            const Hdf5ChunkTestHooks::Work_t work = Hdf5ChunkTestHooks::work();
            std::printf("work: %lld nodes, %lld lookups, %lld listing steps\nchild done\n",
                        work.walkedNodes + work.checkedNodes, work.lookups, work.listingSteps);
            std::fflush(stdout);
            return;
        }
        const qsizetype from = spec.section(QLatin1Char('|'), 1, 1).toLongLong();
        const qsizetype to = spec.section(QLatin1Char('|'), 2, 2).toLongLong();
        const QString path = spec.section(QLatin1Char('|'), 3);
        const QByteArray pristine = fileBytes(path);
        const QList<Mutation_t> mutations = sweepMutations(pristine);
        QVERIFY(to <= mutations.size());
        const QString work = path + QStringLiteral(".case.h5");
        for (qsizetype i = from; i < to; ++i) {
            const Mutation_t& m = mutations.at(i);
            QByteArray bytes = pristine;
            char& byte = bytes[qsizetype(m.at)];
            byte = m.mask < 0 ? char(0) : char(byte ^ m.mask);
            QVERIFY(writeBytes(work, bytes));
            // Said before the read, so a crash names its case.
            std::printf("start %lld (level %d, byte %lld, %d)\n", qint64(i), m.level, m.at, m.mask);
            std::fflush(stdout);
            const QString outcome = loadRun(work);
            QVERIFY2(fileBytes(work) == bytes, "the file was changed");
            std::printf("case %lld: %s\n", qint64(i), qPrintable(outcome));
        }
        std::printf("child done\n");
        std::fflush(stdout);
    }
};

VARNIX_TEST_MAIN(TestRunFileIndex)
#include "tst_runfile_index.moc"
