#pragma once
// What the dyno configuration brings to the process: the GPIO object.

namespace DynoModule {

// After ChannelsModule::createObjects(); calling it again is harmless.
void createObjects();

} // namespace DynoModule
