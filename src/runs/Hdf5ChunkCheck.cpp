#include "runs/Hdf5ChunkCheck.h"

#include "runs/Hdf5Access.h"

#include <QByteArray>
#include <QList>

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

using Handle = Hdf5Access::Handle;

constexpr qint64 most = std::numeric_limits<qint64>::max();

Hdf5ChunkCheck::Path forcedPath = Hdf5ChunkCheck::Path::Chosen;
Hdf5ChunkCheck::Work_t work;

qint64 saturatedProduct(qint64 a, qint64 b)
{
    if (a == 0 || b == 0)
        return 0;
    return a > most / b ? most : a * b;
}

struct Filter_t
{
    H5Z_filter_t id;
    unsigned elementSize; // shuffle's element size
    QString name;
};

// The chunked layout of a dataset; false when it is not chunked.
struct ChunkLayout_t
{
    int rank = 0;
    hsize_t chunk[H5S_MAX_RANK] = {0};
    hsize_t extent[H5S_MAX_RANK] = {0};
    qint64 chunkBytes = 0;
    qint64 chunkCount = 0;
    // Partial edge chunks are stored as they are, unfiltered.
    bool rawEdgeChunks = false;
    QList<Filter_t> filters;

    // Past this the stored chunk is not even read: more than any deflate writer
    // makes of a chunk (stored blocks, or fixed codes of 9 bits a byte), with
    // the checksums. The bounded inflate is what holds a stream to its chunk.
    qint64 storedLimit() const
    {
        if (filters.isEmpty())
            return chunkBytes;
        return chunkBytes + chunkBytes / 4 + 64 * 1024 + 4 * filters.size();
    }
    qint64 chunkElements(size_t elementSize) const { return elementSize ? chunkBytes / qint64(elementSize) : 0; }
};

bool chunkedLayout(hid_t dataset, ChunkLayout_t& layout)
{
    Handle dcpl(H5Dget_create_plist(dataset), H5Pclose);
    if (!dcpl.valid() || H5Pget_layout(dcpl) != H5D_CHUNKED)
        return false;
    const int filters = H5Pget_nfilters(dcpl);
    Handle type(H5Dget_type(dataset), H5Tclose);
    Handle space(H5Dget_space(dataset), H5Sclose);
    layout.rank = H5Pget_chunk(dcpl, H5S_MAX_RANK, layout.chunk);
    const int extentRank = space.valid() ? H5Sget_simple_extent_ndims(space) : -1;
    if (filters < 0 || !type.valid() || layout.rank <= 0 || layout.rank != extentRank
        || H5Sget_simple_extent_dims(space, layout.extent, nullptr) != extentRank) {
        layout.chunkBytes = most;
        layout.chunkCount = most;
        return true;
    }
    unsigned options = 0;
    layout.rawEdgeChunks
        = H5Pget_chunk_opts(dcpl, &options) >= 0 && (options & H5D_CHUNK_DONT_FILTER_PARTIAL_CHUNKS) != 0;
    layout.chunkBytes = qint64(H5Tget_size(type));
    layout.chunkCount = 1;
    for (int d = 0; d < layout.rank; ++d) {
        const hsize_t c = layout.chunk[d];
        const hsize_t e = layout.extent[d];
        layout.chunkBytes = saturatedProduct(layout.chunkBytes, c > hsize_t(most) ? most : qint64(c));
        const hsize_t cells = c == 0 ? hsize_t(most) : e / c + (e % c ? 1 : 0);
        layout.chunkCount = saturatedProduct(layout.chunkCount, cells > hsize_t(most) ? most : qint64(cells));
    }
    for (int i = 0; i < filters; ++i) {
        unsigned flags = 0;
        size_t values = 1;
        unsigned cd[1] = {0};
        char name[64] = {0};
        unsigned config = 0;
        const H5Z_filter_t id = H5Pget_filter2(dcpl, unsigned(i), &flags, &values, cd, sizeof(name) - 1, name, &config);
        layout.filters.append({id, values > 0 ? cd[0] : 0, QString::fromLatin1(name)});
    }
    return true;
}

