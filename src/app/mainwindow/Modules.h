#pragma once
// The life cycle of the subsystems, as plain calls in subsystem order (lib <
// app < widgets < channels < dyno < runs < ... < app/mainwindow):
//   1. createObjects()          main, before the first window: every subsystem's
//                               process-wide objects (AppModule, ChannelsModule,
//                               RunsModule).
//   2. install()                the main window, first thing: each subsystem
//                               installs its functions into the hooks of earlier
//                               ones (ChannelsModule, ProjectsModule). The ANALYZE
//                               tab installs once it is built (AnalysisModule,
//                               from MainUI::slot_afterSettingsReady).
//   3. extensionsInitialised()  right after: work that needs what every subsystem
//                               installed (the settings store loads the channel
//                               setups through the channels' loaders).
//   4. settingsReady()          delayed, once the dyno settings are declared
//                               (RunsModule).
//   5. destroyObjects()         main, after the window is gone: the objects of
//                               step 1, the last created first (so run files
//                               close while the HDF5 library is still up).
// A subsystem that has nothing for a step has no function for it.

namespace Modules {

void createObjects();
void install();
void extensionsInitialised();
void settingsReady();
void destroyObjects();

} // namespace Modules
