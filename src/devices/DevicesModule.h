#pragma once
// Puts the device and input-channel tables into the channel registry and the
// run's definition-list seam. Called once from the main window's start-up.
namespace DevicesModule {
void install();
}
