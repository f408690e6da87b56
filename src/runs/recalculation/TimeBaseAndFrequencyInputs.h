#pragma once
// The run's time base and the channels of its frequency inputs: signal
// frequency, pulse width and duty cycle, then shaft speed and acceleration or
// a sensor value through its characteristic. Input 2 is the engine speed input.

#include <QtGlobal>

class RunData;
class VectorChannel;

namespace Recalculation {

// Samples of a run of runLength seconds at `rate` Hz (truncated); -1 after a
// log line when the length is not finite, gives fewer than one sample or more
// than the longest run the program takes (48 h).
int timeBaseSampleCount(double runLength, int rate);
// `count` time values i / rate (one list shared by the runs of that rate and
// length) and clock time (seconds since the epoch) on them, into the clock's list.
void fillTimeBase(VectorChannel* time, VectorChannel* clockTime, int rate, int count, quint64 creationTimestampMs);

// Families 7 to 15; 0, or -1 on a setting that makes the inputs unreadable.
int decodeFrequencyInputs(RunData& run);

} // namespace Recalculation
