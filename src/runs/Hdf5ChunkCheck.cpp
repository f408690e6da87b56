#include "runs/Hdf5ChunkCheck.h"

#include "runs/Hdf5Access.h"
#include "runs/Hdf5ChunkIndexWalk.h"
#include "runs/Hdf5ChunkTestHooks.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

using Handle = Hdf5Access::Handle;

constexpr qint64 most = std::numeric_limits<qint64>::max();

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

QString checkTr(const char* text)
{
    return QCoreApplication::translate("Hdf5ChunkCheck", text);
}

class ChunkReader
{
public:
    ChunkReader(hid_t dataset, const ChunkLayout_t& layout, Target_t& target)
        : m_dataset(dataset)
        , m_layout(layout)
        , m_target(target)
        , m_walk(dataset, layout.rank, layout.chunk)
    { }

    // Reads the one chunk at `offset`, which its index entry says is
    // `stored` bytes as stored: those must be what the library finds, and
    // for a chunk stored as it is the chunk's bytes, before a buffer of them
    // is read into. The library reads the entry's bytes whatever the chunk is.
    Verdict take(const hsize_t* offset, hsize_t stored, QString* detail)
    {
        for (int d = 0; d < m_layout.rank; ++d)
            if (offset[d] % m_layout.chunk[d] != 0)
                return damagedIndex(detail,
                                    checkTr("its chunk index names a chunk at %1, where none starts")
                                        .arg(Hdf5ChunkIndexWalk::position(offset, m_layout.rank)));
        bool partial = false;
        for (int d = 0; d < m_layout.rank; ++d)
            partial = partial || offset[d] + m_layout.chunk[d] > m_layout.extent[d];
        // A partial edge chunk of such a dataset is stored as it is, whatever its filter mask says.
        const bool asStored = m_layout.filters.isEmpty() || (m_layout.rawEdgeChunks && partial);
        // Words only for a refusal: this runs for every chunk.
        const auto at = [this, offset] { return Hdf5ChunkIndexWalk::position(offset, m_layout.rank); };
        hsize_t found = 0;
        if (H5Dget_chunk_storage_size(m_dataset, offset, &found) < 0)
            return damagedIndex(detail,
                                checkTr("the library finds no chunk at %1, where its chunk index names one").arg(at()));
        if (found != stored)
            return damagedIndex(
                detail,
                checkTr("its chunk index says the chunk at %1 is stored in %2 bytes, the library says %3")
                    .arg(at())
                    .arg(stored)
                    .arg(found));
        if (stored == 0 || (asStored && qint64(stored) != m_layout.chunkBytes))
            return damagedIndex(detail,
                                checkTr("its chunk index says the chunk at %1 is stored in %2 bytes, where a chunk "
                                        "of it holds %3")
                                    .arg(at())
                                    .arg(stored)
                                    .arg(m_layout.chunkBytes));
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
    // and what the file holds, or Unbounded before the work starts. A B-tree
    // of the older form is walked here, and checked whole before the library
    // walks it; otherwise the library lists the stored chunks by number,
    // which walks its index up to each one (about 11 ns a step on 1.10.8, and
    // for the arrays of the newer format a pass over the whole extent each),
    // or looks every chunk up (about 0.6 µs, stored or not).
    Verdict readAll(QString* detail)
    {
        Handle space(H5Dget_space(m_dataset), H5Sclose);
        H5D_chunk_index_t index = H5D_CHUNK_IDX_BTREE;
        if (!space.valid() || H5Dget_chunk_index_type(m_dataset, &index) < 0)
            return Verdict::Damaged;
        using Path = Hdf5ChunkTestHooks::Path;
        const Path path = Hdf5ChunkTestHooks::path();
        const bool chosen = path == Path::Chosen;
        const qint64 chunks = m_layout.chunkCount;
        // Trees are walked in proportion to what they hold; the arrays of the
        // newer format visit every chunk of the extent even to count them.
        const bool tree = index == H5D_CHUNK_IDX_BTREE || index == H5D_CHUNK_IDX_BT2;
        const double limit = lookupLimit();
        if (chosen && !tree && double(chunks) > limit)
            return unbounded(detail);
        const bool older = index == H5D_CHUNK_IDX_BTREE;
        const bool walked = older && (chosen || path == Path::Walk);
        // Misses of lookups are told as failures, which are answered here.
        const QuietErrors quiet;
        if (older) {
            Hdf5ChunkTestHooks::Work_t& work = Hdf5ChunkTestHooks::counters();
            const Verdict verdict = vouch(detail, walked ? &work.walkedNodes : &work.checkedNodes);
            if (verdict != Verdict::Sound)
                return verdict;
        }
        hsize_t written = 0;
        if (H5Dget_num_chunks(m_dataset, space, &written) < 0)
            return Verdict::Damaged;
        if (older && qint64(written) != m_walk.chunkCount())
            return damagedIndex(detail,
                                checkTr("its chunk index names %1 chunks, the library counts %2")
                                    .arg(m_walk.chunkCount())
                                    .arg(written));
        if (qint64(written) < chunks)
            fillWindow(m_layout, m_target);
        if (written == 0)
            return Verdict::Sound;
        if (walked) {
            Verdict verdict = Verdict::Sound;
            const bool all
                = m_walk.forEachChunk([this, &verdict, detail](const hsize_t* offset, quint32 stored, quint32) {
                      ++Hdf5ChunkTestHooks::counters().lookups;
                      verdict = take(offset, stored, detail);
                      return verdict == Verdict::Sound;
                  });
            if (!all && verdict == Verdict::Sound)
                return damagedIndex(detail, m_walk.why());
            return verdict;
        }
        // In lookups: the listing's steps, counted high.
        const double listing = tree && qint64(written) <= chunks ? double(written) * double(written) / 16.0 : HUGE_VAL;
        const bool list = chosen ? listing <= double(chunks) : path == Path::Listing;
        if (chosen && std::min(listing, double(chunks)) > limit)
            return unbounded(detail);
        hsize_t offset[H5S_MAX_RANK] = {0};
        if (list) {
            for (hsize_t i = 0; i < written; ++i) {
                unsigned mask = 0;
                haddr_t address = HADDR_UNDEF;
                hsize_t stored = 0;
                Hdf5ChunkTestHooks::counters().listingSteps += qint64(i) + 1;
                if (H5Dget_chunk_info(m_dataset, space, i, offset, &mask, &address, &stored) < 0
                    || address == HADDR_UNDEF)
                    return Verdict::Damaged;
                const Verdict verdict = take(offset, stored, detail);
                if (verdict != Verdict::Sound)
                    return verdict;
            }
            return Verdict::Sound;
        }
        // The lookup of one chunk costs the same whatever the number of chunks.
        hsize_t found = 0;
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
            unsigned mask = 0;
            haddr_t address = HADDR_UNDEF;
            hsize_t stored = 0;
            ++Hdf5ChunkTestHooks::counters().lookups;
            // A chunk never written has no address; it reads as the fill value.
            if (H5Dget_chunk_info_by_coord(m_dataset, offset, &mask, &address, &stored) < 0)
                return Verdict::Damaged;
            if (address == HADDR_UNDEF)
                continue;
            ++found;
            const Verdict verdict = take(offset, stored, detail);
            if (verdict != Verdict::Sound)
                return verdict;
        }
        // An index whose lookups fail where its walk finds chunks is damaged.
        return found == written ? Verdict::Sound : Verdict::Damaged;
    }

