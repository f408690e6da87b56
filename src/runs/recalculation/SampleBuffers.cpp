#include "runs/recalculation/SampleBuffers.h"

#include "lib/signal/Resample.h"

#include <algorithm>
#include <cstdint>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

namespace {

// Below this a list's pages are mapped by their first touch.
constexpr qsizetype PopulateBytes = qsizetype(64) << 10;
// Huge pages only pay where a list spans several.
constexpr qsizetype HugePageAdviceBytes = qsizetype(4) << 20;

// Huge pages where the extent allows, then every page mapped in one call:
// one trap per 4 KiB page costs more than the zeros written into it (a
// 20-minute run's lists of 1.2 MB spent half the pass in those traps).
void prepareSampleStorage(void* data, qsizetype bytes)
{
#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
    if (bytes < PopulateBytes)
        return;
    constexpr std::uintptr_t page = 4096;
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + std::uintptr_t(bytes)) & ~(page - 1);
    if (end <= begin)
        return;
    // Only advice: a kernel without either leaves the pages to their first touch.
    if (bytes >= HugePageAdviceBytes)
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
    if (n * qsizetype(sizeof(double)) < PopulateBytes) {
        values.fill(0.0, n);
        return;
    }
    // The advice comes before the zeros are written.
    allocateSamplesForOverwrite(values, n);
    std::fill(values.begin(), values.end(), 0.0);
}

void allocateSamplesForOverwrite(QList<double>& values, qsizetype n)
{
    n = qMax<qsizetype>(0, n);
    if (n == 0) {
        values = QList<double>();
        return;
    }
    // QList's own constructors write every element; the caller does here.
    QArrayDataPointer<double> storage(QTypedArrayData<double>::allocate(n), n);
    prepareSampleStorage(storage.data(), n * qsizetype(sizeof(double)));
    values = QList<double>(std::move(storage));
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

void resampleInto(const QList<double>& times, const QList<double>& values, QList<double>* out, double rate, int count,
                  int mode)
{
    if (!out)
        return;
    // resample() leaves the list alone when there is nothing to resample.
    if (qMin(times.size(), values.size()) == 0) {
        allocateSamples(*out, count);
        resample(&times, &values, out, rate, count, mode);
        return;
    }
    // Already the right size: resample() only writes.
    allocateSamplesForOverwrite(*out, count);
    resample(&times, &values, out, rate, count, mode);
}

} // namespace Recalculation
