#pragma once
// The process-wide objects of the application shell: the access control and
// the remembered file-dialog folders. The settings store keeps its own life
// (MySettings::instance(), destroyInstance()) because tests rebuild it for a
// new HOME.

namespace AppModule {

// First of all Modules' createObjects(); calling it again is harmless.
void createObjects();

} // namespace AppModule
