/*
 * Turns each port call into one line of text appended to calls, in call order, so tests can
 * compare plain strings.
 */
#include "RecordingGpioPort.h"

void RecordingGpioPort::setLowSide(quint8 pin, bool on)
{
    calls << QStringLiteral("setLowSide %1 %2").arg(pin).arg(on ? 1 : 0);
}

void RecordingGpioPort::setRelay(quint8 pin, bool on)
{
    calls << QStringLiteral("setRelay %1 %2").arg(pin).arg(on ? 1 : 0);
}

void RecordingGpioPort::poll()
{
    calls << QStringLiteral("poll");
}

void RecordingGpioPort::cleanup()
{
    calls << QStringLiteral("cleanup");
}

QStringList RecordingGpioPort::outputCalls() const
{
    QStringList out;
    // Only exact "poll" entries are dropped; the others keep their order.
    for (const QString& c : calls)
        if (c != QLatin1String("poll"))
            out << c;
    return out;
}
