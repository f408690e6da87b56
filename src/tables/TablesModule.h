#pragma once
// Installs what the item tables and shared dialogs offer to the earlier
// subsystems: the CSV export options of the SETTINGS tab, the bins editor and the
// channel-setup dialog.

namespace TablesModule {
void install();
}
