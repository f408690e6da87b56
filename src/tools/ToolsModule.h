#pragma once
// Installs the engineering tools into the earlier subsystems: the dyno
// settings' loss-model editor, the run pipeline's loss-model calculator, the
// estimate dialogs of the PROJECTS tab and the loaded-runs table's spectrum,
// engine-speed, speed-signal and inertia calibration tools.
//
// Apart from the loss-model calculator, the settings' loss-model editor, the
// inertia calibration tool and the estimate and analyser dialogs, no screen of
// this edition opens the tools of this folder (the calibration wizards, the PID
// tuning and feed-forward tools, the equivalent-mass calculator): they set up a
// dyno this edition does not drive, and the gallery shows them.

namespace ToolsModule {
void install();
}
