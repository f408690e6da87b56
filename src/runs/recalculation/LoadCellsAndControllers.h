#pragma once
// The fixed-rate controller frames: load cells and the roller brake torques
// they give, controller outputs and set points, and the PID details.

#include <QMap>
#include <QString>
#include <QVariant>

#include <memory>

class RunData;
class RunFrames;

namespace Recalculation {

struct LoadCellPrefetch_t;

// Load cell values (family 69) and roller brake torques (21); 0, or -1 when
// the run has no load cell records. Takes what the run's reading began.
int decodeLoadCells(RunData& run);
// Begins the first `cells` load cells' values on the pool, from a run file's
// settings and frames once both load cell kinds are read, for a pass at
// `rate` Hz over `samples` samples; null when there are no records. The pass
// takes a cell's values where the records and the cell's settings are the
// same (the same bits as its own), else it computes them anew.
std::shared_ptr<LoadCellPrefetch_t> prefetchLoadCells(const QMap<QString, QVariant>& settings, const RunFrames& frames,
                                                      int cells, int rate, int samples);
// Output bytes / 255 of up to `count` controllers of a frame kind.
void decodeOutputFrames(RunData& run, int frameKind, int count, int channelId);
// Set-point floats of up to `count` controllers of a frame kind.
void decodeSetpointFrames(RunData& run, int frameKind, int count, int channelId);
// Every controller kind in pass order: outputs 8 to 11, then set points 12 to 15.
void decodeControllerFrames(RunData& run);
// 0, or -1 when neither PID details dataset has records.
int decodePidDetails(RunData& run);

} // namespace Recalculation