// Inflates a zlib stream into at most `limit` bytes: the bytes it gives, or
// -1 past the limit, -2 when the stream is broken. `out` gets them when given,
// otherwise they are only counted.
qint64 inflateBounded(const QByteArray& in, qint64 limit, QByteArray* out)
{
    if (in.size() > qsizetype(std::numeric_limits<uInt>::max()))
        return -2;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return -2;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    stream.avail_in = uInt(in.size());
    // One byte past the limit tells a stream that goes on.
    QByteArray scratch(qsizetype(std::min<qint64>(limit + 1, 64 * 1024)), Qt::Uninitialized);
    if (out)
        out->resize(qsizetype(limit + 1));
    int status = Z_OK;
    while (status == Z_OK) {
        const qint64 done = qint64(stream.total_out);
        if (done > limit)
            break;
        if (out) {
            stream.next_out = reinterpret_cast<Bytef*>(out->data() + done);
            stream.avail_out = uInt(std::min<qint64>(limit + 1 - done, std::numeric_limits<uInt>::max()));
        } else {
            stream.next_out = reinterpret_cast<Bytef*>(scratch.data());
            stream.avail_out = uInt(std::min<qint64>(limit + 1 - done, scratch.size()));
        }
        status = inflate(&stream, Z_NO_FLUSH);
    }
    const qint64 total = qint64(stream.total_out);
    inflateEnd(&stream);
    if (total > limit)
        return -1;
    if (status != Z_STREAM_END)
        return -2;
    if (out)
        out->resize(qsizetype(total));
    return total;
}

void unshuffle(QByteArray& data, unsigned elementSize, QByteArray& scratch)
{
    if (elementSize <= 1 || data.size() < qsizetype(elementSize))
        return;
    const qsizetype n = data.size() / qsizetype(elementSize);
    scratch.resize(data.size());
    const char* in = data.constData();
    char* out = scratch.data();
    for (qsizetype b = 0; b < qsizetype(elementSize); ++b)
        for (qsizetype j = 0; j < n; ++j)
            out[j * elementSize + b] = in[b * n + j];
    // Bytes past the last whole element are stored as they are.
    std::copy(data.cbegin() + n * elementSize, data.cend(), scratch.begin() + n * elementSize);
    data.swap(scratch);
}

// The library's Fletcher-32: 16-bit words, high byte first, an odd last byte
// as the high byte of one more.
quint32 fletcher32(const uchar* data, qsizetype length)
{
    quint32 sum1 = 0;
    quint32 sum2 = 0;
    qsizetype words = length / 2;
    while (words > 0) {
        qsizetype block = std::min<qsizetype>(words, 360);
        words -= block;
        for (; block > 0; --block, data += 2) {
            sum1 += (quint32(data[0]) << 8) | quint32(data[1]);
            sum2 += sum1;
        }
        sum1 = (sum1 & 0xffff) + (sum1 >> 16);
        sum2 = (sum2 & 0xffff) + (sum2 >> 16);
    }
    if (length % 2) {
        sum1 += quint32(*data) << 8;
        sum2 += sum1;
        sum1 = (sum1 & 0xffff) + (sum1 >> 16);
        sum2 = (sum2 & 0xffff) + (sum2 >> 16);
    }
    sum1 = (sum1 & 0xffff) + (sum1 >> 16);
    sum2 = (sum2 & 0xffff) + (sum2 >> 16);
    return (sum2 << 16) | sum1;
}

// Whether the bytes before the last four have the checksum those hold.
bool checksumHolds(const QByteArray& data)
{
    const qsizetype n = data.size() - 4;
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    const quint32 stored
        = quint32(bytes[n]) | quint32(bytes[n + 1]) << 8 | quint32(bytes[n + 2]) << 16 | quint32(bytes[n + 3]) << 24;
    const quint32 sum = fletcher32(bytes, n);
    // Files of library versions before 1.6.3 hold it with the bytes of each half swapped.
    const quint32 swapped = ((sum & 0x00ff00ffu) << 8) | ((sum >> 8) & 0x00ff00ffu);
    return stored == sum || stored == swapped;
}

// Undoes the filters of one stored chunk, last first, as the library does:
// `data` becomes the unpacked chunk. Its bytes, or -1 past the chunk, -2 damaged.
qint64 unpack(QByteArray& data, unsigned skipped, const ChunkLayout_t& layout, QByteArray& scratch)
{
    // A checksum adds 4 bytes to what the filters before it give.
    const qint64 limit = layout.chunkBytes + 4 * layout.filters.size();
    for (qsizetype i = layout.filters.size() - 1; i >= 0; --i) {
        if (i < 32 && (skipped & (1u << i)))
            continue;
        const Filter_t& filter = layout.filters.at(i);
        if (filter.id == H5Z_FILTER_FLETCHER32) {
            if (data.size() < 4 || !checksumHolds(data))
                return -2;
            data.chop(4);
        } else if (filter.id == H5Z_FILTER_SHUFFLE) {
            unshuffle(data, filter.elementSize, scratch);
        } else if (filter.id == H5Z_FILTER_DEFLATE) {
            const qint64 size = inflateBounded(data, limit, &scratch);
            if (size < 0)
                return size;
            data.swap(scratch);
        }
    }
    return data.size();
}

using Verdict = Hdf5ChunkCheck::Verdict;

