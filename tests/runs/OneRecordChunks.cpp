/*
 * Writes HDF5 frame datasets in which each chunk holds a single record, and leaves chosen chunks
 * unwritten. write() makes a minimal run and hands its "channel" frames to writeKind(), which
 * takes the bytes from a callback, spreads them by rowOf() and stores the chunks directly. A
 * failed step stops further writing, but the open handles are still closed.
 */
#include "OneRecordChunks.h"

#include "RunFileFixture.h"

#include <QByteArray>

#include <cstring>

#include <zlib.h>

namespace OneRecordChunks {

channelFrame_t record(qint64 i)
{
    // Value and status are never both zero, so a written record differs from the zeros of an
    // unwritten one; record 0 is 1.0, 1, 0.
    return channelFrame_t{double(i) * 0.5 + 1.0, quint16(i % 7 + 1), quint32(i * 2)};
}

qint64 rowOf(qint64 k, qint64 chunks, qint64 written)
{
    // The division drops the remainder: 3 of 1000 chunks lie at 0, 333 and 666. It needs 0 <
    // written <= chunks.
    return k * (chunks / written);
}

bool writeKind(RunFileFixture& fx, const char* kind, qint64 chunks, qint64 written, bool deflate,
               const std::function<void(qint64 k, char* record)>& fill, const QByteArray& fillValue)
{
    const hid_t type = RunFileFixture::frameType(kind);
    const size_t recordSize = RunFileFixture::frameRecordSize(kind);
    const hsize_t dims[1] = {hsize_t(chunks)};
    const hsize_t unlimited[1] = {H5S_UNLIMITED};
    const hsize_t one[1] = {1};
    const hid_t space = H5Screate_simple(1, dims, unlimited);
    const hid_t dcpl = H5Pcreate(H5P_DATASET_CREATE);
    H5Pset_chunk(dcpl, 1, one);
    if (deflate)
        H5Pset_deflate(dcpl, 6);
    // A fill value of any other size than one record is not set, and HDF5's default of zeros
    // applies.
    if (type >= 0 && fillValue.size() == qsizetype(recordSize))
        H5Pset_fill_value(dcpl, type, fillValue.constData());
    const hid_t ds
        = type >= 0 ? H5Dcreate2(fx.group("/frames"), kind, type, space, H5P_DEFAULT, dcpl, H5P_DEFAULT) : -1;
    bool ok = ds >= 0;
    // Each chunk as stored, deflated here when asked: through the library's
    // own write, which keeps about 4 KiB a chunk of one write, 1.4 million
    // chunks took 15 s.
    QByteArray bytes(qsizetype(recordSize), '\0');
    QByteArray packed(qsizetype(compressBound(uLong(recordSize))), '\0');
    for (qint64 k = 0; k < written && ok; ++k) {
        fill(k, bytes.data());
        // Reset for each record, as compress2() takes the room available here and leaves the
        // packed size.
        uLongf size = uLongf(packed.size());
        const char* stored = bytes.constData();
        if (deflate) {
            ok = compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
                           reinterpret_cast<const Bytef*>(bytes.constData()), uLong(recordSize), 6)
                == Z_OK;
            stored = packed.constData();
        } else {
            size = uLongf(recordSize);
        }
        const hsize_t offset[1] = {hsize_t(rowOf(k, chunks, written))};
        // Bypasses the filters, so the bytes must already be in the form the dataset declares; the
        // mask 0 says no filter was skipped. With one record a chunk, the row is also the chunk's
        // offset.
        ok = ok && H5Dwrite_chunk(ds, H5P_DEFAULT, 0, offset, size_t(size), stored) >= 0;
    }
    const quint32 attributes[2] = {RunFileFixture::nominalSamplingType(kind), RunFileFixture::nominalFrequency(kind)};
    const hid_t scalar = H5Screate(H5S_SCALAR);
    const char* names[2] = {"samplingType", "samplingFrequency"};
    for (int i = 0; i < 2 && ok; ++i) {
        const hid_t a = H5Acreate2(ds, names[i], H5T_NATIVE_UINT32, scalar, H5P_DEFAULT, H5P_DEFAULT);
        ok = a >= 0 && H5Awrite(a, H5T_NATIVE_UINT32, &attributes[i]) >= 0;
        if (a >= 0)
            H5Aclose(a);
    }
    H5Sclose(scalar);
    if (ds >= 0)
        H5Dclose(ds);
    H5Pclose(dcpl);
    H5Sclose(space);
    if (type >= 0)
        H5Tclose(type);
    return ok;
}

bool write(const QString& path, qint64 chunks, qint64 written, bool deflate)
{
    RunFileFixture fx(path);
    fx.writeMinimalRun();
    bool ok = writeKind(fx, "channel", chunks, written, deflate, [](qint64 k, char* out) {
        const channelFrame_t r = record(k);
        std::memcpy(out, &r, sizeof(r));
    });
    ok = ok && fx.isValid();
    fx.close();
    return ok;
}

} // namespace OneRecordChunks
