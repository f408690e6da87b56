#pragma once
// What one read of a run file gives: the value read, or the read gate's
// refusal with an empty value, never a part of what was read before the gate
// said no. RunFile makes every read through one step that keeps the refusal
// as the file's damage, so no reader can forget it.

#include <QString>

#include <utility>

template<typename T> class RunFileRead
{
public:
    explicit RunFileRead(T value)
        : m_value(std::move(value))
    { }
    static RunFileRead refusedBecause(QString why)
    {
        RunFileRead read{T()};
        read.m_refusal = std::move(why);
        return read;
    }

    bool isRefused() const { return !m_refusal.isEmpty(); }
    // Why, in words naming the dataset or group; empty when it was read.
    const QString& refusal() const { return m_refusal; }
    // The value read; empty (default) when refused.
    const T& value() const { return m_value; }
    // Hands the value over when it was read; false, `out` untouched, when refused.
    bool take(T& out)
    {
        if (isRefused())
            return false;
        out = std::move(m_value);
        return true;
    }

private:
    T m_value;
    QString m_refusal;
};
