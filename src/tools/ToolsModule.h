#pragma once
// Installs the engineering tools into the earlier subsystems: the dyno
// settings' loss-model editor, the run pipeline's loss-model calculator and the
// estimate dialogs of the PROJECTS tab.

namespace ToolsModule {
void install();
}
