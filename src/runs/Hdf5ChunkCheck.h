#pragma once
// What reading a filtered (compressed) dataset takes beyond its elements, and
// whether every stored chunk unpacks to exactly its chunk. The library's
// inflate grows its buffer until the stream ends, whatever the chunk's size:
// a one-value field with a chunk of 512 KiB whose stream inflates to 2 GiB
// took 2 GB and half a minute. Here each chunk is read as stored and unpacked
// with zlib into no more than its chunk first; only then does the library
// read it. Deflate, shuffle and checksums are the filters known here; their
// unpacked chunk has exactly the chunk's bytes.

#include <hdf5.h>

#include <QString>

class Hdf5ChunkCheck
{
public:
    // What the library keeps per chunk while it reads a chunked dataset (its
    // map of chunks to selections, two dataspaces each).
    static constexpr qint64 PerChunkBytes = 1024;

    enum class Verdict {
        // Contiguous, unfiltered, or every stored chunk unpacks to its chunk.
        Sound,
        // A chunk that cannot be read or unpacks to fewer bytes: read as absent.
        Damaged,
        // A chunk whose stream unpacks past its chunk.
        PastChunk,
        // A filter not known here, whose unpacked size cannot be learnt before reading.
        UnknownFilter
    };

    // The bytes memory holds while the library reads the dataset, beyond its
    // elements: the stored stream of one chunk, the library's buffer of up to
    // twice the chunk, and the map of its chunks. 0 when it is not filtered.
    static qint64 readOverhead(hid_t dataset);
    // The bytes all its chunks unpack to, whatever of them its extent uses
    // (a chunk of 64 Ki values per row of one value unpacks 512 KiB a row);
    // 0 when it is not filtered.
    static qint64 unpackedBytes(hid_t dataset);
    // Unpacks every stored chunk of the dataset (or the first alone, for a
    // read of the first element), each within its chunk. `filter` gets the
    // name of a filter not known here.
    static Verdict check(hid_t dataset, QString* filter = nullptr, bool firstChunkOnly = false);
    // Reads every element into `buffer` as check unpacks them (no second
    // unpacking by the library) when they come out as stored in memoryType:
    // `done` then. Otherwise only checks, and the library reads them after.
    static Verdict readWhole(hid_t dataset, hid_t memoryType, void* buffer, bool& done, QString* filter = nullptr);
};
