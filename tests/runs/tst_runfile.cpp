/*
 * Builds small HDF5 run files, reads and changes them through RunFile and Hdf5Access, and compares
 * values, return codes and log lines with what was put in. A typical test gets a closed file from
 * makeRun(), opens it through the RunFile of a RunData, calls readAll() and then looks into the
 * RunData. Mind the return values: open() gives false on success, while the integer calls give 0
 * on success. The tests share one temporary directory with a path counter, and the frame table
 * that initTestCase() creates before any of them runs. The settings schema and the project hook
 * reach beyond a single object, so tests that set them must also end their effect.
 */
#include "TestMain.h"
#include "LogCapture.h"
#include "RunFileFixture.h"
#include "TestDynoSchema.h"
#include "TestUtil.h"

#include "dyno/DynoProjectHook.h"
#include "runs/Hdf5Access.h"
#include "runs/RunData.h"
#include "runs/RunFile.h"
#include "runs/RunFileFrameTable.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cstring>

namespace {

// Owns one group id for the length of a scope. Declared after the RunData whose file it belongs
// to, it is destroyed before it, so the test leaves no open group behind for RunFile::close() to
// report. Don't copy it: both copies would close the same id.
struct Group
{
    explicit Group(hid_t file, const char* name)
        : id(H5Gopen2(file, name, H5P_DEFAULT))
    { }
    ~Group()
    {
        // H5Gopen2 returns a negative id on failure, which must not be passed to H5Gclose.
        if (id >= 0)
            H5Gclose(id);
    }
    hid_t id;
};

// Opens its own read-only handle instead of using a RunFile, so the answer doesn't depend on the
// code under test. A file that can't be opened gives false, just like an absent link.
bool linkIn(const QString& path, const char* link)
{
    const hid_t f = H5Fopen(path.toUtf8().constData(), H5F_ACC_RDONLY, H5P_DEFAULT);
    if (f < 0)
        return false;
    // H5Lexists returns a positive number, zero or a negative error; the comparison turns an error
    // into "not there".
    const bool e = H5Lexists(f, link, H5P_DEFAULT) > 0;
    H5Fclose(f);
    return e;
}

// Walks the group's name index in ascending order, so the result is sorted by name and not by
// creation. The write tests use it to look for leftover temporary links.
QStringList linkNames(hid_t group)
{
    QStringList names;
    H5G_info_t info;
    H5Gget_info(group, &info);
    for (hsize_t i = 0; i < info.nlinks; ++i) {
        // Cleared for each link, so a failed name lookup adds an empty string and not the name of
        // the link before it.
        char name[256] = {0};
        H5Lget_name_by_idx(group, ".", H5_INDEX_NAME, H5_ITER_INC, i, name, 255, H5P_DEFAULT);
        names << QString::fromUtf8(name);
    }
    return names;
}

// Returns one entry per dimension; three points stored as pairs give {3, 2}. The dataset must
// exist.
QList<hsize_t> datasetDims(hid_t loc, const char* name)
{
    const hid_t ds = H5Dopen2(loc, name, H5P_DEFAULT);
    const hid_t sp = H5Dget_space(ds);
    // HDF5 writes as many entries as the dataset has dimensions, so four is the highest rank this
    // helper can take.
    hsize_t d[4] = {0, 0, 0, 0};
    // A negative result, meaning an error, makes the loop below run zero times and gives an empty
    // list.
    const int rank = H5Sget_simple_extent_dims(sp, d, nullptr);
    H5Sclose(sp);
    H5Dclose(ds);
    QList<hsize_t> out;
    for (int i = 0; i < rank; ++i)
        out << d[i];
    return out;
}

} // namespace

