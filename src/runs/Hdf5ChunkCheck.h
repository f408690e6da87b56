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
//
// The chunks stored are found at a cost that grows with their number and what
// the file holds, never with the cells of the extent: an index of a version 1
// B-tree is walked here, from the file's bytes (Hdf5ChunkIndexWalk), and
// checked whole before the library walks it at all; every chunk it names is
// then looked up through the library, whose count and size of them must
// agree, and read into a buffer of the size its entry gives, which for a
// chunk stored as it is must be the chunk's. The library's own listing walks
// the index from its start for every chunk it names, and its lookup costs the
// same for a chunk never written; those serve where they stay within a bound
// fixed before the work starts, and past it the dataset is refused.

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
        UnknownFilter,
        // The library has no conversion of the stored type to the memory type:
        // `detail` gets its words.
        Unconvertible,
        // Finding the chunks stored would look at every chunk of an extent far
        // larger than what the file holds: `detail` gets that chunk count.
        Unbounded,
        // The chunk index does not hold together, or says of a chunk other
        // than the library finds or a chunk holds: `detail` says where.
        DamagedIndex,
        // An index of the older format whose bytes cannot be checked here
        // before the library walks it: `detail` says why.
        UncheckedIndex
    };

    // Whether the library converts what the dataset stores to memoryType; else
    // false, `why` getting the library's words.
    static bool converts(hid_t dataset, hid_t memoryType, QString* why);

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
    // chunked is left to the library. `detail` gets the name of a filter not
    // known here, or the chunk count of an unbounded search.
    static Verdict read(hid_t dataset, hid_t memoryType, void* buffer, bool& done, QString* detail = nullptr,
                        bool firstElementOnly = false);
    // Whether the library may walk the object's chunk index: Sound for
    // anything but a dataset whose chunks an older-format tree indexes, and
    // for that once the tree was read whole and found sound (DamagedIndex or
    // UncheckedIndex otherwise, `detail` saying why).
    static Verdict checkIndex(hid_t object, QString* detail = nullptr);
};
