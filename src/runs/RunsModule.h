#pragma once
// What the runs subsystem brings to the process: the registry of opened runs,
// and the run files' view of the declared dyno settings.

namespace RunsModule {

// After ChannelsModule::createObjects(); calling it again is harmless.
void createObjects();
// Once the dyno settings are declared (the registry's settings-ready signal):
// run files read and write "/setup" through them from then on.
void settingsReady();

} // namespace RunsModule
