#pragma once
// What the chunk reads did that costs per chunk, per cell or per node, and a
// way to make them find the stored chunks one way only: for tests and
// benchmarks, which check that work against counts, never for the reading
// itself to depend on.

#include <QtGlobal>

class Hdf5ChunkTestHooks
{
public:
    // How the stored chunks of a whole read are found: as chosen, or always
    // by one way (without the bound on its work).
    enum class Path {
        Chosen,
        Walk,
        Listing,
        Lookup
    };
    static void forcePath(Path path);
    static Path path();

    // What the reads since the last reset did: places looked up through the
    // library (a chunk's lookup and the check of its size count once), steps
    // of the library's listing (the chunk's number plus one for each chunk
    // listed), nodes of an index walked here to find the chunks, and nodes
    // checked here only so that the library may walk the index after.
    struct Work_t
    {
        qint64 lookups = 0;
        qint64 listingSteps = 0;
        qint64 walkedNodes = 0;
        qint64 checkedNodes = 0;
    };
    static Work_t work();
    static void resetWork();
    // Where the reads count.
    static Work_t& counters();
};
