#pragma once
// Installs what the item tables and shared dialogs offer to the earlier
// subsystems: the CSV export options of the SETTINGS tab and the bins editor.

namespace TablesModule {
void install();
}