// Where the chunks go: `out` holds the window of the extent that is read
// (all of it, or its first element), in the memory type.
struct Target_t
{
    char* out = nullptr;
    hid_t fileType = -1;
    hid_t memoryType = -1;
    size_t fileSize = 0;
    size_t memorySize = 0;
    bool convert = false;
    hsize_t window[H5S_MAX_RANK] = {0};
    // One element in the memory type, for chunks never written.
    QByteArray fill;
    QByteArray converted;
    QByteArray background;
};

// Calls `run(window element, chunk element, count)` for every run along the
// last dimension of the chunk at `offset` that lies inside the window.
template<typename Run>
void forEachRun(const ChunkLayout_t& layout, const hsize_t* window, const hsize_t* offset, Run run)
{
    const int rank = layout.rank;
    hsize_t box[H5S_MAX_RANK];
    for (int d = 0; d < rank; ++d) {
        if (offset[d] >= window[d])
            return;
        box[d] = std::min(layout.chunk[d], window[d] - offset[d]);
    }
    hsize_t index[H5S_MAX_RANK] = {0};
    for (;;) {
        qint64 outElement = 0;
        qint64 chunkElement = 0;
        for (int d = 0; d < rank; ++d) {
            outElement = outElement * qint64(window[d]) + qint64(offset[d] + index[d]);
            chunkElement = chunkElement * qint64(layout.chunk[d]) + qint64(index[d]);
        }
        run(outElement, chunkElement, qint64(box[rank - 1]));
        int d = rank - 2;
        for (; d >= 0; --d) {
            if (++index[d] < box[d])
                break;
            index[d] = 0;
        }
        if (d < 0)
            return;
    }
}

// Puts the part of an unpacked chunk that lies in the window in place,
// converted to the memory type as the library converts it.
bool place(const ChunkLayout_t& layout, Target_t& t, const hsize_t* offset, const QByteArray& chunk)
{
    const char* in = chunk.constData();
    if (!t.convert) {
        forEachRun(layout, t.window, offset, [&t, in](qint64 to, qint64 from, qint64 n) {
            std::memcpy(t.out + to * qint64(t.memorySize), in + from * qint64(t.fileSize), size_t(n) * t.fileSize);
        });
        return true;
    }
    qint64 count = 0;
    forEachRun(layout, t.window, offset, [&count](qint64, qint64, qint64 n) { count += n; });
    if (count == 0)
        return true;
    t.converted.resize(qsizetype(count * qint64(std::max(t.fileSize, t.memorySize))));
    // Members the stored type lacks read as zero.
    t.background.fill('\0', qsizetype(count * qint64(t.memorySize)));
    qint64 at = 0;
    forEachRun(layout, t.window, offset, [&t, &at, in](qint64, qint64 from, qint64 n) {
        std::memcpy(t.converted.data() + at * qint64(t.fileSize), in + from * qint64(t.fileSize),
                    size_t(n) * t.fileSize);
        at += n;
    });
    if (H5Tconvert(t.fileType, t.memoryType, size_t(count), t.converted.data(), t.background.data(), H5P_DEFAULT) < 0)
        return false;
    at = 0;
    forEachRun(layout, t.window, offset, [&t, &at](qint64 to, qint64, qint64 n) {
        std::memcpy(t.out + to * qint64(t.memorySize), t.converted.constData() + at * qint64(t.memorySize),
                    size_t(n) * t.memorySize);
        at += n;
    });
    return true;
}

// The window, every element the fill value.
void fillWindow(const ChunkLayout_t& layout, Target_t& t)
{
    qint64 elements = 1;
    for (int d = 0; d < layout.rank; ++d)
        elements *= qint64(t.window[d]);
    if (t.fill.count('\0') == t.fill.size()) {
        std::memset(t.out, 0, size_t(elements) * t.memorySize);
        return;
    }
    // Copies of what is filled already, doubling: a few large copies, not one per element.
    const qint64 total = elements * qint64(t.memorySize);
    std::memcpy(t.out, t.fill.constData(), t.memorySize);
    for (qint64 done = qint64(t.memorySize); done < total; done *= 2)
        std::memcpy(t.out + done, t.out, size_t(std::min(done, total - done)));
}

// What a chunk never written reads as: the dataset's fill value in the
// memory type, zeros by default. Where the library would leave memory as it
// was (no fill value is ever written), zeros too.
QByteArray fillElement(hid_t dataset, hid_t memoryType, size_t memorySize)
{
    QByteArray fill(qsizetype(memorySize), '\0');
    Handle dcpl(H5Dget_create_plist(dataset), H5Pclose);
    H5D_fill_value_t defined = H5D_FILL_VALUE_UNDEFINED;
    H5D_fill_time_t when = H5D_FILL_TIME_IFSET;
    if (dcpl.valid() && H5Pfill_value_defined(dcpl, &defined) >= 0 && defined == H5D_FILL_VALUE_USER_DEFINED
        && H5Pget_fill_time(dcpl, &when) >= 0 && when != H5D_FILL_TIME_NEVER
        && H5Pget_fill_value(dcpl, memoryType, fill.data()) < 0)
        fill.fill('\0');
    return fill;
}

