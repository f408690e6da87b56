#include "runs/recalculation/SampleBuffers.h"

#include <QMutex>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// Below this a list's pages are mapped by their first use.
constexpr qsizetype MapAheadBytes = qsizetype(64) << 10;
// Huge pages only pay where a list spans several.
constexpr qsizetype HugePageAdviceBytes = qsizetype(4) << 20;

// Huge pages where the extent allows, then, with `mapAhead`, every page mapped
// before the caller writes it: the lists made ahead of a pass are mapped by
// the pool thread that makes them, not by the pass (a 20-minute run's lists of
// 1.2 MB spent half the pass in those traps). Mapped by touching one byte of
// each page (the caller writes every value), not by a populate: a populate
// holds the address space's lock, so the other threads' allocations, which
// map memory, waited behind it (the open of a 20-minute run took 1.6 times as
// long, its pass 1.4 times); a page fault locks only the mapping it falls in.
// Without `mapAhead` only the advice: pages written side by side by several
// threads are mapped faster by those writes than ahead by one thread.
void prepareSampleStorage(void* data, qsizetype bytes, bool mapAhead = true)
{
    if (bytes < MapAheadBytes)
        return;
    constexpr std::uintptr_t page = 4096;
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + std::uintptr_t(bytes)) & ~(page - 1);
    if (end <= begin)
        return;
#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
    // Only advice: a kernel without it leaves the pages small.
    if (bytes >= HugePageAdviceBytes)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
    if (!mapAhead)
        return;
    for (std::uintptr_t at = begin; at < end; at += page)
        *reinterpret_cast<volatile char*>(at) = 0;
}

QArrayDataPointer<double> makeStorage(qsizetype n, bool mapAhead = true)
{
    // QList's own constructors write every element; the caller does here.
    QArrayDataPointer<double> storage(QTypedArrayData<double>::allocate(n), n);
    prepareSampleStorage(storage.data(), n * qsizetype(sizeof(double)), mapAhead);
    return storage;
}

// Lists smaller than this are cheap to map where they are asked for.
constexpr qsizetype ReserveMinBytes = qsizetype(1) << 20;
// What the lists made ahead of demand may hold at once: while a pass runs,
// and while the frames of a run are read before its pass. A 20-minute run of
// the controller's frames made about 300 MB of lists in its first pass when
// this was measured (its controller and PID channels wait for a read; since,
// the channels no later step reads wait too, about 220 MB); made during the
// read, 192 MB of them shortened the road from opening to the first plot the
// most (128 and 256 about as much, less makes the pass wait for fresh memory;
// 384 made the read wait twice as long while the pages were populated, and
// gained nothing once they were touched instead, nor did 128 MB in a pass).
constexpr qsizetype PassReserveBytes = qsizetype(64) << 20;
constexpr qsizetype ReadReserveBytes = qsizetype(192) << 20;

struct SampleReserve_t
{
    QMutex mutex;
    qsizetype length = 0; // 0: no reserve
    int passes = 0;
    bool held = false;
    int window = 0;
    int inFlight = 0;
    // Lists of `length` the passes running now asked for, and what the last
    // whole passes of `expectedLength` asked for in all: the makers stop there, so
    // that no list made ahead is left over at the end of a pass, when the most
    // lists exist (0: no such pass yet).
    int demand = 0;
    bool wholePass = false;
    qsizetype expectedLength = 0;
    int expected = 0;
    quint64 generation = 1;
    QList<QList<double>> ready;     // of `length`: made ahead of demand, or recycled
    QList<QList<double>> constants; // one shared list per length and value, while passes run
};

// Never destroyed: makers may still finish on the pool while the program exits.
SampleReserve_t& sampleReserve()
{
    static auto* reserve = new SampleReserve_t;
    return *reserve;
}

// The time bases runs hold, one per rate and length.
struct TimeBases_t
{
    QMutex mutex;
    QList<QPair<int, QList<double>>> lists;
};

TimeBases_t& timeBases()
{
    static auto* bases = new TimeBases_t;
    return *bases;
}

// Takes out the time bases no run holds any more, to be freed by the caller after the lock.
QList<QList<double>> takeUnheldTimeBasesLocked(TimeBases_t& bases)
{
    QList<QList<double>> unheld;
    for (qsizetype i = bases.lists.size() - 1; i >= 0; --i)
        if (bases.lists.at(i).second.isDetached())
            unheld.append(bases.lists.takeAt(i).second);
    return unheld;
}

int windowOf(qsizetype n, qsizetype budget, int perThread)
{
    const int threads = qMax(1, QThreadPool::globalInstance()->maxThreadCount());
    return int(qBound<qsizetype>(1, budget / (n * qsizetype(sizeof(double))), qsizetype(perThread) * threads));
}

