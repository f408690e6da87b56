#pragma once
// Running mean over the last `size` values, constant time per value. Reports NaN
// until the window is full and starts over after any non-finite value.

#include <QList>
#include <memory>
#include <span>

class RollingAverage
{
public:
    explicit RollingAverage(int size);
    RollingAverage(const RollingAverage&) = delete;
    RollingAverage& operator=(const RollingAverage&) = delete;

    double add(double x);
    void reset();

    int size() const { return m_size; }
    int count() const { return m_count; }
    // False when the ring could not be allocated; add() then only reports NaN.
    bool isValid() const { return m_buffer != nullptr; }

private:
    std::unique_ptr<double[]> m_buffer;
    double m_sum = 0.0;
    int m_count = 0;
    int m_index = 0;
    int m_size = 1;
};

// Zero-phase smoothing over `samples` values: a window of samples/2 + 1 runs
// forward, then a fresh one of (samples + 1)/2 runs backward over the result.
// NaN for the first samples/2 and the last (samples + 1)/2 - 1 values.
// The pointer and span forms always write to the caller's storage (safe for
// QtConcurrent::run, which copies its arguments).
void rollingAverageInPlace(QList<double>& data, int samples);
void rollingAverageInPlace(QList<double>* data, int samples);
void rollingAverageInPlace(std::span<double> data, int samples);
// An empty `in` leaves out untouched.
void rollingAverage(const QList<double>& in, QList<double>& out, int samples);
