#include "TestMain.h"
#include "TestUtil.h"
#include "LogCapture.h"
#include "OneRecordChunks.h"
#include "RunFileFixture.h"

#include "runs/Hdf5Access.h"
#include "runs/Hdf5ChunkCheck.h"
#include "runs/Hdf5ChunkTestHooks.h"
#include "runs/Hdf5ReadGate.h"
#include "runs/RunData.h"
#include "runs/RunFile.h"
#include "runs/RunFrameRecords.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>

#include <cstring>
#include <ctime>

namespace {

constexpr qint64 mebibyte = qint64(1) << 20;
// The address space of the child that reads the crafted files: the machine a
// user has, less than the gigabytes the old reading took.
constexpr rlim_t childAddressSpace = rlim_t(6) << 30;
const char* const childVariable = "VARNIX_GATE_CHILD";

// Which read of the file a case makes: adding the run reads its run (and
// project) information, opening it in the analysis reads it whole.
enum class Step {
    RunInfo,
    ProjectInfo,
    WholeLoad
};

// A run with two markers whose datasets expand to `mib` MiB of `fill` bytes
// each, stored compressed.
bool writeInflatingRun(const QString& path, const char* group, const QList<const char*>& names, qint64 mib,
                       const QByteArray& version, char fill)
{
    RunFileFixture fx(path);
    fx.writeMinimalRun(version);
    fx.writeDoubles("/markers", "times", {1.0, 2.0});
    for (const char* name : names) {
        if (H5Lexists(fx.group(group), name, H5P_DEFAULT) > 0)
            H5Ldelete(fx.group(group), name, H5P_DEFAULT);
        fx.writeInflating(group, name, H5T_NATIVE_UCHAR, hsize_t(mebibyte), hsize_t(mib), fill);
    }
    const bool valid = fx.isValid();
    fx.close();
    return valid;
}

// The filters in the order they are applied when writing.
void addFilters(hid_t dcpl, const QList<int>& filters)
{
    for (int filter : filters) {
        if (filter == H5Z_FILTER_SHUFFLE)
            H5Pset_shuffle(dcpl);
        else if (filter == H5Z_FILTER_DEFLATE)
            H5Pset_deflate(dcpl, 6);
        else
            H5Pset_fletcher32(dcpl);
    }
}

// CPU seconds of the calling thread.
double threadSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// What frames of the unconvertible cases store a record as.
enum class Stored {
    TwoFloats,
    VariableFloats,
    VariableText
};

// Where a dataset of the chunked-layout cases lies.
enum class Target {
    Frames,
    MarkerTimes
};

// The bytes of the library's own read of a dataset in memoryType, with the
// CPU seconds it took; empty when it fails.
QByteArray libraryRead(const QString& path, const char* dataset, hid_t memoryType, double* seconds = nullptr)
{
    const hid_t file = H5Fopen(path.toUtf8().constData(), H5F_ACC_RDONLY, H5P_DEFAULT);
    const hid_t ds = file >= 0 ? H5Dopen2(file, dataset, H5P_DEFAULT) : -1;
    const hid_t space = ds >= 0 ? H5Dget_space(ds) : -1;
    const hssize_t n = space >= 0 ? H5Sget_simple_extent_npoints(space) : -1;
    QByteArray bytes(qsizetype(qMax<hssize_t>(n, 0)) * qsizetype(H5Tget_size(memoryType)), '\0');
    const double start = threadSeconds();
    herr_t status = -1;
    H5E_BEGIN_TRY
    {
        status = n >= 0 ? H5Dread(ds, memoryType, H5S_ALL, H5S_ALL, H5P_DEFAULT, bytes.data()) : -1;
    }
    H5E_END_TRY;
    if (seconds)
        *seconds = threadSeconds() - start;
    if (space >= 0)
        H5Sclose(space);
    if (ds >= 0)
        H5Dclose(ds);
    if (file >= 0)
        H5Fclose(file);
    return status < 0 ? QByteArray() : bytes;
}

} // namespace

Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(Target)
Q_DECLARE_METATYPE(Stored)

