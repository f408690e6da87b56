#pragma once
// Installs what the project database offers to the earlier subsystems: the
// active project's data for run files and the dyno configuration, the field
// visibility the dyno type decides, the titles and value texts of run and
// project fields, and the connection of every opened run to the two models.
// Reads the global models; the main window calls it after building them.

namespace ProjectsModule {
void install();
}
