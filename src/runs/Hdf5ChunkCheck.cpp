#include "runs/Hdf5ChunkCheck.h"

#include "runs/Hdf5Access.h"

#include <QByteArray>
#include <QList>

#include <zlib.h>

#include <algorithm>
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

// The chunked layout of a filtered dataset; false when it is not one.
struct ChunkLayout_t
{
    int rank = 0;
    hsize_t chunk[H5S_MAX_RANK] = {0};
    hsize_t extent[H5S_MAX_RANK] = {0};
    qint64 chunkBytes = 0;
    qint64 chunkCount = 0;
    QList<Filter_t> filters;
};

bool filteredLayout(hid_t dataset, ChunkLayout_t& layout)
{
    Handle dcpl(H5Dget_create_plist(dataset), H5Pclose);
    if (!dcpl.valid() || H5Pget_layout(dcpl) != H5D_CHUNKED)
        return false;
    const int filters = H5Pget_nfilters(dcpl);
    if (filters <= 0)
        return false;
    Handle type(H5Dget_type(dataset), H5Tclose);
    Handle space(H5Dget_space(dataset), H5Sclose);
    layout.rank = H5Pget_chunk(dcpl, H5S_MAX_RANK, layout.chunk);
    const int extentRank = space.valid() ? H5Sget_simple_extent_ndims(space) : -1;
    if (!type.valid() || layout.rank <= 0 || layout.rank != extentRank
        || H5Sget_simple_extent_dims(space, layout.extent, nullptr) != extentRank) {
        layout.chunkBytes = most;
        layout.chunkCount = most;
        return true;
    }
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

void unshuffle(QByteArray& data, unsigned elementSize)
{
    if (elementSize <= 1 || data.size() < qsizetype(elementSize))
        return;
    const qsizetype n = data.size() / qsizetype(elementSize);
    QByteArray out(data.size(), Qt::Uninitialized);
    for (qsizetype b = 0; b < qsizetype(elementSize); ++b)
        for (qsizetype j = 0; j < n; ++j)
            out[j * elementSize + b] = data.at(b * n + j);
    // Bytes past the last whole element are stored as they are.
    std::copy(data.cbegin() + n * elementSize, data.cend(), out.begin() + n * elementSize);
    data = out;
}

// Undoes the filters of one stored chunk, last first, as the library does;
// the bytes of the unpacked chunk, or a verdict's code (-1 past the chunk, -2
// damaged). `keep`: `data` becomes the unpacked chunk, else it is only measured.
qint64 unpackedBytes(QByteArray& data, unsigned skipped, const ChunkLayout_t& layout, bool keep)
{
    // A checksum adds 4 bytes to what the filters before it give.
    const qint64 limit = layout.chunkBytes + 4 * layout.filters.size();
    qint64 size = data.size();
    bool haveBytes = true;
    for (qsizetype i = layout.filters.size() - 1; i >= 0; --i) {
        if (skipped & (1u << i))
            continue;
        const Filter_t& filter = layout.filters.at(i);
        if (filter.id == H5Z_FILTER_FLETCHER32) {
            if (size < 4)
                return -2;
            size -= 4;
            if (haveBytes)
                data.chop(4);
        } else if (filter.id == H5Z_FILTER_SHUFFLE) {
            if (haveBytes)
                unshuffle(data, filter.elementSize);
        } else if (filter.id == H5Z_FILTER_DEFLATE) {
            if (!haveBytes)
                return -2;
            // Only a further inflate, or the caller, needs the bytes themselves.
            bool needed = keep;
            for (qsizetype j = i - 1; j >= 0 && !needed; --j)
                needed = !(skipped & (1u << j)) && layout.filters.at(j).id == H5Z_FILTER_DEFLATE;
            QByteArray unpacked;
            size = inflateBounded(data, limit, needed ? &unpacked : nullptr);
            if (size < 0)
                return size;
            data = unpacked;
            haveBytes = needed;
        }
    }
    return size;
}

using Verdict = Hdf5ChunkCheck::Verdict;
using ChunkRows = std::function<void(hsize_t row, const QByteArray& chunk)>;

// Unpacks every stored chunk within its size, handing each to `rows` (when
// set) with the first row it holds; a chunk never written comes empty.
Verdict unpackChunks(hid_t dataset, const ChunkLayout_t& layout, QString* filter, const ChunkRows& rows)
{
    for (const Filter_t& f : std::as_const(layout.filters)) {
        if (f.id != H5Z_FILTER_DEFLATE && f.id != H5Z_FILTER_SHUFFLE && f.id != H5Z_FILTER_FLETCHER32) {
            if (filter)
                *filter = f.name.isEmpty() ? QString::number(f.id) : f.name;
            return Verdict::UnknownFilter;
        }
    }
    // The caller charged readOverhead first, which a damaged layout never passes.
    if (layout.chunkBytes == most || layout.chunkCount == most
        || layout.chunkBytes > qint64(std::numeric_limits<uInt>::max()))
        return Verdict::Damaged;
    // More than any deflate writer makes of a chunk (stored blocks, or fixed
    // codes of 9 bits a byte), with the checksums; past it the chunk is not
    // even read. The bounded inflate below is what holds a stream to its chunk.
    const qint64 storedLimit = layout.chunkBytes + layout.chunkBytes / 4 + 64 * 1024 + 4 * layout.filters.size();
    hsize_t offset[H5S_MAX_RANK] = {0};
    for (qint64 cell = 0; cell < layout.chunkCount; ++cell) {
        if (cell > 0) {
            // The next chunk, the last dimension fastest.
            for (int d = layout.rank - 1; d >= 0; --d) {
                offset[d] += layout.chunk[d];
                if (offset[d] < layout.extent[d])
                    break;
                offset[d] = 0;
            }
        }
        unsigned skipped = 0;
        haddr_t address = HADDR_UNDEF;
        hsize_t stored = 0;
        if (H5Dget_chunk_info_by_coord(dataset, offset, &skipped, &address, &stored) < 0)
            return Verdict::Damaged;
        if (address == HADDR_UNDEF) {
            // Never written: read as the fill value.
            if (rows)
                rows(offset[0], QByteArray());
            continue;
        }
        if (qint64(stored) > storedLimit)
            return Verdict::PastChunk;
        QByteArray raw(qsizetype(stored), Qt::Uninitialized);
        uint32_t mask = 0;
        if (H5Dread_chunk(dataset, H5P_DEFAULT, offset, &mask, raw.data()) < 0)
            return Verdict::Damaged;
        const qint64 unpacked = unpackedBytes(raw, mask, layout, rows != nullptr);
        if (unpacked == -1)
            return Verdict::PastChunk;
        // Fewer bytes than the chunk the library would read past its buffer.
        if (unpacked != layout.chunkBytes)
            return Verdict::Damaged;
        if (rows)
            rows(offset[0], raw);
    }
    return Verdict::Sound;
}

} // namespace

