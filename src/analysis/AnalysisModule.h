#pragma once
// What the ANALYZE tab installs into earlier subsystems once its model exists.

class AnalyzeWidget;

namespace AnalysisModule {
// Called by the main window right after AnalyzeWidget::init.
void install(AnalyzeWidget* tab);
} // namespace AnalysisModule
