#pragma once
// What the channels subsystem brings to the process: its process-wide objects
// (the device profile, the two channel-setup tables, the channel registry) and
// what it installs into earlier subsystems (the field table and the two table
// loaders of the channel-setup tables, into the settings store's loader hooks
// that MySettings::loadChannelSetups calls).

namespace ChannelsModule {

// After AppModule::createObjects(); calling it again is harmless.
void createObjects();
// Once at start-up, before the settings store loads the channel setups; calling
// it again is harmless. Tests that load the tables call it themselves.
void install();

} // namespace ChannelsModule