// Turns the library's printing of errors off while chunks never written are
// looked up, each of which it reports as a failure.
class QuietErrors
{
public:
    QuietErrors()
    {
        H5Eget_auto2(H5E_DEFAULT, &m_function, &m_data);
        H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    }
    ~QuietErrors() { H5Eset_auto2(H5E_DEFAULT, m_function, m_data); }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;

private:
    H5E_auto2_t m_function = nullptr;
    void* m_data = nullptr;
};

// The bytes of the file a dataset lies in, read past the library for the walk
// of its chunk index: only files the library reads through plain system calls.
class FileBytes
{
public:
    bool open(hid_t dataset)
    {
        Handle file(H5Iget_file_id(dataset), H5Fclose);
        Handle access(file.valid() ? H5Fget_access_plist(file) : -1, H5Pclose);
        Handle creation(file.valid() ? H5Fget_create_plist(file) : -1, H5Pclose);
        if (!access.valid() || !creation.valid() || H5Pget_driver(access) != H5FD_SEC2)
            return false;
        void* handle = nullptr;
        size_t addressSize = 0;
        size_t lengthSize = 0;
        hsize_t userBlock = 0;
        if (H5Fget_vfd_handle(file, access, &handle) < 0 || !handle
            || H5Pget_sizes(creation, &addressSize, &lengthSize) < 0 || H5Pget_userblock(creation, &userBlock) < 0)
            return false;
        m_fd = *static_cast<int*>(handle);
        struct stat status
        {
        };
        if (addressSize < 2 || addressSize > 8 || lengthSize < 2 || lengthSize > 8 || ::fstat(m_fd, &status) != 0
            || userBlock > hsize_t(status.st_size))
            return false;
        m_addressSize = int(addressSize);
        m_lengthSize = int(lengthSize);
        m_base = qint64(userBlock);
        m_size = qint64(status.st_size);
        return true;
    }

    qint64 size() const { return m_size; }
    int addressSize() const { return m_addressSize; }
    int lengthSize() const { return m_lengthSize; }

    // `length` bytes at the file address, which must lie in the file.
    bool read(quint64 address, qint64 length, QByteArray& out) const
    {
        if (length < 0 || length > (qint64(16) << 20) || address > quint64(m_size - m_base)
            || qint64(address) + m_base > m_size - length)
            return false;
        out.resize(qsizetype(length));
        qint64 done = 0;
        while (done < length) {
            const ssize_t n
                = ::pread(m_fd, out.data() + done, size_t(length - done), off_t(m_base + qint64(address) + done));
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }
    // Up to `length` bytes, fewer where the file ends.
    bool readSome(quint64 address, qint64 length, QByteArray& out) const
    {
        if (address >= quint64(m_size - m_base))
            return false;
        return read(address, std::min<qint64>(length, m_size - m_base - qint64(address)), out);
    }

private:
    int m_fd = -1;
    int m_addressSize = 8;
    int m_lengthSize = 8;
    qint64 m_base = 0;
    qint64 m_size = 0;
};

// A little-endian number of `n` bytes, as the file stores them.
quint64 little(const char* p, int n)
{
    quint64 value = 0;
    for (int i = n - 1; i >= 0; --i)
        value = (value << 8) | quint64(uchar(p[i]));
    return value;
}

// The walk of a chunk index of a version 1 B-tree: the tree's root from the
// dataset's layout message, then its nodes in order. What it finds only names
// chunks: each is looked up through the library before it is read.
class BTreeWalk
{
public:
    enum class Result {
        // Every chunk named, each taken soundly.
        Done,
        // The tree does not read as such an index should: it names nothing for sure.
        Unreadable,
        // A chunk taken was not sound: `verdict` says how.
        Taken
    };

    BTreeWalk(hid_t dataset, const ChunkLayout_t& layout)
        : m_dataset(dataset)
        , m_layout(layout)
    { }

