#pragma once
// Puts the CAN and UDS definition tables into the channel registry and the run's
// definition-list seam. Called once from the main window's start-up.
namespace CanModule {
void install();
}
