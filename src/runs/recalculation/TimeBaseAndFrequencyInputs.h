#pragma once
// The run's time base and the channels of its frequency inputs: signal
// frequency, pulse width and duty cycle, then shaft speed and acceleration or
// a sensor value through its characteristic. Input 2 is the engine speed input.

#include <QMap>
#include <QString>
#include <QVariant>
#include <QtGlobal>

#include <memory>

class RunData;
class RunFrames;
class VectorChannel;

namespace Recalculation {

struct FrequencyPrefetch_t;

// Samples of a run of runLength seconds at `rate` Hz (truncated); -1 after a
// log line when the length is not finite, gives fewer than one sample or more
// than the longest run the program takes (48 h).
int timeBaseSampleCount(double runLength, int rate);
// `count` time values i / rate (one list shared by the runs of that rate and
// length) and clock time (seconds since the epoch) on them, into the clock's list.
void fillTimeBase(VectorChannel* time, VectorChannel* clockTime, int rate, int count, quint64 creationTimestampMs);

// Families 7 to 15; 0, or -1 on a setting that makes the inputs unreadable.
// Takes what the run's reading began (prefetchFrequencyInput).
int decodeFrequencyInputs(RunData& run);

// Begins frequency input `input`'s job on the pool, from a run file's settings
// and frames as read so far, for a pass at `rate` Hz over `samples` samples
// on a dyno of `channelsCount` numbered inputs that keeps the raw series or
// not: its decoding and variable-sampling filter, and its frequency, speed
// and acceleration where they are no constant lists. The pass takes the
// lists where its job is the same, else the decoded values where the records
// and decoding settings are (the same bits as its own), else it decodes
// anew. Nothing for an input that is off or whose settings make the inputs unreadable.
void prefetchFrequencyInput(std::shared_ptr<FrequencyPrefetch_t>& prefetch, int input,
                            const QMap<QString, QVariant>& settings, const RunFrames& frames, int channelsCount,
                            int rate, int samples, bool keepRaw);

} // namespace Recalculation
