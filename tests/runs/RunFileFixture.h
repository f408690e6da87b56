#pragma once
// Builds run files for tests and benchmarks straight on the HDF5 C API, from the
// published layout (paths, encodings, record types), independent of RunFile.

#include <hdf5.h>

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QString>

#include <functional>

class RunFileFixture
{
public:
    // Creates (truncates) the file. `chunkTreeK`: half the entries of a node of
    // the older format's chunk indexes (0: the library's 32), small for deep
    // trees of few chunks.
    explicit RunFileFixture(const QString& path, unsigned chunkTreeK = 0);
    ~RunFileFixture();
    RunFileFixture(const RunFileFixture&) = delete;
    RunFileFixture& operator=(const RunFileFixture&) = delete;

    bool isValid() const { return m_file >= 0 && m_ok; }
    // Closes every handle; the file is complete afterwards.
    void close();

    // Group by path ("/" is the root); created on first use, closed by close().
    hid_t group(const char* path);

    // Value encodings (all rank 2). groupPath "/" writes into the root.
    void writeText(const char* groupPath, const char* name, const QByteArray& utf8);
    void writeInt32(const char* groupPath, const char* name, qint32 value);
    void writeInt64(const char* groupPath, const char* name, qint64 value);
    void writeDouble(const char* groupPath, const char* name, double value);
    void writeDoubles(const char* groupPath, const char* name, const QList<double>& values, hsize_t columns = 1);
    void writePoints(const char* groupPath, const char* name, const QList<QPointF>& points);
    // Any type and shape (rank 1 or 2).
    void writeRaw(const char* groupPath, const char* name, hid_t type, int rank, const hsize_t* dims, const void* data);
    void writeAttributeDouble(const char* groupPath, const char* attribute, double value);

    // A frame dataset of the named kind with its two attributes. `chunk` 0 writes
    // a contiguous dataset, else a chunked, extendible one; `deflate` > 0 compresses.
    void writeFrames(const char* name, const void* records, hsize_t count, quint32 samplingType,
                     quint32 samplingFrequency, hsize_t chunk = 0, int deflate = 0, bool withAttributes = true);
    template<typename T>
    void writeFrames(const char* name, const QList<T>& records, quint32 samplingType, quint32 samplingFrequency,
                     hsize_t chunk = 0)
    {
        writeFrames(name, records.constData(), hsize_t(records.size()), samplingType, samplingFrequency, chunk);
    }

    // A chunked, deflated rank-1 dataset of `chunks` chunks of `chunkElements`
    // elements of `type` whose bytes are all `fill`, one chunk compressed once
    // and written as every chunk: about 1 kB of file per MiB it expands to. A
    // frame kind by name (in "/frames") gets its attributes too.
    void writeInflating(const char* groupPath, const char* name, hid_t type, hsize_t chunkElements, hsize_t chunks,
                        char fill = '\0');

    // A chunked, deflated dataset of `type`, extendible in every dimension,
    // whose chunks along that dimension are `streams`, written as they are
    // stored. A frame kind by name (in "/frames") gets its attributes too.
    void writeChunkStreams(const char* groupPath, const char* name, hid_t type, int rank, const hsize_t* dims,
                           const hsize_t* chunk, const QList<QByteArray>& streams);
    // A chunked dataset of `type`, extendible in every dimension, with what
    // `setUp` puts on its creation properties (filters, a fill value), whose
    // first `rows` rows are written from `data` through the library's filters.
    void writeChunked(const char* groupPath, const char* name, hid_t type, int rank, const hsize_t* dims,
                      const hsize_t* chunk, const std::function<void(hid_t dcpl)>& setUp, const void* data,
                      hsize_t rows);
    // A zlib stream of `mebibytes` MiB of zero bytes, made at once: one flushed
    // MiB repeated, about 1 kB per MiB.
    static QByteArray zeroStream(qint64 mebibytes);

    // The memory compound type of a frame kind by dataset name (caller closes);
    // -1 for an unknown name.
    static hid_t frameType(const char* name);
    // Record bytes of a frame kind; 0 for an unknown name.
    static size_t frameRecordSize(const char* name);
    // Nominal sampling type and frequency of a kind.
    static quint32 nominalSamplingType(const char* name);
    static quint32 nominalFrequency(const char* name);
    // All thirty dataset names in table order.
    static QList<const char*> frameNames();

    // logVersion, the seven required frame kinds (a few records each) and a few
    // run fields ("createdWithSoftwareVersion" 5.0.0).
    void writeMinimalRun(const QByteArray& version = "varnix_1");

private:
    hid_t createChunked(const char* groupPath, const char* name, hid_t type, int rank, const hsize_t* dims,
                        const hsize_t* chunk, const std::function<void(hid_t dcpl)>& setUp);
    void writeFrameAttributes(hid_t dataset, quint32 samplingType, quint32 samplingFrequency);

    hid_t m_file = -1;
    bool m_ok = true;
    QMap<QByteArray, hid_t> m_groups;
};
