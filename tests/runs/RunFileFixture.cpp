/*
 * Writes HDF5 run files for tests, from single values and whole frame datasets down to chunks that
 * were compressed beforehand. One table gives each frame kind its record layout, size and nominal
 * sampling; the compound types, the lookups by name and the attributes beside precompressed frame
 * chunks come from it. Writers reach their group through a cache of open handles, which is
 * released before the file. A failure does not throw: it clears one flag that nothing here sets
 * again, so a test can check it once after writing.
 */
#include "RunFileFixture.h"

#include <QDebug>
#include <QFile>

#include <algorithm>
#include <cstring>

#include <zlib.h>

namespace {

struct Member_t
{
    const char* name;
    size_t offset;
    // A function instead of an id, because the H5T_NATIVE names are macros that initialise the
    // library and read an id known only at run time. The static table can then be built without
    // holding ids.
    hid_t (*type)();
    hsize_t count; // 0: scalar member, else a 1-D array of that many
};

hid_t u8()
{
    return H5T_NATIVE_UINT8;
}
hid_t i16()
{
    return H5T_NATIVE_INT16;
}
hid_t u16()
{
    return H5T_NATIVE_UINT16;
}
hid_t u32()
{
    return H5T_NATIVE_UINT32;
}
hid_t u64()
{
    return H5T_NATIVE_UINT64;
}
hid_t f32()
{
    return H5T_NATIVE_FLOAT;
}
hid_t f64()
{
    return H5T_NATIVE_DOUBLE;
}

// The size is the full stride of a record and may go past its last member: pidDetailsV2 has its
// last 2-byte member at 16 but takes 20 bytes.
struct Kind_t
{
    const char* name;
    size_t size;
    quint32 samplingType;
    // 0 for the kinds whose records carry their own timestamp.
    quint32 frequency;
    QList<Member_t> members;
};

// Built on first use and not changed afterwards, so pointers into it stay valid. Offsets are
// packed, without alignment gaps: a channel record has its id at 8 and its timestamp at 10, which
// makes 14 bytes where an aligned struct would take 16. Buffers handed to writeFrames must follow
// this layout.
const QList<Kind_t>& kinds()
{
    static const QList<Member_t> freq = {{"data", 0, u32, 1}};
    static const QList<Member_t> ctrl = {{"data", 0, u8, 4}};
    static const QList<Member_t> sp = {{"data", 0, f32, 4}};
    static const QList<Member_t> ain = {{"data", 0, u16, 6}};
    static const QList<Member_t> channel = {{"value", 0, f64, 0}, {"id", 8, u16, 0}, {"timestamp", 10, u32, 0}};
    static const QList<Member_t> audio = {{"data", 0, i16, 1}};
    static const QList<Kind_t> list = {
        {"freq_1", 4, 0, 1000, freq},
        {"freq_2", 4, 0, 1000, freq},
        {"freq_3", 4, 0, 1000, freq},
        {"freq_4", 4, 0, 1000, freq},
        {"freq_5", 4, 0, 1000, freq},
        {"freq_6", 4, 0, 1000, freq},
        {"loadCell", 8, 1, 500, {{"data", 0, u16, 4}}},
        {"loadCellV2", 16, 1, 500, {{"data", 0, f32, 4}}},
        {"accController", 4, 1, 200, ctrl},
        {"speedController", 4, 1, 200, ctrl},
        {"torqueController", 4, 1, 200, ctrl},
        {"ainController", 6, 1, 200, {{"data", 0, u8, 6}}},
        {"accControllerSP", 16, 1, 100, sp},
        {"speedControllerSP", 16, 1, 100, sp},
        {"torqueControllerSP", 16, 1, 100, sp},
        {"ainControllerSP", 24, 1, 100, {{"data", 0, f32, 6}}},
        {"pidDetails",
         16,
         1,
         500,
         {{"e", 0, f32, 0},
          {"ff", 4, i16, 0},
          {"p", 6, i16, 0},
          {"i", 8, i16, 0},
          {"d", 10, i16, 0},
          {"dd", 12, i16, 0},
          {"out", 14, i16, 0}}},
        {"pidDetailsV2",
         20,
         1,
         500,
         {{"e", 0, f32, 0},
          {"ff", 4, i16, 0},
          {"p", 6, i16, 0},
          {"i", 8, i16, 0},
          {"dSlow", 10, i16, 0},
          {"dd", 12, i16, 0},
          {"out", 14, i16, 0},
          {"dFast", 16, i16, 0}}},
        {"ain", 12, 1, 500, ain},
        {"ain_2", 12, 1, 500, ain},
        {"hpAin", 16, 1, 10, {{"data", 0, i16, 8}}},
        {"ambient", 28, 2, 0, {{"data", 0, f64, 3}, {"timestamp", 24, u32, 0}}},
        {"obd", 13, 2, 0, {{"value", 0, f64, 0}, {"pid", 8, u8, 0}, {"timestamp", 9, u32, 0}}},
        {"can", 16, 2, 0, {{"canData", 0, u64, 0}, {"canChannelAndId", 8, u32, 0}, {"timestamp", 12, u32, 0}}},
        {"channel", 14, 2, 0, channel},
        {"audio_1", 2, 1, 48000, audio},
        {"audio_2", 2, 1, 48000, audio},
        {"serialInputChannel", 14, 2, 0, channel},
        {"modbus", 14, 2, 0, channel},
        {"udsInputChannel", 14, 2, 0, channel},
    };
    return list;
}

// Exact, case-sensitive match. An unknown name gives null, which the lookups below turn into -1 or
// 0.
const Kind_t* findKind(const char* name)
{
    for (const Kind_t& k : kinds())
        if (std::strcmp(k.name, name) == 0)
            return &k;
    return nullptr;
}

} // namespace