// Keeps `window` lists made or in the making; the makers yield to the pass's
// own work on the pool (lower priority) and stop with the reserve.
void refillLocked(SampleReserve_t& r)
{
    int window = r.window;
    if (r.expected > 0 && r.expectedLength == r.length)
        window = qMin(window, r.expected - r.demand);
    while (r.length > 0 && r.ready.size() + r.inFlight < window) {
        ++r.inFlight;
        const qsizetype n = r.length;
        const quint64 generation = r.generation;
        QThreadPool::globalInstance()->start(
            [n, generation] {
                QList<double> storage(makeStorage(n));
                SampleReserve_t& r = sampleReserve();
                QMutexLocker lock(&r.mutex);
                --r.inFlight;
                if (r.generation != generation)
                    return; // the reserve ended meanwhile: freed here, after the lock
                r.ready.append(std::move(storage));
                refillLocked(r);
            },
            Recalculation::ReserveWorkPriority);
    }
}

// Ends the reserve; the lists nobody took go to `unused`, freed by the caller
// after the lock.
void stopLocked(SampleReserve_t& r, QList<QList<double>>* unused)
{
    r.length = 0;
    r.held = false;
    r.window = 0;
    ++r.generation;
    unused->swap(r.ready);
}

bool takeReserved(QList<double>& values, qsizetype n)
{
    SampleReserve_t& r = sampleReserve();
    QList<double> storage;
    {
        QMutexLocker lock(&r.mutex);
        if (r.length != n)
            return false;
        if (r.passes > 0)
            ++r.demand;
        if (r.ready.isEmpty())
            return false;
        storage = r.ready.takeLast();
        refillLocked(r);
    }
    values = std::move(storage);
    return true;
}

// n values left unwritten: a list made ahead, or fresh storage.
void allocateUnwritten(QList<double>& values, qsizetype n, bool mapAhead)
{
    n = qMax<qsizetype>(0, n);
    if (n == 0) {
        values = QList<double>();
        return;
    }
    if (takeReserved(values, n))
        return;
    values = QList<double>(makeStorage(n, mapAhead));
}

} // namespace

