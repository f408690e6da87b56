#pragma once
// Gives the operand rows "Edit UI input" and "New UI input": the program-wide
// input channel list's editor. Called from DevicesModule::install().

namespace ArgumentWidgetInputChannels {

void install();

} // namespace ArgumentWidgetInputChannels
