#pragma once
// The two global channel-setup tables: live data ("runVariables.xml") and
// analysis ("analyzeVariables.xml"). Created by ChannelsModule::createObjects
// and alive until the end of main; never delete them.

#include <QString>

class ChannelSetupModel;

extern ChannelSetupModel* const liveSetupModel;
extern ChannelSetupModel* const analyzeSetupModel;

namespace ChannelSetupTables {

// The built-in default for a table file: the given path when that resource
// exists, else ":/resources/channels/" + the file's name.
QString builtInDefault(const QString& givenDefault, const QString& fileName);

} // namespace ChannelSetupTables
