#pragma once
// The work that fills the values of a group of a run's channels, kept from a
// pass until one of them is first read (RunData::computeWhenRead), or only
// until the pass ends (RunData::computeIfReadInPass). It runs once, on the
// thread of that read; a reader of another of its channels meanwhile waits for it.

#include <QList>
#include <QMutex>

#include <functional>

class VectorChannel;

struct ChannelValueProducer_t
{
    std::function<void()> work;
    QList<VectorChannel*> channels;
    // Held while the work runs; `done` once it ran or can no longer run.
    QMutex mutex;
    bool done = false;
    // Settled when its pass ends: run, or its channels released uncomputed.
    bool endsWithPass = false;

    // Waits for the work if it runs now; it never runs after (and what it holds is freed).
    void stop()
    {
        QMutexLocker lock(&mutex);
        done = true;
        work = nullptr;
    }
};
