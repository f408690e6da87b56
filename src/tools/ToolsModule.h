#pragma once
// Installs the engineering tools into the earlier subsystems: the dyno
// settings' loss-model editor, the run pipeline's loss-model calculator, the
// estimate dialogs of the PROJECTS tab and the loaded-runs table's spectrum,
// engine-speed, speed-signal and inertia calibration tools.

namespace ToolsModule {
void install();
}
