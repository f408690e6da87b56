/*
 * Walks all frames once for each input and turns the matching payloads into two lists of equal
 * length, times in seconds and decoded values.
 */
#include "CanRunScanReference.h"

#include "can/CanInputsModel.h"

#include <limits>

namespace CanRunScanReference {

void buildRunVectors(const CanInputsModel& model, const QList<canFrame_t>& frames, QList<QList<double>>& times,
                     QList<QList<double>>& values)
{
    const int n = model.rowCount();
    times.resize(n);
    values.resize(n);
    for (int row = 0; row < n; ++row) {
        const CanInput* input = model.channelAt(row);
        const quint32 key = input->frameKey();
        // The top three bits count in the comparison whatever canMask holds: 0x1FFFFFFF becomes
        // 0xFFFFFFFF.
        const quint32 mask = input->canMask | 0xE0000000u;
        double last = 0.0;
        for (const canFrame_t& frame : frames) {
            if ((frame.canChannelAndId & mask) != key)
                continue;
            bool ok = false;
            const double v = input->extractValue(frame.canData, ok);
            if (!ok)
                continue;
            const double t = frame.timestamp / 1000.0;
            // A gap longer than the timeout gets a NaN halfway: frames at 1 s and 5 s with a 2 s
            // limit add one at 3 s. last starts at 0, so a late first frame gets one too.
            if (input->timeoutEnable && t - last > input->timeoutTime) {
                times[row].append((last + t) * 0.5);
                values[row].append(std::numeric_limits<double>::quiet_NaN());
            }
            times[row].append(t);
            values[row].append(v);
            last = t;
        }
    }
}

} // namespace CanRunScanReference
