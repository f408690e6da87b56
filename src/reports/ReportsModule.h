#pragma once
// What the reports subsystem installs into earlier ones: the print preview's
// printer settings kept in the settings store, and the loaded-runs menu's
// e-mail of a run file through the e-mail page of SETTINGS.

namespace ReportsModule {
// Once at start-up; calling it again is harmless.
void install();
} // namespace ReportsModule
