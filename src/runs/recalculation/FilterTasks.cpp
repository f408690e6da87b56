/*
 * Starts low-pass filters on Qt's global thread pool and keeps one future per started task, which
 * waitAll() blocks on and then forgets.
 */
#include "runs/recalculation/FilterTasks.h"

#include "lib/signal/ZeroPhaseLowPass.h"

#include <QtConcurrent>

void FilterTasks::lowPass4(QList<double>* data, double sampleRate, double cutoffFrequency)
{
    if (!data || data->isEmpty())
        return;
    // The caller made the list unshared; the task writes the caller's storage.
    data->detach();
    // The lambda holds only the pointer, so the list object must stay where it is, alive and
    // unresized, until waitAll() returns.
    futures.append(QtConcurrent::run(
        [data, sampleRate, cutoffFrequency] { zeroPhaseLowPass4InPlace(data, sampleRate, cutoffFrequency); }));
}

void FilterTasks::lowPass(QList<double>* data, double sampleRate, double cutoffFrequency)
{
    if (!data || data->isEmpty())
        return;
    data->detach();
    futures.append(QtConcurrent::run(
        [data, sampleRate, cutoffFrequency] { zeroPhaseLowPassInPlace(data, sampleRate, cutoffFrequency); }));
}

void FilterTasks::waitAll()
{
    for (QFuture<void>& future : futures)
        future.waitForFinished();
    futures.clear();
}