// Every read of a run file learns what a dataset is before reading it: texts
// of fields past their cap, more than memory may hold, and data in other files
// are refused with words naming the dataset, before anything of them is read.
class TestRunFileGate : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // What the child may read of one run file, and of one dataset.
    static qint64 childBudget()
    {
#if defined(__SANITIZE_ADDRESS__)
        return Hdf5Access::fileMemoryCap();
#else
        return qint64(childAddressSpace / 8);
#endif
    }

    // Runs one step on the file in a child process under childAddressSpace,
    // which must refuse it within 2 s (or load it, `loads`) and grow by less
    // than `growthMiB`; the child's output.
    // `sparse`: "chunks:written:fill" of one-record freq_1 frames the child
    // checks it read (record k of those written holds k + 1).
    QString readInChild(const QString& path, Step step, qint64 growthMiB = 2048, bool loads = false,
                        const QString& sparse = QString())
    {
        return TestUtil::runChildFunction(
            childVariable,
            QStringLiteral("%1|%2|%3|%4|%5").arg(int(step)).arg(growthMiB).arg(int(loads)).arg(sparse, path),
            QStringLiteral("oversizedReadChild"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
    }

    void oversizedDatasetsAreRefusedBeforeTheyAreRead_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<qint64>("mib");
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<Step>("step");
        QTest::addColumn<QString>("cause");
        QTest::addColumn<char>("fill");

        const QString textCap = QStringLiteral("\" has %1 MiB; a name, comment or version is read up to 1 MiB");
        // Read in full when the run was added: 19 s, then std::bad_alloc.
        QTest::newRow("three run texts of 700 MiB, adding")
            << "/runInfo" << QStringList{"comment", "name", "createdWithSoftwareVersion"} << qint64(700)
            << QByteArray("varnix_1") << Step::RunInfo << "its text \"/runInfo/comment" + textCap.arg(700) << '\0';
        QTest::newRow("a version of 700 MiB, adding")
            << "/" << QStringList{"logVersion"} << qint64(700) << QByteArray() << Step::RunInfo
            << "its text \"/logVersion" + textCap.arg(700) << '\0';
        QTest::newRow("a version of 700 MiB, whole load")
            << "/" << QStringList{"logVersion"} << qint64(700) << QByteArray() << Step::WholeLoad
            << "its text \"/logVersion" + textCap.arg(700) << '\0';
        // 1.58 GB read before the file was refused.
        QTest::newRow("two project texts of 500 MiB")
            << "/projectInfo" << QStringList{"customerName", "description"} << qint64(500) << QByteArray("varnix_1")
            << Step::ProjectInfo << "its text \"/projectInfo/customerName" + textCap.arg(500) << '\0';
        // Within the whole file's cap as stored, 3.6 GB at its peak.
        QTest::newRow("a comment of 700 MiB, whole load")
            << "/runInfo" << QStringList{"comment"} << qint64(700) << QByteArray("varnix_1") << Step::WholeLoad
            << "its text \"/runInfo/comment" + textCap.arg(700) << '\0';
        QTest::newRow("an old file's comment of 700 MiB, adding")
            << "/" << QStringList{"comment"} << qint64(700) << QByteArray("varnix_0.1") << Step::RunInfo
            << "its text \"/comment" + textCap.arg(700) << '\0';
        // No cap of a field: as stored just within the file's budget, as
        // bytes and UTF-16 three times over it.
        QTest::newRow("a list text within the budget as stored")
            << "/files" << QStringList{"functionsSetup"} << qint64(-90) << QByteArray("varnix_1") << Step::WholeLoad
            << "reading its \"/files/functionsSetup\" would take" << '\0';
        // Each empty key a string of its own: 2.5 GB of lists.
        QTest::newRow("marker keys of separators only")
            << "/markers" << QStringList{"channels"} << qint64(-7) << QByteArray("varnix_1") << Step::WholeLoad
            << "reading its \"/markers/channels\" would take" << ';';
    }

    // Each read under a 6 GiB address space ends within 2 s with the refusal,
    // taking far less memory than the text it refuses.
    void oversizedDatasetsAreRefusedBeforeTheyAreRead()
    {
        QFETCH(QString, group);
        QFETCH(QStringList, names);
        QFETCH(qint64, mib);
        QFETCH(QByteArray, version);
        QFETCH(Step, step);
        QFETCH(QString, cause);
        QFETCH(char, fill);
        // A negative size: that percentage of the file's budget in the child.
        if (mib < 0)
            mib = childBudget() * -mib / 100 / mebibyte;
        const QString path
            = m_dir.filePath(QStringLiteral("oversized%1.h5").arg(QTest::currentDataTag()).replace(' ', '_'));
        QList<QByteArray> keep;
        QList<const char*> datasets;
        for (const QString& name : names) {
            keep.append(name.toUtf8());
            datasets.append(keep.last().constData());
        }
        QVERIFY(writeInflatingRun(path, group.toUtf8().constData(), datasets, mib,
                                  version.isEmpty() ? QByteArray("varnix_1") : version, fill));
        // Small on disk, far larger read.
        QVERIFY2(QFileInfo(path).size() < 4 * mebibyte, qPrintable(QString::number(QFileInfo(path).size())));

        const QString out = readInChild(path, step);
        QVERIFY2(out.contains(QLatin1String("child done")), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("cause: ") + cause), qPrintable(out));
    }

    void dataInOtherFilesIsNeverOpened_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("addingReadsIt");
        QTest::addColumn<QString>("cause");
        const auto exactly = [](const QString& text) { return QRegularExpression::escape(text); };
        const QString file = exactly(QStringLiteral("; a run file holds all its data itself, so "));
        // Blocked in the library's open for good.
        QTest::newRow("external link") << "link" << true
                                       << exactly("its \"/runInfo/comment\" is a link to another file (\"/x\" in \"");
        QTest::newRow("external storage")
            << "storage" << true << exactly("its \"/runInfo/comment\" keeps its data in other files") + file;
        QTest::newRow("virtual dataset") << "virtual" << true
                                         << exactly("its \"/runInfo/comment\" is a virtual dataset made of others")
                + file;
        QTest::newRow("group as external link")
            << "group" << true << exactly("its \"/runInfo\" is a link to another file");
        // Adding meets the soft link, the whole load the external one first.
        QTest::newRow("soft link through an external one")
            << "soft" << true << "its \"(/runInfo/comment\" lies behind|/elsewhere\" is) a link to another file \\(";
        QTest::newRow("frames as external link")
            << "frames" << false << exactly("its \"/frames/freq_1\" is a link to another file");
    }

    // What a link, external storage or a virtual dataset names, here a FIFO
    // next to the file, is never opened: adding the run and loading it whole
    // are refused at once with words naming the dataset.
    void dataInOtherFilesIsNeverOpened()
    {
        QFETCH(QString, kind);
        QFETCH(bool, addingReadsIt);
        QFETCH(QString, cause);
        const QString path = m_dir.filePath(QStringLiteral("elsewhere_%1.h5").arg(kind));
        const QString fifo = m_dir.filePath(QStringLiteral("fifo_%1").arg(kind));
        const QByteArray target = QFile::encodeName(fifo);
        {
            RunFileFixture fx(path);
            fx.writeMinimalRun();
            fx.writeText("/runInfo", "name", "recorded name");
            const hid_t runInfo = fx.group("/runInfo");
            const hsize_t dims[2] = {16, 1};
            const hid_t space = H5Screate_simple(2, dims, nullptr);
            const hid_t dcpl = H5Pcreate(H5P_DATASET_CREATE);
            herr_t made = -1;
            if (kind == QLatin1String("link")) {
                made = H5Lcreate_external(target.constData(), "/x", runInfo, "comment", H5P_DEFAULT, H5P_DEFAULT);
            } else if (kind == QLatin1String("storage") || kind == QLatin1String("virtual")) {
                H5Pset_fill_time(dcpl, H5D_FILL_TIME_NEVER);
                if (kind == QLatin1String("storage"))
                    H5Pset_external(dcpl, target.constData(), 0, 16);
                else
                    H5Pset_virtual(dcpl, space, target.constData(), "/x", space);
                const hid_t ds
                    = H5Dcreate2(runInfo, "comment", H5T_NATIVE_UCHAR, space, H5P_DEFAULT, dcpl, H5P_DEFAULT);
                made = ds >= 0 ? H5Dclose(ds) : -1;
            } else if (kind == QLatin1String("group")) {
                made = H5Ldelete(fx.group("/"), "runInfo", H5P_DEFAULT);
                if (made >= 0)
                    made = H5Lcreate_external(target.constData(), "/g", fx.group("/"), "runInfo", H5P_DEFAULT,
                                              H5P_DEFAULT);
            } else if (kind == QLatin1String("soft")) {
                made = H5Lcreate_external(target.constData(), "/g", fx.group("/"), "elsewhere", H5P_DEFAULT,
                                          H5P_DEFAULT);
                if (made >= 0)
                    made = H5Lcreate_soft("/elsewhere/x", runInfo, "comment", H5P_DEFAULT, H5P_DEFAULT);
            } else if (kind == QLatin1String("frames")) {
                made = H5Ldelete(fx.group("/frames"), "freq_1", H5P_DEFAULT);
                if (made >= 0)
                    made = H5Lcreate_external(target.constData(), "/x", fx.group("/frames"), "freq_1", H5P_DEFAULT,
                                              H5P_DEFAULT);
            }
            H5Pclose(dcpl);
            H5Sclose(space);
            QVERIFY(made >= 0);
            QVERIFY(fx.isValid());
            fx.close();
        }
        // Made after the file, which the library could otherwise touch while writing it.
        TestUtil::FifoGuard guard(3000);
        QVERIFY(guard.make(fifo));

        for (const bool whole : {false, true}) {
            if (!whole && !addingReadsIt)
                continue;
            RunData run(path);
            LogCapture log;
            QVERIFY(!run.openFile());
            QElapsedTimer clock;
            clock.start();
            const bool failed = whole ? run.loadAllRunData() : run.loadRunInfo();
            QVERIFY2(clock.elapsed() < TestUtil::hangBoundMs(2000), qPrintable(QString::number(clock.elapsed())));
            QVERIFY2(!guard.released(), "the FIFO was opened");
            QVERIFY(failed);
            const QString text = run.getRunFile()->errorText();
            QVERIFY2(QRegularExpression(QLatin1Char('^') + cause).match(text).hasMatch(), qPrintable(text));
            QVERIFY(!text.contains(QLatin1Char('\n')));
            QVERIFY(run.getRunInfo(RunField_name).isNull());
            QVERIFY(run.setRunInfo(RunField_name, QStringLiteral("edited")) != 0);
        }
        QVERIFY(!guard.released());
    }

    void compressedChunksUnpackWithinTheirSize_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("rows");
        QTest::addColumn<qint64>("chunkRows");
        QTest::addColumn<qint64>("chunkColumns");
        QTest::addColumn<qint64>("streamMiB");
        QTest::addColumn<Step>("step");
        QTest::addColumn<QString>("cause");

        const QString past = QStringLiteral("\" holds compressed data that unpacks past the size of its chunks");
        // A chunk of 512 KiB whose stream inflates to 2 GiB: adding the run
        // did not end within 7 s, the library growing its buffer to 2 GB.
        QTest::newRow("a one-value field of 2 GiB, adding")
            << "/runInfo"
            << "measuredEnginePower" << qint64(1) << qint64(64 * 1024) << qint64(1) << qint64(2048) << Step::RunInfo
            << "its \"/runInfo/measuredEnginePower" + past;
        QTest::newRow("a one-value field of 2 GiB, whole load")
            << "/runInfo"
            << "measuredEnginePower" << qint64(1) << qint64(64 * 1024) << qint64(1) << qint64(2048) << Step::WholeLoad
            << "its \"/runInfo/measuredEnginePower" + past;
        // A stream within what the chunk holds as stored, unpacking 512 times past it.
        QTest::newRow("a one-value field of 256 MiB, adding")
            << "/runInfo"
            << "measuredEnginePower" << qint64(1) << qint64(64 * 1024) << qint64(1) << qint64(256) << Step::RunInfo
            << "its \"/runInfo/measuredEnginePower" + past;
        // Chunks of 2 MiB of records, each inflating to 1 GiB.
        QTest::newRow("frames whose chunks unpack to 1 GiB each")
            << "/frames"
            << "loadCellV2" << qint64(2 * 128 * 1024) << qint64(128 * 1024) << qint64(1) << qint64(1024)
            << Step::WholeLoad << "its \"/frames/loadCellV2" + past;
        // Each time a row of its own, in a chunk of 1 MiB that unpacks within
        // its size: three times what one dataset may take unpacked for 20 kB
        // of times (rows < 0: that percentage of the child's cap, a row a MiB).
        QTest::newRow("marker times in chunks far wider than their rows")
            << "/markers"
            << "times" << qint64(-300) << qint64(1) << qint64(128 * 1024) << qint64(1) << Step::WholeLoad
            << "its \"/markers/times\" is stored in compressed chunks that unpack to %1 MiB together";
        // Compressed 1000:1 but each chunk within its size: 600 MiB of
        // frames in a file of under 1 MB load within the budget.
        QTest::newRow("a frame of 600 MiB within its chunks loads")
            << "/frames"
            << "loadCellV2" << qint64(75 * 512 * 1024) << qint64(512 * 1024) << qint64(1) << qint64(8)
            << Step::WholeLoad << QString();
    }

    // A compressed dataset's stored chunks are unpacked within their size as
    // they are read, and all its chunks together within what
    // one dataset may take: past either it is refused within 2 s under a
    // 6 GiB address space, the process growing by less than 1 GiB, and the
    // file is left as it was.
    void compressedChunksUnpackWithinTheirSize()
    {
        QFETCH(QString, group);
        QFETCH(QString, name);
        QFETCH(qint64, rows);
        QFETCH(qint64, chunkRows);
        QFETCH(qint64, chunkColumns);
        QFETCH(qint64, streamMiB);
        QFETCH(Step, step);
        QFETCH(QString, cause);
        if (rows < 0) {
            rows = childBudget() * -rows / 100 / mebibyte;
            cause = cause.arg(rows);
        }
        const QString path
            = m_dir.filePath(QStringLiteral("chunks%1.h5").arg(QTest::currentDataTag()).replace(' ', '_'));
        const QByteArray groupPath = group.toUtf8();
        const QByteArray datasetName = name.toUtf8();
        const bool frames = group == QLatin1String("/frames");
        {
            RunFileFixture fx(path);
            fx.writeMinimalRun();
            if (group != QLatin1String("/markers"))
                fx.writeDoubles("/markers", "times", {1.0, 2.0});
            const hid_t type = frames ? RunFileFixture::frameType(datasetName.constData()) : H5T_NATIVE_DOUBLE;
            // Frames are records; values have one column.
            const hsize_t dims[2] = {hsize_t(rows), 1};
            const hsize_t chunk[2] = {hsize_t(chunkRows), hsize_t(chunkColumns)};
            const qsizetype chunks = qsizetype((rows + chunkRows - 1) / chunkRows);
            fx.writeChunkStreams(groupPath.constData(), datasetName.constData(), type, frames ? 1 : 2, dims, chunk,
                                 QList<QByteArray>(chunks, RunFileFixture::zeroStream(streamMiB)));
            if (frames)
                H5Tclose(type);
            QVERIFY(fx.isValid());
            fx.close();
        }
        // About 1 kB a MiB unpacked.
        QVERIFY2(QFileInfo(path).size() < qMax(3 * mebibyte, rows * 2048),
                 qPrintable(QString::number(QFileInfo(path).size())));
        const QByteArray before = TestUtil::fileHash(path);

        const QString out = readInChild(path, step, 1024, cause.isEmpty());
        QVERIFY2(out.contains(QLatin1String("child done")), qPrintable(out));
        if (cause.isEmpty())
            QVERIFY2(out.contains(QStringLiteral("frames: %1 MiB").arg(rows * 16 / mebibyte)), qPrintable(out));
        else
            QVERIFY2(out.contains(QStringLiteral("cause: ") + cause), qPrintable(out));
        QVERIFY(TestUtil::fileHash(path) == before);
    }

    void compressedDataReadsAsWritten_data()
    {
        QTest::addColumn<QList<int>>("filters");
        QTest::addColumn<qint64>("written");
        QTest::addColumn<bool>("fillValue");
        // In the order they are applied when writing; 2500 records in chunks of 1000.
        QTest::newRow("deflate") << QList<int>{H5Z_FILTER_DEFLATE} << qint64(2500) << false;
        QTest::newRow("shuffle, deflate")
            << QList<int>{H5Z_FILTER_SHUFFLE, H5Z_FILTER_DEFLATE} << qint64(2500) << false;
        // Checksums are verified as the library verifies them.
        QTest::newRow("shuffle, deflate, checksum")
            << QList<int>{H5Z_FILTER_SHUFFLE, H5Z_FILTER_DEFLATE, H5Z_FILTER_FLETCHER32} << qint64(2500) << false;
        QTest::newRow("chunks never written")
            << QList<int>{H5Z_FILTER_SHUFFLE, H5Z_FILTER_DEFLATE} << qint64(1000) << false;
        QTest::newRow("chunks never written, a fill value")
            << QList<int>{H5Z_FILTER_SHUFFLE, H5Z_FILTER_DEFLATE} << qint64(1000) << true;
    }

    // Frames and a list text compressed by the library's own filters, the last
    // chunk only partly filled, read back as written; chunks never written
    // read as the fill value.
    void compressedDataReadsAsWritten()
    {
        QFETCH(QList<int>, filters);
        QFETCH(qint64, written);
        QFETCH(bool, fillValue);
        constexpr hsize_t records = 2500;
        QList<loadCellFrameV2_t> frames = QList<loadCellFrameV2_t>(qsizetype(records));
        for (qsizetype i = 0; i < frames.size(); ++i)
            for (int k = 0; k < 4; ++k)
                frames[i].data[k] = float(i) * 0.25f + float(k * (i % 7));
        const loadCellFrameV2_t fill{{-1.0f, -2.0f, -3.0f, -4.0f}};
        QByteArray text("<functions>\n");
        for (int i = 0; i < 2000; ++i)
            text += QByteArray("<!-- line ") + QByteArray::number(i) + " -->\n";
        text += "</functions>\n";

        const QString path
            = m_dir.filePath(QStringLiteral("compressed%1.h5").arg(QTest::currentDataTag()).replace(' ', '_'));
        {
            RunFileFixture fx(path);
            fx.writeMinimalRun();
            const hid_t type = RunFileFixture::frameType("loadCellV2");
            const auto setFilters = [&filters](hid_t dcpl) { addFilters(dcpl, filters); };
            const hsize_t dims[1] = {records};
            const hsize_t chunk[1] = {1000};
            fx.writeChunked(
                "/frames", "loadCellV2", type, 1, dims, chunk,
                [&](hid_t dcpl) {
                    setFilters(dcpl);
                    if (fillValue)
                        H5Pset_fill_value(dcpl, type, &fill);
                },
                frames.constData(), hsize_t(written));
            H5Tclose(type);
            const hsize_t textDims[2] = {hsize_t(text.size()), 1};
            const hsize_t textChunk[2] = {4096, 1};
            fx.writeChunked("/files", "functionsSetup", H5T_NATIVE_UCHAR, 2, textDims, textChunk, setFilters,
                            text.constData(), textDims[0]);
            QVERIFY(fx.isValid());
            fx.close();
        }
        for (qsizetype i = written; i < frames.size(); ++i)
            frames[i] = fillValue ? fill : loadCellFrameV2_t{};

        RunData run(path);
        LogCapture log;
        QVERIFY(!run.openFile());
        QVERIFY2(!run.loadAllRunData(), qPrintable(run.getRunFile()->errorText()));
        const QList<loadCellFrameV2_t>& read = run.getFrames().loadCellV2;
        QCOMPARE(read.size(), frames.size());
        QVERIFY(std::memcmp(read.constData(), frames.constData(), size_t(frames.size()) * sizeof(frames[0])) == 0);
        QCOMPARE(run.getDefinitionText(QStringLiteral("functionsSetup")), QString::fromUtf8(text));
    }

    void oneRecordChunksLoadAtAConstantCostPerChunk_data()
    {
        QTest::addColumn<qint64>("chunks");
        QTest::addColumn<qint64>("written");
        // A logger appending one record at a time: 126 s, the library 0.66 s.
        QTest::newRow("100 000 one-record deflated chunks") << qint64(100000) << qint64(100000);
        // Mostly never written: 31 s and 129 s.
        QTest::newRow("700 000 chunks, 3 000 written") << qint64(700000) << qint64(3000);
        QTest::newRow("3 million chunks, 3 000 written") << qint64(3000000) << qint64(3000);
    }

    // Frames deflated in chunks of one record load with the records written
    // and zeros elsewhere, the chunks found with one lookup of each stored
    // one and no step of the library's listing.
    void oneRecordChunksLoadAtAConstantCostPerChunk()
    {
        QFETCH(qint64, chunks);
        QFETCH(qint64, written);
        const QString path
            = m_dir.filePath(QStringLiteral("oneRecord%1.h5").arg(QTest::currentDataTag()).replace(' ', '_'));
        QVERIFY(OneRecordChunks::write(path, chunks, written, true));

        RunData run(path);
        LogCapture log;
        QVERIFY(!run.openFile());
        Hdf5ChunkTestHooks::resetWork();
        const double start = threadSeconds();
        const bool failed = run.loadAllRunData();
        const double seconds = threadSeconds() - start;
        // Only a hang guard: each load takes under 1 s alone; its cost is
        // told by the counts below (126 s of the old listing was 5 * 10^9 steps).
        QVERIFY2(seconds < double(TestUtil::hangBoundMs(20000)) / 1000.0, qPrintable(QString::number(seconds)));
        QVERIFY2(!failed, qPrintable(run.getRunFile()->errorText()));
        const Hdf5ChunkTestHooks::Work_t work = Hdf5ChunkTestHooks::work();
        QVERIFY2(work.lookups <= written && work.listingSteps == 0,
                 qPrintable(QStringLiteral("%1 lookups, %2 listing steps").arg(work.lookups).arg(work.listingSteps)));
        QList<channelFrame_t> expected(qsizetype(chunks), channelFrame_t{});
        for (qint64 k = 0; k < written; ++k)
            expected[qsizetype(OneRecordChunks::rowOf(k, chunks, written))] = OneRecordChunks::record(k);
        const QList<channelFrame_t>& read = run.getFrames().channel;
        QCOMPARE(read.size(), expected.size());
        QVERIFY(std::memcmp(read.constData(), expected.constData(), size_t(read.size()) * sizeof(channelFrame_t)) == 0);
    }

    // 1.4 million unfiltered chunks of one record, which the library's own
    // read took 5.4 GB for, load in a child under a 6 GiB address space, the
    // process growing by less than 1.5 GiB.
    void manyUnfilteredChunksLoadWithinMemory()
    {
        const QString path = m_dir.filePath(QStringLiteral("unfilteredOneRecord.h5"));
        constexpr qint64 chunks = 1400000;
        QVERIFY(OneRecordChunks::write(path, chunks, chunks, false));
        const QString out = readInChild(path, Step::WholeLoad, 1536, true);
        QVERIFY2(out.contains(QLatin1String("child done")), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("frames: %1 MiB").arg(chunks * qint64(sizeof(channelFrame_t)) / mebibyte)),
                 qPrintable(out));
    }

    void sparseChunksLoadAsStored_data()
    {
        QTest::addColumn<qint64>("chunks");
        QTest::addColumn<qint64>("written");
        QTest::addColumn<quint32>("fill");
        // The newer format indexes them in an array whose every walk visits
        // each chunk of the extent: refused before the work.
        QTest::addColumn<bool>("array");
        // 61-77 s and 108-127 s of looking up chunks never written; the
        // second the most records the child's 768 MiB admit.
        QTest::newRow("100 M one-record chunks, 41 000 written")
            << qint64(100000000) << qint64(41000) << quint32(0) << false;
        QTest::newRow("180 M one-record chunks, 54 000 written, a fill value")
            << qint64(180000000) << qint64(54000) << quint32(0xfeedbeef) << false;
        // A file of 92 MiB, listed for more than 2 minutes.
        QTest::newRow("12 M one-record chunks, 4 000 written, indexed by an array")
            << qint64(12000000) << qint64(4000) << quint32(0) << true;
    }

    // Frames in one-record chunks over an extent far larger than what is
    // written load with the records written and the fill value elsewhere, in
    // a child under a 6 GiB address space that grows by less than 1.5 GiB,
    // finding the chunks with a lookup of each stored one, not of every cell.
    void sparseChunksLoadAsStored()
    {
        QFETCH(qint64, chunks);
        QFETCH(qint64, written);
        QFETCH(quint32, fill);
        QFETCH(bool, array);
        const QString path
            = m_dir.filePath(QStringLiteral("sparse%1.h5").arg(QTest::currentDataTag()).replace(' ', '_'));
        {
            RunFileFixture fx(path);
            fx.writeMinimalRun();
            if (array) {
                const hid_t file = H5Iget_file_id(fx.group("/"));
                QVERIFY(H5Fset_libver_bounds(file, H5F_LIBVER_LATEST, H5F_LIBVER_LATEST) >= 0);
                H5Fclose(file);
            }
            if (H5Lexists(fx.group("/frames"), "freq_1", H5P_DEFAULT) > 0)
                H5Ldelete(fx.group("/frames"), "freq_1", H5P_DEFAULT);
            const QByteArray fillValue(reinterpret_cast<const char*>(&fill), sizeof(fill));
            QVERIFY(OneRecordChunks::writeKind(
                fx, "freq_1", chunks, written, false,
                [](qint64 k, char* out) {
                    const quint32 value = quint32(k + 1);
                    std::memcpy(out, &value, sizeof(value));
                },
                fillValue));
            QVERIFY(fx.isValid());
            fx.close();
        }
        const QString out = readInChild(path, Step::WholeLoad, 1536, !array,
                                        QStringLiteral("%1:%2:%3").arg(chunks).arg(written).arg(fill));
        QVERIFY2(out.contains(QLatin1String("child done")), qPrintable(out));
        if (array)
            QVERIFY2(out.contains(QStringLiteral("cause: its \"/frames/freq_1\" is stored in %1 chunks; finding the "
                                                 "ones written would look at each of them")
                                      .arg(chunks))
                         && out.contains(QLatin1String("work: 0 lookups, 0 listing steps")),
                     qPrintable(out));
        else
            QVERIFY2(out.contains(QLatin1String("values as written")), qPrintable(out));
        const QRegularExpressionMatch work
            = QRegularExpression(QStringLiteral("work: (\\d+) lookups, (\\d+) listing steps")).match(out);
        QVERIFY2(work.hasMatch(), qPrintable(out));
        QVERIFY2(work.captured(1).toLongLong() <= written && work.captured(2).toLongLong() == 0, qPrintable(out));
    }

    void chunkedLayoutsReadAsTheLibraryReadsThem_data()
    {
        QTest::addColumn<Target>("target");
        QTest::addColumn<QList<int>>("filters");
        QTest::addColumn<bool>("rawEdgeChunks");
        QTest::addColumn<bool>("bigEndian");
        QTest::addColumn<qint64>("written");
        QTest::addColumn<bool>("fillValue");
        QTest::addColumn<bool>("corrupt");
        // A fixed extent is indexed by a fixed array, one chunk of it alone by
        // no index at all; a growing one by an extensible array or a B-tree.
        QTest::addColumn<bool>("fixedExtent");
        QTest::addColumn<qint64>("chunkRows");
        const QList<int> deflate{H5Z_FILTER_DEFLATE};
        const QList<int> all{H5Z_FILTER_SHUFFLE, H5Z_FILTER_DEFLATE, H5Z_FILTER_FLETCHER32};
        const QList<int> checksum{H5Z_FILTER_FLETCHER32};
        // Filters in the order they are applied when writing; 10 rows in
        // chunks of 4, the last chunk partly outside the extent. Read as
        // damaged, 0 values, where the library reads all 10.
        QTest::newRow("edge chunk stored raw, deflate")
            << Target::Frames << deflate << true << false << qint64(10) << false << false << false << qint64(4);
        QTest::newRow("edge chunk stored raw, shuffle, deflate, checksum")
            << Target::Frames << all << true << false << qint64(10) << false << false << false << qint64(4);
        QTest::newRow("edge chunk stored raw, chunks never written, a fill value")
            << Target::Frames << deflate << true << false << qint64(4) << true << false << false << qint64(4);
        QTest::newRow("deflate, then shuffle") << Target::Frames << QList<int>{H5Z_FILTER_DEFLATE, H5Z_FILTER_SHUFFLE}
                                               << false << false << qint64(10) << false << false << false << qint64(4);
        QTest::newRow("checksum, then deflate")
            << Target::Frames << QList<int>{H5Z_FILTER_FLETCHER32, H5Z_FILTER_DEFLATE} << false << false << qint64(10)
            << false << false << false << qint64(4);
        QTest::newRow("checksum alone") << Target::Frames << checksum << false << false << qint64(10) << false << false
                                        << false << qint64(4);
        QTest::newRow("a checksum that does not hold")
            << Target::Frames << checksum << false << false << qint64(10) << false << true << false << qint64(4);
        // Converted to the memory type as the library converts them.
        QTest::newRow("stored big-endian, shuffle, deflate, checksum")
            << Target::Frames << all << false << true << qint64(10) << false << false << false << qint64(4);
        QTest::newRow("stored big-endian, unfiltered")
            << Target::Frames << QList<int>{} << false << true << qint64(10) << false << false << false << qint64(4);
        QTest::newRow("unfiltered, chunks never written, a fill value")
            << Target::Frames << QList<int>{} << false << false << qint64(4) << true << false << false << qint64(4);
        // Rows of 3 values in chunks of 4 x 2: chunks that are not whole rows.
        QTest::newRow("marker times in chunks of part rows, deflate")
            << Target::MarkerTimes << deflate << false << false << qint64(10) << false << false << false << qint64(4);
        QTest::newRow("marker times in chunks of part rows, edge chunks raw, checksum")
            << Target::MarkerTimes << all << true << false << qint64(10) << false << false << false << qint64(4);
        QTest::newRow("marker times in chunks of part rows, never written, a fill value")
            << Target::MarkerTimes << all << true << false << qint64(4) << true << false << false << qint64(4);
        QTest::newRow("a fixed extent, edge chunk stored raw, shuffle, deflate, checksum")
            << Target::Frames << all << true << false << qint64(10) << false << false << true << qint64(4);
        QTest::newRow("one chunk of a fixed extent, deflate")
            << Target::Frames << deflate << false << false << qint64(10) << false << false << true << qint64(10);
    }

    // Every chunked layout the library writes reads as the library's own read
    // gives it, or fails where that fails, in the newer format (arrays and
    // B-trees of the second version index the chunks) and, where it can hold
    // the layout, the older one (B-trees of the first version), each through
    // every way of finding the chunks stored: as chosen, the walk of the
    // older tree, the library's listing and its lookup of every chunk.
    void chunkedLayoutsReadAsTheLibraryReadsThem()
    {
        QFETCH(Target, target);
        QFETCH(QList<int>, filters);
        QFETCH(bool, rawEdgeChunks);
        QFETCH(bool, bigEndian);
        QFETCH(qint64, written);
        QFETCH(bool, fillValue);
        QFETCH(bool, corrupt);
        QFETCH(bool, fixedExtent);
        QFETCH(qint64, chunkRows);
        for (const bool latest : {true, false}) {
            // Raw edge chunks need the newer format.
            if (!latest && rawEdgeChunks)
                continue;
            const QString path = m_dir.filePath(
                QStringLiteral("layout%1%2.h5").arg(QTest::currentDataTag(), latest ? "" : "old").replace(' ', '_'));
            checkLayout(path, latest, target, filters, rawEdgeChunks, bigEndian, written, fillValue, corrupt,
                        fixedExtent, chunkRows);
            if (QTest::currentTestFailed())
                return;
        }
    }

