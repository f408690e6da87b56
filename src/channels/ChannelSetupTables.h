#pragma once
// The two global channel-setup tables: live data ("runVariables.xml") and
// analysis ("analyzeVariables.xml"). Built during static initialisation and
// alive until process end; never delete them.

#include <QString>

class ChannelSetupModel;

extern ChannelSetupModel* const liveSetupModel;
extern ChannelSetupModel* const analyzeSetupModel;

namespace ChannelSetupTables {

// Plugs the descriptor set-up and the two table loaders into the settings
// store's loader hook (MySettings::loadChannelSetups). Runs once by itself when
// this file is linked in; calling it again is harmless.
void installSettingsHooks();

// The built-in default for a table file: the given path when that resource
// exists, else ":/resources/channels/" + the file's name.
QString builtInDefault(const QString& givenDefault, const QString& fileName);

} // namespace ChannelSetupTables
