#pragma once
// Window that keeps its last `size` values and can change its length keeping
// the newest ones. NaN is stored (and makes the mean NaN); +-inf empties it.

#include <memory>

class RollingWindow
{
public:
    explicit RollingWindow(int size);
    RollingWindow(const RollingWindow&) = delete;
    RollingWindow& operator=(const RollingWindow&) = delete;

    void add(double x);
    // NaN until the window is full.
    double mean() const;
    void reset();
    void resize(int newSize);

    int size() const { return m_size; }
    int count() const { return m_count; }
    // False when the buffer could not be allocated; the window then stays empty.
    bool isValid() const { return m_buffer != nullptr; }

private:
    static std::unique_ptr<double[]> allocate(int& size);

    std::unique_ptr<double[]> m_buffer;
    int m_count = 0;
    int m_index = 0;
    int m_size = 1;
};
