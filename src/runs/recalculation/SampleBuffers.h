#pragma once
// Storage of full-length sample lists. A recalculation fills tens of lists of
// the run's sample count at once; on 4 KiB pages most of its time goes to the
// page faults of their first touch, so large lists ask for huge pages.

#include <QList>
#include <QtConcurrent>

#include <functional>

namespace Recalculation {

// `values` := n zeros in fresh storage; huge pages asked for when n is large.
void allocateSamples(QList<double>& values, qsizetype n);
// The same for every list, the large ones side by side on the global thread pool.
void allocateSamples(const QList<QList<double>*>& lists, qsizetype n);

// job(item) for every item, on the global thread pool when there are several;
// returns when all are done. Each job must touch only what its item names.
template<class T, class Job> void forEachInParallel(const QList<T>& items, Job job)
{
    if (items.size() < 2) {
        for (const T& item : items)
            job(item);
        return;
    }
    QtConcurrent::blockingMap(items.cbegin(), items.cend(), std::function<void(const T&)>(job));
}

} // namespace Recalculation
