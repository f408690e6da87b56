#pragma once
// Installs what the desktops offer to earlier subsystems: the ANALYZE tab's
// desktop manager (analysis mode, its desktops loaded).

namespace DesktopsModule {
void install();
}
