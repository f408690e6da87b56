#pragma once
// The five axes of an analysis plot. The outer axes sit outside the inner ones.

enum class PlotAxis : int {
    LeftInner = 0,
    RightInner = 1,
    Bottom = 2,
    LeftOuter = 3,
    RightOuter = 4
};