private:
    void checkLayout(const QString& path, bool latest, Target target, const QList<int>& filters, bool rawEdgeChunks,
                     bool bigEndian, qint64 written, bool fillValue, bool corrupt, bool fixedExtent, qint64 chunkRows)
    {
        {
            RunFileFixture fx(path);
            fx.writeMinimalRun();
            fx.close();
        }
        const bool frames = target == Target::Frames;
        const char* const dataset = frames ? "/frames/loadCellV2" : "/markers/times";
        const hid_t memoryType = frames ? RunFileFixture::frameType("loadCellV2") : H5Tcopy(H5T_NATIVE_DOUBLE);
        {
            const hid_t access = H5Pcreate(H5P_FILE_ACCESS);
            if (latest)
                H5Pset_libver_bounds(access, H5F_LIBVER_LATEST, H5F_LIBVER_LATEST);
            const hid_t file = H5Fopen(path.toUtf8().constData(), H5F_ACC_RDWR, access);
            const hid_t group = frames ? H5Gopen2(file, "/frames", H5P_DEFAULT)
                                       : H5Gcreate2(file, "/markers", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
            const int rank = frames ? 1 : 2;
            const hsize_t dims[2] = {10, 3};
            const hsize_t unlimited[2] = {H5S_UNLIMITED, H5S_UNLIMITED};
            const hsize_t chunk[2] = {hsize_t(chunkRows), frames ? 1 : hsize_t(2)};
            hid_t storedType = H5Tcopy(memoryType);
            if (bigEndian) {
                H5Tclose(storedType);
                const hsize_t four[1] = {4};
                const hid_t array = H5Tarray_create2(H5T_IEEE_F32BE, 1, four);
                storedType = H5Tcreate(H5T_COMPOUND, 16);
                H5Tinsert(storedType, "data", 0, array);
                H5Tclose(array);
            }
            const hid_t dcpl = H5Pcreate(H5P_DATASET_CREATE);
            H5Pset_chunk(dcpl, rank, chunk);
            addFilters(dcpl, filters);
            if (rawEdgeChunks)
                H5Pset_chunk_opts(dcpl, H5D_CHUNK_DONT_FILTER_PARTIAL_CHUNKS);
            QByteArray values(qsizetype(dims[0] * (frames ? 1 : dims[1]) * H5Tget_size(memoryType)), '\0');
            if (frames) {
                auto* records = reinterpret_cast<loadCellFrameV2_t*>(values.data());
                for (int i = 0; i < 10; ++i)
                    for (int k = 0; k < 4; ++k)
                        records[i].data[k] = float(i) * 1.5f + float(k) * 0.25f;
                const loadCellFrameV2_t fill{{-1.0f, -2.0f, -3.0f, -4.0f}};
                if (fillValue)
                    H5Pset_fill_value(dcpl, memoryType, &fill);
            } else {
                auto* times = reinterpret_cast<double*>(values.data());
                for (int i = 0; i < 30; ++i)
                    times[i] = 0.125 * i + 1.0;
                const double fill = -7.5;
                if (fillValue)
                    H5Pset_fill_value(dcpl, memoryType, &fill);
            }
            const hid_t space = H5Screate_simple(rank, dims, fixedExtent ? dims : unlimited);
            const hid_t ds
                = H5Dcreate2(group, frames ? "loadCellV2" : "times", storedType, space, H5P_DEFAULT, dcpl, H5P_DEFAULT);
            hsize_t count[2] = {hsize_t(written), dims[1]};
            const hsize_t start[2] = {0, 0};
            const hid_t memorySpace = H5Screate_simple(rank, count, nullptr);
            H5Sselect_hyperslab(space, H5S_SELECT_SET, start, nullptr, count, nullptr);
            QVERIFY(ds >= 0 && H5Dwrite(ds, memoryType, memorySpace, space, H5P_DEFAULT, values.constData()) >= 0);
            if (frames) {
                const quint32 attributes[2] = {1, 500};
                const hid_t scalar = H5Screate(H5S_SCALAR);
                for (int i = 0; i < 2; ++i) {
                    const hid_t a = H5Acreate2(ds, i ? "samplingFrequency" : "samplingType", H5T_NATIVE_UINT32, scalar,
                                               H5P_DEFAULT, H5P_DEFAULT);
                    QVERIFY(a >= 0 && H5Awrite(a, H5T_NATIVE_UINT32, &attributes[i]) >= 0);
                    H5Aclose(a);
                }
                H5Sclose(scalar);
            }
            haddr_t address = HADDR_UNDEF;
            if (corrupt) {
                const hsize_t first[2] = {0, 0};
                unsigned mask = 0;
                hsize_t stored = 0;
                QVERIFY(H5Dget_chunk_info_by_coord(ds, first, &mask, &address, &stored) >= 0 && stored > 8);
            }
            H5Sclose(memorySpace);
            H5Sclose(space);
            H5Dclose(ds);
            H5Pclose(dcpl);
            H5Tclose(storedType);
            H5Gclose(group);
            H5Fclose(file);
            H5Pclose(access);
            if (corrupt) {
                QFile bytes(path);
                QVERIFY(bytes.open(QIODevice::ReadWrite) && bytes.seek(qint64(address) + 2));
                char c = 0;
                QVERIFY(bytes.getChar(&c) && bytes.seek(qint64(address) + 2) && bytes.putChar(char(c ^ 0x5a)));
            }
        }
        const QByteArray expected = libraryRead(path, dataset, memoryType);
        H5Tclose(memoryType);
        QCOMPARE(expected.isEmpty(), corrupt);

        using Path = Hdf5ChunkTestHooks::Path;
        QList<Path> paths{Path::Chosen, Path::Listing, Path::Lookup};
        if (!latest)
            paths.append(Path::Walk);
        for (const Path way : std::as_const(paths)) {
            const QByteArray label
                = (latest ? "newer format, path " : "older format, path ") + QByteArray::number(int(way));
            Hdf5ChunkTestHooks::forcePath(way);
            Hdf5ChunkTestHooks::resetWork();
            RunData run(path);
            LogCapture log;
            QVERIFY(!run.openFile());
            QByteArray read;
            if (frames) {
                const bool failed = run.loadAllRunData();
                QVERIFY2(failed == corrupt, label.constData());
                const QList<loadCellFrameV2_t>& records = run.getFrames().loadCellV2;
                read = QByteArray(reinterpret_cast<const char*>(records.constData()),
                                  records.size() * qsizetype(sizeof(loadCellFrameV2_t)));
            } else {
                QList<double> times;
                QStringList keys;
                QVERIFY2(run.getRunFile()->readMarkers(times, keys) == 0, label.constData());
                read = QByteArray(reinterpret_cast<const char*>(times.constData()),
                                  times.size() * qsizetype(sizeof(double)));
            }
            Hdf5ChunkTestHooks::forcePath(Path::Chosen);
            const Hdf5ChunkTestHooks::Work_t work = Hdf5ChunkTestHooks::work();
            QVERIFY2(read.size() == expected.size(), label.constData());
            QVERIFY2(read == expected, label.constData());
            // Each way was the one taken; the older tree is walked as chosen.
            if (way == Path::Listing)
                QVERIFY2(work.listingSteps > 0 && work.walkedNodes == 0, label.constData());
            if (way == Path::Lookup)
                QVERIFY2(work.listingSteps == 0 && work.walkedNodes == 0 && work.lookups > 0, label.constData());
            if (way == Path::Walk || (way == Path::Chosen && !latest))
                QVERIFY2(work.listingSteps == 0 && work.walkedNodes > 0, label.constData());
        }
    }

private slots:
    void unconvertibleFramesAreRefused_data()
    {
        QTest::addColumn<Stored>("stored");
        QTest::addColumn<qint64>("written");
        // 23 671 and 1 000 records of zeros, said nothing.
        QTest::newRow("two floats a record, no chunk written") << Stored::TwoFloats << qint64(0);
        QTest::newRow("floats of any count, no chunk written") << Stored::VariableFloats << qint64(0);
        QTest::newRow("two floats a record, one chunk written") << Stored::TwoFloats << qint64(3);
        // Refused as compressed data that unpacks past its chunks.
        QTest::newRow("texts of any length, deflated") << Stored::VariableText << qint64(10);
    }

    // Chunked frames stored as a type the library cannot convert to their
    // records are refused with the library's words before anything is
    // placed, whether chunks are written or not.
    void unconvertibleFramesAreRefused()
    {
        QFETCH(Stored, stored);
        QFETCH(qint64, written);
        const QString path
            = m_dir.filePath(QStringLiteral("unconvertible%1.h5").arg(QTest::currentDataTag()).replace(' ', '_'));
        {
            RunFileFixture fx(path);
            fx.writeMinimalRun();
            hid_t type = -1;
            if (stored == Stored::TwoFloats) {
                const hsize_t two[1] = {2};
                const hid_t array = H5Tarray_create2(H5T_NATIVE_FLOAT, 1, two);
                type = H5Tcreate(H5T_COMPOUND, 8);
                H5Tinsert(type, "data", 0, array);
                H5Tclose(array);
            } else if (stored == Stored::VariableFloats) {
                const hid_t floats = H5Tvlen_create(H5T_NATIVE_FLOAT);
                type = H5Tcreate(H5T_COMPOUND, sizeof(hvl_t));
                H5Tinsert(type, "data", 0, floats);
                H5Tclose(floats);
            } else {
                type = H5Tcopy(H5T_C_S1);
                H5Tset_size(type, H5T_VARIABLE);
            }
            const hsize_t dims[1] = {hsize_t(stored == Stored::VariableFloats ? 1000 : 23671)};
            const hsize_t unlimited[1] = {H5S_UNLIMITED};
            const hsize_t chunk[1] = {4};
            const hid_t space = H5Screate_simple(1, dims, unlimited);
            const hid_t dcpl = H5Pcreate(H5P_DATASET_CREATE);
            H5Pset_chunk(dcpl, 1, chunk);
            if (stored == Stored::VariableText)
                H5Pset_deflate(dcpl, 6);
            const hid_t ds = H5Dcreate2(fx.group("/frames"), "loadCellV2", type, space, H5P_DEFAULT, dcpl, H5P_DEFAULT);
            QVERIFY(ds >= 0);
            if (written > 0) {
                const hsize_t count[1] = {hsize_t(written)};
                const hsize_t start[1] = {0};
                const hid_t memorySpace = H5Screate_simple(1, count, nullptr);
                H5Sselect_hyperslab(space, H5S_SELECT_SET, start, nullptr, count, nullptr);
                QList<float> floats(qsizetype(2 * written), 1.5f);
                QList<const char*> texts(qsizetype(written), "a text");
                const void* data = stored == Stored::TwoFloats ? static_cast<const void*>(floats.constData())
                                                               : static_cast<const void*>(texts.constData());
                QVERIFY(H5Dwrite(ds, type, memorySpace, space, H5P_DEFAULT, data) >= 0);
                H5Sclose(memorySpace);
            }
            H5Dclose(ds);
            H5Pclose(dcpl);
            H5Sclose(space);
            H5Tclose(type);
            QVERIFY(fx.isValid());
            fx.close();
        }
        RunData run(path);
        LogCapture log;
        QVERIFY(!run.openFile());
        QVERIFY(run.loadAllRunData());
        QVERIFY(run.getFrames().loadCellV2.isEmpty());
        const QString cause = run.getRunFile()->errorText();
        QVERIFY2(cause.startsWith(QLatin1String("its \"/frames/loadCellV2\" is stored as a type the HDF5 library "
                                                "cannot convert to what is read of it (")),
                 qPrintable(cause));
        QVERIFY2(cause.contains(QLatin1String("no appropriate function for conversion path")), qPrintable(cause));
    }

    // A value stored in a compressed chunk is replaced by a plain one when it
    // is written, not written into the chunk, which the library would unpack
    // first whatever it unpacks to.
    void writingAChunkedValueReplacesIt()
    {
        const QString path = m_dir.filePath(QStringLiteral("chunkedValue.h5"));
        {
            RunFileFixture fx(path);
            fx.writeMinimalRun();
            const hsize_t dims[2] = {1, 1};
            const hsize_t chunk[2] = {64 * 1024, 1};
            fx.writeChunkStreams("/runInfo", "measuredEnginePower", H5T_NATIVE_DOUBLE, 2, dims, chunk,
                                 {RunFileFixture::zeroStream(256)});
            QVERIFY(fx.isValid());
            fx.close();
        }
        {
            RunFile file(path, nullptr);
            LogCapture log;
            QVERIFY(!file.open(path));
            QElapsedTimer clock;
            clock.start();
            QCOMPARE(file.writeRunInfoField(RunField_measuredEnginePower, 97.5), 0);
            QVERIFY2(clock.elapsed() < TestUtil::hangBoundMs(2000), qPrintable(QString::number(clock.elapsed())));
            QCOMPARE(file.flush(), 0);
        }
        const hid_t file = H5Fopen(path.toUtf8().constData(), H5F_ACC_RDONLY, H5P_DEFAULT);
        const hid_t ds = H5Dopen2(file, "/runInfo/measuredEnginePower", H5P_DEFAULT);
        const hid_t dcpl = H5Dget_create_plist(ds);
        const H5D_layout_t layout = H5Pget_layout(dcpl);
        double value = 0;
        const herr_t read = H5Dread(ds, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, &value);
        H5Pclose(dcpl);
        H5Dclose(ds);
        H5Fclose(file);
        QCOMPARE(layout, H5D_CONTIGUOUS);
        QVERIFY(read >= 0);
        QCOMPARE(value, 97.5);
    }

    // A read the gate refused hands out nothing of what it read, not even the
    // settings read before the refused one; its refusal is the file's error
    // and nothing is written to the file. A later read stands on its own. A
    // filter whose unpacked size cannot be known before reading is refused.
    void refusedReadsHandOutNothing()
    {
        const QString path = m_dir.filePath(QStringLiteral("refusedReads.h5"));
        {
            RunFileFixture fx(path);
            fx.writeMinimalRun();
            fx.writeText("/files", "canParserSetup", "<canInputs/>");
            fx.writeDouble("/setup", "aSetting", 1.5);
            // 16 MiB in a chunk of 4 KiB.
            const hsize_t dims[2] = {4096, 1};
            const QList<QByteArray> streams{RunFileFixture::zeroStream(16)};
            fx.writeChunkStreams("/files", "functionsSetup", H5T_NATIVE_UCHAR, 2, dims, dims, streams);
            fx.writeChunkStreams("/setup", "bSetting", H5T_NATIVE_UCHAR, 2, dims, dims, streams);
            // A filter whose unpacked size only the library knows.
            const QList<double> times{1.0, 2.0, 3.0};
            const hsize_t timeDims[2] = {3, 1};
            fx.writeChunked(
                "/markers", "times", H5T_NATIVE_DOUBLE, 2, timeDims, timeDims,
                [](hid_t dcpl) { H5Pset_scaleoffset(dcpl, H5Z_SO_FLOAT_DSCALE, 2); }, times.constData(), timeDims[0]);
            QVERIFY(fx.isValid());
            fx.close();
        }
        const QByteArray before = TestUtil::fileHash(path);
        {
            RunData run(path);
            LogCapture log;
            QVERIFY(!run.openFile());
            RunFile* file = run.getRunFile();
            const RunFileRead<QString> refused = file->readFile(QStringLiteral("functionsSetup"));
            QVERIFY(refused.isRefused());
            QVERIFY(refused.value().isEmpty());
            QVERIFY2(refused.refusal().startsWith(
                         QLatin1String("its \"/files/functionsSetup\" holds compressed data that unpacks past")),
                     qPrintable(refused.refusal()));
            QCOMPARE(file->errorText(), refused.refusal());

            const RunFileRead<QString> list = file->readFile(QStringLiteral("canParserSetup"));
            QVERIFY(!list.isRefused());
            QCOMPARE(list.value(), QStringLiteral("<canInputs/>"));

            QMap<QString, QVariant> settings{{QStringLiteral("earlier"), 1}};
            QCOMPARE(file->readDynoSettings(settings), -1);
            QVERIFY(settings.isEmpty());
            QVERIFY(file->errorText().startsWith(QLatin1String("its \"/setup/bSetting\"")));

            QList<double> times{9.0};
            QStringList keys{QStringLiteral("kept")};
            QCOMPARE(file->readMarkers(times, keys), -1);
            QCOMPARE(times, QList<double>{9.0});
            QCOMPARE(keys, QStringList{QStringLiteral("kept")});
            QVERIFY2(file->errorText().startsWith(
                         QLatin1String("its \"/markers/times\" is stored with the filter \"scaleoffset\"")),
                     qPrintable(file->errorText()));
            QVERIFY(run.setRunInfo(RunField_name, QStringLiteral("edited")) != 0);
        }
        QVERIFY(TestUtil::fileHash(path) == before);
    }

    // Opening an attribute loads it, twice its size (an attribute of 256 MiB
    // took 512 MB before its size could be checked): what the object keeps of
    // attributes is charged first, so a frame kind with attributes past the
    // budget is refused before its sampling type is opened.
    void attributesAreChargedBeforeTheyAreOpened()
    {
        const QString path = m_dir.filePath(QStringLiteral("attributes.h5"));
        {
            RunFileFixture fx(path);
            fx.writeMinimalRun();
            fx.close();
        }
        {
            // Attributes past 64 KiB live in a heap of their own, which needs the newer format.
            const hid_t access = H5Pcreate(H5P_FILE_ACCESS);
            H5Pset_libver_bounds(access, H5F_LIBVER_LATEST, H5F_LIBVER_LATEST);
            const hid_t file = H5Fopen(path.toUtf8().constData(), H5F_ACC_RDWR, access);
            const hid_t type = RunFileFixture::frameType("freq_4");
            const hsize_t one[1] = {1};
            const hid_t records = H5Screate_simple(1, one, nullptr);
            const hid_t ds = H5Dcreate2(file, "/frames/freq_4", type, records, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
            const quint32 record = 0;
            QVERIFY(ds >= 0 && H5Dwrite(ds, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, &record) >= 0);
            const hsize_t dims[1] = {4 * 1024 * 1024};
            const hid_t space = H5Screate_simple(1, dims, nullptr);
            const hid_t scalar = H5Screate(H5S_SCALAR);
            const hid_t note = H5Acreate2(ds, "aNote", H5T_NATIVE_UCHAR, space, H5P_DEFAULT, H5P_DEFAULT);
            const hid_t sampling = H5Acreate2(ds, "samplingType", H5T_NATIVE_UINT32, scalar, H5P_DEFAULT, H5P_DEFAULT);
            const QByteArray text(qsizetype(dims[0]), 'n');
            QVERIFY(note >= 0 && H5Awrite(note, H5T_NATIVE_UCHAR, text.constData()) >= 0);
            QVERIFY(sampling >= 0 && H5Awrite(sampling, H5T_NATIVE_UINT32, &record) >= 0);
            H5Aclose(sampling);
            H5Aclose(note);
            H5Sclose(scalar);
            H5Sclose(space);
            H5Sclose(records);
            H5Tclose(type);
            H5Dclose(ds);
            H5Fclose(file);
            H5Pclose(access);
        }
        const hid_t file = H5Fopen(path.toUtf8().constData(), H5F_ACC_RDONLY, H5P_DEFAULT);
        QVERIFY(file >= 0);
        const hid_t ds = H5Dopen2(file, "/frames/freq_4", H5P_DEFAULT);
        quint32 value = 7;
        {
            Hdf5ReadGate roomy(qint64(64) << 20);
            const Hdf5ReadGate::Read read(roomy);
            QCOMPARE(Hdf5Access::readAttribute(ds, QStringLiteral("samplingType"), H5T_NATIVE_UINT32, &value, &roomy),
                     0);
            QCOMPARE(value, quint32(0));
            // As stored and as decoded.
            QVERIFY2(roomy.charged() > 8 * 1024 * 1024, qPrintable(QString::number(roomy.charged())));
        }
        Hdf5ReadGate tight(qint64(4) << 20);
        const Hdf5ReadGate::Read read(tight);
        value = 7;
        QCOMPARE(Hdf5Access::readAttribute(ds, QStringLiteral("samplingType"), H5T_NATIVE_UINT32, &value, &tight), -1);
        QCOMPARE(value, quint32(7));
        QVERIFY2(
            tight.refusal().startsWith(QLatin1String("reading its \"/frames/freq_4/samplingType\" would take 9 MiB")),
            qPrintable(tight.refusal()));
        H5Dclose(ds);
        H5Fclose(file);
    }

    void oversizedReadChild()
    {
        const QString spec = qEnvironmentVariable(childVariable);
        if (spec.isEmpty())
            QSKIP("runs only as the child of oversizedDatasetsAreRefusedBeforeTheyAreRead");
#if !defined(__SANITIZE_ADDRESS__)
        // Before anything asks what the process may have. ASan's shadow needs more.
        rlimit limit{childAddressSpace, childAddressSpace};
        QCOMPARE(::setrlimit(RLIMIT_AS, &limit), 0);
        QCOMPARE(Hdf5Access::fileMemoryCap(), qint64(childAddressSpace / 8));
#endif
        const Step step = Step(spec.section(QLatin1Char('|'), 0, 0).toInt());
        const qint64 growthMiB = spec.section(QLatin1Char('|'), 1, 1).toLongLong();
        const bool loads = spec.section(QLatin1Char('|'), 2, 2).toInt() != 0;
        const QString sparse = spec.section(QLatin1Char('|'), 3, 3);
        const QString path = spec.section(QLatin1Char('|'), 4);
        RunData run(path);
        LogCapture log;
        QVERIFY(!run.openFile());
        const TestUtil::PeakMemory peak;
        QElapsedTimer clock;
        clock.start();
        bool failed = false;
        Hdf5ChunkTestHooks::resetWork();
        const double cpuStart = threadSeconds();
        switch (step) {
        case Step::RunInfo:
            failed = run.loadRunInfo();
            break;
        case Step::ProjectInfo:
            failed = run.loadRunInfo() || run.loadProjectInfo();
            break;
        case Step::WholeLoad:
            failed = run.loadAllRunData();
            break;
        }
        // Only a hang guard: loading 1.4 million chunks took 5.5 s alone, a
        // refusal well under 0.5 s; what a read does is told by its counts.
        QVERIFY2(clock.elapsed() < TestUtil::hangBoundMs(loads ? 120000 : 10000),
                 qPrintable(QString::number(clock.elapsed())));
        const qint64 growthKb = peak.growthKb();
        QVERIFY2(growthKb < growthMiB * 1024, qPrintable(QStringLiteral("%1 kB").arg(growthKb)));
        if (loads) {
            QVERIFY2(!failed, qPrintable(run.getRunFile()->errorText()));
            QVERIFY(run.isAllDataLoaded());
            const double cpu = threadSeconds() - cpuStart;
            if (!sparse.isEmpty()) {
                const qint64 chunks = sparse.section(QLatin1Char(':'), 0, 0).toLongLong();
                const qint64 written = sparse.section(QLatin1Char(':'), 1, 1).toLongLong();
                const quint32 fill = sparse.section(QLatin1Char(':'), 2, 2).toUInt();
                const QList<freqFrame_t>& read = run.getFrames().freq[0];
                QCOMPARE(read.size(), qsizetype(chunks));
                qint64 k = 0;
                for (qint64 i = 0; i < chunks; ++i) {
                    const bool isWritten = k < written && OneRecordChunks::rowOf(k, chunks, written) == i;
                    const quint32 expected = isWritten ? quint32(++k) : fill;
                    if (read.at(qsizetype(i)).data[0] != expected)
                        QFAIL(qPrintable(QStringLiteral("record %1 reads %2, not %3")
                                             .arg(i)
                                             .arg(read.at(qsizetype(i)).data[0])
                                             .arg(expected)));
                }
                const Hdf5ChunkTestHooks::Work_t work = Hdf5ChunkTestHooks::work();
                std::printf("values as written\nwork: %lld lookups, %lld listing steps\n", work.lookups,
                            work.listingSteps);
            }
            std::printf("cpu: %.2f s\ngrowth: %lld MiB\n", cpu, growthKb / 1024);
            std::printf("frames: %lld MiB\nchild done\n", run.getFrames().totalBytes() / mebibyte);
            std::fflush(stdout);
            return;
        }
        if (!sparse.isEmpty()) {
            const Hdf5ChunkTestHooks::Work_t work = Hdf5ChunkTestHooks::work();
            std::printf("work: %lld lookups, %lld listing steps\n", work.lookups, work.listingSteps);
        }
        QVERIFY(failed);
        QVERIFY(!run.isAllDataLoaded());
        QVERIFY(run.getRunInfo(RunField_comment).isNull());
        // A refused file is not written either.
        QVERIFY(run.setRunInfo(RunField_name, QStringLiteral("edited")) != 0);
        std::printf("cause: %s\nchild done\n", qPrintable(run.getRunFile()->errorText()));
        std::fflush(stdout);
    }
};

VARNIX_TEST_MAIN(TestRunFileGate)
#include "tst_runfile_gate.moc"