// Qt Test runs the private slots in the order they are declared and feeds each row of a "_data"
// slot to the slot of the same name. A failing QCOMPARE or QVERIFY returns from the slot at once,
// so anything a test must release has to be released before the check or by a destructor.
class TestRunFile : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Raised before each use, so the first file is run1.h5 and no two tests, or rows of one test,
    // meet in the same file.
    int m_counter = 0;
    QString newPath() { return m_dir.filePath(QStringLiteral("run%1.h5").arg(++m_counter)); }

    // A minimal run file, optionally changed by `extra` before it is closed.
    QString makeRun(const std::function<void(RunFileFixture&)>& extra = {}, const QByteArray& version = "varnix_1")
    {
        const QString path = newPath();
        RunFileFixture fx(path);
        fx.writeMinimalRun(version);
        // The callback runs after the minimal content is written, which is why callbacks first
        // delete a link and then write their own version under the same name. Calling an empty
        // std::function would throw, hence the check.
        if (extra)
            extra(fx);
        // The fixture has to let go of the file before the caller opens it through RunFile. HDF5
        // refuses a second open in the same process with a different access mode.
        fx.close();
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        RunFileFrameTable::create();
    }

    // Compares the table of frame kinds with the fixture's own list, index by index. The order
    // matters as much as the names, because the Frame_ constants are used as indices into the
    // table.
    void frameTable()
    {
        const RunFileFrameTable& table = RunFileFrameTable::instance();
        QVERIFY(table.isValid());
        const QList<const char*> names = RunFileFixture::frameNames();
        QCOMPARE(names.size(), RunFileFrameTable::DatasetCount);
        QStringList required;
        for (int k = 0; k < RunFileFrameTable::DatasetCount; ++k) {
            const RunFileFrameDataset& d = table.dataset(k);
            QCOMPARE(QByteArray(d.name), QByteArray(names.at(k)));
            // Three sizes have to agree for each kind: the HDF5 compound type, the fixture's
            // record and the size RunFrames reports. If one drifts, records would be read with the
            // wrong stride.
            QCOMPARE(H5Tget_size(d.type->compoundType), RunFileFixture::frameRecordSize(d.name));
            QCOMPARE(size_t(RunFrames::recordSize(k)), RunFileFixture::frameRecordSize(d.name));
            if (!d.optional)
                required << d.name;
        }
        // The kinds that are not optional, in table order. A missing optional kind is passed over
        // silently, a missing required one is logged.
        QCOMPARE(required, QStringList({"freq_1", "freq_2", "freq_3", "ain", "hpAin", "ambient", "obd"}));
        // The packed records put their timestamps on odd offsets.
        const hid_t obd = table.dataset(Frame_obd).type->compoundType;
        // No padding is allowed before the timestamp: 8 bytes of value and 1 of pid put it at 9
        // here, 8 bytes of value and 2 of id put it at 10 for channel frames.
        QCOMPARE(H5Tget_member_offset(obd, H5Tget_member_index(obd, "timestamp")), size_t(9));
        const hid_t ch = table.dataset(Frame_channel).type->compoundType;
        QCOMPARE(H5Tget_member_offset(ch, H5Tget_member_index(ch, "timestamp")), size_t(10));
        // The type entries are compared as pointers: modbus and channel share one entry, while the
        // two controller kinds must have separate ones.
        QCOMPARE(table.dataset(Frame_modbus).type, table.dataset(Frame_channel).type);
        QVERIFY(table.dataset(Frame_torqueController).type != table.dataset(Frame_speedController).type);
        // The lookup goes by text at run time, so it succeeds only for types registered under
        // exactly these names.
        for (const char* name : {"channelFrame_t", "obdFrame_t", "pidDetailsFrameV2_t", "loadCellFrameV2_t"})
            QVERIFY2(QMetaType::fromName(name).isValid(), name);
    }

    // Runs one RunFile through a good file, a missing one and one with foreign content. A missing
    // file is refused without a log line, a broken one is logged.
    void openMissingAndBroken()
    {
        RunData run(QStringLiteral("x"));
        RunFile* rf = run.getRunFile();
        const QString good = makeRun();
        QCOMPARE(rf->open(good), false);
        rf->close();
        LogCapture log;
        QCOMPARE(rf->open(m_dir.filePath(QStringLiteral("does-not-exist.h5"))), true);
        // The failed open leaves the name of the last good file in place.
        QCOMPARE(rf->getFileName(), good);
        QVERIFY(log.lines().isEmpty());

        const QString junk = m_dir.filePath(QStringLiteral("junk.h5"));
        QFile f(junk);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not an hdf5 file");
        f.close();
        QCOMPARE(rf->open(junk), true);
        QVERIFY(log.contains({"Can't open log file", junk}));
        // After a failed open there is no usable handle, and readAll() has to say so and return -1
        // instead of reading on.
        QCOMPARE(rf->readAll(&run), -1);
        QVERIFY(log.contains({"invalid file handle"}));
    }

    void logVersion_data()
    {
        QTest::addColumn<int>("kind"); // 0 uint8 text, 1 fixed string size 1, 2 variable string, 3 none
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("compatible");
        QTest::newRow("imported") << 0 << QByteArray("varnix_1_imported") << true;
        QTest::newRow("any varnix prefix") << 0 << QByteArray("varnix-anything") << true;
        // The prefix comparison is case-sensitive.
        QTest::newRow("case differs") << 0 << QByteArray("Varnix_1") << false;
        QTest::newRow("other text") << 0 << QByteArray("something") << false;
        QTest::newRow("missing") << 3 << QByteArray() << false;
        QTest::newRow("fixed-length string of size 1") << 1 << QByteArray("varnix_2") << true;
        // The text is the same as in the row above, so only the way it is stored decides: the
        // elements of a variable-length string are references and not characters.
        QTest::newRow("variable-length string") << 2 << QByteArray("varnix_2") << false;
    }

    // In every row open() succeeds; the version is judged in readAll(), which returns -1 and logs
    // when the text is absent, has another prefix or is stored in an unsupported form.
    void logVersion()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, text);
        QFETCH(bool, compatible);
        const QString path = newPath();
        {
            // Lives in its own block so that the fixture is gone before RunFile opens the same
            // path.
            RunFileFixture fx(path);
            fx.writeMinimalRun("placeholder");
            // Removes the placeholder version. Kind 3 writes nothing in its place, which makes the
            // "missing" row.
            H5Ldelete(fx.group("/"), "logVersion", H5P_DEFAULT);
            const hid_t root = fx.group("/");
            if (kind == 0) {
                fx.writeText("/", "logVersion", text);
            } else if (kind == 1) {
                // One-character strings, one element per byte: "varnix_2" becomes 8 elements,
                // whose bytes in the file look just like the uint8 form.
                const hid_t t = H5Tcopy(H5T_C_S1);
                H5Tset_size(t, 1);
                const hsize_t dims[1] = {hsize_t(text.size())};
                fx.writeRaw("/", "logVersion", t, 1, dims, text.constData());
                H5Tclose(t);
            } else if (kind == 2) {
                const hid_t t = H5Tcopy(H5T_C_S1);
                H5Tset_size(t, H5T_VARIABLE);
                const hsize_t dims[1] = {1};
                // For a variable-length string HDF5 expects an array of char pointers as data, so
                // the address of the pointer is passed and not the text itself.
                const char* p = text.constData();
                fx.writeRaw("/", "logVersion", t, 1, dims, &p);
                H5Tclose(t);
            }
            Q_UNUSED(root);
        }
        RunData run(path);
        LogCapture log;
        QVERIFY(!run.getRunFile()->open(path));
        QCOMPARE(run.getRunFile()->readAll(&run), compatible ? 0 : -1);
        QCOMPARE(log.contains({"Not compatible log file"}), !compatible);
        if (!compatible) // nothing else was read
            QVERIFY(run.getFrames().freq[0].isEmpty());
    }

    // Reads a file with only the required kinds and checks records, sampling data and the progress
    // signal. Absent optional kinds must not produce a log line.
    void requiredKindsOnly()
    {
        const QString path = makeRun();
        RunData run(path);
        LogCapture log;
        // Has to be connected before readAll(), since it records only signals sent after its
        // construction.
        QSignalSpy progress(&run, &RunData::signal_progress);
        QVERIFY(!run.getRunFile()->open(path));
        QCOMPARE(run.getRunFile()->readAll(&run), 0);
        QVERIFY2(!log.contains({"not found in log file"}), qPrintable(log.lines().join('\n')));

        QList<float> got;
        for (const QList<QVariant>& args : progress)
            got << args.at(0).toFloat();
        // Between the opening 0 and the closing 1 stand seven steps, as many as there are required
        // kinds. Jumps such as 3/30 to 19/30 pass without a signal in between, so a listener must
        // not expect even steps.
        const QList<float> expected
            = {0.f, 1 / 30.f, 2 / 30.f, 3 / 30.f, 19 / 30.f, 21 / 30.f, 22 / 30.f, 23 / 30.f, 1.f};
        QCOMPARE(got, expected);

        const RunFrames& fr = run.getFrames();
        QCOMPARE(fr.freq[0].size(), 5);
        // The casts here and below make copies. QCOMPARE takes its arguments by reference, and a
        // reference can't be bound to a member of a packed record.
        QCOMPARE(quint32(fr.freq[2].at(4).data[0]), 4u);
        QCOMPARE(fr.ain.size(), 3);
        QCOMPARE(quint16(fr.ain.at(2).data[5]), quint16(25));
        QCOMPARE(qint16(fr.hpAin.at(1).data[7]), qint16(-107));
        QCOMPARE(double(fr.ambient.at(1).data[0]), 21.0);
        QCOMPARE(quint32(fr.ambient.at(1).timestamp), 1000u);
        QCOMPARE(fr.obd.size(), 3);
        QCOMPARE(double(fr.obd.at(2).value), 3000.0);
        QCOMPARE(int(fr.obd.at(2).pid), 12);
        QCOMPARE(quint32(fr.obd.at(2).timestamp), 207u);
        QCOMPARE(fr.samplingType[Frame_ambient], 2);
        QCOMPARE(fr.samplingFrequency[Frame_hpAin], 10);
        QVERIFY(fr.pidDetailsV2.isEmpty());
    }

    // A missing required kind is logged but isn't an error, and optional kinds are picked up when
    // present. The callback also leaves out attributes for one kind, to show where its sampling
    // data then comes from.
    void optionalAndMissingKinds()
    {
        // No "obd": logged, list empty, the run still reads.
        const QString noObd = makeRun([](RunFileFixture& fx) {
            H5Ldelete(fx.group("/frames"), "obd", H5P_DEFAULT);
            QList<pidDetailsFrame_t> pid(4);
            pid[3].e = 1.5f;
            pid[3].out = -7;
            // The last two numbers are the sampling type and frequency stored as attributes; the
            // checks below expect 250 back for pidDetails and 64 for modbus.
            fx.writeFrames("pidDetails", pid, 1, 250);
            QList<channelFrame_t> ch(2);
            // The two bytes of 0x0102 differ, so a swapped byte order would show up as 0x0201.
            ch[1] = {42.25, 0x0102, 123456};
            fx.writeFrames("modbus", ch, 2, 64);
            // No attributes: the kind keeps its nominal sampling.
            QList<canFrame_t> can(1);
            // The top bit is set, so the check below would fail if the value were narrowed or
            // treated as signed on its way.
            can[0] = {0x0102030405060708ULL, 0x80000123u, 55};
            fx.writeFrames("can", can.constData(), 1, 0, 0, 0, 0, false);
        });
        RunData run(noObd);
        LogCapture log;
        QVERIFY(!run.getRunFile()->open(noObd));
        // Still 0 although "obd" is gone: callers can't tell a missing kind from this result, only
        // from the log or the empty list.
        QCOMPARE(run.getRunFile()->readAll(&run), 0);
        QVERIFY(log.contains({"dataset", "obd", "not found in log file"}));
        const RunFrames& fr = run.getFrames();
        QVERIFY(fr.obd.isEmpty());
        QCOMPARE(fr.pidDetails.size(), 4);
        QCOMPARE(float(fr.pidDetails.at(3).e), 1.5f);
        QCOMPARE(qint16(fr.pidDetails.at(3).out), qint16(-7));
        // pidDetails and pidDetailsV2 are separate kinds with separate lists; filling one must
        // leave the other empty.
        QVERIFY(fr.pidDetailsV2.isEmpty());
        QCOMPARE(fr.samplingFrequency[Frame_pidDetails], 250);
        QCOMPARE(double(fr.modbus.at(1).value), 42.25);
        QCOMPARE(quint16(fr.modbus.at(1).id), quint16(0x0102));
        QCOMPARE(quint32(fr.modbus.at(1).timestamp), 123456u);
        QCOMPARE(fr.samplingType[Frame_modbus], 2);
        QCOMPARE(fr.samplingFrequency[Frame_modbus], 64); // the file's value, not the nominal 0
        QCOMPARE(quint32(fr.can.at(0).canChannelAndId), 0x80000123u);
        QCOMPARE(fr.samplingType[Frame_can], 2);
        // The absent attribute is logged, yet the frames of that kind are kept and the run reads
        // on.
        QVERIFY(log.contains({"Error reading attribute", "samplingType"}));
    }

    // HDF5 matches compound members by name when it converts between file and memory types. The
    // reader therefore has to name its members, and must not rely on the file's offsets or record
    // size.
    void framesConvertedByMemberName()
    {
        // Another writer's natural alignment and member order: 16-byte obd records.
        struct AlignedObd
        {
            // Offsets are 0 for timestamp, 4 for pid and 8 for value, with 3 padding bytes after
            // pid. The reader's own packed record starts its timestamp at 9.
            quint32 timestamp;
            quint8 pid;
            double value;
        };
        const QString path = makeRun([](RunFileFixture& fx) {
            H5Ldelete(fx.group("/frames"), "obd", H5P_DEFAULT);
            const hid_t t = H5Tcreate(H5T_COMPOUND, sizeof(AlignedObd));
            H5Tinsert(t, "timestamp", offsetof(AlignedObd, timestamp), H5T_NATIVE_UINT32);
            H5Tinsert(t, "pid", offsetof(AlignedObd, pid), H5T_NATIVE_UINT8);
            H5Tinsert(t, "value", offsetof(AlignedObd, value), H5T_NATIVE_DOUBLE);
            const AlignedObd recs[2] = {{10, 5, 1.25}, {20, 12, 2500.0}};
            const hsize_t dims[1] = {2};
            fx.writeRaw("/frames", "obd", t, 1, dims, recs);
            H5Tclose(t);
            // A two-dimensional frame dataset: every element is read.
            QByteArray ch(2 * 3 * 14, '\0');
            // Six packed records of 14 bytes each (8 value, 2 id, 4 timestamp) make the 84-byte
            // buffer.
            for (int i = 0; i < 6; ++i) {
                const channelFrame_t r = {double(i), quint16(i), quint32(i * 10)};
                // Copying 14 bytes is right only while channelFrame_t is packed with the same
                // layout as the fixture's "channel" type.
                std::memcpy(ch.data() + i * 14, &r, 14);
            }
            // frameType() hands out a type id that the caller closes.
            const hid_t ct = RunFileFixture::frameType("channel");
            const hsize_t cd[2] = {2, 3};
            fx.writeRaw("/frames", "channel", ct, 2, cd, ch.constData());
            H5Tclose(ct);
        });
        RunData run(path);
        QVERIFY(!run.getRunFile()->open(path));
        QCOMPARE(run.getRunFile()->readAll(&run), 0);
        const RunFrames& fr = run.getFrames();
        QCOMPARE(fr.obd.size(), 2);
        QCOMPARE(double(fr.obd.at(1).value), 2500.0);
        QCOMPARE(int(fr.obd.at(1).pid), 12);
        QCOMPARE(quint32(fr.obd.at(1).timestamp), 20u);
        // The 2 x 3 dataset arrives as a flat list of 6 in row order, so element [1][2] is at
        // index 5 and has timestamp 5 * 10 = 50.
        QCOMPARE(fr.channel.size(), 6);
        QCOMPARE(quint32(fr.channel.at(5).timestamp), 50u);
    }

    void frameReadErrors_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("dataspace larger than stored data") << 0;
        QTest::newRow("type not convertible") << 1;
        QTest::newRow("no frames group") << 2;
    }

    // Each fault must make readAll() return -1 while leaving the RunData in a usable state:
    // earlier kinds filled, later ones empty and the run information present.
    void frameReadErrors()
    {
        QFETCH(int, fault);
        const QString path = makeRun([fault](RunFileFixture& fx) {
            const hid_t frames = fx.group("/frames");
            if (fault == 0) {
                // A crafted "ain" claiming 2^31 records but holding none.
                H5Ldelete(frames, "ain", H5P_DEFAULT);
                const hid_t t = RunFileFixture::frameType("ain");
                // 2^31 is one more than a signed 32-bit int can hold, so a count kept in an int
                // would overflow.
                const hsize_t dims[1] = {hsize_t(1) << 31};
                const hid_t sp = H5Screate_simple(1, dims, dims);
                // Nothing is ever written to this dataset. By default HDF5 allocates contiguous
                // storage at the first write, so the file stays small whatever size it claims.
                const hid_t ds = H5Dcreate2(frames, "ain", t, sp, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
                H5Dclose(ds);
                H5Sclose(sp);
                H5Tclose(t);
            } else if (fault == 1) {
                H5Ldelete(frames, "ain", H5P_DEFAULT);
                const QList<double> values = {1, 2, 3};
                const hsize_t dims[1] = {3};
                // Plain doubles have no members to match, so HDF5 has no conversion to the
                // compound type and the read itself fails.
                fx.writeRaw("/frames", "ain", H5T_NATIVE_DOUBLE, 1, dims, values.constData());
            } else {
                H5Ldelete(fx.group("/"), "frames", H5P_DEFAULT);
            }
        });
        RunData run(path);
        LogCapture log;
        QSignalSpy progress(&run, &RunData::signal_progress);
        QVERIFY(!run.getRunFile()->open(path));
        QCOMPARE(run.getRunFile()->readAll(&run), -1);
        QVERIFY(!progress.isEmpty());
        // The closing 1 is sent on failure too; without it a listener waiting for the end would
        // wait forever.
        QCOMPARE(progress.last().at(0).toFloat(), 1.0f);
        if (fault == 2) {
            QVERIFY(log.contains({"Can't open '/frames' group in log file"}));
        } else {
            QVERIFY(log.contains({"Error reading data frames", "ain"}));
            QCOMPARE(run.getFrames().freq[0].size(), 5); // kinds read before stay
            QVERIFY(run.getFrames().ain.isEmpty());
            // The file does hold obd records, but obd follows ain in the table, so the empty list
            // shows that reading stops at the first kind that fails.
            QVERIFY(run.getFrames().obd.isEmpty());
        }
        // The run information is read all the same.
        QCOMPARE(run.getRunInfo(RunField_runLength).toDouble(), 12.5);
    }

    // Writes one value of each basic kind and reads it back, then checks the dataset shapes and
    // the key list encoding, since other programs depend on both.
    void valueRoundTrips()
    {
        const QString path = makeRun();
        RunData run(path);
        RunFile* rf = run.getRunFile();
        QVERIFY(!rf->open(path));
        QCOMPARE(rf->openForWriting(), 0); // writes below go through our own group handle
        // Opened after openForWriting(), so the group comes from the handle that is ready for
        // writing.
        Group g(rf->getFileHandle(), "/files");
        // 11 characters but 19 bytes in UTF-8, so the shape check further down expects 19 rows and
        // would catch a count of characters.
        const QString text = QStringLiteral("Grüße, 測試 ✓");
        // Covers the separator, the escape character, an empty key, a non-ASCII letter and
        // punctuation that must stay as it is.
        QStringList keys = {QStringLiteral("a;b"), QStringLiteral("100%"), QString(), QStringLiteral("Öl"),
                            QStringLiteral("plain-key_1.~")};
        // NaN is not equal to itself under ==, so a plain == on this list would report a
        // difference even after a perfect round trip.
        const QList<double> vec = {1.5, -2.25, qQNaN(), 1e300};
        const QList<QPointF> pts = {{0, 1}, {2.5, -3}, {4, 5}};
        QCOMPARE(rf->writeInt32(g.id, "i", -123456), 0);
        QCOMPARE(rf->writeInt64(g.id, "l", 1LL << 40), 0);
        QCOMPARE(rf->writeDouble(g.id, "d", 3.25), 0);
        QCOMPARE(rf->writeString(g.id, "s", text), 0);
        QCOMPARE(rf->writeString(g.id, "empty", QString()), 0);
        QCOMPARE(rf->writeKeyList(g.id, "k", keys), 0);
        QCOMPARE(rf->writeDoubleVector(g.id, "v", vec), 0);
        QCOMPARE(rf->writePointVector(g.id, "p", pts), 0);

        int i = 0;
        qint64 l = 0;
        double d = 0;
        // Starts as "x", so the later check can tell an empty string that was read from an output
        // that was never touched.
        QString s, e = QStringLiteral("x");
        QStringList k;
        QList<double> v;
        QList<QPointF> p;
        QCOMPARE(Hdf5Access::readInt32(g.id, "i", i), 0);
        QCOMPARE(Hdf5Access::readInt64(g.id, "l", l), 0);
        QCOMPARE(Hdf5Access::readDouble(g.id, "d", d), 0);
        Hdf5Access::readString(g.id, "s", s);
        Hdf5Access::readString(g.id, "empty", e);
        RunFile::readKeyList(g.id, "k", k);
        Hdf5Access::readDoubleVector(g.id, "v", v);
        Hdf5Access::readPointVector(g.id, "p", p);
        QCOMPARE(i, -123456);
        QCOMPARE(l, 1LL << 40);
        QCOMPARE(d, 3.25);
        QCOMPARE(s, text);
        QCOMPARE(e, QString());
        QCOMPARE(k, keys);
        VARNIX_FUZZY_COMPARE(v, vec, 0);
        QCOMPARE(p, pts);
        // Shapes: text one row per UTF-8 byte, empty text 0 x 1, points n x 2, values 1 x 1.
        QCOMPARE(datasetDims(g.id, "s"), QList<hsize_t>({hsize_t(text.toUtf8().size()), 1}));
        QCOMPARE(datasetDims(g.id, "empty"), QList<hsize_t>({0, 1}));
        QCOMPARE(datasetDims(g.id, "p"), QList<hsize_t>({3, 2}));
        QCOMPARE(datasetDims(g.id, "i"), QList<hsize_t>({1, 1}));
        // Each key is percent-encoded by its UTF-8 bytes and the results are joined with ";". So
        // "a;b" gives a%3Bb, "100%" gives 100%25, Ö gives %C3%96, and the empty key leaves two
        // separators side by side.
        QCOMPARE(RunFile::encodeKeyList(keys), QByteArray("a%3Bb;100%25;;%C3%96l;plain-key_1.~"));
        // Empty data stands for one empty key and not for an empty list, so a caller that needs
        // "no keys" has to treat that case itself.
        QCOMPARE(RunFile::decodeKeyList(QByteArray()), QStringList({QString()}));
        // A leading empty key adds no separator, unlike an empty key in the middle: the result is
        // "b" and not ";b".
        QCOMPARE(RunFile::encodeKeyList({QString(), QStringLiteral("b")}), QByteArray("b"));
    }

    // Checks what the low-level readers do with data that doesn't fit: odd counts, another type of
    // the same size, another size, absent names and text with an embedded zero.
    void rawValueReading()
    {
        const QString path = makeRun([](RunFileFixture& fx) {
            fx.writeDoubles("/files", "odd", {1, 2, 3, 4, 5}, 1);
            // Exponent field 0x400 means 2^1, and the fraction digit 9 adds 9/16, so the value is
            // 1.5625 * 2 = 3.125.
            const qint64 bits = 0x4009000000000000LL; // 3.125 as binary64
            fx.writeInt64("/files", "bits", bits);
            fx.writeInt32("/files", "narrow", 7);
            // The length is given explicitly because the constructor would otherwise stop at the
            // zero byte.
            fx.writeText("/files", "withZero", QByteArray("a\0b", 3));
        });
        RunData run(path);
        QVERIFY(!run.getRunFile()->open(path));
        Group g(run.getRunFile()->getFileHandle(), "/files");
        LogCapture log;
        QList<QPointF> p;
        Hdf5Access::readPointVector(g.id, "odd", p);
        // Five doubles form two pairs; the fifth has no partner and is dropped.
        QCOMPARE(p, QList<QPointF>({{1, 2}, {3, 4}}));
        double d = 0;
        // An 8-byte integer read as double is taken bit by bit, with no numeric conversion.
        // Converted, it would be a huge whole number.
        QCOMPARE(Hdf5Access::readDouble(g.id, "bits", d), 0);
        QCOMPARE(d, 3.125);
        d = -1;
        // A 4-byte element can't fill a double, so the read is refused and the output keeps its
        // earlier value, here -1.
        QCOMPARE(Hdf5Access::readDouble(g.id, "narrow", d), -1);
        QCOMPARE(d, -1.0);
        QVERIFY(log.contains({"Wrong readFromDatasetCommon template used for", "narrow"}));
        QCOMPARE(Hdf5Access::readDouble(g.id, "absent", d), -1);
        QString s;
        Hdf5Access::readString(g.id, "withZero", s);
        QCOMPARE(s, QString::fromUtf8("a\0b", 3));
        QCOMPARE(run.getRunFile()->readFile(QStringLiteral("absent")).value(), QString());
    }

    // Writes fields over existing ones, once with a new shape and once with the same, then reads
    // the whole file again and checks that values and their variant types survive.
    void fieldWritesReplace()
    {
        const QString path = makeRun();
        RunData run(path);
        RunFile* rf = run.getRunFile();
        QVERIFY(!rf->open(path));
        QCOMPARE(rf->writeRunInfoField(RunField_comment, QStringLiteral("first")), 0);
        // Text takes one row per byte, so the comment grows from 5 rows to 23 and the old dataset
        // can't simply be overwritten.
        QCOMPARE(rf->writeRunInfoField(RunField_comment, QStringLiteral("a longer second comment")), 0);
        QCOMPARE(rf->writeRunInfoField(RunField_runLength, 99.5), 0); // same shape: in place
        QCOMPARE(rf->writeRunInfoField(RunField_creationTimestamp, QVariant(qlonglong(1234567890123LL))), 0);
        QCOMPARE(rf->writeProjectInfoField(ProjectField_mass, 1450.0), 0);
        QCOMPARE(rf->writeProjectInfoField(ProjectField_cylinderCount, 6), 0);
        {
            // Scoped, so the group is closed before the file is read again below. A link with ".~"
            // in its name would be a leftover of the replacement.
            Group g(rf->getFileHandle(), "/runInfo");
            const QStringList names = linkNames(g.id);
            for (const QString& n : names)
                QVERIFY2(!n.contains(QLatin1String(".~")), qPrintable(n));
        }
        QCOMPARE(rf->readAll(&run), 0);
        QCOMPARE(run.getRunInfo(RunField_comment), QVariant(QStringLiteral("a longer second comment")));
        QCOMPARE(run.getRunInfo(RunField_runLength).toDouble(), 99.5);
        // A millisecond timestamp doesn't fit in 32 bits, so the variant has to come back as a
        // 64-bit integer and not as an int.
        QCOMPARE(run.getRunInfo(RunField_creationTimestamp).metaType(), QMetaType::fromType<qlonglong>());
        QCOMPARE(run.getRunInfo(RunField_creationTimestamp).toLongLong(), 1234567890123LL);
        QCOMPARE(run.getProjectInfo(ProjectField_mass).toDouble(), 1450.0);
        QCOMPARE(run.getProjectInfo(ProjectField_cylinderCount).metaType(), QMetaType::fromType<int>());
        QVERIFY(run.getProjectInfo(ProjectField_brand).isNull()); // no dataset: stays null
        QVERIFY(run.getRunInfo(RunField_name).isNull());
    }

    // A replacement that fails halfway must leave the old value readable under its name and no
    // temporary link next to it.
    void failedWriteKeepsValue()
    {
        const QString path = makeRun();
        RunData run(path);
        RunFile* rf = run.getRunFile();
        QVERIFY(!rf->open(path));
        QCOMPARE(rf->openForWriting(), 0);
        Group g(rf->getFileHandle(), "/runInfo");
        LogCapture log;
        // The stored value is 1 x 1. A 3 x 1 shape rules out writing in place and forces the path
        // that creates a new dataset, which then fails on the invalid type id.
        const hsize_t dims[2] = {3, 1};
        const double data[3] = {1, 2, 3};
        QCOMPARE(rf->writeDataset(g.id, "runLength", dims, -1, data), -1); // no such type
        QVERIFY(log.contains({"Cannot create dataset for ", "runLength"}));
        double d = 0;
        QCOMPARE(Hdf5Access::readDouble(g.id, "runLength", d), 0);
        QCOMPARE(d, 12.5);
        QCOMPARE(linkNames(g.id).filter(QStringLiteral(".~")), QStringList());
    }

    // Types and widgets without a storage form must be refused with -1 and a log line, and must
    // not leave an empty dataset behind.
    void unsupportedKinds()
    {
        const QString path = makeRun();
        RunData run(path);
        RunFile* rf = run.getRunFile();
        QVERIFY(!rf->open(path));
        QCOMPARE(rf->openForWriting(), 0);
        Group g(rf->getFileHandle(), "/runInfo");
        TestDynoSchema schema;
        // Id 200 is declared, so it passes the schema lookup and fails on its widget type. Id 999
        // below already fails at the lookup.
        schema.add(200, QStringLiteral("unsupported"), 1, DynoSettingWidgetType(10));
        LogCapture log;
        QCOMPARE(rf->writeSQLTypeData(g.id, "x", SQLiteDataType(0), 1), -1);
        QVERIFY(log.contains({"SQliteDataType not supported", "0"}));
        QVERIFY(!linkNames(g.id).contains(QStringLiteral("x")));
        QVERIFY(!RunFile::readFromDataset(g.id, "runLength", SQLiteDataType(7)).isValid());
        QVERIFY(log.contains({"SQLiteDataType not supported"}));
        QCOMPARE(rf->writeDynoSettingValue(g.id, "x", DynoSettingWidgetType(10), 1), -1);
        QVERIFY(log.contains({"widget not supported"}));
        QCOMPARE(rf->writeDynoSetting(200, 1, 0), -1);
        QCOMPARE(rf->writeDynoSetting(999, 1, 0), -1); // not declared
    }

    // With a schema, the names to read come from its patterns, where %1 is replaced by the index,
    // and the widget type decides how the data is read. Datasets the schema doesn't know are
    // ignored.
    void dynoSettings()
    {
        TestDynoSchema schema;
        schema.add(0, QStringLiteral("freqInputClockFrequency"), 1, WidgetSpinBoxWithUnit);
        schema.add(1, QStringLiteral("freqInput_%1_enabled"), 3, WidgetCheckBox);
        schema.add(12, QStringLiteral("freqInput_%1_sensorName"), 2, WidgetLineEdit);
        schema.add(15, QStringLiteral("freqInput_%1_sensorCharacteristic"), 2, WidgetPointVectorEditor);
        schema.add(43, QStringLiteral("lossModel"), 1, WidgetLossModelEditor);
        schema.add(49, QStringLiteral("activeSetup"), 1, WidgetSpinBox);
        const QString path = makeRun([](RunFileFixture& fx) {
            fx.writeDouble("/setup", "freqInputClockFrequency", 16e6);
            fx.writeInt32("/setup", "freqInput_0_enabled", 1);
            fx.writeInt32("/setup", "freqInput_2_enabled", 1); // after a gap: not read
            fx.writeText("/setup", "freqInput_0_sensorName", "Hall");
            fx.writePoints("/setup", "freqInput_1_sensorCharacteristic", {{0, 0}, {1, 2}});
            fx.writeDoubles("/setup", "lossModel", {1, 2, 3, 4, 5});
            fx.writeInt32("/setup", "notInSchema", 5);
        });
        RunData run(path);
        RunFile* rf = run.getRunFile();
        QVERIFY(!rf->open(path));
        QCOMPARE(rf->readAll(&run), 0);
        const QMap<QString, QVariant>& s = run.getDynoSettings();
        QCOMPARE(s.value("freqInputClockFrequency").toDouble(), 16e6);
        QCOMPARE(s.value("freqInput_0_enabled"), QVariant(1));
        QVERIFY(!s.contains("freqInput_1_enabled"));
        QVERIFY(!s.contains("freqInput_2_enabled"));
        QCOMPARE(s.value("freqInput_0_sensorName"), QVariant(QStringLiteral("Hall")));
        QCOMPARE(s.value("freqInput_1_sensorName"), QVariant(QString())); // text always yields
        // Point lists behave like text here: the missing index 0 yields an empty list and reading
        // goes on to index 1, whereas the number settings stop at the first missing index.
        QCOMPARE(s.value("freqInput_0_sensorCharacteristic").value<QList<QPointF>>(), QList<QPointF>());
        QCOMPARE(s.value("freqInput_1_sensorCharacteristic").value<QList<QPointF>>(), QList<QPointF>({{0, 0}, {1, 2}}));
        QCOMPARE(s.value("lossModel").value<QList<double>>(), QList<double>({1, 2, 3, 4, 5}));
        // A missing single number gives no entry at all, so callers must use contains() or a
        // default and can't count on a null value.
        QVERIFY(!s.contains("activeSetup"));
        QVERIFY(!s.contains("notInSchema"));

        QCOMPARE(rf->writeDynoSetting(49, 3, 0), 0);
        // The order is id, value, index: this sets freqInput_1_enabled to 0, which fills the gap
        // between 0 and 2.
        QCOMPARE(rf->writeDynoSetting(1, 0, 1), 0);
        QCOMPARE(rf->writeDynoSetting(43, QVariant::fromValue(QList<double>({9, 8})), 0), 0);
        QCOMPARE(rf->writeDynoSetting(15, QVariant::fromValue(QList<QPointF>({{5, 6}})), 0), 0);
        // A fresh map, so the checks below see what is in the file now and not what readAll() put
        // into the RunData.
        QMap<QString, QVariant> reread;
        QCOMPARE(rf->readDynoSettings(reread), 0);
        QCOMPARE(reread.value("activeSetup"), QVariant(3));
        QCOMPARE(reread.value("freqInput_1_enabled"), QVariant(0));
        QCOMPARE(reread.value("freqInput_2_enabled"), QVariant(1)); // gap closed
        QCOMPARE(reread.value("lossModel").value<QList<double>>(), QList<double>({9, 8}));
        QCOMPARE(reread.value("freqInput_0_sensorCharacteristic").value<QList<QPointF>>(), QList<QPointF>({{5, 6}}));

        // Writing every setting of a new file from the current values.
        schema.setValue(0, 0, 8e6);
        // Arguments are id, index, value. writeDynoSettings() then takes the schema's current
        // values, and not those read from the file before.
        schema.setValue(12, 1, QStringLiteral("Optical"));
        QCOMPARE(rf->writeDynoSettings(), 0);
        QCOMPARE(rf->readDynoSettings(reread), 0);
        QCOMPARE(reread.value("freqInputClockFrequency").toDouble(), 8e6);
        QCOMPARE(reread.value("freqInput_1_sensorName"), QVariant(QStringLiteral("Optical")));
    }

    // Without a schema, names come from the file and each type has to be told from the dataset
    // itself. That is why index 3 is read although 0 to 2 are absent.
    void dynoSettingsWithoutSchema()
    {
        // The schemas of the tests above are local objects. If one stayed registered after its
        // scope, this test would take the other path.
        QVERIFY(!AbstractDynoSettingsSchema::global());
        const QString path = makeRun([](RunFileFixture& fx) {
            fx.writeDouble("/setup", "freqInputClockFrequency", 16e6);
            fx.writeInt32("/setup", "freqInput_3_enabled", 1);
            fx.writeText("/setup", "ain_0_name", "Lambda");
            fx.writePoints("/setup", "ain_0_characteristic", {{0, 0}, {5, 1}});
            fx.writeDoubles("/setup", "lossModel", {1, 2, 3});
        });
        RunData run(path);
        QVERIFY(!run.getRunFile()->open(path));
        QCOMPARE(run.getRunFile()->readAll(&run), 0);
        const QMap<QString, QVariant>& s = run.getDynoSettings();
        QCOMPARE(s.size(), 5);
        QCOMPARE(s.value("freqInputClockFrequency").toDouble(), 16e6);
        QCOMPARE(s.value("freqInput_3_enabled"), QVariant(1));
        QCOMPARE(s.value("ain_0_name"), QVariant(QStringLiteral("Lambda")));
        QCOMPARE(s.value("ain_0_characteristic").value<QList<QPointF>>(), QList<QPointF>({{0, 0}, {5, 1}}));
        QCOMPARE(s.value("lossModel").value<QList<double>>(), QList<double>({1, 2, 3}));
    }

    // A missing version counts as old, and 4.9.0 is the first one with the new numbering. The
    // 10.0.0 row catches a comparison of versions as text, where "10" sorts before "4".
    void infoGroupsAndRollerNumbering_data()
    {
        QTest::addColumn<QByteArray>("version"); // "-" for none
        QTest::addColumn<bool>("old");
        QTest::newRow("missing") << QByteArray("-") << true;
        QTest::newRow("4.8.99") << QByteArray("4.8.99") << true;
        QTest::newRow("4.9.0") << QByteArray("4.9.0") << false;
        QTest::newRow("10.0.0") << QByteArray("10.0.0") << false;
    }

    // Also checks that both info lists keep their full length when datasets, or the whole
    // projectInfo group, are absent, so a field id can be used as an index.
    void infoGroupsAndRollerNumbering()
    {
        QFETCH(QByteArray, version);
        QFETCH(bool, old);
        const QString path = makeRun([version](RunFileFixture& fx) {
            H5Ldelete(fx.group("/"), "projectInfo", H5P_DEFAULT);
            const hid_t ri = fx.group("/runInfo");
            H5Ldelete(ri, "createdWithSoftwareVersion", H5P_DEFAULT);
            if (version != "-")
                fx.writeText("/runInfo", "createdWithSoftwareVersion", version);
            fx.writeInt32("/runInfo", "favourite", 1);
            fx.writeText("/runInfo", "comment", "Ölwechsel");
        });
        RunData run(path);
        QVERIFY(!run.getRunFile()->open(path));
        QCOMPARE(run.getRunFile()->readAll(&run), 0);
        QCOMPARE(run.isOldRollerNumbering(), old);
        QCOMPARE(run.getRunInfoList().size(), 35);
        QCOMPARE(run.getProjectInfoList().size(), 58);
        QCOMPARE(run.getRunInfo(RunField_favourite), QVariant(1));
        QCOMPARE(run.getRunInfo(RunField_comment), QVariant(QStringLiteral("Ölwechsel")));
        QCOMPARE(run.getRunInfo(RunField_creationTimestamp).toLongLong(), 1700000000000LL);
        // Closed first, because linkIn() opens the file by its path to see what is really stored.
        run.getRunFile()->close();
        QVERIFY(!linkIn(path, "projectInfo")); // reading writes nothing
    }

    void importVersion01_data()
    {
        QTest::addColumn<bool>("withRunLength");
        QTest::addColumn<bool>("withSelectionEnd");
        QTest::newRow("complete") << true << true;
        QTest::newRow("no selection end") << true << false;
        QTest::newRow("no run length, no selection end") << false << false;
    }

    // readAll() converts a "varnix_0.1" file and writes the result back, so a second run over the
    // same file must find it converted. The runInfo group is deleted to make sure its fields come
    // from the old attributes and texts.
    void importVersion01()
    {
        QFETCH(bool, withRunLength);
        QFETCH(bool, withSelectionEnd);
        const QString path = makeRun(
            [=](RunFileFixture& fx) {
                H5Ldelete(fx.group("/"), "runInfo", H5P_DEFAULT);
                if (withRunLength)
                    fx.writeAttributeDouble("/attributes", "runLength", 33.5);
                fx.writeAttributeDouble("/attributes", "peakPower", 88000.0);
                fx.writeAttributeDouble("/attributes", "selectionStart", 2.0);
                if (withSelectionEnd)
                    fx.writeAttributeDouble("/attributes", "selectionEnd", 30.0);
                fx.writeText("/", "logTimestamp", "2019-03-04_05:06:07");
                fx.writeText("/", "comment", "old comment");
            },
            "varnix_0.1");
        {
            RunData run(path);
            LogCapture log;
            QVERIFY(!run.getRunFile()->open(path));
            QCOMPARE(run.getRunFile()->readAll(&run), 0);
            QVERIFY(log.contains({"imported log file", "varnix_0.1", path}));
            // A missing run length is logged and ends up as 0.0; it doesn't stop the import.
            QCOMPARE(run.getRunInfo(RunField_runLength).toDouble(), withRunLength ? 33.5 : 0.0);
            QCOMPARE(run.getRunInfo(RunField_measuredWheelPower).toDouble(), 88000.0);
            // QDateTime built from a date and a time means local time, so the stored text is
            // expected to be read as local time as well.
            const QDateTime ts(QDate(2019, 3, 4), QTime(5, 6, 7));
            QCOMPARE(run.getRunInfo(RunField_creationTimestamp).toLongLong(), ts.toMSecsSinceEpoch());
            QCOMPARE(run.getRunInfo(RunField_comment).toString(), QStringLiteral("old comment"));
            // The selection is taken over only as a pair. selectionStart is in the file in every
            // row, yet it stays null when selectionEnd is absent.
            QCOMPARE(run.getRunInfo(RunField_selectionStart).isNull(), !withSelectionEnd);
            QCOMPARE(run.getRunInfo(RunField_selectionEnd).isNull(), !withSelectionEnd);
            if (!withRunLength)
                QVERIFY(log.contains({"Error reading attribute", "runLength"}));
        }
        // The first RunData has gone out of scope, so these values can only come from the file.
        RunData again(path);
        LogCapture log;
        QVERIFY(!again.getRunFile()->open(path));
        QCOMPARE(again.getRunFile()->readAll(&again), 0);
        QVERIFY(!log.contains({"imported log file"}));
        QCOMPARE(again.getRunInfo(RunField_comment).toString(), QStringLiteral("old comment"));
        Group root(again.getRunFile()->getFileHandle(), "/");
        QString version;
        Hdf5Access::readString(root.id, "logVersion", version);
        QCOMPARE(version, QStringLiteral("varnix_1_imported"));
        QVERIFY(H5Lexists(root.id, "attributes", H5P_DEFAULT) > 0); // kept
    }

    // A file that can't be written must still open and show converted values. The writes are
    // refused and the file itself stays as it was.
    void readOnlyFileIsViewed()
    {
        const QString path = makeRun(
            [](RunFileFixture& fx) {
                // Removing this group gives a marker: if viewing wrote anything while filling in
                // missing parts, the group could reappear.
                H5Ldelete(fx.group("/"), "projectInfo", H5P_DEFAULT);
                fx.writeAttributeDouble("/attributes", "runLength", 7.0);
                fx.writeText("/", "logTimestamp", "2019-03-04_05:06:07");
            },
            "varnix_0.1");
        // Held read-only elsewhere (a second viewer): our read-write open fails.
        const hid_t other = H5Fopen(path.toUtf8().constData(), H5F_ACC_RDONLY, H5P_DEFAULT);
        QVERIFY(other >= 0);
        {
            RunData run(path);
            RunFile* rf = run.getRunFile();
            LogCapture log;
            QCOMPARE(rf->open(path), false);
            QCOMPARE(rf->readAll(&run), 0);
            // The conversion found that it cannot write.
            QVERIFY(rf->isReadOnly());
            QCOMPARE(run.getRunInfo(RunField_runLength).toDouble(), 7.0); // converted in memory
            // Each write reports -1 instead of changing only the values in memory.
            QCOMPARE(rf->writeRunInfoField(RunField_comment, QStringLiteral("x")), -1);
            QCOMPARE(rf->writeMarkers({1.0}, {QStringLiteral("k")}), -1);
            QVERIFY(log.contains({"read-only"}));
        }
        H5Fclose(other);
        QVERIFY(!linkIn(path, "projectInfo"));
        RunData run(path);
        // Only opened, with no readAll(), because that would now convert the file before its
        // version text is checked.
        QVERIFY(!run.getRunFile()->open(path));
        Group root(run.getRunFile()->getFileHandle(), "/");
        QString version;
        Hdf5Access::readString(root.id, "logVersion", version);
        QCOMPARE(version, QStringLiteral("varnix_0.1"));
    }

    // Covers marker lists and preview data, including what the readers do to their outputs when
    // nothing is stored.
    void markersAndPreview()
    {
        const QString path = makeRun();
        RunData run(path);
        RunFile* rf = run.getRunFile();
        QVERIFY(!rf->open(path));
        QList<double> times = {9.0};
        QStringList channels = {QStringLiteral("keep")};
        // 1 means that no markers are stored. It is neither success nor an error, and both lists
        // keep their contents.
        QCOMPARE(rf->readMarkers(times, channels), 1);
        QCOMPARE(times, QList<double>({9.0}));
        QCOMPARE(channels, QStringList({QStringLiteral("keep")}));
        QCOMPARE(rf->writeMarkers({1.5, 2.5}, {QStringLiteral("roller_1_speed"), QStringLiteral("F_a;b")}), 0);
        QCOMPARE(rf->readMarkers(times, channels), 0);
        QCOMPARE(times, QList<double>({1.5, 2.5}));
        QCOMPARE(channels, QStringList({QStringLiteral("roller_1_speed"), QStringLiteral("F_a;b")}));
        // With no times, the channel names are not kept either, so both lists read back empty.
        QCOMPARE(rf->writeMarkers({}, {QStringLiteral("stale")}), 0);
        QCOMPARE(rf->readMarkers(times, channels), 0);
        QVERIFY(times.isEmpty());
        QVERIFY(channels.isEmpty());

        QList<double> p, t, m;
        int id = 7;
        // True means the preview can't be used. With no data stored, the id keeps its earlier
        // value.
        QVERIFY(rf->readPreviewData(p, t, m, id)); // absent
        QCOMPARE(id, 7);
        QList<double> hundred(100, 1.0), ninetyNine(99, 2.0);
        QCOMPARE(rf->writePreviewData(hundred, hundred, ninetyNine, 1), 0);
        // The outputs are filled although the result is true, so a caller has to check the result
        // before using them.
        QVERIFY(rf->readPreviewData(p, t, m, id));
        QCOMPARE(m.size(), 99);
        QCOMPARE(id, 1);
        // Equal lengths aren't enough: id 3 is turned down, while the same lists with id 2 are
        // accepted below.
        QCOMPARE(rf->writePreviewData(hundred, hundred, hundred, 3), 0);
        QVERIFY(rf->readPreviewData(p, t, m, id));
        QCOMPARE(rf->writePreviewData(hundred, hundred, hundred, 2), 0);
        QVERIFY(!rf->readPreviewData(p, t, m, id));
        QCOMPARE(id, 2);
        QCOMPARE(p, hundred);
    }

    // Checks the embedded text files, the project information written from the active project, and
    // the refusal to create an attribute twice.
    void filesGroup()
    {
        const QString path = makeRun([](RunFileFixture& fx) { H5Ldelete(fx.group("/"), "files", H5P_DEFAULT); });
        RunData run(path);
        RunFile* rf = run.getRunFile();
        QVERIFY(!rf->open(path));
        // With the whole group gone, a read still gives an empty string, the same as for a single
        // absent entry.
        QCOMPARE(rf->readFile(QStringLiteral("functionsSetup")).value(), QString());
        QCOMPARE(rf->createFilesGroup(), 0);
        const QString xml = QStringLiteral("<functions><function name=\"ä\"/></functions>");
        QCOMPARE(rf->writeFile(QStringLiteral("functionsSetup"), xml), 0);
        QCOMPARE(rf->readFile(QStringLiteral("functionsSetup")).value(), xml);

        // A new file's project information from the active project.
        DynoProjectHook::hooks().activeProjectData.set([](int id) -> QVariant {
            if (id == ProjectField_brand)
                return QStringLiteral("Brand");
            if (id == ProjectField_mass)
                return 1200.0;
            // A null value means the project has no such field, and it reads back as null, as the
            // check on the model field shows.
            return QVariant();
        });
        QCOMPARE(rf->writeProjectInfo(), 0);
        // The hook is global, so it is removed as soon as the write is done and later tests don't
        // get this project's data.
        DynoProjectHook::hooks().activeProjectData.reset();
        QList<QVariant> projectInfo;
        QCOMPARE(rf->readProjectInfo(projectInfo), 0);
        QCOMPARE(projectInfo.value(ProjectField_brand).toString(), QStringLiteral("Brand"));
        QCOMPARE(projectInfo.value(ProjectField_mass).toDouble(), 1200.0);
        QVERIFY(projectInfo.value(ProjectField_model).isNull());

        Group frames(rf->getFileHandle(), "/frames");
        const hid_t ds = H5Dopen2(frames.id, "ain", H5P_DEFAULT);
        LogCapture log;
        const quint32 v = 5;
        // Both results are kept and compared after H5Dclose, because a failing check would return
        // from the test with the dataset still open. The second call fails since the attribute
        // exists by then.
        const int first = rf->writeAttribute(ds, QStringLiteral("extra"), H5T_NATIVE_UINT32, &v);
        const int second = rf->writeAttribute(ds, QStringLiteral("extra"), H5T_NATIVE_UINT32, &v);
        H5Dclose(ds);
        QCOMPARE(first, 0);
        QCOMPARE(second, -1);
        QVERIFY(log.contains({"Error creating attribute", "extra"}));
    }

    // Each write restarts the single-shot flush timer, so a burst of writes ends in one flush
    // after the last of them.
    void flushCoalescesWrites()
    {
        const QString path = makeRun();
        RunData run(path);
        RunFile* rf = run.getRunFile();
        QVERIFY(!rf->open(path));
        QTimer* timer = rf->findChild<QTimer*>();
        QVERIFY(timer);
        QVERIFY(timer->isSingleShot());
        QSignalSpy flushes(timer, &QTimer::timeout);
        QElapsedTimer clock;
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(rf->writeRunInfoField(RunField_runLength, double(i)), 0);
            // Restarted after every write, so in the end it measures from the last one.
            clock.start();
            QTest::qWait(300);
        }
        // Checks that there is no flush during the first nine tenths of the interval after the
        // last write.
        VARNIX_COMPARE_BEFORE(clock, timer->interval() * 9 / 10, flushes.count(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(flushes.count(), 1, 4000);
        // A timer counting from the first write would fire about 600 ms too early and fail here.
        QVERIFY(clock.elapsed() >= 1900);
        // Waits a little longer to make sure that no second flush follows.
        QTest::qWait(300);
        QCOMPARE(flushes.count(), 1);
    }

    // Closing with an object still open must be logged with its count and name, and a second close
    // must do nothing.
    void closeListsOpenObjects()
    {
        const QString path = makeRun();
        RunData run(path);
        RunFile* rf = run.getRunFile();
        QVERIFY(!rf->open(path));
        // A bare id and not a Group, because it has to stay open across close().
        const hid_t g = H5Gopen2(rf->getFileHandle(), "/runInfo", H5P_DEFAULT);
        LogCapture log;
        rf->close();
        QVERIFY(log.contains({"Opened object left in H5Fclose. Count", "1"}));
        QVERIFY(log.contains({"Opened object", "name", "/runInfo"}));
        QCOMPARE(rf->getFileHandle(), hid_t(-1));
        // An open object can keep an HDF5 file open after H5Fclose, so the group is released
        // before going on.
        H5Gclose(g);
        log.clear();
        rf->close();
        QVERIFY(log.lines().isEmpty());
        QCOMPARE(rf->readAll(&run), -1);
        QCOMPARE(rf->fileSizeMB(), 0);
    }

    // Reads a file written by h5py, so an error made alike in the fixture and the reader can't
    // cancel itself out.
    void readsIndependentWriterFile()
    {
        const QString script = qEnvironmentVariable("VARNIX_SOURCE_DIR") + "/tests/runs/make_h5py_runfile.py";
        if (!QFile::exists(script) || !QFile::exists(QStringLiteral("/usr/bin/python3")))
            VARNIX_MISSING_TOOL("fixture script or /usr/bin/python3 not available");
        const QString path = newPath();
        QProcess py;
        py.start(QStringLiteral("/usr/bin/python3"), {script, path});
        QVERIFY(py.waitForFinished(60000));
        // The script uses exit code 3 to say that h5py isn't there, which is a missing tool and
        // not a failed test.
        if (py.exitCode() == 3)
            VARNIX_MISSING_TOOL("h5py is not installed");
        QVERIFY2(py.exitCode() == 0, py.readAllStandardError().constData());

        TestDynoSchema schema;
        schema.add(0, QStringLiteral("freqInputClockFrequency"), 1, WidgetSpinBoxWithUnit);
        schema.add(15, QStringLiteral("freqInput_%1_sensorCharacteristic"), 1, WidgetPointVectorEditor);
        RunData run(path);
        LogCapture log;
        QVERIFY(!run.getRunFile()->open(path));
        QCOMPARE(run.getRunFile()->readAll(&run), 0);
        QVERIFY(!log.contains({"not found in log file"}));
        QCOMPARE(run.getRunInfo(RunField_comment).toString(), QStringLiteral("h5py Überlauf"));
        QCOMPARE(run.getRunInfo(RunField_creationTimestamp).toLongLong(), 1600000000123LL);
        QCOMPARE(run.getRunInfo(RunField_runLength).toDouble(), 61.5);
        QCOMPARE(run.getRunInfo(RunField_type).toInt(), 4);
        QVERIFY(!run.isOldRollerNumbering());
        QCOMPARE(run.getProjectInfo(ProjectField_mass).toDouble(), 1325.0);
        QCOMPARE(run.getDynoSettings().value("freqInputClockFrequency").toDouble(), 16e6);
        QCOMPARE(run.getDynoSettings().value("freqInput_0_sensorCharacteristic").value<QList<QPointF>>(),
                 QList<QPointF>({{0, 0}, {1000, 2}}));
        const RunFrames& fr = run.getFrames();
        QCOMPARE(fr.freq[0].size(), 100);
        // The script's first data column is the row number times 7, so row 99 holds 693; a shifted
        // row would show.
        QCOMPARE(quint32(fr.freq[0].at(99).data[0]), 99u * 7u);
        QCOMPARE(quint16(fr.ain.at(9).data[5]), quint16(95));
        QCOMPARE(fr.obd.size(), 4);
        QCOMPARE(quint32(fr.obd.at(3).timestamp), 3003u);
        QCOMPARE(int(fr.obd.at(3).pid), 13);
        QCOMPARE(double(fr.obd.at(3).value), 3.5);
        QCOMPARE(fr.channel.size(), 3);
        // 258 is 0x0102; with its bytes swapped it would read as 513.
        QCOMPARE(quint16(fr.channel.at(2).id), quint16(258));
        QCOMPARE(quint32(fr.channel.at(2).timestamp), 2000u);
        QCOMPARE(fr.samplingFrequency[Frame_ain], 500);
        QList<double> times;
        QStringList channels;
        QCOMPARE(run.getRunFile()->readMarkers(times, channels), 0);
        // The ";" inside the second name must arrive as part of it. If the text were split before
        // decoding in the wrong way, there would be three names.
        QCOMPARE(channels, QStringList({QStringLiteral("roller_0_speed"), QStringLiteral("F_x;y")}));
        QCOMPARE(run.getRunFile()->readFile(QStringLiteral("functionsSetup")).value(), QStringLiteral("<functions/>"));
    }
};

// The moc output is included below because a class with Q_OBJECT that is defined in a .cpp file
// needs its generated code in the same translation unit.
VARNIX_TEST_MAIN(TestRunFile)
#include "tst_runfile.moc"