qint64 Hdf5ChunkCheck::readOverhead(hid_t dataset)
{
    ChunkLayout_t layout;
    if (!filteredLayout(dataset, layout))
        return 0;
    const qint64 chunks = saturatedProduct(layout.chunkCount, PerChunkBytes);
    const qint64 buffers = saturatedProduct(layout.chunkBytes, 3);
    return chunks > most - buffers ? most : chunks + buffers;
}

qint64 Hdf5ChunkCheck::unpackedBytes(hid_t dataset)
{
    ChunkLayout_t layout;
    if (!filteredLayout(dataset, layout))
        return 0;
    return saturatedProduct(layout.chunkCount, layout.chunkBytes);
}

Hdf5ChunkCheck::Verdict Hdf5ChunkCheck::check(hid_t dataset, QString* filter, bool firstChunkOnly)
{
    ChunkLayout_t layout;
    if (!filteredLayout(dataset, layout))
        return Verdict::Sound;
    if (firstChunkOnly)
        layout.chunkCount = std::min<qint64>(layout.chunkCount, 1);
    return unpackChunks(dataset, layout, filter, {});
}

Hdf5ChunkCheck::Verdict Hdf5ChunkCheck::readWhole(hid_t dataset, hid_t memoryType, void* buffer, bool& done,
                                                  QString* filter)
{
    done = false;
    ChunkLayout_t layout;
    if (!filteredLayout(dataset, layout))
        return Verdict::Sound;
    // Read here only what comes out as stored: chunks of whole rows, no
    // conversion, no checksum (the library verifies those).
    Handle type(H5Dget_type(dataset), H5Tclose);
    bool wholeRows = layout.rank > 0 && layout.chunkBytes != most && type.valid() && H5Tequal(type, memoryType) > 0;
    for (int d = 1; d < layout.rank && wholeRows; ++d)
        wholeRows = layout.chunk[d] == layout.extent[d];
    for (const Filter_t& f : std::as_const(layout.filters))
        wholeRows = wholeRows && f.id != H5Z_FILTER_FLETCHER32;
    if (!wholeRows)
        return unpackChunks(dataset, layout, filter, {});
    const qint64 rowBytes = layout.chunkBytes / qint64(layout.chunk[0]);
    const qint64 extentRows = qint64(layout.extent[0]);
    char* out = static_cast<char*>(buffer);
    // Chunks never written read as the fill value.
    QByteArray fill(qsizetype(H5Tget_size(type)), '\0');
    {
        Handle dcpl(H5Dget_create_plist(dataset), H5Pclose);
        H5D_fill_value_t defined = H5D_FILL_VALUE_UNDEFINED;
        if (dcpl.valid() && H5Pfill_value_defined(dcpl, &defined) >= 0 && defined == H5D_FILL_VALUE_USER_DEFINED
            && H5Pget_fill_value(dcpl, type, fill.data()) < 0)
            fill.fill('\0');
    }
    const qint64 chunkRows = qint64(layout.chunk[0]);
    const auto take = [out, rowBytes, extentRows, chunkRows, &fill](hsize_t row, const QByteArray& chunk) {
        const qint64 rows = std::min<qint64>(chunkRows, extentRows - qint64(row));
        char* to = out + qint64(row) * rowBytes;
        if (!chunk.isEmpty()) {
            std::copy(chunk.cbegin(), chunk.cbegin() + rows * rowBytes, to);
            return;
        }
        for (qint64 i = 0; i < rows * rowBytes / fill.size(); ++i)
            std::copy(fill.cbegin(), fill.cend(), to + i * fill.size());
    };
    const Verdict verdict = unpackChunks(dataset, layout, filter, take);
    done = verdict == Verdict::Sound;
    return verdict;
}
