#pragma once
// What the analysis and report suites set up before their first widget, as the
// ANALYZE tab has it: units, the channel registry of a one-roller dyno with
// its analysis setups, the colours, the fonts and the icons. In a temporary HOME.

void setUpAnalysisSuite();
