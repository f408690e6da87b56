#pragma once
// The low-pass filter tasks of one recalculation stage on the global thread
// pool. Each task owns one channel's value list; the GUI thread touches none of
// them until waitAll() has returned, which the destructor also does, so every
// return path of a stage waits for what it started.

#include <QFuture>
#include <QList>

class FilterTasks
{
public:
    FilterTasks() = default;
    ~FilterTasks() { waitAll(); }
    FilterTasks(const FilterTasks&) = delete;
    FilterTasks& operator=(const FilterTasks&) = delete;

    // Four-stage zero-phase low-pass of *data in place.
    void lowPass4(QList<double>* data, double sampleRate, double cutoffFrequency);
    // Single-stage zero-phase low-pass of *data in place.
    void lowPass(QList<double>* data, double sampleRate, double cutoffFrequency);
    void waitAll();
    qsizetype count() const { return futures.size(); }

private:
    QList<QFuture<void>> futures;
};