RunFileFixture::RunFileFixture(const QString& path, unsigned chunkTreeK)
{
    QFile::remove(path);
    // The chunk tree's node size is a property of file creation and cannot be changed later, so it
    // is set before H5Fcreate. A chunkTreeK of 0 keeps the library's default.
    const hid_t creation = H5Pcreate(H5P_FILE_CREATE);
    if (chunkTreeK > 0)
        H5Pset_istore_k(creation, chunkTreeK);
    m_file = H5Fcreate(path.toUtf8().constData(), H5F_ACC_TRUNC, creation, H5P_DEFAULT);
    H5Pclose(creation);
    m_ok = m_file >= 0;
}

RunFileFixture::~RunFileFixture()
{
    close();
}

void RunFileFixture::close()
{
    // With HDF5's default close behaviour an open group keeps the file open even after H5Fclose,
    // so the groups go first.
    for (hid_t g : std::as_const(m_groups))
        H5Gclose(g);
    m_groups.clear();
    if (m_file >= 0)
        H5Fclose(m_file);
    // Makes a second call do nothing, as when the destructor follows an explicit close().
    m_file = -1;
}

// Opens the group or creates it on first use. The cache owns the handle, so callers must not close
// it. Missing parents are not created along the way: "/a/b" needs group("/a") first.
hid_t RunFileFixture::group(const char* path)
{
    const QByteArray key(path);
    if (m_groups.contains(key))
        return m_groups.value(key);
    hid_t g = -1;
    if (key == "/")
        g = H5Gopen2(m_file, "/", H5P_DEFAULT);
    else if (H5Lexists(m_file, path, H5P_DEFAULT) > 0)
        g = H5Gopen2(m_file, path, H5P_DEFAULT);
    else
        g = H5Gcreate2(m_file, path, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    if (g < 0)
        m_ok = false;
    // A failed handle is cached too, so later calls for this path return it without trying again.
    m_groups.insert(key, g);
    return g;
}

// The one type describes both memory and file, so the elements are stored unconverted. `data` must
// hold the product of all dims.
void RunFileFixture::writeRaw(const char* groupPath, const char* name, hid_t type, int rank, const hsize_t* dims,
                              const void* data)
{
    const hid_t g = group(groupPath);
    const hid_t space = H5Screate_simple(rank, dims, dims);
    const hid_t ds = H5Dcreate2(g, name, type, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    hsize_t n = 1;
    for (int i = 0; i < rank; ++i)
        n *= dims[i];
    // An empty dataset is created but not written, so `data` is not read when a dimension is 0.
    if (ds < 0 || (n > 0 && H5Dwrite(ds, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, data) < 0))
        m_ok = false;
    if (ds >= 0)
        H5Dclose(ds);
    H5Sclose(space);
}

// Stores one compressed chunk `chunks` times, so that a small file expands to much data. With 1000
// elements of 8 bytes per chunk and 3 chunks, the dataset has 3000 elements and reads as 24000
// bytes, each equal to `fill`.
void RunFileFixture::writeInflating(const char* groupPath, const char* name, hid_t type, hsize_t chunkElements,
                                    hsize_t chunks, char fill)
{
    const size_t elementSize = H5Tget_size(type);
    // qCompress puts its own 4-byte length first.
    const QByteArray packed = qCompress(QByteArray(qsizetype(chunkElements * elementSize), fill), 9).mid(4);
    const hsize_t dims[1] = {chunkElements * chunks};
    writeChunkStreams(groupPath, name, type, 1, dims, &chunkElements, QList<QByteArray>(qsizetype(chunks), packed));
}

// The caller owns the returned dataset and must close it; a negative value means it could not be
// created.
hid_t RunFileFixture::createChunked(const char* groupPath, const char* name, hid_t type, int rank, const hsize_t* dims,
                                    const hsize_t* chunk, const std::function<void(hid_t dcpl)>& setUp)
{
    hsize_t maxDims[H5S_MAX_RANK];
    // HDF5 allows dimensions that can grow only with a chunked layout, which is why the chunk
    // shape is always set below.
    std::fill(maxDims, maxDims + rank, H5S_UNLIMITED);
    const hid_t space = H5Screate_simple(rank, dims, maxDims);
    const hid_t dcpl = H5Pcreate(H5P_DATASET_CREATE);
    H5Pset_chunk(dcpl, rank, chunk);
    // Filters can only be chosen before the dataset exists, so the callback runs ahead of
    // H5Dcreate2.
    setUp(dcpl);
    const hid_t ds = H5Dcreate2(group(groupPath), name, type, space, H5P_DEFAULT, dcpl, H5P_DEFAULT);
    H5Pclose(dcpl);
    H5Sclose(space);
    if (ds < 0)
        m_ok = false;
    return ds;
}

// Creates the dataset at its full size but writes only the first `rows` rows. With dims {100, 2}
// and rows 10, `data` holds 20 values and rows 10 to 99 stay unwritten. More rows than dims[0]
// make the write fail.
void RunFileFixture::writeChunked(const char* groupPath, const char* name, hid_t type, int rank, const hsize_t* dims,
                                  const hsize_t* chunk, const std::function<void(hid_t dcpl)>& setUp, const void* data,
                                  hsize_t rows)
{
    const hid_t ds = createChunked(groupPath, name, type, rank, dims, chunk, setUp);
    if (ds < 0)
        return;
    hsize_t start[H5S_MAX_RANK] = {0};
    hsize_t count[H5S_MAX_RANK];
    std::copy(dims, dims + rank, count);
    count[0] = rows;
    const hid_t fileSpace = H5Dget_space(ds);
    const hid_t memorySpace = H5Screate_simple(rank, count, nullptr);
    if (H5Sselect_hyperslab(fileSpace, H5S_SELECT_SET, start, nullptr, count, nullptr) < 0
        || H5Dwrite(ds, type, memorySpace, fileSpace, H5P_DEFAULT, data) < 0)
        m_ok = false;
    H5Sclose(memorySpace);
    H5Sclose(fileSpace);
    H5Dclose(ds);
}

// Stores the streams as finished chunks, past the filter pipeline. Deflate is still declared on
// the dataset so that readers inflate them; whether a stream really inflates to the chunk's size
// is not checked here.
void RunFileFixture::writeChunkStreams(const char* groupPath, const char* name, hid_t type, int rank,
                                       const hsize_t* dims, const hsize_t* chunk, const QList<QByteArray>& streams)
{
    const hid_t ds
        = createChunked(groupPath, name, type, rank, dims, chunk, [](hid_t dcpl) { H5Pset_deflate(dcpl, 9); });
    bool written = ds >= 0 && H5Tget_size(type) > 0;
    for (qsizetype c = 0; c < streams.size() && written; ++c) {
        hsize_t offset[H5S_MAX_RANK] = {0};
        // Offsets count elements, not chunks: with chunk[0] = 500 the third stream starts at 1000.
        // The other offsets stay 0, so streams are laid out along the first dimension only.
        offset[0] = hsize_t(c) * chunk[0];
        // The filter mask 0 says that no filter was skipped, so the bytes count as already
        // deflated.
        written
            = H5Dwrite_chunk(ds, H5P_DEFAULT, 0, offset, size_t(streams.at(c).size()), streams.at(c).constData()) >= 0;
    }
    // The record size tells whether the kind is known. The nominal sampling type could not, as it
    // is 0 for the freq kinds as well as for unknown names.
    if (written && std::strcmp(groupPath, "/frames") == 0 && frameRecordSize(name) > 0)
        writeFrameAttributes(ds, nominalSamplingType(name), nominalFrequency(name));
    if (!written)
        m_ok = false;
    if (ds >= 0)
        H5Dclose(ds);
}

// Builds a zlib stream that inflates to the given number of MiB of zeros while compressing only
// two of them. `mebibytes` must be at least 1, since the first piece is always included.
QByteArray RunFileFixture::zeroStream(qint64 mebibytes)
{
    // Each MiB is flushed fully, so that every one after the first compresses
    // to the same bytes; the end block and the checksum of all of it follow.
    const QByteArray zeros(qsizetype(1) << 20, '\0');
    z_stream stream{};
    deflateInit(&stream, 9);
    auto step = [&stream, &zeros](bool input, int flush) {
        // Zeros shrink about a thousandfold, so the output for a whole MiB fits into this buffer
        // in one call.
        QByteArray out(64 * 1024, Qt::Uninitialized);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
        stream.avail_in = input ? uInt(zeros.size()) : 0;
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = uInt(out.size());
        deflate(&stream, flush);
        out.truncate(out.size() - qsizetype(stream.avail_out));
        return out;
    };
    QByteArray text = step(true, Z_FULL_FLUSH);
    // The first piece also holds the zlib header, so the second is the one that can be repeated.
    const QByteArray repeated = step(true, Z_FULL_FLUSH);
    QByteArray end = step(false, Z_FINISH);
    deflateEnd(&stream);
    text.reserve(text.size() + repeated.size() * (mebibytes - 1) + end.size());
    for (qint64 i = 1; i < mebibytes; ++i)
        text.append(repeated);
    // Adler-32 of n zero bytes: 1 and n, each modulo 65521.
    const quint32 adler = quint32((quint64(mebibytes) << 20) % 65521) << 16 | 1u;
    // The trailer is big-endian and replaces the checksum deflate computed over the two MiB it was
    // given. For 1 MiB, 1048576 % 65521 is 240, so the bytes become 00 F0 00 01.
    for (int i = 0; i < 4; ++i)
        end[end.size() - 4 + i] = char(adler >> (24 - 8 * i));
    return text + end;
}

// One row per UTF-8 byte, not per character, and no terminator: "5.0.0" becomes a 5 x 1 array.
void RunFileFixture::writeText(const char* groupPath, const char* name, const QByteArray& utf8)
{
    const hsize_t dims[2] = {hsize_t(utf8.size()), 1};
    writeRaw(groupPath, name, H5T_NATIVE_UCHAR, 2, dims, utf8.constData());
}

// Single numbers are stored as 1 x 1 arrays, not as HDF5 scalars.
void RunFileFixture::writeInt32(const char* groupPath, const char* name, qint32 value)
{
    const hsize_t dims[2] = {1, 1};
    writeRaw(groupPath, name, H5T_NATIVE_INT32, 2, dims, &value);
}

void RunFileFixture::writeInt64(const char* groupPath, const char* name, qint64 value)
{
    const hsize_t dims[2] = {1, 1};
    writeRaw(groupPath, name, H5T_NATIVE_INT64, 2, dims, &value);
}

void RunFileFixture::writeDouble(const char* groupPath, const char* name, double value)
{
    const hsize_t dims[2] = {1, 1};
    writeRaw(groupPath, name, H5T_NATIVE_DOUBLE, 2, dims, &value);
}

// Values are laid out row by row. Their number must be a multiple of `columns`, which must not be
// 0: 6 values in 2 columns give 3 rows.
void RunFileFixture::writeDoubles(const char* groupPath, const char* name, const QList<double>& values, hsize_t columns)
{
    const hsize_t dims[2] = {hsize_t(values.size()) / columns, columns};
    writeRaw(groupPath, name, H5T_NATIVE_DOUBLE, 2, dims, values.constData());
}

// One row per point, x before y: (1, 2) and (3, 4) are stored as 1, 2, 3, 4 in a 2 x 2 array.
void RunFileFixture::writePoints(const char* groupPath, const char* name, const QList<QPointF>& points)
{
    QList<double> flat;
    for (const QPointF& p : points)
        flat << p.x() << p.y();
    writeDoubles(groupPath, name, flat, 2);
}

// Creating an attribute that already exists fails in HDF5, so a second write of the same name
// clears the ok flag.
void RunFileFixture::writeAttributeDouble(const char* groupPath, const char* attribute, double value)
{
    const hid_t g = group(groupPath);
    const hid_t space = H5Screate(H5S_SCALAR);
    const hid_t a = H5Acreate2(g, attribute, H5T_NATIVE_DOUBLE, space, H5P_DEFAULT, H5P_DEFAULT);
    if (a < 0 || H5Awrite(a, H5T_NATIVE_DOUBLE, &value) < 0)
        m_ok = false;
    if (a >= 0)
        H5Aclose(a);
    H5Sclose(space);
}

// The caller must close the returned type. An unknown kind gives -1.
hid_t RunFileFixture::frameType(const char* name)
{
    const Kind_t* kind = findKind(name);
    if (!kind)
        return -1;
    const hid_t type = H5Tcreate(H5T_COMPOUND, kind->size);
    for (const Member_t& m : kind->members) {
        if (m.count == 0) {
            H5Tinsert(type, m.name, m.offset, m.type());
        } else {
            // A count of 1 still makes an array of one element, which HDF5 treats as a different
            // type from a scalar member.
            const hsize_t dims[1] = {m.count};
            const hid_t array = H5Tarray_create2(m.type(), 1, dims);
            H5Tinsert(type, m.name, m.offset, array);
            // H5Tinsert keeps its own copy of the member type, so the array type can be closed at
            // once.
            H5Tclose(array);
        }
    }
    return type;
}

// 0 means an unknown kind, as each kind in the table has a size above 0.
size_t RunFileFixture::frameRecordSize(const char* name)
{
    const Kind_t* kind = findKind(name);
    return kind ? kind->size : 0;
}

quint32 RunFileFixture::nominalSamplingType(const char* name)
{
    const Kind_t* kind = findKind(name);
    return kind ? kind->samplingType : 0;
}

quint32 RunFileFixture::nominalFrequency(const char* name)
{
    const Kind_t* kind = findKind(name);
    return kind ? kind->frequency : 0;
}

QList<const char*> RunFileFixture::frameNames()
{
    QList<const char*> names;
    for (const Kind_t& k : kinds())
        names.append(k.name);
    return names;
}

// `records` must hold `count` packed records of the kind's size. The sampling values are written
// as given, not taken from the table, so a test can store others than the nominal ones. A `chunk`
// of 0 gives a contiguous dataset.
void RunFileFixture::writeFrames(const char* name, const void* records, hsize_t count, quint32 samplingType,
                                 quint32 samplingFrequency, hsize_t chunk, int deflate, bool withAttributes)
{
    const hid_t g = group("/frames");
    const hid_t type = frameType(name);
    if (type < 0) {
        m_ok = false;
        return;
    }
    const hsize_t dims[1] = {count};
    const hsize_t unlimited[1] = {H5S_UNLIMITED};
    // A contiguous dataset cannot grow, so its maximum size must equal its present one.
    const hid_t space = H5Screate_simple(1, dims, chunk ? unlimited : dims);
    const hid_t dcpl = H5Pcreate(H5P_DATASET_CREATE);
    if (chunk) {
        const hsize_t chunkDims[1] = {chunk};
        H5Pset_chunk(dcpl, 1, chunkDims);
        // Filters need a chunked layout, so `deflate` has no effect when `chunk` is 0.
        if (deflate > 0)
            H5Pset_deflate(dcpl, unsigned(deflate));
    }
    const hid_t ds = H5Dcreate2(g, name, type, space, H5P_DEFAULT, dcpl, H5P_DEFAULT);
    if (ds < 0 || (count > 0 && H5Dwrite(ds, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, records) < 0))
        m_ok = false;
    if (ds >= 0 && withAttributes)
        writeFrameAttributes(ds, samplingType, samplingFrequency);
    if (ds >= 0)
        H5Dclose(ds);
    H5Pclose(dcpl);
    H5Sclose(space);
    H5Tclose(type);
}

void RunFileFixture::writeFrameAttributes(hid_t dataset, quint32 samplingType, quint32 samplingFrequency)
{
    const hid_t scalar = H5Screate(H5S_SCALAR);
    const quint32 values[2] = {samplingType, samplingFrequency};
    const char* names[2] = {"samplingType", "samplingFrequency"};
    for (int i = 0; i < 2; ++i) {
        const hid_t a = H5Acreate2(dataset, names[i], H5T_NATIVE_UINT32, scalar, H5P_DEFAULT, H5P_DEFAULT);
        if (a < 0 || H5Awrite(a, H5T_NATIVE_UINT32, &values[i]) < 0)
            m_ok = false;
        if (a >= 0)
            H5Aclose(a);
    }
    H5Sclose(scalar);
}

// Each value below can be worked out from its record and column, so a reader's mistake in offset
// or stride shows up as a wrong number.
void RunFileFixture::writeMinimalRun(const QByteArray& version)
{
    writeText("/", "logVersion", version);
    group("/setup");
    group("/projectInfo");
    group("/runInfo");
    group("/files");
    writeText("/runInfo", "createdWithSoftwareVersion", "5.0.0");
    writeInt64("/runInfo", "creationTimestamp", 1700000000000LL);
    writeDouble("/runInfo", "runLength", 12.5);

    // Small, recognisable records: record i carries i in its first field.
    for (const char* name : {"freq_1", "freq_2", "freq_3"}) {
        QList<quint32> r;
        for (quint32 i = 0; i < 5; ++i)
            r << i;
        writeFrames(name, r.constData(), hsize_t(r.size()), 0, 1000);
    }
    QByteArray ain(3 * 12, '\0');
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 6; ++c) {
            // Record 2, column 3 holds 23.
            const quint16 v = quint16(i * 10 + c);
            std::memcpy(ain.data() + i * 12 + c * 2, &v, 2);
        }
    writeFrames("ain", ain.constData(), 3, 1, 500);
    QByteArray hp(2 * 16, '\0');
    for (int i = 0; i < 2; ++i)
        for (int c = 0; c < 8; ++c) {
            // Negative values check that the sign survives: record 1, column 3 holds -103.
            const qint16 v = qint16(-i * 100 - c);
            std::memcpy(hp.data() + i * 16 + c * 2, &v, 2);
        }
    writeFrames("hpAin", hp.constData(), 2, 1, 10);
    QByteArray amb(2 * 28, '\0');
    for (int i = 0; i < 2; ++i) {
        const double d[3] = {20.0 + i, 101325.0, 0.5};
        const quint32 ts = quint32(1000 * i);
        std::memcpy(amb.data() + i * 28, d, 24);
        std::memcpy(amb.data() + i * 28 + 24, &ts, 4);
    }
    writeFrames("ambient", amb.constData(), 2, 2, 0);
    QByteArray obd(3 * 13, '\0');
    for (int i = 0; i < 3; ++i) {
        const double v = 1000.0 * (i + 1);
        const quint8 pid = 12;
        const quint32 ts = quint32(100 * i + 7);
        // Copied by bytes because the packed 13-byte records leave the fields unaligned. The three
        // records hold 1000, 2000 and 3000 at timestamps 7, 107 and 207.
        std::memcpy(obd.data() + i * 13, &v, 8);
        std::memcpy(obd.data() + i * 13 + 8, &pid, 1);
        std::memcpy(obd.data() + i * 13 + 9, &ts, 4);
    }
    writeFrames("obd", obd.constData(), 3, 2, 0);
}
