/*
 * Keeps a running sum over a ring, so the cost of add() does not depend on the window length.
 * smooth() sends the data through one window forward and through a second one backward over the
 * result; the public overloads differ only in how they reach the storage. NaNs left by the forward
 * warm-up reset the backward window and stay in the output.
 */
#include "lib/signal/RollingAverage.h"

#include <QDebug>
#include <cmath>
#include <limits>
#include <new>

RollingAverage::RollingAverage(int size)
{
    if (size < 1) {
        qDebug() << "Can't make rolling average with size < 1. Size:" << size;
        size = 1;
    }
    m_size = size;
    try {
        m_buffer.reset(new double[size_t(size)]);
    } catch (const std::bad_alloc& e) {
        qDebug() << "Rolling average bad_alloc caught:" << e.what();
    }
}

double RollingAverage::add(double x)
{
    // Once in m_sum, a NaN or infinity could not be subtracted out again, so the window starts
    // over instead.
    if (!std::isfinite(x)) {
        reset();
        return x;
    }
    if (!m_buffer)
        return std::numeric_limits<double>::quiet_NaN();
    // Only a full ring has an old value to drop. With size 3 holding 1, 2, 3, adding 4 gives 6 - 1
    // + 4 = 9, mean 3.
    if (m_count < m_size)
        ++m_count;
    else
        m_sum -= m_buffer[m_index];
    m_buffer[m_index] = x;
    m_index = (m_index + 1) % m_size;
    m_sum += x;
    if (m_count == m_size)
        return m_sum / m_size;
    return std::numeric_limits<double>::quiet_NaN();
}

void RollingAverage::reset()
{
    m_sum = 0.0;
    m_count = 0;
    m_index = 0;
}

namespace {

// A window longer than the data never fills, so n + 1 gives the same all-NaN
// result without allocating a ring for an absurd sample count.
int windowFor(qint64 wanted, qsizetype n)
{
    if (wanted > qint64(n) + 1)
        wanted = qint64(n) + 1;
    return int(std::min<qint64>(wanted, std::numeric_limits<int>::max()));
}

void smooth(const double* src, double* dst, qsizetype n, int samples)
{
    // 5 samples give windows of 3 and 3, 4 samples give 3 and 2. Each src[i] is read before dst[i]
    // is written, so both may be the same block.
    RollingAverage forward(windowFor(samples / 2 + 1, n));
    for (qsizetype i = 0; i < n; ++i)
        dst[i] = forward.add(src[i]);
    // Widened before the + 1, which would overflow for the largest int.
    RollingAverage backward(windowFor((qint64(samples) + 1) / 2, n));
    for (qsizetype i = n - 1; i >= 0; --i)
        dst[i] = backward.add(dst[i]);
}

} // namespace

void rollingAverageInPlace(std::span<double> data, int samples)
{
    if (data.empty())
        return;
    smooth(data.data(), data.data(), qsizetype(data.size()), samples);
}

void rollingAverageInPlace(QList<double>& data, int samples)
{
    if (data.isEmpty())
        return;
    double* d = data.data();
    smooth(d, d, data.size(), samples);
}

void rollingAverageInPlace(QList<double>* data, int samples)
{
    if (data)
        rollingAverageInPlace(*data, samples);
}

void rollingAverage(const QList<double>& in, QList<double>& out, int samples)
{
    const qsizetype n = in.size();
    if (n == 0)
        return;
    out.resize(n);
    double* dst = out.data(); // detach first, see zeroPhaseLowPass
    smooth(in.constData(), dst, n, samples);
}
