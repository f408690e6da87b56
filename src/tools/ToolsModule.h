#pragma once
// Installs the engineering tools into the earlier subsystems: the dyno
// settings' loss-model editor, the run pipeline's loss-model calculator and
// the loaded-runs table's inertia calibration tool.

namespace ToolsModule {
void install();
}
