#pragma once
// Work on the global thread pool that runs once: by its pool task, or by the
// first thread that needs it before a pool thread has begun it. A thread that
// waits for work never waits for a pool thread that is not coming (the pool
// may be full of threads that wait themselves).

#include <QFuture>

#include <atomic>
#include <functional>
#include <memory>

namespace Recalculation {

class PoolTask
{
public:
    // `work` queued at `priority` (SampleBuffers' priorities); the loops it
    // starts keep that priority.
    static std::shared_ptr<PoolTask> spawn(std::function<void()> work, int priority);

    // Runs the work on this thread unless a thread has begun it (or it was cancelled).
    void runIfFree();
    // Returns once the work is done, or will never run.
    void waitForFinished();
    // runIfFree, then waitForFinished.
    void finish();
    // Work no thread has begun is never run; what it holds goes now.
    void cancel();

private:
    std::function<void()> work;
    int priority = 0;
    std::atomic<bool> taken{false};
    QFuture<void> future;
};

} // namespace Recalculation
