#pragma once
// What the functions subsystem installs into earlier ones: the operand factory
// that channel setups use for their alarm gates.

namespace FunctionsModule {

// Once at start-up, before the channel setups are loaded; calling it again is harmless.
void install();

} // namespace FunctionsModule