    // Calls take(offset) for each chunk in the order of the tree; there must
    // be `expected`, in strictly rising order.
    template<typename Take> Result walk(qint64 expected, Take take, Verdict& verdict)
    {
        // A tree misread here ends in a lookup the library fails, then the chunks are found otherwise.
        const QuietErrors quiet;
        quint64 root = 0;
        if (!m_file.open(m_dataset) || !rootAddress(root))
            return Result::Unreadable;
        const int dims = m_layout.rank + 1;
        const int a = m_file.addressSize();
        const qint64 keySize = 8 + 8 * qint64(dims);
        const qint64 prefix = 8 + 2 * qint64(a);
        struct Node_t
        {
            quint64 address;
            int level;
        };
        QList<Node_t> stack{{root, -1}};
        hsize_t previous[H5S_MAX_RANK + 1] = {0};
        bool first = true;
        qint64 found = 0;
        qint64 nodes = 0;
        QByteArray bytes;
        while (!stack.isEmpty()) {
            const Node_t node = stack.takeLast();
            // Each node names at least one chunk or node below it.
            if (++nodes > 2 * expected + 128)
                return Result::Unreadable;
            ++work.walkedNodes;
            if (!m_file.read(node.address, prefix, bytes) || std::memcmp(bytes.constData(), "TREE", 4) != 0
                || bytes.at(4) != 1)
                return Result::Unreadable;
            const int level = uchar(bytes.at(5));
            const qint64 entries = qint64(little(bytes.constData() + 6, 2));
            if (entries == 0 || level > 64 || (node.level >= 0 && level != node.level))
                return Result::Unreadable;
            if (!m_file.read(node.address, prefix + entries * (keySize + a) + keySize, bytes))
                return Result::Unreadable;
            const char* p = bytes.constData() + prefix;
            if (level > 0) {
                for (qint64 i = entries - 1; i >= 0; --i)
                    stack.append({little(p + i * (keySize + a) + keySize, a), level - 1});
                if (stack.size() > 2 * expected + 128)
                    return Result::Unreadable;
                continue;
            }
            for (qint64 i = 0; i < entries; ++i) {
                const char* key = p + i * (keySize + a);
                hsize_t offset[H5S_MAX_RANK + 1] = {0};
                for (int d = 0; d < dims; ++d)
                    offset[d] = hsize_t(little(key + 8 + 8 * d, 8));
                if (offset[dims - 1] != 0 || ++found > expected)
                    return Result::Unreadable;
                if (!first && !std::lexicographical_compare(previous, previous + dims, offset, offset + dims))
                    return Result::Unreadable;
                first = false;
                std::copy(offset, offset + dims, previous);
                hsize_t stored = 0;
                // The library's own lookup: a chunk it does not know was misread here.
                ++work.lookups;
                if (H5Dget_chunk_storage_size(m_dataset, offset, &stored) < 0)
                    return Result::Unreadable;
                verdict = take(offset, stored);
                if (verdict != Verdict::Sound)
                    return Result::Taken;
            }
        }
        return found == expected ? Result::Done : Result::Unreadable;
    }

private:
    // The tree's address from the dataset's layout message, which must say
    // what the library says of the chunks.
    bool rootAddress(quint64& root)
    {
        QByteArray message;
        if (!layoutMessage(message))
            return false;
        const int a = m_file.addressSize();
        const int dims = m_layout.rank + 1;
        const char* d = message.constData();
        qint64 at = 0;
        if (message.size() < 3)
            return false;
        const int version = uchar(d[0]);
        if (version == 3) {
            if (uchar(d[1]) != 2 || uchar(d[2]) != dims)
                return false;
            at = 3;
        } else if (version == 1 || version == 2) {
            if (message.size() < 8 || uchar(d[1]) != dims || uchar(d[2]) != 2)
                return false;
            at = 8;
        } else {
            return false;
        }
        if (message.size() < at + a + 4 * dims)
            return false;
        root = little(d + at, a);
        for (int i = 0; i < m_layout.rank; ++i)
            if (little(d + at + a + 4 * i, 4) != m_layout.chunk[i])
                return false;
        return true;
    }

    // The data of the dataset's layout message (type 8), from its object
    // header and the header's continuation blocks.
    bool layoutMessage(QByteArray& message)
    {
#if H5_VERSION_GE(1, 12, 0)
        Q_UNUSED(message);
        return false;
#else
        H5O_info_t info;
        if (H5Oget_info2(m_dataset, &info, H5O_INFO_BASIC) < 0)
            return false;
        QByteArray bytes;
        if (!m_file.readSome(info.addr, 64, bytes) || bytes.size() < 16)
            return false;
        struct Block_t
        {
            quint64 address;
            qint64 length;
        };
        QList<Block_t> blocks;
        bool v2 = false;
        int messageHeader = 8;
        if (std::memcmp(bytes.constData(), "OHDR", 4) == 0) {
            v2 = true;
            const uchar flags = uchar(bytes.at(5));
            if (bytes.at(4) != 2)
                return false;
            qint64 at = 6 + ((flags & 0x20) ? 16 : 0) + ((flags & 0x10) ? 4 : 0);
            const int sizeBytes = 1 << (flags & 3);
            if (at + sizeBytes > bytes.size())
                return false;
            const qint64 length = qint64(little(bytes.constData() + at, sizeBytes));
            messageHeader = (flags & 0x04) ? 6 : 4;
            blocks.append({info.addr + quint64(at + sizeBytes), length});
        } else {
            if (bytes.at(0) != 1)
                return false;
            blocks.append({info.addr + 16, qint64(little(bytes.constData() + 8, 4))});
        }
        const int a = m_file.addressSize();
        const int l = m_file.lengthSize();
        for (qsizetype b = 0; b < blocks.size() && b < 256; ++b) {
            // A continuation of the newer form starts with its signature.
            const bool signed2 = v2 && b > 0;
            if (!m_file.read(blocks.at(b).address, blocks.at(b).length, bytes))
                return false;
            qint64 at = 0;
            if (signed2) {
                if (bytes.size() < 8 || std::memcmp(bytes.constData(), "OCHK", 4) != 0)
                    return false;
                at = 4;
            }
            // The newer form ends each continuation with its checksum.
            const qint64 end = bytes.size() - (signed2 ? 4 : 0);
            while (at + messageHeader <= end) {
                const char* m = bytes.constData() + at;
                const int type = v2 ? uchar(m[0]) : int(little(m, 2));
                const qint64 size = qint64(little(m + (v2 ? 1 : 2), 2));
                const char* data = m + messageHeader;
                if (at + messageHeader + size > end)
                    return false;
                if (type == 8) {
                    message = QByteArray(data, qsizetype(size));
                    return true;
                }
                if (type == 0x10 && size >= a + l)
                    blocks.append({little(data, a), qint64(little(data + a, l))});
                at += messageHeader + size;
            }
        }
        return false;
#endif
    }