    // The chunk holding the first element: one lookup of the index, which
    // tells a chunk never written from a damaged index. An older-format tree
    // is checked whole first, and its first entry says the chunk's size.
    Verdict readFirst(QString* detail)
    {
        const QuietErrors quiet;
        H5D_chunk_index_t index = H5D_CHUNK_IDX_BTREE;
        if (H5Dget_chunk_index_type(m_dataset, &index) < 0)
            return Verdict::Damaged;
        const bool older = index == H5D_CHUNK_IDX_BTREE;
        if (older) {
            const Verdict verdict = vouch(detail, &Hdf5ChunkTestHooks::counters().checkedNodes);
            if (verdict != Verdict::Sound)
                return verdict;
        }
        const hsize_t offset[H5S_MAX_RANK] = {0};
        unsigned mask = 0;
        haddr_t address = HADDR_UNDEF;
        hsize_t stored = 0;
        if (H5Dget_chunk_info_by_coord(m_dataset, offset, &mask, &address, &stored) < 0)
            return Verdict::Damaged;
        if (older) {
            // The tree's first chunk, where the library finds one at the start.
            bool first = false;
            hsize_t keyed = 0;
            m_walk.forEachChunk([this, &first, &keyed](const hsize_t* at, quint32 size, quint32) {
                first = std::all_of(at, at + m_layout.rank, [](hsize_t v) { return v == 0; });
                keyed = size;
                return false;
            });
            if (first != (address != HADDR_UNDEF) || (first && keyed != stored))
                return damagedIndex(detail,
                                    checkTr("its chunk index and the library disagree on the chunk at %1")
                                        .arg(Hdf5ChunkIndexWalk::position(offset, m_layout.rank)));
        }
        if (address == HADDR_UNDEF) {
            fillWindow(m_layout, m_target);
            return Verdict::Sound;
        }
        return take(offset, stored, detail);
    }

private:
    // The older tree read whole and checked before the library walks it.
    Verdict vouch(QString* detail, qint64* nodes)
    {
        const Hdf5ChunkIndexWalk::Result result = m_walk.vouch(nodes);
        if (result == Hdf5ChunkIndexWalk::Result::Vouched)
            return Verdict::Sound;
        if (detail)
            *detail = m_walk.why();
        return result == Hdf5ChunkIndexWalk::Result::Damaged ? Verdict::DamagedIndex : Verdict::UncheckedIndex;
    }

