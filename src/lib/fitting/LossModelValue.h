#pragma once

#include <QList>

// A loss polynomial c0 + c1 x + c2 x^2 + c3 x^3 + c4 x^4 at x. Fewer than three
// coefficients mean no loss (0); missing c3 and c4 count as 0, entries after
// the fifth are ignored.
double lossModelValue(const QList<double>& coefficients, double x);