    hid_t m_dataset;
    const ChunkLayout_t& m_layout;
    FileBytes m_file;
};

class ChunkReader
{
public:
    ChunkReader(hid_t dataset, const ChunkLayout_t& layout, Target_t& target)
        : m_dataset(dataset)
        , m_layout(layout)
        , m_target(target)
    { }

    // Reads the one chunk at `offset`, `stored` bytes as stored.
    Verdict take(const hsize_t* offset, hsize_t stored)
    {
        for (int d = 0; d < m_layout.rank; ++d)
            if (offset[d] % m_layout.chunk[d] != 0)
                return Verdict::Damaged;
        bool partial = false;
        for (int d = 0; d < m_layout.rank; ++d)
            partial = partial || offset[d] + m_layout.chunk[d] > m_layout.extent[d];
        // A partial edge chunk of such a dataset is stored as it is, whatever its filter mask says.
        const bool asStored = m_layout.filters.isEmpty() || (m_layout.rawEdgeChunks && partial);
        if (asStored && qint64(stored) != m_layout.chunkBytes)
            return Verdict::Damaged;
        if (qint64(stored) > m_layout.storedLimit())
            return Verdict::PastChunk;
        m_raw.resize(qsizetype(stored));
        uint32_t mask = 0;
        if (H5Dread_chunk(m_dataset, H5P_DEFAULT, offset, &mask, m_raw.data()) < 0)
            return Verdict::Damaged;
        if (!asStored) {
            const qint64 unpacked = unpack(m_raw, mask, m_layout, m_scratch);
            if (unpacked == -1)
                return Verdict::PastChunk;
            // Fewer bytes than the chunk: the library would read past its buffer.
            if (unpacked != m_layout.chunkBytes)
                return Verdict::Damaged;
        }
        return place(m_layout, m_target, offset, m_raw) ? Verdict::Sound : Verdict::Damaged;
    }

