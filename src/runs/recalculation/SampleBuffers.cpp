#include "runs/recalculation/SampleBuffers.h"

#include <cstdint>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

namespace {

// Small lists come from pages malloc already holds.
constexpr qsizetype HugePageAdviceBytes = qsizetype(4) << 20;

// Huge pages where the extent allows, then every page mapped in one call:
// one trap per 4 KiB page costs more than the zeros written into it.
void prepareSampleStorage(void* data, qsizetype bytes)
{
#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t page = 4096;
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + std::uintptr_t(bytes)) & ~(page - 1);
    if (end <= begin)
        return;
    // Only advice: a kernel without either leaves the pages to their first touch.
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#endif
#else
    Q_UNUSED(data);
    Q_UNUSED(bytes);
#endif
}

} // namespace

namespace Recalculation {

void allocateSamples(QList<double>& values, qsizetype n)
{
    n = qMax<qsizetype>(0, n);
    if (n * qsizetype(sizeof(double)) < HugePageAdviceBytes) {
        values.fill(0.0, n);
        return;
    }
    // Not yet touched: the advice must come before the zeros are written.
    QList<double> fresh;
    fresh.reserve(n);
    prepareSampleStorage(fresh.data(), n * qsizetype(sizeof(double)));
    fresh.resize(n);
    values.swap(fresh);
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

} // namespace Recalculation
