#pragma once
// The fixed-rate controller frames: load cells and the roller brake torques
// they give, controller outputs and set points, and the PID details.

class RunData;

namespace Recalculation {

// Load cell values (family 69) and roller brake torques (21); 0, or -1 when
// the run has no load cell records.
int decodeLoadCells(RunData& run);
// Output bytes / 255 of up to `count` controllers of a frame kind.
void decodeOutputFrames(RunData& run, int frameKind, int count, int channelId);
// Set-point floats of up to `count` controllers of a frame kind.
void decodeSetpointFrames(RunData& run, int frameKind, int count, int channelId);
// Every controller kind in pass order: outputs 8 to 11, then set points 12 to 15.
void decodeControllerFrames(RunData& run);
// 0, or -1 when neither PID details dataset has records.
int decodePidDetails(RunData& run);

} // namespace Recalculation