namespace Recalculation {

void beginSampleReserve(qsizetype n, bool wholePass)
{
    SampleReserve_t& r = sampleReserve();
    QMutexLocker lock(&r.mutex);
    if (r.passes++ > 0)
        return;
    r.wholePass = wholePass;
    if (r.length != n) {
        QList<QList<double>> other;
        stopLocked(r, &other);
        lock.unlock();
        other.clear();
        lock.relock();
    }
    if (n * qsizetype(sizeof(double)) < ReserveMinBytes)
        return;
    r.length = n;
    r.demand = 0;
    // What the reading left made stays; from here on the pass's own window.
    r.held = false;
    r.window = windowOf(n, PassReserveBytes, 2);
    refillLocked(r);
}

void endSampleReserve()
{
    QList<QList<double>> unused;
    SampleReserve_t& r = sampleReserve();
    QMutexLocker lock(&r.mutex);
    if (r.passes == 0 || --r.passes > 0)
        return;
    if (r.length > 0 && r.wholePass) {
        r.expectedLength = r.length;
        r.expected = r.demand;
    }
    stopLocked(r, &unused);
    // The channels that share them keep them; a later pass starts its own.
    unused += std::move(r.constants);
    r.constants.clear();
    lock.unlock();
}

quint64 holdSampleReserve(qsizetype n)
{
    SampleReserve_t& r = sampleReserve();
    QMutexLocker lock(&r.mutex);
    if (r.passes > 0 || r.length > 0 || n * qsizetype(sizeof(double)) < ReserveMinBytes)
        return 0;
    r.length = n;
    r.held = true;
    r.window = windowOf(n, ReadReserveBytes, 16);
    refillLocked(r);
    return r.generation;
}

void releaseSampleReserve(quint64 hold)
{
    QList<QList<double>> unused;
    SampleReserve_t& r = sampleReserve();
    QMutexLocker lock(&r.mutex);
    if (!r.held || r.passes > 0 || r.generation != hold)
        return;
    stopLocked(r, &unused);
    lock.unlock();
}

void returnFreedSamples()
{
    TimeBases_t& bases = timeBases();
    {
        QMutexLocker lock(&bases.mutex);
        const QList<QList<double>> unheld = takeUnheldTimeBasesLocked(bases);
        lock.unlock();
    }
#ifdef __GLIBC__
    // The trim walks every arena (10 ms after a pass of a 20-minute run): on
    // the pool, not on the thread that released, which goes on to draw. One
    // request waits at a time; one made while a trim runs starts another.
    static std::atomic<bool> queued{false};
    QThreadPool* pool = QThreadPool::globalInstance();
    if (!pool) {
        // The program's end: no pool any more.
        malloc_trim(0);
        return;
    }
    if (queued.exchange(true))
        return;
    pool->start(
        [] {
            queued.store(false);
            malloc_trim(0);
        },
        ReserveWorkPriority);
#endif
}

void recycleSamples(QList<double>& values)
{
    if (values.size() * qsizetype(sizeof(double)) < ReserveMinBytes || !values.isDetached())
        return;
    SampleReserve_t& r = sampleReserve();
    QMutexLocker lock(&r.mutex);
    if (r.passes == 0 || r.length != values.size())
        return;
    // The takers write every value (or the zeros) themselves.
    r.ready.append(std::move(values));
    values = QList<double>();
}

void shareConstant(QList<double>& values, qsizetype n, double value)
{
    n = qMax<qsizetype>(0, n);
    SampleReserve_t& r = sampleReserve();
    const auto shared = [&r, n, value]() -> const QList<double>* {
        for (const QList<double>& constant : std::as_const(r.constants))
            if (constant.size() == n && std::bit_cast<quint64>(constant.first()) == std::bit_cast<quint64>(value))
                return &constant;
        return nullptr;
    };
    const auto make = [n, value](QList<double>& list) {
        if (std::bit_cast<quint64>(value) == 0) {
            allocateSamples(list, n);
            return;
        }
        allocateSamplesForOverwrite(list, n);
        std::fill(list.begin(), list.end(), value);
    };
    QList<double> old;
    {
        QMutexLocker lock(&r.mutex);
        if (r.passes == 0 || n == 0) {
            lock.unlock();
            make(values);
            return;
        }
        if (const QList<double>* constant = shared()) {
            old = std::exchange(values, *constant);
            return; // the replaced storage freed after the lock
        }
    }
    QList<double> made;
    make(made);
    QMutexLocker lock(&r.mutex);
    // Another thread may have made one meanwhile, or the passes ended.
    if (const QList<double>* constant = shared()) {
        old = std::exchange(values, *constant);
        lock.unlock();
        return;
    }
    if (r.passes > 0)
        r.constants.append(made);
    lock.unlock();
    old = std::exchange(values, std::move(made));
}

void shareZeros(QList<double>& values, qsizetype n)
{
    shareConstant(values, n, 0.0);
}

bool isSharedConstant(const QList<double>& values, double* value)
{
    if (values.isEmpty())
        return false;
    SampleReserve_t& r = sampleReserve();
    QMutexLocker lock(&r.mutex);
    for (const QList<double>& constant : std::as_const(r.constants)) {
        if (constant.constData() == values.constData() && constant.size() == values.size()) {
            *value = constant.first();
            return true;
        }
    }
    return false;
}

void shareTimeBase(QList<double>& values, int rate, qsizetype n)
{
    n = qMax<qsizetype>(0, n);
    TimeBases_t& bases = timeBases();
    const auto held = [&bases, rate, n]() -> const QList<double>* {
        for (const auto& [listRate, list] : std::as_const(bases.lists))
            if (listRate == rate && list.size() == n)
                return &list;
        return nullptr;
    };
    QList<double> old;
    {
        QMutexLocker lock(&bases.mutex);
        if (const QList<double>* list = held()) {
            old = std::exchange(values, *list);
            return; // the replaced storage freed after the lock
        }
    }
    QList<double> made;
    allocateSamplesForOverwrite(made, n);
    const double dt = 1.0 / rate;
    for (qsizetype i = 0; i < n; ++i)
        made[i] = double(i) * dt;
    QMutexLocker lock(&bases.mutex);
    // Another run may have made one meanwhile.
    if (const QList<double>* list = held()) {
        old = std::exchange(values, *list);
        lock.unlock();
        return;
    }
    QList<QList<double>> unheld = takeUnheldTimeBasesLocked(bases);
    if (n > 0)
        bases.lists.append({rate, made});
    lock.unlock();
    unheld.clear();
    old = std::exchange(values, std::move(made));
}

void allocateSamples(QList<double>& values, qsizetype n)
{
    n = qMax<qsizetype>(0, n);
    if (n * qsizetype(sizeof(double)) < MapAheadBytes) {
        values.fill(0.0, n);
        return;
    }
    // The advice comes before the zeros are written.
    allocateSamplesForOverwrite(values, n);
    std::fill(values.begin(), values.end(), 0.0);
}

void allocateSamplesForOverwrite(QList<double>& values, qsizetype n)
{
    allocateUnwritten(values, n, true);
}

void allocateSamplesWrittenSideBySide(QList<double>& values, qsizetype n)
{
    allocateUnwritten(values, n, false);
}

void allocateSamples(const QList<QList<double>*>& lists, qsizetype n)
{
    if (n * qsizetype(sizeof(double)) < HugePageAdviceBytes) {
        for (QList<double>* values : lists)
            allocateSamples(*values, n);
        return;
    }
    forEachInParallel(lists, [n](QList<double>* values) { allocateSamples(*values, n); });
}

void allocateSamplesForOverwrite(const QList<QList<double>*>& lists, qsizetype n)
{
    if (n * qsizetype(sizeof(double)) < HugePageAdviceBytes) {
        for (QList<double>* values : lists)
            allocateSamplesForOverwrite(*values, n);
        return;
    }
    forEachInParallel(lists, [n](QList<double>* values) { allocateSamplesForOverwrite(*values, n); });
}

} // namespace Recalculation