    // Every chunk of the extent, at a cost that grows with the chunks stored
    // and the file's size, or Unbounded before the work starts. A B-tree of
    // the older form is walked here; otherwise the library lists the stored
    // chunks by number, which walks its index up to each one (about 11 ns a
    // step on 1.10.8, and for the arrays of the newer format a pass over the
    // whole extent each), or looks every chunk up (about 0.6 µs, stored or not).
    Verdict readAll(QString* detail)
    {
        Handle space(H5Dget_space(m_dataset), H5Sclose);
        H5D_chunk_index_t index = H5D_CHUNK_IDX_BTREE;
        if (!space.valid() || H5Dget_chunk_index_type(m_dataset, &index) < 0)
            return Verdict::Damaged;
        const Hdf5ChunkCheck::Path path = forcedPath;
        const bool chosen = path == Hdf5ChunkCheck::Path::Chosen;
        const qint64 chunks = m_layout.chunkCount;
        // Trees are walked in proportion to what they hold; the arrays of the
        // newer format visit every chunk of the extent even to count them.
        const bool tree = index == H5D_CHUNK_IDX_BTREE || index == H5D_CHUNK_IDX_BT2;
        const double limit = lookupLimit();
        if (chosen && !tree && double(chunks) > limit)
            return unbounded(detail);
        hsize_t written = 0;
        if (H5Dget_num_chunks(m_dataset, space, &written) < 0)
            return Verdict::Damaged;
        if (qint64(written) < chunks)
            fillWindow(m_layout, m_target);
        if (written == 0)
            return Verdict::Sound;
        if ((chosen || path == Hdf5ChunkCheck::Path::Walk) && index == H5D_CHUNK_IDX_BTREE) {
            Verdict verdict = Verdict::Sound;
            const BTreeWalk::Result result
                = BTreeWalk(m_dataset, m_layout)
                      .walk(
                          qint64(written),
                          [this](const hsize_t* offset, hsize_t stored) { return take(offset, stored); }, verdict);
            if (result == BTreeWalk::Result::Done)
                return Verdict::Sound;
            if (result == BTreeWalk::Result::Taken)
                return verdict;
            // What the walk placed is placed again below, the rest as the fill value.
            if (!chosen)
                return Verdict::Damaged;
        }
        // In lookups: the listing's steps, counted high.
        const double listing = tree && qint64(written) <= chunks ? double(written) * double(written) / 16.0 : HUGE_VAL;
        const bool list = chosen ? listing <= double(chunks) : path == Hdf5ChunkCheck::Path::Listing;
        if (chosen && std::min(listing, double(chunks)) > limit)
            return unbounded(detail);
        hsize_t offset[H5S_MAX_RANK] = {0};
        if (list) {
            for (hsize_t i = 0; i < written; ++i) {
                unsigned mask = 0;
                haddr_t address = HADDR_UNDEF;
                hsize_t stored = 0;
                work.listingSteps += qint64(i) + 1;
                if (H5Dget_chunk_info(m_dataset, space, i, offset, &mask, &address, &stored) < 0
                    || address == HADDR_UNDEF)
                    return Verdict::Damaged;
                const Verdict verdict = take(offset, stored);
                if (verdict != Verdict::Sound)
                    return verdict;
            }
            return Verdict::Sound;
        }
        // The lookup of one chunk costs the same whatever the number of chunks.
        hsize_t found = 0;
        const QuietErrors quiet;
        for (qint64 cell = 0; cell < chunks; ++cell) {
            if (cell > 0) {
                // The next chunk, the last dimension fastest.
                for (int d = m_layout.rank - 1; d >= 0; --d) {
                    offset[d] += m_layout.chunk[d];
                    if (offset[d] < m_layout.extent[d])
                        break;
                    offset[d] = 0;
                }
            }
            hsize_t stored = 0;
            ++work.lookups;
            // Fails for a chunk never written, which reads as the fill value.
            if (H5Dget_chunk_storage_size(m_dataset, offset, &stored) < 0)
                continue;
            ++found;
            const Verdict verdict = take(offset, stored);
            if (verdict != Verdict::Sound)
                return verdict;
        }
        // An index whose lookups fail where its walk finds chunks is damaged.
        return found == written ? Verdict::Sound : Verdict::Damaged;
    }

    // The chunk holding the first element: one walk of the index, which tells
    // a chunk never written from a damaged index.
    Verdict readFirst()
    {
        const hsize_t offset[H5S_MAX_RANK] = {0};
        unsigned mask = 0;
        haddr_t address = HADDR_UNDEF;
        hsize_t stored = 0;
        if (H5Dget_chunk_info_by_coord(m_dataset, offset, &mask, &address, &stored) < 0)
            return Verdict::Damaged;
        if (address == HADDR_UNDEF) {
            fillWindow(m_layout, m_target);
            return Verdict::Sound;
        }
        return take(offset, stored);
    }

private:
    // The most lookups (or their worth of listing) a read may make: about
    // 2.5 s, more for a file large enough to hold that many chunks written
    // (16 bytes of it a chunk; each takes 8 of an index at least, besides its
    // data). The arrays of the newer format take 8 bytes a chunk of the
    // extent, written or not: a file of 800 MB held 41 000 of 100 million.
    double lookupLimit() const { return 4e6 + double(Hdf5Access::fileBytes(m_dataset)) / 16.0; }

    Verdict unbounded(QString* detail) const
    {
        if (detail)
            *detail = QString::number(m_layout.chunkCount);
        return Verdict::Unbounded;
    }

    hid_t m_dataset;
    const ChunkLayout_t& m_layout;
    Target_t& m_target;
    QByteArray m_raw;
    QByteArray m_scratch;
};

QString unknownFilter(const ChunkLayout_t& layout)
{
    for (const Filter_t& f : std::as_const(layout.filters))
        if (f.id != H5Z_FILTER_DEFLATE && f.id != H5Z_FILTER_SHUFFLE && f.id != H5Z_FILTER_FLETCHER32)
            return f.name.isEmpty() ? QString::number(f.id) : f.name;
    return QString();
}

qint64 saturatedSum(qint64 a, qint64 b)
{
    return a > most - b ? most : a + b;
}

} // namespace