    static Verdict damagedIndex(QString* detail, const QString& why)
    {
        if (detail)
            *detail = why;
        return Verdict::DamagedIndex;
    }

    // The most lookups (or their worth of listing) a read may make: about
    // 2.5 s, more for a file holding enough to store that many chunks
    // written (16 bytes of it a chunk; each takes 8 of an index at least,
    // besides its data). What it holds, not its length: a hole after its end
    // holds nothing the library reads. The arrays of the newer format take 8
    // bytes a chunk of the extent, written or not: a file of 800 MB held
    // 41 000 of 100 million.
    double lookupLimit() const { return 4e6 + double(Hdf5Access::fileBytesHeld(m_dataset)) / 16.0; }

    Verdict unbounded(QString* detail) const
    {
        if (detail)
            *detail = QString::number(m_layout.chunkCount);
        return Verdict::Unbounded;
    }

    hid_t m_dataset;
    const ChunkLayout_t& m_layout;
    Target_t& m_target;
    Hdf5ChunkIndexWalk m_walk;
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
    const Verdict verdict = firstElementOnly ? reader.readFirst(detail) : reader.readAll(detail);
    done = verdict == Verdict::Sound;
    return verdict;
}

Hdf5ChunkCheck::Verdict Hdf5ChunkCheck::checkIndex(hid_t object, QString* detail)
{
    if (H5Iget_type(object) != H5I_DATASET)
        return Verdict::Sound;
    ChunkLayout_t layout;
    H5D_chunk_index_t index = H5D_CHUNK_IDX_BTREE;
    if (!chunkedLayout(object, layout) || H5Dget_chunk_index_type(object, &index) < 0 || index != H5D_CHUNK_IDX_BTREE)
        return Verdict::Sound;
    if (layout.chunkBytes == most || layout.chunkCount == most) {
        if (detail)
            *detail = checkTr("its chunks have no shape");
        return Verdict::DamagedIndex;
    }
    Hdf5ChunkIndexWalk walk(object, layout.rank, layout.chunk);
    const Hdf5ChunkIndexWalk::Result result = walk.vouch(&Hdf5ChunkTestHooks::counters().checkedNodes);
    if (result == Hdf5ChunkIndexWalk::Result::Vouched)
        return Verdict::Sound;
    if (detail)
        *detail = walk.why();
    return result == Hdf5ChunkIndexWalk::Result::Damaged ? Verdict::DamagedIndex : Verdict::UncheckedIndex;
}
