/*
 * Keeps the newest values in a ring and sums them afresh in mean(), so a NaN spoils the result
 * only while it is still stored. resize() sets the old ring aside, allocates another and replays
 * the old values through add(), which drops the oldest if the new ring is shorter.
 */
#include "lib/signal/RollingWindow.h"

#include <QDebug>
#include <cmath>
#include <limits>
#include <new>

// Raises a size below 1 to 1 in the caller's variable too, so callers must store m_size after this
// call to match the buffer.
std::unique_ptr<double[]> RollingWindow::allocate(int& size)
{
    if (size < 1) {
        qDebug() << "Can't make rolling average with size < 1. Size:" << size;
        size = 1;
    }
    try {
        return std::unique_ptr<double[]>(new double[size_t(size)]);
    } catch (const std::bad_alloc& e) {
        qDebug() << "Rolling average bad_alloc caught:" << e.what();
    }
    return nullptr;
}

RollingWindow::RollingWindow(int size)
{
    m_buffer = allocate(size);
    m_size = size;
}

void RollingWindow::add(double x)
{
    if (std::isinf(x)) {
        reset();
        return;
    }
    if (!m_buffer)
        return;
    m_buffer[m_index] = x;
    m_index = (m_index + 1) % m_size;
    if (m_count < m_size)
        ++m_count;
}

double RollingWindow::mean() const
{
    if (!m_buffer || m_count != m_size)
        return std::numeric_limits<double>::quiet_NaN();
    double sum = 0.0;
    for (int i = 0; i < m_count; ++i)
        sum += m_buffer[i];
    return sum / m_count;
}

void RollingWindow::reset()
{
    m_count = 0;
    m_index = 0;
}

void RollingWindow::resize(int newSize)
{
    std::unique_ptr<double[]> old = std::move(m_buffer);
    const int oldCount = m_count;
    const int oldIndex = m_index;
    const int oldSize = m_size;

    m_buffer = allocate(newSize);
    m_size = newSize;
    m_count = 0;
    m_index = 0;
    if (!old)
        return;
    // Oldest first: a full ring starts at the slot the next value would overwrite.
    const int start = oldCount == oldSize ? oldIndex : 0;
    // A ring of 3 holding 4, 2, 3 with the index at 1 replays 2, 3, 4; a new size of 2 keeps 3 and
    // 4.
    for (int k = 0; k < oldCount; ++k)
        add(old[(start + k) % oldSize]);
}
