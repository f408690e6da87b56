#pragma once
// Reads a chunked dataset chunk by chunk, each stored chunk once, as the
// library would read it, but within its size. The library's inflate grows its
// buffer until the stream ends, whatever the chunk's size (a one-value field
// whose chunk inflated to 2 GiB took 2 GB and half a minute), and its own read
// keeps about 4 KiB per chunk. Here each chunk is read as stored, unpacked
// with zlib into no more than its chunk, checked, converted to the memory type
// and put in place; the library never reads it a second time. Deflate, shuffle
// and Fletcher checksums are the filters known here; their unpacked chunk has
// exactly the chunk's bytes.

#include <hdf5.h>

#include <QString>

class Hdf5ChunkCheck
{
public:
    enum class Verdict {
        // Not chunked (the library reads it), or every chunk read.
        Sound,
        // A chunk that cannot be read, fails its checksum or unpacks to fewer
        // bytes: the dataset reads as absent.
        Damaged,
        // A chunk whose stream unpacks past its chunk.
        PastChunk,
        // A filter not known here, whose unpacked size cannot be learnt before reading.
        UnknownFilter
    };

    // The bytes memory holds beyond the elements while the dataset is read in
    // memoryType: for a chunked one the stored and unpacked chunk and its
    // conversion, for another the library's conversion buffers.
    static qint64 readOverhead(hid_t dataset, hid_t memoryType);
    // The bytes all its chunks unpack to, whatever of them its extent uses
    // (a chunk of 64 Ki values per row of one value unpacks 512 KiB a row);
    // 0 when it is not filtered.
    static qint64 unpackedBytes(hid_t dataset);
    // Reads every element of a chunked dataset into `buffer` in memoryType
    // (with `firstElementOnly`, the first alone): `done` then. A dataset not
    // chunked is left to the library. `filter` gets the name of a filter not
    // known here.
    static Verdict read(hid_t dataset, hid_t memoryType, void* buffer, bool& done, QString* filter = nullptr,
                        bool firstElementOnly = false);
};
