/*
 * Keeps the forced path and the work counts in two variables of this file, so the reads that count
 * through counters() and the callers of work() share one tally.
 */
#include "runs/Hdf5ChunkTestHooks.h"

namespace {

Hdf5ChunkTestHooks::Path forcedPath = Hdf5ChunkTestHooks::Path::Chosen;
Hdf5ChunkTestHooks::Work_t work;

} // namespace

void Hdf5ChunkTestHooks::forcePath(Path path)
{
    forcedPath = path;
}

Hdf5ChunkTestHooks::Path Hdf5ChunkTestHooks::path()
{
    return forcedPath;
}

Hdf5ChunkTestHooks::Work_t Hdf5ChunkTestHooks::work()
{
    return ::work;
}

void Hdf5ChunkTestHooks::resetWork()
{
    ::work = Work_t();
}

Hdf5ChunkTestHooks::Work_t& Hdf5ChunkTestHooks::counters()
{
    return ::work;
}
