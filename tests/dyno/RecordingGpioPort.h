#pragma once
// A GPIO port that lists every call with its arguments, e.g. "setRelay 0 1",
// "poll", "cleanup". Install it with gpio.setPort and put the previous one back.

#include "dyno/GpioPort.h"

#include <QStringList>

class RecordingGpioPort : public GpioPort
{
public:
    void setLowSide(quint8 pin, bool on) override;
    void setRelay(quint8 pin, bool on) override;
    void poll() override;
    void cleanup() override;

    // Without the polls, which come every 10 ms once the GPIO object runs.
    QStringList outputCalls() const;
    int count(const QString& call) const { return int(calls.count(call)); }

    QStringList calls;
};