qint64 Hdf5ChunkCheck::readOverhead(hid_t dataset, hid_t memoryType)
{
    Handle type(H5Dget_type(dataset), H5Tclose);
    const size_t memorySize = H5Tget_size(memoryType);
    const size_t fileSize = type.valid() ? H5Tget_size(type) : 0;
    const bool convert = !type.valid() || H5Tequal(type, memoryType) <= 0;
    ChunkLayout_t layout;
    if (!chunkedLayout(dataset, layout)) {
        // The library converts through its transfer buffer and a background
        // buffer as large (1 MiB each by default; 64 MB of records converted
        // took 2 MiB besides, on 1.10.8); same types are read in place.
        return convert ? 2 * qint64(H5Pget_buffer(H5P_DATASET_XFER_DEFAULT, nullptr, nullptr)) : 0;
    }
    if (layout.chunkBytes == most || layout.chunkCount == most)
        return most;
    // One chunk at a time: as stored and, unpacked, in two buffers that take
    // turns. The library's own read would keep about 4 KiB a chunk besides
    // (measured on 1.10.8: 300 000 one-record chunks took 1.15 GB, 100 000
    // deflated ones 397 MB), which is why it never reads chunked data; the
    // index nodes the walk brings in stay within the library's metadata cache
    // (1 MB over 1.4 million chunks).
    qint64 bytes = layout.storedLimit();
    if (!layout.filters.isEmpty())
        bytes = saturatedSum(bytes, saturatedProduct(layout.chunkBytes + 1, 2));
    if (convert) {
        const qint64 elements = layout.chunkElements(fileSize);
        bytes = saturatedSum(bytes, saturatedProduct(elements, qint64(std::max(fileSize, memorySize) + memorySize)));
    }
    return bytes;
}

qint64 Hdf5ChunkCheck::unpackedBytes(hid_t dataset)
{
    ChunkLayout_t layout;
    if (!chunkedLayout(dataset, layout) || layout.filters.isEmpty())
        return 0;
    return saturatedProduct(layout.chunkCount, layout.chunkBytes);
}

bool Hdf5ChunkCheck::converts(hid_t dataset, hid_t memoryType, QString* why)
{
    Handle type(H5Dget_type(dataset), H5Tclose);
    if (!type.valid())
        return true;
    if (H5Tequal(type, memoryType) > 0)
        return true;
    H5T_cdata_t* data = nullptr;
    const QuietErrors quiet;
    if (H5Tfind(type, memoryType, &data))
        return true;
    if (why) {
        *why = Hdf5Access::errorStackText();
        if (why->isEmpty())
            *why = QStringLiteral("no conversion");
    }
    H5Eclear2(H5E_DEFAULT);
    return false;
}

void Hdf5ChunkCheck::forcePath(Path path)
{
    forcedPath = path;
}

Hdf5ChunkCheck::Work_t Hdf5ChunkCheck::work()
{
    return ::work;
}

void Hdf5ChunkCheck::resetWork()
{
    ::work = Work_t();
}

Hdf5ChunkCheck::Verdict Hdf5ChunkCheck::read(hid_t dataset, hid_t memoryType, void* buffer, bool& done, QString* detail,
                                             bool firstElementOnly)
{
    done = false;
    ChunkLayout_t layout;
    if (!chunkedLayout(dataset, layout))
        return Verdict::Sound;
    const QString unknown = unknownFilter(layout);
    if (!unknown.isEmpty()) {
        if (detail)
            *detail = unknown;
        return Verdict::UnknownFilter;
    }
    // The caller charged readOverhead first, which a damaged layout never passes.
    if (layout.chunkBytes == most || layout.chunkCount == most
        || layout.chunkBytes > qint64(std::numeric_limits<uInt>::max()))
        return Verdict::Damaged;
    Handle type(H5Dget_type(dataset), H5Tclose);
    Target_t target;
    target.out = static_cast<char*>(buffer);
    target.fileType = type;
    target.memoryType = memoryType;
    target.fileSize = type.valid() ? H5Tget_size(type) : 0;
    target.memorySize = H5Tget_size(memoryType);
    target.convert = H5Tequal(type, memoryType) <= 0;
    if (target.fileSize == 0 || target.memorySize == 0 || layout.chunkBytes % qint64(target.fileSize) != 0)
        return Verdict::Damaged;
    for (int d = 0; d < layout.rank; ++d) {
        target.window[d] = firstElementOnly ? std::min<hsize_t>(layout.extent[d], 1) : layout.extent[d];
        if (target.window[d] == 0) {
            done = true;
            return Verdict::Sound;
        }
    }
    // Nothing is placed, not even the fill value, before the library says it converts.
    if (target.convert && !converts(dataset, memoryType, detail))
        return Verdict::Unconvertible;
    target.fill = fillElement(dataset, memoryType, target.memorySize);
    ChunkReader reader(dataset, layout, target);
    const Verdict verdict = firstElementOnly ? reader.readFirst() : reader.readAll(detail);
    done = verdict == Verdict::Sound;
    return verdict;
}
