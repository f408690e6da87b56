#pragma once
// Installs the engineering tools into the earlier subsystems: the dyno
// settings' loss-model editor and the run pipeline's loss-model calculator.

namespace ToolsModule {
void install();
}
