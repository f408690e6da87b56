#pragma once
// Gives the operand rows of the functions subsystem their modal choosers (the
// shared selection dialog) and the global function list's editors for "Edit
// function" and "New function". Called from TablesModule::install().

namespace ArgumentWidgetChoosers {

void install();

} // namespace ArgumentWidgetChoosers
