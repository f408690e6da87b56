#pragma once
// Storage of full-length sample lists. A recalculation fills tens of lists of
// the run's sample count at once; on 4 KiB pages most of its time goes to the
// page faults of their first touch, so large lists ask for huge pages.

#include <QList>
#include <QtConcurrent>

#include <QThreadPool>

#include <atomic>
#include <functional>

namespace Recalculation {

// `values` := n zeros in fresh storage; huge pages asked for when n is large.
void allocateSamples(QList<double>& values, qsizetype n);
// The same for every list, the large ones side by side on the global thread pool.
void allocateSamples(const QList<QList<double>*>& lists, qsizetype n);
// `values` := n values left unwritten, for a caller that writes every one of
// them: the zeros of allocateSamples cost as much again as the values.
void allocateSamplesForOverwrite(QList<double>& values, qsizetype n);
void allocateSamplesForOverwrite(const QList<QList<double>*>& lists, qsizetype n);
// The same for a caller that writes them in chunks side by side: their pages
// are mapped by those writes, on all threads at once, not ahead by this one.
void allocateSamplesWrittenSideBySide(QList<double>& values, qsizetype n);

// `values` := n copies of `value`, for a channel that holds one value by
// construction (no input behind it, nothing computed into it, or computed
// from such a channel alone): while a pass runs, every such channel of that
// length and value (its bits) shares one list. A writer detaches its own copy,
// so nothing may write into such a list from several threads at once.
void shareConstant(QList<double>& values, qsizetype n, double value);
void shareZeros(QList<double>& values, qsizetype n);
// Whether `values` is a list shareConstant handed out in the passes running
// now; its value in `*value`.
bool isSharedConstant(const QList<double>& values, double* value);

// `values` := the times of n samples at `rate` Hz (sample i at i / rate): one
// list for every run of that rate and length, while any of them holds it.
void shareTimeBase(QList<double>& values, int rate, qsizetype n);

// While a pass runs, idle pool threads map the pages of lists of the pass's
// length ahead of demand, and the allocations above take those lists first.
// Fresh memory is the dearest part of a first pass (the kernel zeroes every
// page, and a virtual machine's host may back it on first touch as well);
// the pass's own threads are mostly busy elsewhere or waiting meanwhile.
// Passes may nest; the first one's length is served until the last one ends.
// No more lists are made ahead than the last whole pass (`wholePass`: not one
// that brings released values back) of that length asked for: those left over
// would exist beside every list of the pass at its end.
void beginSampleReserve(qsizetype n, bool wholePass = false);
void endSampleReserve();
// The same while the frames of a run are read, before its pass: a larger
// window, taken over by the pass that begins next, else ended by the release
// of what the hold returned. 0 (nothing to release) when a reserve runs
// already or the lists are small.
quint64 holdSampleReserve(qsizetype n);
void releaseSampleReserve(quint64 hold);

// Hands the storage of a list a pass replaces (a channel's values of the pass
// before) to the pass's next lists of that length: no fresh memory for them.
// Taken only while a pass of the list's length runs and nothing else shares
// the list; `values` is empty then, else it is left as it is.
void recycleSamples(QList<double>& values);

// Gives the memory of freed lists back to the system, soon after on the
// thread pool. The allocator keeps large freed blocks for reuse (fast within
// a pass), so what a run releases or closes would otherwise stay with the process.
void returnFreedSamples();

// Priorities on the global pool: the helpers of a loop someone waits for
// now go before the work deferred to a pass, and that before the lists made
// ahead of demand.
constexpr int WaitedWorkPriority = 1;
constexpr int DeferredWorkPriority = 0;
constexpr int ReserveWorkPriority = -1;
// The priority of the helpers the loops of this thread start: a deferred
// task's own loops keep its priority, not that of a loop waited for.
inline thread_local int loopPriority = WaitedWorkPriority;

// Sets this thread's loopPriority for a scope.
class LoopPriorityScope
{
public:
    explicit LoopPriorityScope(int priority)
        : previous(loopPriority)
    {
        loopPriority = priority;
    }
    ~LoopPriorityScope() { loopPriority = previous; }
    LoopPriorityScope(const LoopPriorityScope&) = delete;
    LoopPriorityScope& operator=(const LoopPriorityScope&) = delete;

private:
    int previous;
};

// job(item) for every item, on the global thread pool when there are several;
// returns when all are done. Each job must touch only what its item names.
// The calling thread takes items too, and a helper no pool thread has started
// is run (finding nothing left) by the wait for it: callable from a pool
// thread with the pool full (blockingMap waits there for threads that never come).
template<class T, class Job> void forEachInParallel(const QList<T>& items, Job job)
{
    const qsizetype n = items.size();
    if (n < 2) {
        for (const T& item : items)
            job(item);
        return;
    }
    std::atomic<qsizetype> next{0};
    const int priority = loopPriority;
    const auto work = [&items, &job, &next, n, priority] {
        const LoopPriorityScope scope(priority);
        for (qsizetype i = next.fetch_add(1); i < n; i = next.fetch_add(1))
            job(items.at(i));
    };
    const qsizetype helpers = qMin<qsizetype>(n - 1, qMax(1, QThreadPool::globalInstance()->maxThreadCount()));
    QList<QFuture<void>> futures;
    futures.reserve(helpers);
    for (qsizetype h = 0; h < helpers; ++h) {
        auto helper = work;
        futures.append(QtConcurrent::task(std::move(helper)).withPriority(priority).spawn());
    }
    work();
    for (QFuture<void>& future : futures)
        future.waitForFinished();
}

// Samples of one chunk of a loop run side by side.
constexpr qsizetype ChunkSamples = 65536;

// job(item, begin, end) over [0, lengths[item]) of every item, in contiguous
// chunks, the chunks of all items side by side. For loops whose every index
// depends on that index alone: each value is computed exactly as by one loop,
// so the results keep their bits.
template<class Job> void forEachChunkOf(const QList<qsizetype>& lengths, Job job)
{
    struct Chunk_t
    {
        qsizetype item;
        qsizetype begin;
        qsizetype end;
    };
    QList<Chunk_t> chunks;
    for (qsizetype i = 0; i < lengths.size(); ++i)
        for (qsizetype begin = 0; begin < lengths.at(i); begin += ChunkSamples)
            chunks.append({i, begin, qMin(lengths.at(i), begin + ChunkSamples)});
    forEachInParallel(chunks, [&job](const Chunk_t& chunk) { job(chunk.item, chunk.begin, chunk.end); });
}

// job(begin, end) over [0, n) in contiguous chunks, side by side when n is large.
template<class Job> void forEachChunk(qsizetype n, Job job)
{
    forEachChunkOf({n}, [&job](qsizetype, qsizetype begin, qsizetype end) { job(begin, end); });
}

// The number of chunks forEachChunk cuts [0, n) into.
constexpr qsizetype chunkCount(qsizetype n)
{
    return (qMax<qsizetype>(0, n) + ChunkSamples - 1) / ChunkSamples;
}

// One Part per chunk of [0, n), in chunk order: job(part, begin, end) fills
// each from its chunk, side by side (a sum or a peak per chunk, combined after).
template<class Part, class Job> QList<Part> partsOfChunks(qsizetype n, Job job)
{
    QList<Part> parts(chunkCount(n));
    Part* const first = parts.data();
    forEachChunk(n, [first, &job](qsizetype begin, qsizetype end) { job(first[begin / ChunkSamples], begin, end); });
    return parts;
}

} // namespace Recalculation
