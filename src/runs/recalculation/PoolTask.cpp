/*
 * Lets the pool's task and waiting threads compete for one piece of work; the atomic exchange on
 * `taken` picks which one runs it.
 */
#include "runs/recalculation/PoolTask.h"

#include "runs/recalculation/SampleBuffers.h"

#include <QtConcurrent>

namespace Recalculation {

std::shared_ptr<PoolTask> PoolTask::spawn(std::function<void()> work, int priority)
{
    auto task = std::make_shared<PoolTask>();
    task->work = std::move(work);
    task->priority = priority;
    // The lambda's own pointer keeps the task alive until the pool has run it, even if the caller
    // lets go.
    task->future = QtConcurrent::task([task] { task->runIfFree(); }).withPriority(priority).spawn();
    return task;
}

void PoolTask::runIfFree()
{
    if (taken.exchange(true))
        return;
    const LoopPriorityScope scope(priority);
    work();
}

void PoolTask::waitForFinished()
{
    future.waitForFinished();
}

void PoolTask::finish()
{
    runIfFree();
    waitForFinished();
}

void PoolTask::cancel()
{
    // Only the thread that takes the work touches it.
    if (!taken.exchange(true))
        work = {};
}

} // namespace Recalculation
